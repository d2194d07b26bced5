#pragma once

#include <cstdint>
#include <string>

#include "match/number_reader.hpp"

namespace evoball {

// Individuals copied unchanged into the next generation, best first.
// Changing it changes every run's results.
inline constexpr int eliteCount = 2;
// Contestants drawn, with replacement, for each tournament selection.
// Changing it changes every run's results.
inline constexpr int tournamentSize = 3;
// Probability that a child is a crossover of two parents rather than a copy
// of one. Changing it changes every run's results.
inline constexpr double crossoverProbability = 0.7;

// The constants a run was bred with, as its checkpoint records them: a run
// resumed under other values would go on breeding otherwise than it began,
// so it is refused. Today's values unless read from a checkpoint.
struct BreedingConstants {
    std::int64_t elites = eliteCount;
    std::int64_t tournament = tournamentSize;
    double crossover = crossoverProbability;
};

// The first constant in which a run's differ from this program's, as
// "elite count 3, where this evoball-evolve has 2", or "" when they agree.
inline std::string breedingDifference(const BreedingConstants& run, const BreedingConstants& program) {
    const auto differ = [](const char* name, const std::string& a, const std::string& b) {
        return std::string(name) + " " + a + ", where this evoball-evolve has " + b;
    };
    if (run.elites != program.elites) {
        return differ("elite count", std::to_string(run.elites), std::to_string(program.elites));
    }
    if (run.tournament != program.tournament) {
        return differ("tournament size", std::to_string(run.tournament), std::to_string(program.tournament));
    }
    if (run.crossover != program.crossover) {
        return differ("crossover probability", realText(run.crossover), realText(program.crossover));
    }
    return "";
}

}  // namespace evoball
