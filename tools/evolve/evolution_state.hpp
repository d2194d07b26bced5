#pragma once

#include <cstdint>
#include <vector>

#include "controller/genotype.hpp"

// The options that decide what a run computes. Two runs with the same
// options produce the same files; --generations and --jobs are not among
// them, since a run may be extended and the work is split reproducibly.
struct RunOptions {
    std::int64_t population = 64;  // individuals per generation, at least 4
    std::int64_t matches = 4;      // matches per individual per generation, half as red
    std::int64_t steps = 3000;     // frames per match
    double mutation = 1.0 / 570.0;  // probability of flipping each bit of a bred genotype
    std::uint64_t seed = 1;         // root of every random choice of the run
};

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
