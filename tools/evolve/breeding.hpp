#pragma once

#include <cstdint>
#include <vector>

#include "tools/evolve/breeding_random.hpp"
#include "tools/evolve/evolution_state.hpp"
#include "tools/evolve/fitness.hpp"

namespace evoball {

// Individuals copied unchanged into the next generation, best first.
inline constexpr int eliteCount = 2;
// Contestants drawn, with replacement, for each tournament selection.
inline constexpr int tournamentSize = 3;
// Probability that a child is a crossover of two parents rather than a copy
// of one.
inline constexpr double crossoverProbability = 0.7;

// Generation 0: `count` genotypes whose every bit is a fair coin of the
// run's own generator, seeded from the run seed alone.
std::vector<Genotype> randomPopulation(std::int64_t count, std::uint64_t seed);

// A genotype of random bits: each bit a fair coin of `random`, bit 0 first.
// The initial population, the sparring partners and the final selection's
// strangers are all drawn so, each from a stream of its own.
Genotype randomGenotype(BreedingRandom& random);

// The next population, of the same size: the eliteCount best unchanged
// (highest fitness first, lower index first among equals), then children in
// order, each from a tournament-selected parent, with probability
// crossoverProbability crossed with a second one rule by rule (each of the
// six rules from either parent on a fair coin), then every bit flipped with
// probability `mutation`.
std::vector<Genotype> breed(const std::vector<Genotype>& population,
                            const std::vector<Evaluation>& evaluations, double mutation,
                            BreedingRandom& random);

// The random generator for breeding after a generation with the given key.
BreedingRandom breedingRandom(std::uint64_t generationKey);

}  // namespace evoball
