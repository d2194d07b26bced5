// The evolution's parts: its generator, the fitness sign conventions, the
// match plan and breeding.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "tests/support/genotype_builder.hpp"
#include "tests/support/test_support.hpp"
#include "tools/evolve/breeding.hpp"
#include "tools/evolve/breeding_random.hpp"
#include "tools/evolve/fitness.hpp"
#include "match/match_play.hpp"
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

// The integer threshold gives chance()'s answer for every draw: at the
// draws on either side of the threshold, for probabilities whose p · 2^53
// is whole and ones whose is not, and along a stream of draws.
TEST(BreedingRandom, ChanceThresholdAnswersAsChance) {
    const double probabilities[] = {0.0, 0x1.0p-53, 0x1.8p-53, 1.0 / 570.0, 0.25, 0.5,
                                    std::nextafter(1.0, 0.0), 1.0, 0x1.0p-1074};
    for (const double p : probabilities) {
        const std::uint64_t threshold = BreedingRandom::chanceThreshold(p);
        for (const std::uint64_t x : {threshold - 1, threshold, threshold + 1}) {
            if (x >= (std::uint64_t{1} << 53)) continue;  // no draw has more than 53 bits
            EXPECT_EQ(x < threshold, static_cast<double>(x) * 0x1.0p-53 < p) << p << " at " << x;
        }
        BreedingRandom a(7), b(7);
        for (int i = 0; i < 5000; ++i) ASSERT_EQ(a.chanceBelow(threshold), b.chance(p)) << p << " draw " << i;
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

// Extra match j of a member meets champions spread over the generations
// before, in turn, the oldest first, the member red when j is even, on a
// clock of the member's and j's own; the generation's own matches are
// those it plays without extras. Generation 0 plays none.
TEST(Schedule, ExtraMatchesMeetChampionsSpreadOverTheRun) {
    struct Case {
        std::int64_t generation;  // as many champions as generations before
        std::int64_t extras;
    };
    for (const Case c : {Case{1, 3}, Case{5, 12}, Case{40, 8}, Case{40, 20}}) {
        SCOPED_TRACE(c.generation);
        EvolutionState state;
        state.options.population = 6;
        state.options.matches = 2;
        state.options.seed = 77;
        state.options.sweepMatches = c.extras;
        state.population = randomPopulation(6, 5);
        state.hallOfFame = randomPopulation(c.generation, 6);
        state.records.resize(static_cast<std::size_t>(c.generation));
        state.sparring = sparringPartners(5);
        GenerationPlan plan = planGeneration(state);
        RunOptions without = state.options;
        without.sweepMatches = 0;
        const GenerationPlan own = planMatches(without, c.generation, 6, state.hallOfFame.size(), state.sparring.size());
        ASSERT_EQ(plan.jobs.size(), 12u);
        for (std::size_t m = 0; m < own.jobs.size(); ++m) {
            EXPECT_EQ(plan.jobs[m].red, own.jobs[m].red);
            EXPECT_EQ(plan.jobs[m].blue, own.jobs[m].blue);
            EXPECT_EQ(plan.jobs[m].clockSecond, own.jobs[m].clockSecond);
            EXPECT_EQ(plan.seats[m].red, own.seats[m].red);
            EXPECT_EQ(plan.seats[m].blue, own.seats[m].blue);
        }
        addExtraMatches(plan, state.options, c.generation, 1);
        addExtraMatches(plan, state.options, c.generation, 4);
        ASSERT_EQ(plan.jobs.size(), static_cast<std::size_t>(12 + 2 * c.extras));
        ASSERT_EQ(plan.seats.size(), plan.jobs.size());
        const std::uint64_t key = mix64(std::uint64_t{77}, static_cast<std::uint64_t>(c.generation));
        const std::int64_t turns = std::min<std::int64_t>(c.generation, c.extras);
        for (std::int64_t x = 0; x < 2 * c.extras; ++x) {
            const std::int64_t member = x < c.extras ? 1 : 4;
            const std::int64_t j = x % c.extras;
            const MatchJob& job = plan.jobs[static_cast<std::size_t>(12 + x)];
            const MatchSeats& seats = plan.seats[static_cast<std::size_t>(12 + x)];
            const bool red = j % 2 == 0;
            EXPECT_EQ(red ? job.red : job.blue, static_cast<std::size_t>(member)) << j;
            EXPECT_EQ(red ? seats.red : seats.blue, member) << j;
            EXPECT_EQ(red ? seats.blue : seats.red, noMember) << j;
            const std::size_t champion = red ? job.blue : job.red;
            ASSERT_LT(champion, plan.players.size());
            EXPECT_EQ(plan.players[champion],
                      state.hallOfFame[static_cast<std::size_t>((2 * (j % turns) + 1) * c.generation / (2 * turns))])
                << j;
            const std::uint64_t clock = mix64(mix64(mix64(key, 4), static_cast<std::uint64_t>(member)),
                                              static_cast<std::uint64_t>(j));
            EXPECT_EQ(job.clockSecond, static_cast<std::uint32_t>(clock)) << j;
            EXPECT_EQ(job.steps, state.options.steps);
        }
    }
    EvolutionState first;
    first.options.sweepMatches = 8;
    first.population = randomPopulation(first.options.population, 5);
    first.sparring = sparringPartners(5);
    EXPECT_FALSE(playsExtras(first.options, 0));
    EXPECT_TRUE(playsExtras(first.options, 1));
    EXPECT_TRUE(planGeneration(first).extraSeats.empty());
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
