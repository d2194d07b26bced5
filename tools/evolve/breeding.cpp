#include "tools/evolve/breeding.hpp"

#include <algorithm>
#include <numeric>

namespace evoball {

namespace {

// Tag of the breeding stream of a generation, and of generation 0's.
constexpr std::uint64_t breedingStream = 2;
constexpr std::uint64_t initialStream = ~0ull;

// Whether individual a ranks above b: higher fitness, or equal and earlier.
bool ranksAbove(const std::vector<Evaluation>& e, std::size_t a, std::size_t b) {
    if (e[a].fitness != e[b].fitness) return e[a].fitness > e[b].fitness;
    return a < b;
}

std::size_t tournament(const std::vector<Evaluation>& e, BreedingRandom& random) {
    std::size_t winner = random.below(e.size());
    for (int t = 1; t < tournamentSize; ++t) {
        const std::size_t contestant = random.below(e.size());
        if (ranksAbove(e, contestant, winner)) winner = contestant;
    }
    return winner;
}

}  // namespace

BreedingRandom breedingRandom(std::uint64_t generationKey) {
    return BreedingRandom(evoball::mix64(generationKey, breedingStream));
}

std::vector<Genotype> randomPopulation(std::int64_t count, std::uint64_t seed) {
    BreedingRandom random(evoball::mix64(seed, initialStream));
    std::vector<Genotype> population(static_cast<std::size_t>(count));
    for (Genotype& g : population) g = randomGenotype(random);
    return population;
}

Genotype randomGenotype(BreedingRandom& random) {
    Genotype g;
    for (std::uint8_t& bit : g) bit = random.coin() ? 1 : 0;
    return g;
}

std::vector<Genotype> breed(const std::vector<Genotype>& population,
                            const std::vector<Evaluation>& evaluations, double mutation,
                            BreedingRandom& random) {
    std::vector<std::size_t> order(population.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return ranksAbove(evaluations, a, b); });

    const std::uint64_t flip = BreedingRandom::chanceThreshold(mutation);
    std::vector<Genotype> next;
    next.reserve(population.size());
    for (int e = 0; e < eliteCount; ++e) next.push_back(population[order[e]]);
    while (next.size() < population.size()) {
        Genotype child = population[tournament(evaluations, random)];
        if (random.chance(crossoverProbability)) {
            const Genotype& other = population[tournament(evaluations, random)];
            for (int r = 0; r < ruleCount; ++r) {
                if (!random.coin()) continue;
                std::copy_n(other.begin() + r * ruleBits, ruleBits, child.begin() + r * ruleBits);
            }
        }
        for (std::uint8_t& bit : child) {
            if (random.chanceBelow(flip)) bit ^= 1;
        }
        next.push_back(child);
    }
    return next;
}

}  // namespace evoball
