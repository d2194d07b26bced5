#pragma once

#include <cstdint>
#include <vector>

#include "farm/match_pool.hpp"
#include "tools/evolve/evolution_state.hpp"
#include "tools/evolve/fitness.hpp"
#include "tools/evolve/schedule.hpp"

namespace evoball {

// The matches played together in one batch: the next generation's, unless
// the run has reached its length, then the panel's for the latest champion
// if its row is due. Playing the panel beside the next generation keeps
// every core busy; the row is the same whichever batch it is played in.
struct Batch {
    // The generation's players, jobs and seats, with the panel's players and
    // jobs appended after the generation's.
    GenerationPlan plan;
    std::size_t generationJobs = 0;     // the first jobs, the generation's; 0: none plays
    std::int64_t panelGeneration = -1;  // whose champion plays the panel, or -1
    // Whether the generation's jobs are the extra matches of the generation
    // whose own matches' outcomes the state holds (ownOutcomes): its second
    // batch, planned once its members that won all their matches are known.
    bool extras = false;
};

// The next batch of every lineage, played together: each lineage's batch
// with its players and jobs appended after the previous lineage's.
struct LineageBatches {
    std::vector<Batch> batches;  // per lineage
    std::vector<Genotype> players;
    std::vector<evoball::MatchJob> jobs;
};
LineageBatches planLineageBatches(const EvolutionState& state, std::int64_t generationsTotal);

// Ends every lineage's batch from the outcomes of all, in job order.
// Returns lineage 0's new record, or nullptr when its batch played no
// generation.
const GenerationRecord* concludeLineageBatches(EvolutionState& state, const LineageBatches& batches,
                                               const std::vector<MatchOutcome>& outcomes);

// Whether the latest champion's panel row is due and not yet measured.
bool panelDue(const EvolutionState& state, std::int64_t generationsTotal);

// The next batch of a run of generationsTotal generations; no jobs once
// every generation and panel row is done. A generation with extra matches
// plays in two batches: its own matches (and the panel row if due), then
// the extras of its members that won all theirs.
Batch planBatch(const EvolutionState& state, std::int64_t generationsTotal);

// Records the panel row of generation `generation`'s champion from its
// `matches` outcomes in plan order, before the next generation ends: its
// matches count in the record of the champion's generation (the latest),
// whenever they were played.
void endPanelRow(EvolutionState& state, std::int64_t generation, const MatchOutcome* outcomes,
                 std::size_t matches);

// Ends a batch from its outcomes in job order: records the panel row, then
// ends the generation (evaluates the individuals, appends the champion to
// the hall of fame and the record to the log, breeds the next population),
// unless some of its members play extra matches: then it keeps the
// outcomes for the extras' batch. Returns the new record, or nullptr when
// the batch ended no generation.
const GenerationRecord* concludeBatch(EvolutionState& state, const Batch& batch,
                                      const std::vector<MatchOutcome>& outcomes);

// Ends the generation whose matches, planned by planGeneration(state) and
// followed by any extra matches (addExtraMatches), gave these outcomes.
const GenerationRecord& concludeGeneration(EvolutionState& state, const GenerationPlan& plan,
                                           const std::vector<MatchOutcome>& outcomes);

// The end of the generation planned by planGeneration(state), once its
// members are evaluated and the next population bred from them: appends
// the champion to the hall of fame and the record to the log, and puts the
// next population in place. `outcomes` are all the generation's matches,
// extras included, in any order; `sweepers` the members that won all their
// own matches.
const GenerationRecord& endGeneration(EvolutionState& state, const std::vector<Evaluation>& evaluations,
                                      const std::vector<MatchOutcome>& outcomes, std::vector<Genotype> next,
                                      std::int64_t sweepers);

// Fits a state read back or made for a run of generationsTotal generations:
// drops a panel row and a final selection that belonged to a shorter run's
// end, so an extended run ends with the files of one never stopped.
void fitToLength(EvolutionState& state, std::int64_t generationsTotal);

}  // namespace evoball
