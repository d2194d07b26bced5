// The checkpoint reads back to the same state and recognises damage.
#include <gtest/gtest.h>

#include "tests/test_support.hpp"
#include "tools/evolve/breeding.hpp"
#include "tools/evolve/checkpoint.hpp"
#include "tools/evolve/generation.hpp"
#include "tools/evolve/run_options.hpp"

namespace {

// A small state after two real generations.
EvolutionState twoGenerations() {
    EvolutionState state;
    state.options = RunOptions{4, 2, 150, 0.01, 77};
    state.population = randomPopulation(4, 77);
    evoball::MatchPool pool(2);
    runGeneration(state, pool);
    runGeneration(state, pool);
    return state;
}

}  // namespace

TEST(Checkpoint, ReadsBackToTheSameState) {
    const EvolutionState state = twoGenerations();
    const std::string text = checkpointText(state);
    EvolutionState back;
    std::string error;
    ASSERT_TRUE(parseCheckpoint(text, back, error)) << error;
    EXPECT_EQ(optionDifference(back.options, state.options), "");
    EXPECT_EQ(back.population, state.population);
    EXPECT_EQ(back.hallOfFame, state.hallOfFame);
    ASSERT_EQ(back.records.size(), 2u);
    for (std::size_t g = 0; g < 2; ++g) {
        const GenerationRecord& a = back.records[g];
        const GenerationRecord& b = state.records[g];
        EXPECT_EQ(a.generation, b.generation);
        EXPECT_EQ(bitsOf(a.best), bitsOf(b.best));
        EXPECT_EQ(bitsOf(a.mean), bitsOf(b.mean));
        EXPECT_EQ(bitsOf(a.worst), bitsOf(b.worst));
        EXPECT_EQ(a.goalsFor, b.goalsFor);
        EXPECT_EQ(a.goalsAgainst, b.goalsAgainst);
    }
    EXPECT_EQ(checkpointText(back), text);
}

TEST(Checkpoint, RecognisesDamage) {
    const std::string text = checkpointText(twoGenerations());
    const std::size_t bit = text.find("individual ") + 20;
    std::string flipped = text;
    flipped[bit] = flipped[bit] == '0' ? '1' : '0';
    std::string crlf = text;
    crlf.insert(crlf.find('\n'), "\r");
    const std::pair<const char*, std::string> damaged[] = {
        {"empty", ""},
        {"half", text.substr(0, text.size() / 2)},
        {"no final newline", text.substr(0, text.size() - 1)},
        {"without checksum", text.substr(0, text.find("checksum"))},
        {"one bit changed", flipped},
        {"carriage return", crlf},
        {"text after the end", text + "x\n"},
        {"older format", "evoball-evolve checkpoint 1" + text.substr(text.find('\n'))},
    };
    for (const auto& [what, damage] : damaged) {
        EvolutionState state;
        std::string error;
        EXPECT_FALSE(parseCheckpoint(damage, state, error)) << what;
        EXPECT_FALSE(error.empty()) << what;
    }
}

TEST(Checkpoint, NamesTheFirstDifferentOption) {
    const RunOptions base{64, 4, 3000, 1.0 / 570.0, 1};
    struct Case {
        RunOptions other;
        const char* expected;
    };
    const Case cases[] = {
        {base, ""},
        {{8, 4, 3000, 1.0 / 570.0, 1}, "--population 64, not 8"},
        {{64, 2, 3000, 1.0 / 570.0, 1}, "--matches 4, not 2"},
        {{64, 4, 300, 1.0 / 570.0, 1}, "--steps 3000, not 300"},
        {{64, 4, 3000, 0.5, 1}, "--mutation 0.0017543859649122807, not 0.5"},
        {{64, 4, 3000, 1.0 / 570.0, 2}, "--seed 1, not 2"},
    };
    for (const Case& c : cases) EXPECT_EQ(optionDifference(base, c.other), c.expected);
}
