/*
 * Plays whole matches and compares what comes out with recorded steps, goals and hashes. One test
 * walks the table from goldenCases; the parameterised suite builds two genotype controllers per
 * match, hands their ownership to runGolden and is repeated for each decision engine. The expected
 * values do not depend on the engine, so the engines are held to one another as well as to the
 * record.
 */
#include <gtest/gtest.h>

#include "tests/support/golden_runs.hpp"

using namespace evoball;

// Each golden match gives its hash, step count and goals (golden_runs.hpp).
TEST(Golden, EveryMatchGivesItsHash) {
    for (const GoldenCase& golden : goldenCases()) {
        SCOPED_TRACE(golden.name);
        const GoldenRun result = golden.play(EVOBALL_TEST_DATA);
        EXPECT_EQ(result.steps, golden.expected.steps);
        EXPECT_EQ(result.right, golden.expected.right);
        EXPECT_EQ(result.left, golden.expected.left);
        EXPECT_EQ(result.hash, golden.expected.hash);
    }
}

// The same hash whether the decisions run compiled or interpreted, or
// automatic (which compiles at once as well).
class GoldenGenotypes : public ::testing::TestWithParam<DecisionEngine> {};

TEST_P(GoldenGenotypes, TwoGenotypeControllersThroughTheFrameFunction) {
    Random random;
    const std::string data = EVOBALL_TEST_DATA;
    auto red = std::make_unique<GenotypeController>((data + "/golden-red.txt").c_str(), random,
                                                    CalendarClock::fixed(777), GetParam());
    auto blue = std::make_unique<GenotypeController>((data + "/golden-blue.txt").c_str(), random,
                                                     CalendarClock::fixed(777), GetParam());
    // Nothing is expected of automatic here. Interpreted must report false, and compiled must
    // report true just where canCompileDecisions() holds; elsewhere it has to report false and
    // still give the same hash.
    if (GetParam() != DecisionEngine::automatic) {
        EXPECT_EQ(red->decidesCompiled(),
                  GetParam() == DecisionEngine::compiled && canCompileDecisions());
    }
    // The moves leave red and blue null, so anything asked of the controllers has to be asked
    // before this line.
    const GoldenRun result = runGolden(std::move(red), std::move(blue), 5000, 777);
    EXPECT_EQ(result.steps, 5000);
    EXPECT_EQ(result.right, 6);
    EXPECT_EQ(result.left, 0);
    EXPECT_EQ(result.hash, 3017819198918368499ull);
}

// Evolved pairs and a random one, for 20000 frames each: the hashes were
// taken with the interpreted plan.
TEST_P(GoldenGenotypes, EvolvedAndRandomPairsForTwentyThousandFrames) {
    const std::string source = EVOBALL_SOURCE_DIR;
    const struct {
        const char* red;
        const char* blue;
        std::uint64_t hash;
    } pairs[] = {
        {"genotypes/red.txt", "genotypes/blue.txt", 355775199251704091ull},
        {"bench/genotypes/default-run-1000.txt", "bench/genotypes/default-run-1999.txt",
         7763037267331631650ull},
        {"genotypes/panel/random-1000001.txt", "genotypes/panel/random-1000002.txt",
         2121416595965729362ull},
    };
    for (const auto& pair : pairs) {
        // A new generator for each pair, so that no pair's hash depends on the pairs played before
        // it.
        Random random;
        auto red = std::make_unique<GenotypeController>((source + "/" + pair.red).c_str(), random,
                                                        CalendarClock::fixed(1), GetParam());
        auto blue = std::make_unique<GenotypeController>((source + "/" + pair.blue).c_str(),
                                                         random, CalendarClock::fixed(1), GetParam());
        // Each red file occurs once in the table, so its name is enough to tell which pair failed.
        EXPECT_EQ(runGolden(std::move(red), std::move(blue), 20000, 4321).hash, pair.hash) << pair.red;
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, GoldenGenotypes,
                         ::testing::Values(DecisionEngine::compiled, DecisionEngine::interpreted,
                                           DecisionEngine::automatic),
                         [](const auto& info) {
                             // These become the ends of the test names, which gtest requires to be
                             // unique and free of spaces and punctuation.
                             return info.param == DecisionEngine::compiled      ? "Compiled"
                                    : info.param == DecisionEngine::interpreted ? "Interpreted"
                                                                                : "Automatic";
                         });
