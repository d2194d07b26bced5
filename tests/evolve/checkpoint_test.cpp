// The checkpoint reads back to the same state and recognises damage.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "tests/test_support.hpp"
#include "tools/evolve/breeding.hpp"
#include "tools/evolve/checkpoint.hpp"
#include "tools/evolve/final_selection.hpp"
#include "tools/evolve/generation.hpp"
#include "tools/evolve/panel.hpp"
#include "tools/evolve/sparring.hpp"
#include "tools/evolve/run_options.hpp"

using namespace evoball;

namespace {

// A small state after three real generations, with panel rows after
// generations 0 and 2 and the final selection made.
EvolutionState threeGenerations() {
    EvolutionState state;
    state.options = RunOptions{4, 2, 150, 0.01, 77, 2};
    state.generationsTotal = 3;
    state.population = randomPopulation(4, 77);
    state.panel = builtInPanel();
    state.sparring = sparringPartners(77);
    evoball::MatchPool pool(2);
    for (;;) {
        const Batch batch = planBatch(state, 3);
        if (batch.plan.jobs.empty()) break;
        pool.start(batch.plan.players, batch.plan.jobs);
        concludeBatch(state, batch, pool.finish(nullptr, 0.0));
    }
    const SelectionPlan selection = planSelection(state);
    pool.start(selection.players, selection.jobs);
    state.selection = concludeSelection(selection, pool.finish(nullptr, 0.0), 3);
    return state;
}

}  // namespace

TEST(Checkpoint, ReadsBackToTheSameState) {
    const EvolutionState state = threeGenerations();
    ASSERT_EQ(state.panelRecords.size(), 2u);
    ASSERT_EQ(state.selection.generations, 3);
    const std::string text = checkpointText(state);
    EvolutionState back;
    std::string error;
    ASSERT_TRUE(parseCheckpoint(text, back, error)) << error;
    EXPECT_EQ(optionDifference(back.options, state.options), "");
    EXPECT_EQ(back.population, state.population);
    EXPECT_EQ(back.hallOfFame, state.hallOfFame);
    ASSERT_EQ(back.panel.size(), state.panel.size());
    for (std::size_t m = 0; m < back.panel.size(); ++m) {
        EXPECT_EQ(back.panel[m].name, state.panel[m].name);
        EXPECT_EQ(back.panel[m].genotype, state.panel[m].genotype);
    }
    ASSERT_EQ(back.records.size(), 3u);
    for (std::size_t g = 0; g < 3; ++g) {
        const GenerationRecord& a = back.records[g];
        const GenerationRecord& b = state.records[g];
        EXPECT_EQ(a.generation, b.generation);
        for (const auto field : {&GenerationRecord::best, &GenerationRecord::median,
                                 &GenerationRecord::mean, &GenerationRecord::deviation,
                                 &GenerationRecord::worst, &GenerationRecord::goalless,
                                 &GenerationRecord::hamming}) {
            EXPECT_EQ(bitsOf(a.*field), bitsOf(b.*field));
        }
        EXPECT_EQ(a.goalsFor, b.goalsFor);
        EXPECT_EQ(a.goalsAgainst, b.goalsAgainst);
        EXPECT_EQ(a.distinct, b.distinct);
        EXPECT_EQ(a.matchesPlayed, b.matchesPlayed);
    }
    ASSERT_EQ(back.panelRecords.size(), 2u);
    EXPECT_EQ(back.panelRecords[1].generation, 2);
    EXPECT_EQ(back.panelRecords[1].members[5].draws, state.panelRecords[1].members[5].draws);
    EXPECT_EQ(back.selection.chosen, state.selection.chosen);
    ASSERT_EQ(back.selection.candidates.size(), state.selection.candidates.size());
    EXPECT_EQ(bitsOf(back.selection.candidates[0].score), bitsOf(state.selection.candidates[0].score));
    EXPECT_EQ(checkpointText(back), text);
}

TEST(Checkpoint, RecognisesDamage) {
    const std::string text = checkpointText(threeGenerations());
    const std::size_t bit = text.find("individual ") + 20;
    std::string flipped = text;
    flipped[bit] = flipped[bit] == '0' ? '1' : '0';
    std::string crlf = text;
    crlf = crlf.substr(0, crlf.find('\n')) + "\r" + crlf.substr(crlf.find('\n'));
    const std::pair<const char*, std::string> damaged[] = {
        {"empty", ""},
        {"half", text.substr(0, text.size() / 2)},
        {"no final newline", text.substr(0, text.size() - 1)},
        {"without checksum", text.substr(0, text.find("checksum"))},
        {"one bit changed", flipped},
        {"carriage return", crlf},
        {"text after the end", text + "x\n"},
        {"older format", "evoball-evolve checkpoint 2" + text.substr(text.find('\n'))},
    };
    for (const auto& [what, damage] : damaged) {
        EvolutionState state;
        std::string error;
        EXPECT_FALSE(parseCheckpoint(damage, state, error)) << what;
        EXPECT_FALSE(error.empty()) << what;
    }
}

// A checkpoint whose counts claim more than the file holds is refused
// before anything is allocated for them, even when its checksum is right.
TEST(Checkpoint, RefusesCountsLargerThanTheFile) {
    const std::string text = checkpointText(threeGenerations());
    // The text with its checksum line made anew over what comes before.
    const auto resummed = [](std::string body) {
        body.resize(body.size() - std::strlen("checksum 0123456789abcdef\n"));
        char line[64];
        std::snprintf(line, sizeof line, "checksum %016llx\n",
                      static_cast<unsigned long long>(fnv1a(body)));
        return body + line;
    };
    EvolutionState state;
    std::string error;
    ASSERT_TRUE(parseCheckpoint(resummed(text), state, error)) << error;
    const std::pair<const char*, const char*> claims[] = {
        {"\npopulation 4\n", "\npopulation 3000000\n"},
        {"\ngenerations-done 3\n", "\ngenerations-done 3000000000\n"},
        {"\npanel-members 6\n", "\npanel-members 900000000\n"},
        {"\npanel-rows 2\n", "\npanel-rows 2000000000\n"},
    };
    for (const auto& [from, to] : claims) {
        std::string damaged = text;
        const std::size_t at = damaged.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        damaged.replace(at, std::strlen(from), to);
        EXPECT_FALSE(parseCheckpoint(resummed(damaged), state, error)) << to;
        EXPECT_FALSE(error.empty());
    }
}

// The older checkpoint format is refused with a message naming both versions.
TEST(Checkpoint, NamesAnOlderVersion) {
    const std::string text = checkpointText(threeGenerations());
    EvolutionState state;
    std::string error;
    EXPECT_FALSE(parseCheckpoint("evoball-evolve checkpoint 2" + text.substr(text.find('\n')), state, error));
    EXPECT_NE(error.find("version 2 checkpoint"), std::string::npos) << error;
    EXPECT_NE(error.find("only version 3 and later"), std::string::npos) << error;
}

TEST(Checkpoint, NamesTheFirstDifferentOption) {
    const RunOptions base{64, 4, 3000, 1.0 / 570.0, 1, 50};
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
        {{64, 4, 3000, 1.0 / 570.0, 1, 10}, "--panel-every 50, not 10"},
    };
    for (const Case& c : cases) EXPECT_EQ(optionDifference(base, c.other), c.expected);
}
