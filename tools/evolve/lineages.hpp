#pragma once

#include <cstdint>
#include <vector>

#include "tools/evolve/evolution_state.hpp"

// A run breeds --lineages lineages side by side, each its own population,
// hall of fame, log and panel rows, bred as a run of one lineage with a
// seed of its own: lineage 0 the run's seed, lineage k > 0
// mix64(mix64(seed, 2^64 − 9), k). They never meet while they breed; the
// final selection and the refinement measure every lineage's players
// against the champions of all of them.
namespace evoball {

// The seed lineage k of a run with this seed breeds from.
std::uint64_t lineageSeed(std::uint64_t seed, std::int64_t lineage);

// Lineage k's state, the run's own for k = 0.
EvolutionState& lineageState(EvolutionState& run, std::int64_t lineage);
const EvolutionState& lineageState(const EvolutionState& run, std::int64_t lineage);

// The number of lineages of the run, 1 + its other lineages.
inline std::int64_t lineageCount(const EvolutionState& run) {
    return 1 + static_cast<std::int64_t>(run.otherLineages.size());
}

// Lineage k > 0 of a run before its first generation, or as a checkpoint
// read back holds it before its own lines: the run's options with the
// lineage's seed, its breeding constants, length and panel, and its own
// random population and sparring partners.
EvolutionState newLineage(const EvolutionState& run, std::int64_t lineage);

// Makes the run's other lineages for --lineages, each new.
void addLineages(EvolutionState& run);

// The generations every lineage has finished: the fewest of any.
std::int64_t generationsDoneByAll(const EvolutionState& run);

}  // namespace evoball
