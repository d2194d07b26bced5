// Generations that run into one another on a stream of matches leave the
// run exactly where playing them batch by batch does: the same population,
// hall of fame, log and panel rows, bit for bit, for any number of threads
// and from any generation a run was resumed at.
#include <gtest/gtest.h>

#include <string>

#include "farm/match_pool.hpp"
#include "farm/match_stream.hpp"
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
        {RunOptions{8, 4, 400, 0.02, 5, 3}, 9, 0, 1},
        {RunOptions{8, 4, 400, 0.02, 5, 3}, 9, 0, 7},
        {RunOptions{8, 4, 400, 0.02, 5, 3}, 9, 4, 4},
        // Odd matches, a panel row every generation, more threads than matches.
        {RunOptions{5, 1, 250, 0.05, 11, 1}, 6, 0, 16},
        // A run resumed at its end with its last panel row still to play.
        {RunOptions{6, 2, 200, 0.01, 3, 10}, 4, 4, 2},
        // Three lineages on one stream, from the start and resumed.
        {RunOptions{8, 2, 400, 0.02, 5, 3, 1.0, 3}, 7, 0, 5},
        {RunOptions{6, 2, 300, 0.02, 9, 2, 1.0, 3}, 6, 3, 3},
    };
    for (const Case& c : cases) {
        EvolutionState expected = newRun(c.options, c.generations);
        playBatches(expected, c.generations);

        EvolutionState state = newRun(c.options, c.generations);
        if (c.resumedAt > 0) {
            // Stopped right after generation resumedAt − 1 ended, before any
            // panel row due for it was played.
            EvolutionState partial = newRun(c.options, c.generations);
            while (partial.generationsDone() < c.resumedAt) {
                const LineageBatches batch = planLineageBatches(partial, c.generations);
                concludeLineageBatches(partial, batch, playMatches(batch.players, batch.jobs, 3));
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
        // The lineages breed apart: no two share a champion.
        for (std::int64_t k = 1; k < c.options.lineages; ++k) {
            EXPECT_NE(lineageState(state, k).hallOfFame, state.hallOfFame);
        }
    }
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
