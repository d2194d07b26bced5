#pragma once

#include <cstddef>
#include <functional>

#include "tools/evolve/evolution_state.hpp"

// Plays, evaluates and breeds one generation: plans its matches, plays them
// on `jobs` threads, appends the champion to the hall of fame and the
// generation's record to the log, and replaces the population with the next
// one. Returns the new record. onProgress is handed to playAll.
const GenerationRecord& runGeneration(EvolutionState& state, int jobs,
                                      const std::function<void(std::size_t)>& onProgress,
                                      double progressInterval);
