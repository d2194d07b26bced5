// Generations that run into one another on a stream of matches leave the
// run exactly where playing them batch by batch does: the same population,
// hall of fame, log and panel rows, bit for bit, for any number of threads
// and from any generation a run was resumed at.
#include <gtest/gtest.h>

#include <string>

#include "farm/match_pool.hpp"
#include "farm/match_stream.hpp"
#include "tests/support/test_support.hpp"
#include "tools/evolve/breeding.hpp"
#include "tools/evolve/checkpoint.hpp"
#include "tools/evolve/generation.hpp"
#include "tools/evolve/lineages.hpp"
#include "tools/evolve/overlapped_generations.hpp"
#include "tools/evolve/panel.hpp"
#include "tools/evolve/sparring.hpp"

using namespace evoball;

namespace {

EvolutionState newRun(const RunOptions& options, std::int64_t generations) {
    EvolutionState state;
    state.options = options;
    state.generationsTotal = generations;
    state.population = randomPopulation(options.population, options.seed);
    state.panel = builtInPanel();
    state.panel.resize(2);  // a short row keeps the test quick
    state.sparring = sparringPartners(options.seed);
    addLineages(state);
    return state;
}

void playBatches(EvolutionState& state, std::int64_t generations) {
    MatchPool pool(3);
    for (;;) {
        const LineageBatches batch = planLineageBatches(state, generations);
        if (batch.jobs.empty()) break;
        pool.start(batch.players, batch.jobs);
        concludeLineageBatches(state, batch, pool.finish(nullptr, 0.0));
    }
}

}  // namespace

TEST(OverlappedGenerations, LeaveTheStateOfBatchByBatchPlay) {
    struct Case {
        RunOptions options;
        std::int64_t generations;
        std::int64_t resumedAt;  // generations played batch by batch first
        int threads;
    };
    const Case cases[] = {
        // Two lineages, without extra matches.
        {RunOptions{8, 4, 400, 0.02, 5, 3, 0.5, 2, 0}, 9, 0, 1},
        {RunOptions{8, 4, 400, 0.02, 5, 3, 0.5, 2, 0}, 9, 0, 7},
        {RunOptions{8, 4, 400, 0.02, 5, 3, 0.5, 2, 0}, 9, 4, 4},
        // Odd matches, a panel row every generation, more threads than matches.
        {RunOptions{5, 1, 250, 0.05, 11, 1, 0.5, 2, 0}, 6, 0, 16},
        // A run resumed at its end with its last panel row still to play.
        {RunOptions{6, 2, 200, 0.01, 3, 10, 0.5, 2, 0}, 4, 4, 2},
        // Three lineages on one stream, from the start and resumed.
        {RunOptions{8, 2, 400, 0.02, 5, 3, 1.0, 3, 0}, 7, 0, 5},
        {RunOptions{6, 2, 300, 0.02, 9, 2, 1.0, 3, 0}, 6, 3, 3},
        // Extra matches for the members that won all theirs: more than the
        // champions there are, and over three lineages resumed.
        {RunOptions{8, 4, 3000, 0.02, 5, 3, 1.0, 1, 11}, 9, 0, 7},
        {RunOptions{8, 2, 3000, 0.02, 5, 3, 1.0, 3, 4}, 7, 3, 5},
        {RunOptions{5, 1, 3000, 0.05, 11, 1, 1.0, 1, 6}, 6, 0, 16},
    };
    for (const Case& c : cases) {
        EvolutionState expected = newRun(c.options, c.generations);
        playBatches(expected, c.generations);

        EvolutionState state = newRun(c.options, c.generations);
        if (c.resumedAt > 0) {
            // Stopped right after generation resumedAt − 1 ended, before any
            // panel row due for it was played.
            // Each lineage alone, since a generation with extra matches
            // takes two batches.
            EvolutionState partial = newRun(c.options, c.generations);
            for (std::int64_t k = 0; k < c.options.lineages; ++k) {
                EvolutionState& l = lineageState(partial, k);
                while (l.generationsDone() < c.resumedAt) {
                    const Batch batch = planBatch(l, c.generations);
                    concludeBatch(l, batch, playMatches(batch.plan.players, batch.plan.jobs, 3));
                }
            }
            state = partial;
        }
        std::vector<std::int64_t> endedOf(static_cast<std::size_t>(c.options.lineages), 0);
        GenerationHooks hooks;
        hooks.ended = [&](std::int64_t lineage, const GenerationRecord& record) {
            std::int64_t& ended = endedOf[static_cast<std::size_t>(lineage)];
            EXPECT_EQ(record.generation, c.resumedAt + ended);
            ++ended;
        };
        MatchPool stream(c.threads, overlapCapacity(state));
        playGenerations(state, c.generations, stream, hooks);
        for (std::int64_t ended : endedOf) EXPECT_EQ(ended, c.generations - c.resumedAt);
        EXPECT_EQ(stream.outstanding(), 0u);
        EXPECT_EQ(checkpointText(state), checkpointText(expected))
            << "population " << c.options.population << ", " << c.threads << " threads, resumed at "
            << c.resumedAt;
        EXPECT_EQ(state.panelRecords.size(), expected.panelRecords.size());
        std::int64_t extras = 0;
        for (const GenerationRecord& r : state.records) extras += r.extraMatches;
        EXPECT_EQ(extras > 0, c.options.sweepMatches > 0) << "the extras' case shows nothing";
        // The lineages breed apart: no two share a champion.
        for (std::int64_t k = 1; k < c.options.lineages; ++k) {
            EXPECT_NE(lineageState(state, k).hallOfFame, state.hallOfFame);
        }
    }
}

// Batch by batch, a generation after the first plays a second batch when
// some of its members won every match that counted for them: each such
// member's extra matches, in member order. Its fitness is then the mean
// points and the tie-break over all its matches, own and extra, and the
// log counts the sweepers and the extras.
TEST(OverlappedGenerations, SweepersPlayExtraMatchesThatCountInTheirFitness) {
    const std::int64_t generations = 6, extras = 5;
    RunOptions options{8, 2, 3000, 0.02, 5, 50, 1.0, 1, extras};
    EvolutionState state = newRun(options, generations);
    MatchPool pool(3);
    std::int64_t extrasPlayed = 0;
    while (state.generationsDone() < generations) {
        SCOPED_TRACE(state.generationsDone());
        const std::int64_t g = state.generationsDone();
        const Batch first = planBatch(state, generations);
        ASSERT_FALSE(first.extras);
        pool.start(first.plan.players, first.plan.jobs);
        std::vector<MatchOutcome> outcomes = pool.finish(nullptr, 0.0);
        std::vector<MatchSeats> seats = first.plan.seats;
        const std::size_t own = first.generationJobs;
        ASSERT_EQ(own, 16u);
        // Who won every match that counted for it.
        std::vector<std::int64_t> sweepers;
        for (std::int64_t i = 0; i < 8; ++i) {
            bool all = true;
            for (std::size_t m = 0; m < own; ++m) {
                const MatchOutcome& o = outcomes[m];
                if (seats[m].red == i) all = all && o.redGoals > o.blueGoals;
                if (seats[m].blue == i) all = all && o.blueGoals > o.redGoals;
            }
            if (all) sweepers.push_back(i);
        }
        const std::int64_t before = g == 0 ? 0 : state.records.back().matchesPlayed;
        const GenerationRecord* record = concludeBatch(state, first, outcomes);
        outcomes.resize(own);  // without the panel's
        if (g > 0 && !sweepers.empty()) {
            ASSERT_EQ(record, nullptr) << "the generation waits for its extras";
            const Batch second = planBatch(state, generations);
            ASSERT_TRUE(second.extras);
            ASSERT_EQ(second.plan.jobs.size(), sweepers.size() * extras);
            for (std::size_t x = 0; x < second.plan.seats.size(); ++x) {
                const MatchSeats& s = second.plan.seats[x];
                EXPECT_EQ(x % extras % 2 == 0 ? s.red : s.blue, sweepers[x / extras]) << x;
            }
            pool.start(second.plan.players, second.plan.jobs);
            const std::vector<MatchOutcome> more = pool.finish(nullptr, 0.0);
            outcomes.insert(outcomes.end(), more.begin(), more.end());
            seats.insert(seats.end(), second.plan.seats.begin(), second.plan.seats.end());
            record = concludeBatch(state, second, more);
            extrasPlayed += static_cast<std::int64_t>(more.size());
        }
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->sweepers, static_cast<std::int64_t>(sweepers.size()));
        const std::int64_t extra = g == 0 ? 0 : static_cast<std::int64_t>(sweepers.size()) * extras;
        EXPECT_EQ(record->extraMatches, extra);
        const auto panel = static_cast<std::int64_t>(first.plan.jobs.size() - own);
        EXPECT_EQ(record->matchesPlayed - before, 16 + extra + panel);
        // Every member's fitness over all its matches, in plan order.
        double best = -1.0;
        bool bestSwept = false;
        for (std::int64_t i = 0; i < 8; ++i) {
            double points = 0.0, progress = 0.0, count = 0.0;
            bool all = true;
            for (std::size_t m = 0; m < seats.size(); ++m) {
                if (seats[m].red != i && seats[m].blue != i) continue;
                const MatchOutcome& o = outcomes[m];
                const bool red = seats[m].red == i;
                const std::int64_t scored = red ? o.redGoals : o.blueGoals;
                const std::int64_t conceded = red ? o.blueGoals : o.redGoals;
                points += scored > conceded ? 1.0 : scored == conceded ? 0.5 : 0.0;
                all = all && scored > conceded;
                progress += red ? o.redProgress : o.blueProgress;
                count += 1.0;
            }
            const double fitness = points / count + 0.08 * (progress / (count * 3000.0));
            if (fitness > best) {
                best = fitness;
                bestSwept = all;
            }
        }
        EXPECT_EQ(bitsOf(record->best), bitsOf(best));
        EXPECT_EQ(record->swept, bestSwept ? 1 : 0);
    }
    EXPECT_GT(extrasPlayed, 0) << "no member won all its matches: the case shows nothing";
}

// The extra matches tell the members that sweep their own matches apart by
// results: a small run whose champions win every match in a third of its
// generations without them has champions that sweep in far fewer with them.
TEST(OverlappedGenerations, ExtraMatchesMakeSweepingChampionsRare) {
    const auto sweeps = [](std::int64_t extras) {
        EvolutionState state = newRun(RunOptions{32, 4, 3000, 2.0 / 570.0, 3, 1000, 1.0, 1, extras}, 60);
        MatchPool stream(4, overlapCapacity(state));
        playGenerations(state, 60, stream, GenerationHooks{[](std::int64_t, std::size_t) {}, 1.0,
                                                           [](std::int64_t, const GenerationRecord&) {}});
        std::int64_t swept = 0;
        for (const GenerationRecord& r : state.records) swept += r.swept;
        return swept;
    };
    const std::int64_t without = sweeps(0), with = sweeps(8);
    ASSERT_GE(without, 12) << "the run without extras rarely sweeps: the case shows nothing";
    EXPECT_LE(with * 4, without);
}

// A hook that throws stops the stream before the matches in play lose
// their players, and the exception comes out of playGenerations.
TEST(OverlappedGenerations, ThrowingHookStopsThePlay) {
    EvolutionState state = newRun(RunOptions{8, 4, 3000, 0.02, 2, 50}, 20);
    MatchPool stream(4, overlapCapacity(state));
    GenerationHooks hooks;
    hooks.ended = [](std::int64_t lineage, const GenerationRecord& record) {
        if (lineage == 0 && record.generation == 1) throw std::runtime_error("disk full");
    };
    EXPECT_THROW(playGenerations(state, 20, stream, hooks), std::runtime_error);
    EXPECT_EQ(state.generationsDone(), 2);
    EXPECT_EQ(stream.threadCount(), 0u);
}
