#pragma once

#include <cstdint>
#include <vector>

#include "controller/genotype.hpp"
#include "tools/evolve/run_options.hpp"

// One line of log.csv: a finished generation.
struct GenerationRecord {
    std::int64_t generation = 0;
    double best = 0.0;
    double mean = 0.0;
    double worst = 0.0;
    std::int64_t goalsFor = 0;      // the champion's goals over its matches
    std::int64_t goalsAgainst = 0;  // the goals it conceded
};

// Everything a run needs to go on exactly as if it had never stopped.
struct EvolutionState {
    RunOptions options;
    // The population that plays the next generation, numbered
    // records.size(): generation 0's random one, or the one bred from the
    // last finished generation.
    std::vector<Genotype> population;
    // The champion of every finished generation, in order.
    std::vector<Genotype> hallOfFame;
    // The log line of every finished generation, in order.
    std::vector<GenerationRecord> records;

    std::int64_t generationsDone() const { return static_cast<std::int64_t>(records.size()); }
};
