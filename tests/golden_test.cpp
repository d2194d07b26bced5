/*
 * Plays whole matches of a fixed number of frames and compares a hash of their states with a
 * recorded one. run() takes two controllers, kicks off, advances the match and adds its state to
 * the hash after each frame; the tests vary the controllers, the length and the clock's second.
 * The genotype tests repeat the same matches for each decision engine and expect the same numbers,
 * so an engine that decides differently even once is likely to show.
 */
#include <gtest/gtest.h>

#include <string>

#include "controller/genotype_controller.hpp"
#include "sim/frame.hpp"
#include "tests/test_support.hpp"

using namespace evoball;

namespace {

// Runs towards the ball, with a fixed sideways bias, so that contacts, walls
// and goals all occur in a few thousand steps.
class ChaserController : public Controller {
public:
    explicit ChaserController(double bias) : bias(bias) {}
    void decide(Vec2& force, const Body& self, const Body& ball, const Body&, Vec2,
                bool) override {
        // The force is the whole vector to the ball, not a unit one, so it grows with distance:
        // from (40, 50) to a ball at (60, 50) with bias 0.5 it is (20, 0.5).
        force = difference(ball.position, self.position);
        force.y = force.y + bias;
    }

private:
    double bias;
};

struct GoldenRun {
    std::uint64_t hash;
    std::int32_t steps, right, left;
};

// Takes over both controllers, which end with the match. The result is repeatable because the
// generator is created anew in each call and the clock stands still at the given second.
GoldenRun run(std::unique_ptr<Controller> red, std::unique_ptr<Controller> blue, int frames,
              std::uint32_t second = 1234567) {
    Random random;
    MatchState match(std::move(red), std::move(blue), random, CalendarClock::fixed(second));
    match.kickOff();
    FrameCounters counters;
    StateHash everyStep;
    for (int i = 0; i < frames; ++i) {
        advanceFrame(match, counters);
        // Adding the state in every frame, not just the last, makes a passing deviation change the
        // hash even if the final states agree.
        everyStep.add(match);
    }
    return {everyStep.value(), counters.steps, counters.rightGoals, counters.leftGoals};
}

}  // namespace

// The hashes pin the order of every floating-point operation of the step: any
// change of grouping, ordering or fusing changes them.
TEST(Golden, FixedForcesForFourThousandSteps) {
    const GoldenRun result = run(std::make_unique<FixedForceController>(Vec2{-3, 1}),
                                 std::make_unique<FixedForceController>(Vec2{0.5, -0.25}), 4000);
    EXPECT_EQ(result.steps, 4000);
    EXPECT_EQ(result.hash, 11991960887780645519ull);
}

TEST(Golden, ChasersWithContactsAndGoals) {
    const GoldenRun result = run(std::make_unique<ChaserController>(0.5),
                                 std::make_unique<ChaserController>(-2.0), 5000);
    EXPECT_EQ(result.steps, 5000);
    EXPECT_GT(result.right + result.left, 0) << "the scenario should score";
    EXPECT_EQ(result.right, 6);
    EXPECT_EQ(result.left, 0);
    EXPECT_EQ(result.hash, 13976503645311229713ull);
}

// The same hash whether the decisions run compiled or interpreted, or
// interpreted and then compiled (automatic, over 8192 decisions).
class GoldenGenotypes : public ::testing::TestWithParam<DecisionEngine> {};

TEST_P(GoldenGenotypes, TwoGenotypeControllersThroughTheFrameFunction) {
    Random random;
    const std::string data = EVOBALL_TEST_DATA;
    auto red = std::make_unique<GenotypeController>((data + "/golden-red.txt").c_str(), random,
                                                    CalendarClock::fixed(777), GetParam());
    auto blue = std::make_unique<GenotypeController>((data + "/golden-blue.txt").c_str(), random,
                                                     CalendarClock::fixed(777), GetParam());
    // Automatic is left out because its answer depends on how many decisions have been made. Where
    // decisions cannot be compiled, asking for the compiled engine must report false, and the hash
    // below must still match. The check comes before red is moved into run().
    if (GetParam() != DecisionEngine::automatic) {
        EXPECT_EQ(red->decidesCompiled(),
                  GetParam() == DecisionEngine::compiled && canCompileDecisions());
    }
    const GoldenRun result = run(std::move(red), std::move(blue), 5000, 777);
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
        // A new generator for each pair keeps its hash independent of the pairs played before it.
        Random random;
        auto red = std::make_unique<GenotypeController>((source + "/" + pair.red).c_str(), random,
                                                        CalendarClock::fixed(1), GetParam());
        auto blue = std::make_unique<GenotypeController>((source + "/" + pair.blue).c_str(),
                                                         random, CalendarClock::fixed(1), GetParam());
        EXPECT_EQ(run(std::move(red), std::move(blue), 20000, 4321).hash, pair.hash) << pair.red;
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, GoldenGenotypes,
                         ::testing::Values(DecisionEngine::compiled, DecisionEngine::interpreted,
                                           DecisionEngine::automatic),
                         [](const auto& info) {
                             // These become part of the test names, which gtest requires to be
                             // unique. The last branch takes every remaining value, so a further
                             // engine added to the list needs its own branch or it would also be
                             // named Automatic.
                             return info.param == DecisionEngine::compiled      ? "Compiled"
                                    : info.param == DecisionEngine::interpreted ? "Interpreted"
                                                                                : "Automatic";
                         });
