/*
 * Derives the seed and the state of each lineage from the run. The run itself is lineage 0 and
 * lineage k > 0 sits at otherLineages[k − 1], so callers can walk from 0 to lineageCount − 1
 * without telling them apart. A seed depends only on the run's seed and the lineage's number, so
 * making the lineages again gives the same seeds.
 */
#include "tools/evolve/lineages.hpp"

#include <algorithm>

#include "tools/evolve/breeding.hpp"
#include "tools/evolve/breeding_random.hpp"
#include "tools/evolve/sparring.hpp"

namespace evoball {

namespace {

// The key of the lineages' seeds, beside the generations' keys mix64(seed, g)
// and the streams of keys ~0 to ~7.
constexpr std::uint64_t lineageKey = ~std::uint64_t{8};

}  // namespace

std::uint64_t lineageSeed(std::uint64_t seed, std::int64_t lineage) {
    if (lineage == 0) return seed;
    return evoball::mix64(evoball::mix64(seed, lineageKey), static_cast<std::uint64_t>(lineage));
}

EvolutionState& lineageState(EvolutionState& run, std::int64_t lineage) {
    return lineage == 0 ? run : run.otherLineages[static_cast<std::size_t>(lineage - 1)];
}

const EvolutionState& lineageState(const EvolutionState& run, std::int64_t lineage) {
    return lineage == 0 ? run : run.otherLineages[static_cast<std::size_t>(lineage - 1)];
}

EvolutionState newLineage(const EvolutionState& run, std::int64_t lineage) {
    EvolutionState l;
    l.options = run.options;
    // Must be set before the population and sparring partners are made below, which would
    // otherwise use lineage 0's seed.
    l.options.seed = lineageSeed(run.options.seed, lineage);
    l.options.lineages = 1;
    l.breeding = run.breeding;
    l.generationsTotal = run.generationsTotal;
    l.panel = run.panel;
    l.population = randomPopulation(l.options.population, l.options.seed);
    l.sparring = sparringPartners(l.options.seed);
    return l;
}

void addLineages(EvolutionState& run) {
    // References that lineageState gave to other lineages end here.
    run.otherLineages.clear();
    for (std::int64_t k = 1; k < run.options.lineages; ++k) run.otherLineages.push_back(newLineage(run, k));
}

std::int64_t generationsDoneByAll(const EvolutionState& run) {
    std::int64_t done = run.generationsDone();
    // Lineages at 40, 38 and 41 generations give 38.
    for (const EvolutionState& l : run.otherLineages) done = std::min(done, l.generationsDone());
    return done;
}

}  // namespace evoball
