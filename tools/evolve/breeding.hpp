#pragma once

#include <cstdint>
#include <vector>

#include "tools/evolve/breeding_constants.hpp"
#include "tools/evolve/breeding_random.hpp"
#include "tools/evolve/evolution_state.hpp"
#include "tools/evolve/fitness.hpp"

namespace evoball {

// Generation 0: `count` genotypes whose every bit is a fair coin of the
// run's own generator, seeded from the run seed alone.
std::vector<Genotype> randomPopulation(std::int64_t count, std::uint64_t seed);

// A genotype of random bits: each bit a fair coin of `random`, bit 0 first.
// The initial population, the sparring partners and the final selection's
// strangers are all drawn so, each from a stream of its own.
Genotype randomGenotype(BreedingRandom& random);

// Every random choice of one generation's breeding, made before the
// fitness is known: none of the draws depends on it, only which contestant
// wins a tournament does. So the next population's children can be bred one
// by one, each as soon as its contestants' results are in.
struct ChildDraws {
    std::uint32_t first[tournamentSize] = {};   // contestants for the parent
    bool crossed = false;                       // whether a second parent gives some rules
    std::uint32_t second[tournamentSize] = {};  // contestants for the second parent
    std::uint8_t rulesFromSecond = 0;           // bit r: rule r comes from the second parent
    std::uint32_t flipsBegin = 0, flipsEnd = 0; // the child's range in BreedingDraws::flips
};
struct BreedingDraws {
    std::vector<ChildDraws> children;  // the children after the elites, in order
    std::vector<std::uint16_t> flips;  // the bits each child flips, in ascending order
};

// The draws for breeding `individuals` individuals, in the order the
// generator is read: for each child, the tournament contestants (with
// replacement), the crossover chance, and if crossed the second tournament
// and one fair coin per rule, then one chance per bit of `mutation`.
BreedingDraws drawBreeding(std::size_t individuals, double mutation, BreedingRandom& random);

// The eliteCount best individuals, best first: higher fitness, lower index
// among equals.
std::vector<std::size_t> eliteOrder(const std::vector<Evaluation>& evaluations);

// Child `child` of the draws (the next population's member eliteCount +
// child): the first tournament's winner, with the second's rules where the
// coins say so if crossed, then its drawn bits flipped. Reads only the
// evaluations of the child's contestants.
Genotype breedChild(const std::vector<Genotype>& population, const std::vector<Evaluation>& evaluations,
                    const BreedingDraws& draws, std::size_t child);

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
