// The evolution's parts: its generator, the match and fitness sign
// conventions, the match plan and breeding.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include "controller/genotype_controller.hpp"
#include "sim/frame.hpp"
#include "tests/genotype_builder.hpp"
#include "tests/test_support.hpp"
#include "tools/evolve/breeding.hpp"
#include "tools/evolve/breeding_random.hpp"
#include "tools/evolve/fitness.hpp"
#include "tools/common/match_play.hpp"
#include "tools/common/match_pool.hpp"
#include "tools/evolve/schedule.hpp"

using namespace evoball;

namespace {

bool sameRule(const Genotype& a, const Genotype& b, int r) {
    return std::equal(a.begin() + r * ruleBits, a.begin() + (r + 1) * ruleBits, b.begin() + r * ruleBits);
}

}  // namespace

// The published first outputs of splitmix64 from 1234567 and of xoshiro256**
// from the state (1, 2, 3, 4): the generator is the same on every platform.
TEST(BreedingRandom, MatchesThePublishedSequences) {
    const std::uint64_t golden = 0x9E3779B97F4A7C15ull;
    EXPECT_EQ(mix64(1234567), 6457827717110365317ull);
    EXPECT_EQ(mix64(1234567 + golden), 3203168211198807973ull);
    EXPECT_EQ(mix64(1234567 + 2 * golden), 9817491932198370423ull);

    BreedingRandom random = BreedingRandom::fromState(1, 2, 3, 4);
    for (std::uint64_t expected : {11520ull, 0ull, 1509978240ull, 1215971899390074240ull}) {
        EXPECT_EQ(random.next(), expected);
    }
}

TEST(BreedingRandom, ConversionsAreExact) {
    BreedingRandom a(42), b(42);
    std::set<std::uint64_t> seen;
    for (int i = 0; i < 2000; ++i) {
        const double u = a.unit();
        EXPECT_EQ(u, static_cast<double>(b.next() >> 11) / 9007199254740992.0);
        EXPECT_TRUE(u >= 0.0 && u < 1.0);
        const std::uint64_t k = a.below(5);
        b.below(5);
        EXPECT_LT(k, 5u);
        seen.insert(k);
    }
    EXPECT_EQ(seen.size(), 5u);
    for (int i = 0; i < 1000; ++i) {
        EXPECT_FALSE(a.chance(0.0));
        EXPECT_TRUE(a.chance(1.0));
        EXPECT_EQ(a.below(1), 0u);
    }
}

TEST(BallProgress, TowardsTheGoalLineEachSideAttacks) {
    struct Case {
        double x;
        bool isRed;
        double expected;
    };
    // Red scores at the left edge, blue at the right edge.
    const Case cases[] = {
        {0.0, true, 0.5},    {100.0, true, -0.5}, {50.0, true, 0.0},   {25.0, true, 0.25},
        {-3.0, true, 0.5},   {104.0, true, -0.5}, {0.0, false, -0.5},  {100.0, false, 0.5},
        {75.0, false, 0.25}, {50.0, false, 0.0},  {101.5, false, 0.5}, {-1.0, false, -0.5},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(bitsOf(ballProgress(c.x, 100.0, c.isRed)), bitsOf(c.expected))
            << "x " << c.x << (c.isRed ? " red" : " blue");
    }
}

TEST(PlayMatch, ReproducibleAndDifferentPerClock) {
    const Genotype red = chaserGenotype(), blue = chaserGenotype();
    const MatchOutcome a = playMatch(red, blue, 777, 2000);
    const MatchOutcome b = playMatch(red, blue, 777, 2000);
    const MatchOutcome c = playMatch(red, blue, 778, 2000);
    EXPECT_EQ(a.redGoals, b.redGoals);
    EXPECT_EQ(a.blueGoals, b.blueGoals);
    EXPECT_EQ(bitsOf(a.redProgress), bitsOf(b.redProgress));
    EXPECT_EQ(bitsOf(a.blueProgress), bitsOf(b.blueProgress));
    EXPECT_NE(bitsOf(a.redProgress), bitsOf(c.redProgress)) << "another clock, another kick-off";

    // Nobody moves: no goal, and the ball never leaves the centre.
    const MatchOutcome still = playMatch(Genotype{}, Genotype{}, 777, 500);
    EXPECT_EQ(still.redGoals + still.blueGoals, 0);
    EXPECT_EQ(bitsOf(still.redProgress), bitsOf(0.0));
    EXPECT_EQ(bitsOf(still.blueProgress), bitsOf(0.0));
}

// The match frame by frame, as the viewer plays it, without replaying.
MatchOutcome playEveryFrame(const Genotype& red, const Genotype& blue, std::uint32_t clockSecond,
                            std::int64_t steps) {
    Random random;
    MatchState match(std::make_unique<GenotypeController>(red),
                     std::make_unique<GenotypeController>(blue), random,
                     CalendarClock::fixed(clockSecond));
    match.kickOff();
    FrameCounters counters;
    MatchOutcome outcome;
    for (std::int64_t s = 0; s < steps; ++s) {
        advanceFrame(match, counters);
        outcome.redProgress += ballProgress(match.ball.position.x, match.fieldSize.x, true);
        outcome.blueProgress += ballProgress(match.ball.position.x, match.fieldSize.x, false);
    }
    outcome.redGoals = counters.leftGoals;
    outcome.blueGoals = counters.rightGoals;
    return outcome;
}

// Replaying the first rally gives exactly what playing every frame gives:
// goals and progress sums bit for bit, for random and purposeful players,
// with the first goal early, late, on the last frame or never.
TEST(PlayMatch, ReplayedRalliesEqualEveryFramePlayed) {
    BreedingRandom random(2024);
    std::vector<Genotype> players{chaserGenotype(), Genotype{}};
    for (const char* name : {"/golden-red.txt", "/golden-blue.txt"}) {
        std::FILE* file = std::fopen((std::string(EVOBALL_TEST_DATA) + name).c_str(), "rb");
        ASSERT_NE(file, nullptr) << name;
        Genotype g{};
        readGenotype(file, g);
        std::fclose(file);
        players.push_back(g);
    }
    for (int i = 0; i < 6; ++i) {
        Genotype g;
        for (std::uint8_t& bit : g) bit = random.coin() ? 1 : 0;
        players.push_back(g);
    }
    int replayed = 0;
    for (std::size_t r = 0; r < players.size(); ++r) {
        for (std::size_t b = 0; b < players.size(); ++b) {
            const std::uint32_t clock = static_cast<std::uint32_t>(random.next());
            const std::int64_t steps = 1500 + static_cast<std::int64_t>(random.below(1500));
            const MatchOutcome fast = playMatch(players[r], players[b], clock, steps);
            const MatchOutcome slow = playEveryFrame(players[r], players[b], clock, steps);
            EXPECT_EQ(fast.redGoals, slow.redGoals) << r << " v " << b;
            EXPECT_EQ(fast.blueGoals, slow.blueGoals) << r << " v " << b;
            EXPECT_EQ(bitsOf(fast.redProgress), bitsOf(slow.redProgress)) << r << " v " << b;
            EXPECT_EQ(bitsOf(fast.blueProgress), bitsOf(slow.blueProgress)) << r << " v " << b;
            if (slow.redGoals + slow.blueGoals > 1) ++replayed;
        }
    }
    EXPECT_GE(replayed, 10) << "too few matches repeat a rally to test the replay";

    // Matches ending just before, on and just after the first goal's frame.
    const Genotype& golden = players[2];
    const std::uint32_t clock = 4242;
    std::int64_t firstGoal = 0;
    {
        Random kickOffs;
        MatchState match(std::make_unique<GenotypeController>(golden),
                         std::make_unique<GenotypeController>(chaserGenotype()), kickOffs,
                         CalendarClock::fixed(clock));
        match.kickOff();
        FrameCounters counters;
        do {
            ++firstGoal;
            ASSERT_LT(firstGoal, 3000) << "no goal to replay";
        } while (advanceFrame(match, counters) == StepResult::playOn);
    }
    for (std::int64_t steps : {firstGoal - 1, firstGoal, firstGoal + 1, 2 * firstGoal, 2 * firstGoal + 1}) {
        const MatchOutcome fast = playMatch(golden, chaserGenotype(), clock, steps);
        const MatchOutcome slow = playEveryFrame(golden, chaserGenotype(), clock, steps);
        EXPECT_EQ(fast.redGoals, slow.redGoals) << steps;
        EXPECT_EQ(fast.blueGoals, slow.blueGoals) << steps;
        EXPECT_EQ(bitsOf(fast.redProgress), bitsOf(slow.redProgress)) << steps;
        EXPECT_EQ(bitsOf(fast.blueProgress), bitsOf(slow.blueProgress)) << steps;
    }
}

// A player that scores against one standing still must come out with a
// positive fitness and a positive tie-break, as red and as blue.
TEST(Fitness, ScoringIsPositiveOnBothSides) {
    EvolutionState state;
    state.options.population = 4;
    state.options.matches = 2;
    state.options.steps = 3000;
    state.population = {chaserGenotype(), Genotype{}, Genotype{}, Genotype{}};
    const GenerationPlan plan = planGeneration(state);
    ASSERT_EQ(plan.jobs[0].red, 0u);
    ASSERT_EQ(plan.jobs[1].blue, 0u);

    const std::vector<MatchOutcome> outcomes = playMatches(plan.players, plan.jobs, 2);
    EXPECT_GT(outcomes[0].redGoals, 0) << "left-edge goals are red's";
    EXPECT_EQ(outcomes[0].blueGoals, 0);
    EXPECT_GT(outcomes[1].blueGoals, 0) << "right-edge goals are blue's";
    EXPECT_EQ(outcomes[1].redGoals, 0);

    const std::vector<Evaluation> e = evaluate(outcomes, 4, 2, 3000);
    EXPECT_EQ(e[0].goalsFor, outcomes[0].redGoals + outcomes[1].blueGoals);
    EXPECT_EQ(e[0].goalsAgainst, 0);
    EXPECT_GT(e[0].meanProgress, 0.0);
    EXPECT_GT(e[0].fitness, static_cast<double>(e[0].goalsFor));
    EXPECT_LT(e[0].fitness, static_cast<double>(e[0].goalsFor) + 0.5);
    EXPECT_EQ(championIndex(e), 0u);
}

// The fitness adds up an individual's matches from its own side of each.
TEST(Fitness, SumsEachMatchFromTheIndividualsSide) {
    std::vector<MatchOutcome> outcomes(4);
    outcomes[0] = {3, 1, 300.0, -300.0};    // individual 0 as red
    outcomes[1] = {4, 2, -100.0, 100.0};    // individual 0 as blue
    outcomes[2] = {0, 0, 0.0, 0.0};         // individual 1 as red
    outcomes[3] = {1, 0, 250.0, -250.0};    // individual 1 as blue
    const std::vector<Evaluation> e = evaluate(outcomes, 2, 2, 1000);
    EXPECT_EQ(e[0].goalsFor, 5);
    EXPECT_EQ(e[0].goalsAgainst, 5);
    EXPECT_EQ(bitsOf(e[0].meanProgress), bitsOf(400.0 / 2000.0));
    EXPECT_EQ(bitsOf(e[0].fitness), bitsOf(0.0 + tieBreakScale * 0.2));
    EXPECT_EQ(e[1].goalsFor, 0);
    EXPECT_EQ(e[1].goalsAgainst, 1);
    EXPECT_EQ(bitsOf(e[1].fitness), bitsOf(-1.0 + tieBreakScale * (-250.0 / 2000.0)));
    EXPECT_EQ(championIndex(e), 0u);
    EXPECT_EQ(championIndex({e[0], e[0]}), 0u) << "the first of equals";
}

// One pool plays batches of every size, fewer jobs than workers and none
// included, with the outcomes a single thread gets.
TEST(MatchPool, ReusedPoolGivesTheSingleThreadOutcomes) {
    const std::vector<Genotype> players = randomPopulation(6, 11);
    MatchPool pool(4);
    for (const std::size_t count : {std::size_t{9}, std::size_t{2}, std::size_t{0}, std::size_t{13}}) {
        std::vector<MatchJob> jobs(count);
        for (std::size_t m = 0; m < count; ++m) {
            jobs[m] = {m % 6, (m + 1) % 6, static_cast<std::uint32_t>(100 + m),
                       static_cast<std::int64_t>(300 + 10 * m)};
        }
        pool.start(players, jobs);
        const std::vector<MatchOutcome> outcomes = pool.finish(nullptr, 0.0);
        ASSERT_EQ(outcomes.size(), count);
        for (std::size_t m = 0; m < count; ++m) {
            const MatchOutcome alone =
                playMatch(players[jobs[m].red], players[jobs[m].blue], jobs[m].clockSecond, jobs[m].steps);
            EXPECT_EQ(outcomes[m].redGoals, alone.redGoals);
            EXPECT_EQ(outcomes[m].blueGoals, alone.blueGoals);
            EXPECT_EQ(bitsOf(outcomes[m].redProgress), bitsOf(alone.redProgress));
            EXPECT_EQ(bitsOf(outcomes[m].blueProgress), bitsOf(alone.blueProgress));
        }
    }
}

// Destroying a pool in the middle of a batch (as when an error ends a run)
// abandons the matches nobody has started: it does not play the batch out.
TEST(MatchPool, DestroyedMidBatchStopsSoon) {
    const std::vector<Genotype> players = randomPopulation(2, 12);
    const std::vector<MatchJob> jobs(4000, MatchJob{0, 1, 7, 3000});
    const auto begin = std::chrono::steady_clock::now();
    {
        MatchPool pool(2);
        pool.start(players, jobs);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));  // both workers are playing
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    EXPECT_LT(seconds, 1.0) << "the whole batch takes several seconds";
}

TEST(Schedule, AlternatesSidesAndMixesOpponents) {
    EvolutionState state;
    state.options.population = 16;
    state.options.matches = 4;
    state.population = randomPopulation(16, 5);
    state.hallOfFame = randomPopulation(12, 6);
    const GenerationPlan plan = planGeneration(state);
    ASSERT_EQ(plan.jobs.size(), 64u);
    // The players: the population, then the 8 latest champions, newest first.
    ASSERT_EQ(plan.players.size(), 24u);
    for (std::size_t i = 0; i < 16; ++i) EXPECT_EQ(plan.players[i], state.population[i]);
    for (std::size_t r = 0; r < 8; ++r) EXPECT_EQ(plan.players[16 + r], state.hallOfFame[11 - r]);
    int fromFame = 0;
    std::set<std::size_t> champions;
    std::set<std::uint32_t> clocks;
    for (std::size_t i = 0; i < 16; ++i) {
        for (std::size_t k = 0; k < 4; ++k) {
            const MatchJob& p = plan.jobs[i * 4 + k];
            const std::size_t self = k % 2 == 0 ? p.red : p.blue;
            const std::size_t other = k % 2 == 0 ? p.blue : p.red;
            EXPECT_EQ(self, i);
            EXPECT_NE(other, self);
            EXPECT_LT(other, plan.players.size());
            EXPECT_EQ(p.steps, state.options.steps);
            if (other >= 16) {
                ++fromFame;
                champions.insert(other);
            }
            clocks.insert(p.clockSecond);
        }
    }
    // Three in four against champions: 48 expected, with a standard deviation
    // of about 3.5.
    EXPECT_GT(fromFame, 34);
    EXPECT_LT(fromFame, 62);
    EXPECT_GT(champions.size(), 4u);
    EXPECT_EQ(clocks.size(), 64u) << "every match kicks off on its own clock";

    const GenerationPlan again = planGeneration(state);
    for (std::size_t m = 0; m < plan.jobs.size(); ++m) {
        EXPECT_EQ(again.jobs[m].red, plan.jobs[m].red);
        EXPECT_EQ(again.jobs[m].blue, plan.jobs[m].blue);
        EXPECT_EQ(again.jobs[m].clockSecond, plan.jobs[m].clockSecond);
    }

    // Generation 0 has no champions: every opponent is another member.
    state.hallOfFame.clear();
    const GenerationPlan first = planGeneration(state);
    EXPECT_EQ(first.players.size(), 16u);
    for (const MatchJob& p : first.jobs) {
        EXPECT_LT(p.red, 16u);
        EXPECT_LT(p.blue, 16u);
        EXPECT_NE(p.red, p.blue);
    }
}

TEST(Breeding, ElitesSurviveAndChildrenCrossAtRuleBoundaries) {
    const std::vector<Genotype> population = randomPopulation(12, 9);
    std::vector<Evaluation> e(12);
    for (int i = 0; i < 12; ++i) e[i].fitness = (i * 7) % 12;  // 5 is best with 11
    e[3].fitness = 11;  // ties with 5 and ranks first, having the lower index

    for (const double mutation : {0.0, 1.0}) {
        BreedingRandom random(3);
        const std::vector<Genotype> next = breed(population, e, mutation, random);
        ASSERT_EQ(next.size(), population.size());
        EXPECT_EQ(next[0], population[3]);
        EXPECT_EQ(next[1], population[5]);
        int crossed = 0;
        for (std::size_t c = eliteCount; c < next.size(); ++c) {
            Genotype child = next[c];
            if (mutation == 1.0) {
                for (std::uint8_t& bit : child) bit ^= 1;  // every bit was flipped
            }
            std::set<std::size_t> parents;
            for (int r = 0; r < ruleCount; ++r) {
                std::size_t from = population.size();
                for (std::size_t p = 0; p < population.size(); ++p) {
                    if (sameRule(child, population[p], r)) from = p;
                }
                ASSERT_LT(from, population.size()) << "rule " << r << " of child " << c;
                parents.insert(from);
            }
            crossed += parents.size() > 1;
        }
        EXPECT_GT(crossed, 0);
    }

    BreedingRandom a(3), b(3), other(4);
    EXPECT_EQ(breed(population, e, 0.01, a), breed(population, e, 0.01, b));
    BreedingRandom c(3);
    EXPECT_NE(breed(population, e, 0.01, c), breed(population, e, 0.01, other));
}

TEST(Breeding, RandomPopulationIsFairAndSeeded) {
    const std::vector<Genotype> a = randomPopulation(8, 1);
    EXPECT_EQ(a, randomPopulation(8, 1));
    EXPECT_NE(a, randomPopulation(8, 2));
    int ones = 0;
    for (const Genotype& g : a) {
        for (std::uint8_t bit : g) {
            ASSERT_LE(bit, 1);
            ones += bit;
        }
    }
    // 4560 fair bits: the count lies within 5 standard deviations (about 34)
    // of half.
    EXPECT_LT(std::abs(ones - 2280), 170);
}
