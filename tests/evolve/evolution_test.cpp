// The evolution's parts: its generator, the match and fitness sign
// conventions, the match plan and breeding.
#include <gtest/gtest.h>

#include <algorithm>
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
#include "tools/evolve/sparring.hpp"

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
    const std::vector<Genotype> players = {chaserGenotype(), Genotype{}};
    const std::vector<MatchJob> jobs = {{0, 1, 5, 3000}, {1, 0, 6, 3000}};
    const std::vector<MatchOutcome> outcomes = playMatches(players, jobs, 2);
    EXPECT_GT(outcomes[0].redGoals, 0) << "left-edge goals are red's";
    EXPECT_EQ(outcomes[0].blueGoals, 0);
    EXPECT_GT(outcomes[1].blueGoals, 0) << "right-edge goals are blue's";
    EXPECT_EQ(outcomes[1].redGoals, 0);

    // Member 0 is the runner, member 1 the player standing still.
    const std::vector<MatchSeats> seats = {{0, 1}, {1, 0}};
    const std::vector<Evaluation> e = evaluate(outcomes, seats, 2, 3000);
    EXPECT_EQ(e[0].goalsFor, outcomes[0].redGoals + outcomes[1].blueGoals);
    EXPECT_EQ(e[0].goalsAgainst, 0);
    EXPECT_EQ(e[0].tally.wins, 2);
    EXPECT_GT(e[0].meanProgress, 0.0);
    EXPECT_GT(e[0].fitness, 1.0);
    EXPECT_LT(e[0].fitness, 1.0 + tieBreakScale / 2);
    EXPECT_EQ(e[1].tally.losses, 2) << "a match between two members counts for both";
    EXPECT_LT(e[1].fitness, 0.0);
    EXPECT_EQ(championIndex(e), 0u);
}

// The fitness adds up the matches that count for an individual from its own
// side of each, in match order: its own and those another member chose it
// for; a champion's or a sparring partner's seat counts for nobody.
TEST(Fitness, SumsEachMatchFromTheIndividualsSide) {
    const std::vector<MatchOutcome> outcomes = {
        {3, 1, 300.0, -300.0},   // 0 as red against 1: 0 wins
        {4, 4, -100.0, 100.0},   // 0 as blue against a champion: a draw
        {0, 0, 0.0, 0.0},        // 1 as red against a champion: a draw
        {1, 2, 250.0, -250.0},   // 1 as blue against 0: 1 wins
    };
    const std::vector<MatchSeats> seats = {{0, 1}, {noMember, 0}, {1, noMember}, {0, 1}};
    const std::vector<Evaluation> e = evaluate(outcomes, seats, 3, 1000);
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[0].matches, 3);
    EXPECT_EQ(e[0].goalsFor, 3 + 4 + 1);
    EXPECT_EQ(e[0].goalsAgainst, 1 + 4 + 2);
    EXPECT_EQ(e[0].tally.wins, 1);
    EXPECT_EQ(e[0].tally.draws, 1);
    EXPECT_EQ(e[0].tally.losses, 1);
    EXPECT_EQ(bitsOf(e[0].meanProgress), bitsOf((300.0 + 100.0 + 250.0) / 3000.0));
    EXPECT_EQ(bitsOf(e[0].fitness), bitsOf(3.0 / 6.0 + tieBreakScale * (650.0 / 3000.0)));
    EXPECT_EQ(e[1].matches, 3);
    EXPECT_EQ(e[1].tally.wins, 1);
    EXPECT_EQ(e[1].tally.draws, 1);
    EXPECT_EQ(bitsOf(e[1].meanProgress), bitsOf((-300.0 + 0.0 + -250.0) / 3000.0));
    EXPECT_EQ(bitsOf(e[1].fitness), bitsOf(3.0 / 6.0 + tieBreakScale * (-550.0 / 3000.0)));
    EXPECT_EQ(e[2].matches, 0) << "an individual in no match";
    EXPECT_EQ(championIndex(e), 0u);
    EXPECT_EQ(championIndex({e[1], e[1]}), 0u) << "the first of equals";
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
    state.options.population = 32;
    state.options.matches = 8;
    state.population = randomPopulation(32, 5);
    state.hallOfFame = randomPopulation(40, 6);
    state.sparring = sparringPartners(5);
    // Where a genotype comes from: its index in v, or -1.
    const auto indexIn = [](const Genotype& g, const std::vector<Genotype>& v) {
        const auto at = std::find(v.begin(), v.end(), g);
        return at == v.end() ? std::int64_t{-1} : static_cast<std::int64_t>(at - v.begin());
    };
    const GenerationPlan plan = planGeneration(state);
    ASSERT_EQ(plan.jobs.size(), 256u);
    ASSERT_EQ(plan.seats.size(), 256u);
    for (std::size_t i = 0; i < 32; ++i) EXPECT_EQ(plan.players[i], state.population[i]);
    std::set<Genotype> others(plan.players.begin() + 32, plan.players.end());
    EXPECT_EQ(others.size(), plan.players.size() - 32) << "each other player once";
    int recent = 0, older = 0, members = 0, still = 0, random = 0;
    std::set<std::uint32_t> clocks;
    for (std::int64_t i = 0; i < 32; ++i) {
        for (std::int64_t k = 0; k < 8; ++k) {
            const MatchJob& p = plan.jobs[static_cast<std::size_t>(i * 8 + k)];
            const MatchSeats& seats = plan.seats[static_cast<std::size_t>(i * 8 + k)];
            const std::size_t self = k % 2 == 0 ? p.red : p.blue;
            const std::size_t other = k % 2 == 0 ? p.blue : p.red;
            EXPECT_EQ(self, static_cast<std::size_t>(i));
            EXPECT_EQ(p.steps, state.options.steps);
            EXPECT_EQ(k % 2 == 0 ? seats.red : seats.blue, i);
            const std::int64_t otherSeat = k % 2 == 0 ? seats.blue : seats.red;
            EXPECT_NE(other, self);
            ASSERT_LT(other, plan.players.size());
            const Genotype& g = plan.players[other];
            if (other < 32) {
                ++members;
                EXPECT_EQ(otherSeat, static_cast<std::int64_t>(other)) << "a member's seat counts";
            } else {
                EXPECT_EQ(otherSeat, noMember);
                if (const std::int64_t champion = indexIn(g, state.hallOfFame); champion >= 0) {
                    (champion >= 32 ? recent : older) += 1;
                } else {
                    const std::int64_t partner = indexIn(g, state.sparring);
                    ASSERT_GE(partner, 0);
                    (partner == 0 ? still : random) += 1;
                }
            }
            clocks.insert(p.clockSecond);
        }
    }
    // Expected, of 256: 128 + 12.8 (the whole hall of fame's share that
    // falls on the 8 latest) against the latest champions, 51.2 against
    // older ones, 32 against members, 16 each against the all-zero and the
    // random partners; the bounds lie about 4 standard deviations out.
    const std::pair<int, std::pair<int, int>> shares[] = {
        {recent, {108, 174}}, {older, {26, 77}}, {members, {11, 53}}, {still, {1, 32}}, {random, {1, 32}}};
    for (const auto& [count, range] : shares) {
        EXPECT_GE(count, range.first);
        EXPECT_LE(count, range.second);
    }
    EXPECT_EQ(clocks.size(), 256u) << "every match kicks off on its own clock";

    const GenerationPlan again = planGeneration(state);
    for (std::size_t m = 0; m < plan.jobs.size(); ++m) {
        EXPECT_EQ(again.jobs[m].red, plan.jobs[m].red);
        EXPECT_EQ(again.jobs[m].blue, plan.jobs[m].blue);
        EXPECT_EQ(again.jobs[m].clockSecond, plan.jobs[m].clockSecond);
    }

    // Generation 0 has no champions: every opponent but the sparring
    // partners is another member.
    state.hallOfFame.clear();
    int sparring = 0;
    const GenerationPlan first = planGeneration(state);
    for (const MatchJob& p : first.jobs) {
        for (const std::size_t g : {p.red, p.blue}) {
            const bool partner = g >= 32;
            if (partner) {
                EXPECT_GE(indexIn(first.players[g], state.sparring), 0);
            }
            sparring += partner;
        }
        EXPECT_NE(p.red, p.blue);
    }
    EXPECT_GE(sparring, 14);
    EXPECT_LE(sparring, 52);
}

// The sparring partners: the all-zero genotype, then random ones fixed by
// the seed.
TEST(Sparring, StillPlayerThenSeededRandomOnes) {
    const std::vector<Genotype> a = sparringPartners(3);
    ASSERT_EQ(a.size(), 1u + sparringRandomCount);
    EXPECT_EQ(a[0], Genotype{});
    EXPECT_EQ(a, sparringPartners(3));
    EXPECT_NE(a[1], sparringPartners(4)[1]);
    for (std::size_t p = 1; p < a.size(); ++p) {
        const int ones = static_cast<int>(std::count(a[p].begin(), a[p].end(), 1));
        EXPECT_GT(ones, 200) << p;
        EXPECT_LT(ones, 370) << p;
        EXPECT_NE(a[p], randomPopulation(1, 3)[0]) << "not generation 0's first member";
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
