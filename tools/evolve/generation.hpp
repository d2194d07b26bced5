#pragma once

#include <vector>

#include "tools/evolve/evolution_state.hpp"
#include "tools/common/match_pool.hpp"
#include "tools/evolve/fitness.hpp"

// Ends the generation whose matches, planned by planGeneration(state), gave
// these outcomes: evaluates the individuals, appends the champion to the
// hall of fame and the generation's record to the log, and replaces the
// population with the next one. Returns the new record.
const GenerationRecord& concludeGeneration(EvolutionState& state,
                                           const std::vector<MatchOutcome>& outcomes);

// Plans, plays (on the pool) and concludes one generation.
const GenerationRecord& runGeneration(EvolutionState& state, evoball::MatchPool& pool);
