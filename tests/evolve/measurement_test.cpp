// What a run measures beside its evolution: the population's spread and
// diversity, the fixed panel and the final selection of best.txt.
#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <set>

#include "tests/support/test_support.hpp"
#include "match/mix64.hpp"
#include "tools/evolve/breeding.hpp"
#include "tools/evolve/final_selection.hpp"
#include "tools/evolve/refinement.hpp"
#include "tools/evolve/generation.hpp"
#include "tools/evolve/panel.hpp"
#include "tools/evolve/population_stats.hpp"
#include "tools/evolve/sparring.hpp"

using namespace evoball;

namespace {

// An outcome with the given goals and no progress.
MatchOutcome goals(int red, int blue) { return MatchOutcome{red, blue, 0.0, 0.0}; }

}  // namespace

TEST(PopulationStats, SpreadOfTheFitnessValues) {
    struct Case {
        std::vector<double> values;
        double median, mean, deviation;
    };
    const Case cases[] = {
        {{3.0}, 3.0, 3.0, 0.0},
        {{1.0, 4.0}, 2.5, 2.5, 1.5},
        {{5.0, 1.0, 3.0}, 3.0, 3.0, std::sqrt(8.0 / 3.0)},
        {{0.5, -1.0, 2.0, 0.5}, 0.5, 0.5, std::sqrt(4.5 / 4.0)},
    };
    for (const Case& c : cases) {
        const FitnessSpread s = fitnessSpread(c.values);
        EXPECT_EQ(bitsOf(s.median), bitsOf(c.median)) << c.values.size();
        EXPECT_EQ(bitsOf(s.mean), bitsOf(c.mean)) << c.values.size();
        EXPECT_EQ(bitsOf(s.deviation), bitsOf(c.deviation)) << c.values.size();
    }
}

TEST(PopulationStats, DistinctGenotypesAndMeanHammingDistance) {
    Genotype zero{}, ones{}, first{};
    ones.fill(1);
    first[0] = 1;
    struct Case {
        std::vector<Genotype> population;
        std::int64_t distinct;
        double hamming;
    };
    const Case cases[] = {
        {{zero}, 1, 0.0},
        {{zero, zero, zero}, 1, 0.0},
        {{zero, ones}, 2, 570.0},
        // Pairs: (0,1) 570, (0,2) 1, (1,2) 569, (0,3) 0, (1,3) 570, (2,3) 1.
        {{zero, ones, first, zero}, 3, (570.0 + 1 + 569 + 0 + 570 + 1) / 6.0},
    };
    for (const Case& c : cases) {
        const Diversity d = diversity(c.population);
        EXPECT_EQ(d.distinct, c.distinct) << c.population.size();
        EXPECT_EQ(bitsOf(d.hamming), bitsOf(c.hamming)) << c.population.size();
    }
}

// The panel plays every member on both sides on its own clocks, and a row
// counts the results from the champion's side.
TEST(Panel, PlansBothSidesAndCountsFromTheChampionsSide) {
    const std::vector<PanelMember> panel = builtInPanel();
    ASSERT_EQ(panel.size(), 6u);
    EXPECT_EQ(panel[0].name, "hand-made-blue");
    EXPECT_EQ(panel[5].name, "zero");
    EXPECT_EQ(panel[5].genotype, Genotype{});
    const Genotype champion = randomPopulation(1, 4)[0];
    // Appended to a batch that has two players already.
    std::vector<Genotype> players(2);
    std::vector<MatchJob> jobs(1);
    planPanel(champion, panel, 1234, players, jobs);
    ASSERT_EQ(players.size(), 2u + 1 + panel.size());
    EXPECT_EQ(players[2], champion);
    ASSERT_EQ(jobs.size(), 1 + panel.size() * 2 * panelMatchesPerSide);
    std::set<std::uint32_t> clocks;
    for (std::size_t i = 0; i + 1 < jobs.size(); ++i) {
        const MatchJob& job = jobs[i + 1];
        const std::size_t member = 3 + i / (2 * panelMatchesPerSide);
        EXPECT_EQ(players[member], panel[member - 3].genotype);
        const bool asRed = i % 2 == 0;
        EXPECT_EQ(job.red, asRed ? 2 : member) << i;
        EXPECT_EQ(job.blue, asRed ? member : 2) << i;
        EXPECT_EQ(job.steps, 1234);
        // The clocks of evoball-tally --clock-seed panelClockSeed.
        const auto m = static_cast<std::uint64_t>(i % (2 * panelMatchesPerSide) / 2);
        EXPECT_EQ(job.clockSecond, static_cast<std::uint32_t>(mix64(panelClockSeed, m)));
        clocks.insert(job.clockSecond);
    }
    EXPECT_EQ(clocks.size(), static_cast<std::size_t>(panelMatchesPerSide));

    // Two members: against the first the champion wins every match as red
    // and draws every one as blue; against the second it loses as red and
    // wins as blue.
    std::vector<MatchOutcome> outcomes;
    for (std::int64_t m = 0; m < panelMatchesPerSide; ++m) {
        outcomes.push_back(goals(2, 0));
        outcomes.push_back(goals(1, 1));
    }
    for (std::int64_t m = 0; m < panelMatchesPerSide; ++m) {
        outcomes.push_back(goals(0, 3));
        outcomes.push_back(goals(0, 1));
    }
    const PanelRecord row = panelRecord(7, 2, outcomes.data());
    EXPECT_EQ(row.generation, 7);
    ASSERT_EQ(row.members.size(), 2u);
    EXPECT_EQ(row.members[0].wins, panelMatchesPerSide);
    EXPECT_EQ(row.members[0].draws, panelMatchesPerSide);
    EXPECT_EQ(row.members[1].wins, panelMatchesPerSide);
    EXPECT_EQ(row.members[1].losses, panelMatchesPerSide);
    EXPECT_EQ(bitsOf(panelScore(row)), bitsOf((0.75 + 0.5) / 2));
    EXPECT_EQ(bitsOf(panelWorst(row)), bitsOf(0.5));
}

TEST(Panel, EveryKthGenerationAndTheLast) {
    struct Case {
        std::int64_t g, every, total;
        bool measured;
    };
    const Case cases[] = {
        {0, 50, 2000, true},   {49, 50, 2000, false}, {50, 50, 2000, true},
        {1999, 50, 2000, true}, {1998, 50, 2000, false}, {5, 1, 10, true},
        {3, 7, 4, true},        {3, 7, 10, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isPanelGeneration(c.g, c.every, c.total), c.measured) << c.g << " " << c.every;
    }
}

// A small run played batch by batch: its panel rows fall on the right
// generations, their matches count in the log, and an extended run drops
// the row of the shorter run's last generation.
TEST(Panel, RowsOfARunAndOfItsExtension) {
    EvolutionState state;
    state.options = RunOptions{4, 2, 100, 0.01, 3, 3};
    state.population = randomPopulation(4, 3);
    state.panel = builtInPanel();
    state.sparring = sparringPartners(3);
    MatchPool pool(3);
    const auto runTo = [&](std::int64_t total) {
        for (;;) {
            const Batch batch = planBatch(state, total);
            if (batch.plan.jobs.empty()) return;
            pool.start(batch.plan.players, batch.plan.jobs);
            concludeBatch(state, batch, pool.finish(nullptr, 0.0));
        }
    };
    const std::int64_t row = 6 * 2 * panelMatchesPerSide;
    runTo(5);
    ASSERT_EQ(state.panelRecords.size(), 3u);
    EXPECT_EQ(state.panelRecords[0].generation, 0);
    EXPECT_EQ(state.panelRecords[1].generation, 3);
    EXPECT_EQ(state.panelRecords[2].generation, 4);
    EXPECT_EQ(state.records[0].matchesPlayed, 8 + row);
    EXPECT_EQ(state.records[1].matchesPlayed, 16 + row);
    EXPECT_EQ(state.records[4].matchesPlayed, 40 + 3 * row);

    fitToLength(state, 7);
    ASSERT_EQ(state.panelRecords.size(), 2u) << "generation 4 is not the last any more";
    EXPECT_EQ(state.records[4].matchesPlayed, 40 + 2 * row);
    runTo(7);
    EvolutionState whole;
    whole.options = state.options;
    whole.population = randomPopulation(4, 3);
    whole.panel = state.panel;
    whole.sparring = state.sparring;
    std::swap(state, whole);
    runTo(7);
    std::swap(state, whole);
    ASSERT_EQ(state.panelRecords.size(), whole.panelRecords.size());
    for (std::size_t r = 0; r < state.panelRecords.size(); ++r) {
        EXPECT_EQ(state.panelRecords[r].generation, whole.panelRecords[r].generation);
        EXPECT_EQ(state.panelRecords[r].members[0].wins, whole.panelRecords[r].members[0].wins);
    }
    for (std::size_t g = 0; g < 7; ++g) {
        EXPECT_EQ(state.records[g].matchesPlayed, whole.records[g].matchesPlayed) << g;
    }
    EXPECT_EQ(state.population, whole.population);
}

// Candidates are the latest champions, champions spread over the second
// half of the run and the elites, each genotype once; all meet the same
// opponents on the same clocks; the best mean score wins, ties going to
// the better worst score.
// The floors, then the mean. Two candidates, one champion and two plain
// opponents (the all-zero genotype first), five clocks against the champion
// and the other plain opponent, twenty against the all-zero genotype.
TEST(FinalSelection, StillThenPlainFloorThenTheMean) {
    SelectionPlan plan;
    plan.candidates.resize(2);
    plan.opponents = 3;
    plan.plainOpponents = 2;
    plan.stillOpponent = 1;
    plan.matchesEach = 5;
    ASSERT_EQ(clocksAgainst(plan, 1), 20) << "selectionStillClockFactor changed: resize the cases";
    ASSERT_EQ(clocksAgainst(plan, 2), 5);
    const std::size_t perCandidate = 10 + 40 + 10;
    struct Case {
        int still[2];  // wins of the strong and the steady candidate against the all-zero genotype, of 40
        int plain[2];  // against the other plain opponent, of 10; the rest are drawn
        std::int64_t chosen;
    };
    // Candidate 0 (strong) beats the champion every time, candidate 1
    // (steady) draws it.
    const Case cases[] = {
        {{40, 40}, {10, 10}, 0},  // both clear the floors: the mean
        {{39, 40}, {10, 10}, 1},  // one draw against the player standing still
        {{40, 40}, {9, 10}, 0},   // nine in ten is enough
        {{40, 40}, {8, 9}, 1},    // and less is not
        {{40, 40}, {7, 8}, 1},    // below it, the nearer
        {{40, 40}, {8, 8}, 0},    // equally near: the mean
        {{39, 39}, {10, 9}, 0},   // both fail against the all-zero genotype
        {{39, 39}, {8, 9}, 1},
        {{36, 39}, {10, 10}, 0},  // past the still floor, nine in ten against it is enough
        {{35, 36}, {10, 10}, 1},  // and less is not
    };
    for (const Case& c : cases) {
        std::vector<MatchOutcome> outcomes(2 * perCandidate, goals(0, 0));
        for (std::size_t i = 0; i < 10; ++i) outcomes[i] = i % 2 == 0 ? goals(1, 0) : goals(0, 1);
        for (std::size_t candidate = 0; candidate < 2; ++candidate) {
            for (std::size_t i = 0; i < 40; ++i) {
                const MatchOutcome won = i % 2 == 0 ? goals(1, 0) : goals(0, 1);
                const std::size_t at = candidate * perCandidate + 10 + i;
                if (static_cast<int>(i) < c.still[candidate]) outcomes[at] = won;
                if (i < 10 && static_cast<int>(i) < c.plain[candidate]) outcomes[at + 40] = won;
            }
        }
        const FinalSelection s = concludeSelection(plan, outcomes, 10);
        EXPECT_EQ(s.chosen, c.chosen) << c.still[0] << "/" << c.plain[0] << " against " << c.still[1] << "/"
                                      << c.plain[1];
        EXPECT_EQ(bitsOf(s.candidates[1].stillWins), bitsOf(c.still[1] / 40.0));
        EXPECT_EQ(bitsOf(s.candidates[1].plainWins), bitsOf(std::min(c.still[1] / 40.0, c.plain[1] / 10.0)));
    }
}

TEST(FinalSelection, PlansEqualTermsAndChoosesTheBestScore) {
    EvolutionState state;
    state.options = RunOptions{4, 2, 100, 0.01, 9, 50};
    state.population = randomPopulation(4, 9);
    state.hallOfFame = randomPopulation(200, 10);
    state.hallOfFame[199] = state.population[0];  // the last champion is elite 0
    state.hallOfFame[182] = state.hallOfFame[190];  // an older copy of a candidate
    state.records.resize(200);
    state.sparring = sparringPartners(9);
    const SelectionPlan plan = planSelection(state);
    // Champions 199 to 180 but 182 (a copy of 190); then the 40 spread over
    // generations 100 to 199 at 100 + floor((2i + 1) · 100 / 80), of which
    // the last 8 (181, 183, ..., 198) are candidates already; then elite 1
    // (elite 0 is champion 199).
    ASSERT_EQ(plan.candidates.size(), 19u + 32u + 1u);
    EXPECT_EQ(plan.candidates[0].generation, 199);
    EXPECT_EQ(plan.candidates[2].generation, 197);
    EXPECT_EQ(plan.candidates[17].generation, 181);
    EXPECT_EQ(plan.candidates[18].generation, 180);
    EXPECT_EQ(plan.candidates[19].generation, 101);
    EXPECT_EQ(plan.candidates[20].generation, 103);
    EXPECT_EQ(plan.candidates[21].generation, 106);
    EXPECT_EQ(plan.candidates[50].generation, 178);
    EXPECT_EQ(plan.candidates[51].elite, 1);
    EXPECT_EQ(plan.players[51], state.population[1]);
    EXPECT_EQ(plan.players[19], state.hallOfFame[101]);
    // The bundled evolved players, 16 champions spread over the second half
    // at 100 + floor((2i + 1) · 100 / 32), the sparring partners, the
    // random strangers.
    const std::size_t b = builtInPoolPlayers().size();
    ASSERT_GE(b, 5u);
    const std::vector<Genotype> strangers = selectionRandomPlayers(9);
    ASSERT_EQ(strangers.size(), 8u);
    EXPECT_NE(strangers[0], strangers[1]);
    EXPECT_EQ(strangers, selectionRandomPlayers(9));
    EXPECT_NE(strangers, selectionRandomPlayers(10));
    for (const Genotype& partner : state.sparring) {
        EXPECT_EQ(std::count(strangers.begin(), strangers.end(), partner), 0) << "a sparring partner";
    }
    const std::size_t c = plan.candidates.size();
    ASSERT_EQ(plan.opponents, b + 16u + state.sparring.size() + strangers.size());
    ASSERT_EQ(plan.players.size(), c + plan.opponents);
    EXPECT_EQ(std::vector<Genotype>(plan.players.begin() + static_cast<std::ptrdiff_t>(c),
                                    plan.players.begin() + static_cast<std::ptrdiff_t>(c + b)),
              builtInPoolPlayers());
    EXPECT_EQ(plan.players[c + b], state.hallOfFame[103]);
    EXPECT_EQ(plan.players[c + b + 1], state.hallOfFame[109]);
    EXPECT_EQ(plan.players[c + b + 15], state.hallOfFame[196]);
    EXPECT_EQ(plan.players[c + b + 16], state.sparring[0]);
    EXPECT_EQ(plan.players[c + b + 16 + state.sparring.size()], strangers[0]);
    EXPECT_EQ(plan.players.back(), strangers.back());
    // A tenth of the run's 1600 matches gives 160: fewer than one per pairing.
    EXPECT_EQ(plan.matchesEach, 1);
    // Each opponent on one clock, the all-zero genotype on
    // selectionStillClockFactor; by candidate, opponent and clock.
    std::vector<std::size_t> firstMatch;  // of each opponent, within a candidate's matches
    std::size_t perCandidate = 0;
    for (std::size_t o = 0; o < plan.opponents; ++o) {
        firstMatch.push_back(perCandidate);
        EXPECT_EQ(clocksAgainst(plan, o), o == b + 16 ? selectionStillClockFactor : 1) << o;
        perCandidate += 2 * static_cast<std::size_t>(clocksAgainst(plan, o));
    }
    ASSERT_EQ(plan.jobs.size(), c * perCandidate);
    for (std::size_t candidate = 0; candidate < c; ++candidate) {
        for (std::size_t o = 0; o < plan.opponents; ++o) {
            for (std::int64_t m = 0; m < clocksAgainst(plan, o); ++m) {
                const std::size_t i = candidate * perCandidate + firstMatch[o] + 2 * static_cast<std::size_t>(m);
                EXPECT_EQ(plan.jobs[i].red, candidate);
                EXPECT_EQ(plan.jobs[i].blue, c + o);
                EXPECT_EQ(plan.jobs[i + 1].red, c + o);
                EXPECT_EQ(plan.jobs[i + 1].blue, candidate);
                EXPECT_EQ(plan.jobs[i].clockSecond, selectionClockSecond(9, m));
                EXPECT_EQ(plan.jobs[i + 1].clockSecond, selectionClockSecond(9, m));
            }
        }
    }
    const auto won = [](std::size_t i) { return i % 2 == 0 ? goals(1, 0) : goals(0, 1); };
    const auto lost = [](std::size_t i) { return i % 2 == 0 ? goals(0, 1) : goals(1, 0); };
    // Sets candidate's matches against opponents [from, to) to win, draw or lose.
    std::vector<MatchOutcome> outcomes(plan.jobs.size(), goals(0, 0));
    const auto play = [&](std::size_t candidate, std::size_t from, std::size_t to, int result) {
        const std::size_t end = to < plan.opponents ? firstMatch[to] : perCandidate;
        for (std::size_t i = firstMatch[from]; i < end; ++i) {
            outcomes[candidate * perCandidate + i] = result > 0 ? won(i) : result < 0 ? lost(i) : goals(0, 0);
        }
    };
    const std::size_t all = plan.opponents, still = b + 16;

    // Scores by hand: candidate 3 wins everything, candidate 5 too but as
    // red it only draws once; everyone else draws every match.
    play(3, 0, all, 1);
    play(5, 0, all, 1);
    outcomes[5 * perCandidate] = goals(0, 0);
    FinalSelection s = concludeSelection(plan, outcomes, 200);
    EXPECT_EQ(s.generations, 200);
    EXPECT_EQ(s.chosen, 3);
    EXPECT_EQ(bitsOf(s.candidates[3].score), bitsOf(1.0));
    EXPECT_EQ(bitsOf(s.candidates[0].score), bitsOf(0.5));
    EXPECT_EQ(s.candidates[5].total.draws, 1);
    EXPECT_EQ(bitsOf(s.candidates[5].worst), bitsOf(0.75));
    EXPECT_EQ(bitsOf(s.candidates[5].stillWins), bitsOf(1.0));
    EXPECT_EQ(bitsOf(s.candidates[0].stillWins), bitsOf(0.0));

    // Equal means: the better worst score decides, then the earlier one.
    play(3, 0, all, 0);
    // Candidate 7 wins against the first half of the opponents, draws the
    // middle one if their number is odd and loses against the rest: mean
    // 0.5 like the drawers, worst 0, so the first drawer stays.
    play(7, 0, all / 2, 1);
    play(7, all - all / 2, all, -1);
    s = concludeSelection(plan, outcomes, 200);
    EXPECT_EQ(s.chosen, 5);
    // Candidate 5 now draws all but one match, which it loses: below the
    // drawers, so the first of them, the last champion, is chosen.
    play(5, 0, all, 0);
    outcomes[5 * perCandidate + 2] = goals(0, 1);
    s = concludeSelection(plan, outcomes, 200);
    EXPECT_EQ(s.chosen, 0);
    EXPECT_EQ(bitsOf(s.candidates[5].plainWins), bitsOf(0.0)) << "it draws the plain opponents";

    // The floors come before the mean: candidate 9 wins against every
    // bundled player and champion and draws the plain opponents, candidate
    // 10 the other way round, so 9 has the higher mean but only 10
    // beats the plain ones; candidate 11 wins everything but one of its 8
    // matches against the all-zero genotype, which it draws.
    ASSERT_EQ(plan.plainOpponents, state.sparring.size() + strangers.size());
    ASSERT_EQ(plan.stillOpponent, still);
    ASSERT_EQ(plan.players[c + still], state.sparring[0]);
    play(9, 0, still, 1);
    play(10, still, all, 1);
    s = concludeSelection(plan, outcomes, 200);
    EXPECT_GT(s.candidates[9].score, s.candidates[10].score);
    EXPECT_EQ(bitsOf(s.candidates[10].plainWins), bitsOf(1.0));
    EXPECT_EQ(s.chosen, 10);
    play(11, 0, all, 1);
    outcomes[11 * perCandidate + firstMatch[still] + 1] = goals(0, 0);
    s = concludeSelection(plan, outcomes, 200);
    EXPECT_EQ(bitsOf(s.candidates[11].stillWins), bitsOf(7.0 / 8.0));
    EXPECT_GT(s.candidates[11].score, s.candidates[10].score);
    EXPECT_EQ(s.chosen, 10);
    for (const std::size_t candidate : {9u, 10u, 11u}) play(candidate, 0, all, 0);
    s = concludeSelection(plan, outcomes, 200);
    EXPECT_EQ(s.chosen, 0);
    state.selection = s;
    EXPECT_EQ(&chosenGenotype(state), &state.hallOfFame[199]);
    state.selection.chosen = 19;
    EXPECT_EQ(&chosenGenotype(state), &state.hallOfFame[101]) << "a champion of the spread";
    state.selection.chosen = 51;
    EXPECT_EQ(&chosenGenotype(state), &state.population[1]) << "an elite";
}

// A refinement child takes the player's place only when it is the better
// over both sets of clocks, not the worse over the new ones, and not the
// weaker against the pool: reaching a floor the player missed does not
// make up for strength lost, nor strength for going further under it.
TEST(Refinement, AcceptsAChildThatIsBetterWithoutLosingStrength) {
    const auto result = [](double score, double still, double plain) {
        PoolResult r;
        r.score = score;
        r.stillWins = still;
        r.plainWins = plain;
        return r;
    };
    struct Case {
        const char* what;
        PoolResult child, player, confirmedChild, confirmedPlayer;
        bool accepted;
    };
    const Case cases[] = {
        {"stronger, floors alike", result(0.84, 1, 1), result(0.82, 1, 1), result(0.83, 1, 1), result(0.82, 1, 1), true},
        {"the still floor reached, strength lost", result(0.20, 1, 1), result(0.82, 0.98, 1), result(0.20, 1, 1),
         result(0.82, 0.98, 1), false},
        {"the still floor reached, as strong", result(0.83, 1, 1), result(0.82, 0.98, 1), result(0.83, 1, 1),
         result(0.82, 0.98, 1), true},
        {"stronger, the still floor lost", result(0.90, 0.98, 1), result(0.82, 1, 1), result(0.90, 0.98, 1),
         result(0.82, 1, 1), false},
        {"stronger over both, weaker over the new clocks", result(0.84, 1, 1), result(0.82, 1, 1), result(0.80, 1, 1),
         result(0.81, 1, 1), false},
        {"both under the still floor, stronger, further under it", result(0.90, 0.96, 1), result(0.82, 0.98, 1),
         result(0.90, 0.96, 1), result(0.82, 0.98, 1), false},
        {"both under the still floor, as strong, nearer it", result(0.83, 0.99, 1), result(0.82, 0.97, 1),
         result(0.83, 0.99, 1), result(0.82, 0.97, 1), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(acceptsChild(c.child, c.player, c.confirmedChild, c.confirmedPlayer), c.accepted) << c.what;
    }
}
