/*
 * Breeds the next population from an evaluated one in two phases. drawBreeding alone reads the
 * generator and never sees a fitness; breedChild then turns the stored draws and the evaluations
 * into a child without randomness, so children can be bred in any order. Reordering, adding or
 * dropping a generator read changes what a seed produces.
 */
#include "tools/evolve/breeding.hpp"

#include <algorithm>
#include <numeric>

#include "match/random_streams.hpp"

namespace evoball {

namespace {

// Whether individual a ranks above b: higher fitness, or equal and earlier.
bool ranksAbove(const std::vector<Evaluation>& e, std::size_t a, std::size_t b) {
    // The index tie-break leaves no two individuals equal, so the unstable partial sort in
    // eliteOrder still has one possible result.
    if (e[a].fitness != e[b].fitness) return e[a].fitness > e[b].fitness;
    return a < b;
}

// The winner of a tournament among the drawn contestants: the first drawn
// unless a later one ranks above it.
std::size_t winner(const std::vector<Evaluation>& e, const std::uint32_t* contestants) {
    std::size_t best = contestants[0];
    for (int t = 1; t < tournamentSize; ++t) {
        // Contestants may repeat. With equal fitness, draws 5, 2, 5 give 2: the lower index wins,
        // not the first drawn.
        if (ranksAbove(e, contestants[t], best)) best = contestants[t];
    }
    return best;
}

void drawContestants(std::uint32_t* contestants, std::size_t individuals, BreedingRandom& random) {
    for (int t = 0; t < tournamentSize; ++t) contestants[t] = static_cast<std::uint32_t>(random.below(individuals));
}

}  // namespace

BreedingRandom breedingRandom(std::uint64_t generationKey) {
    return BreedingRandom(evoball::mix64(generationKey, generation_stream::breeding));
}

std::vector<Genotype> randomPopulation(std::int64_t count, std::uint64_t seed) {
    BreedingRandom random(evoball::mix64(seed, run_stream::initialPopulation));
    std::vector<Genotype> population(static_cast<std::size_t>(count));
    for (Genotype& g : population) g = randomGenotype(random);
    return population;
}

Genotype randomGenotype(BreedingRandom& random) {
    Genotype g;
    for (std::uint8_t& bit : g) bit = random.coin() ? 1 : 0;
    return g;
}

BreedingDraws drawBreeding(std::size_t individuals, double mutation, BreedingRandom& random) {
    BreedingDraws draws;
    // Mutation 0 gives threshold 0, which no draw is below; mutation 1 gives 2^53, above every
    // 53-bit draw.
    const std::uint64_t flip = BreedingRandom::chanceThreshold(mutation);
    // The sizes are unsigned, so a plain subtraction would wrap around for fewer individuals than
    // elites.
    const std::size_t children = individuals > eliteCount ? individuals - eliteCount : 0;
    draws.children.resize(children);
    for (ChildDraws& child : draws.children) {
        drawContestants(child.first, individuals, random);
        child.crossed = random.chance(crossoverProbability);
        // An uncrossed child reads fewer numbers, so where a child's draws start depends on all
        // children before it.
        if (child.crossed) {
            drawContestants(child.second, individuals, random);
            for (int r = 0; r < ruleCount; ++r) {
                if (random.coin()) child.rulesFromSecond |= static_cast<std::uint8_t>(1u << r);
            }
        }
        // All children share one flips vector: if child 0 flips three bits, its range is [0, 3)
        // and child 1 begins at 3.
        child.flipsBegin = static_cast<std::uint32_t>(draws.flips.size());
        for (int bit = 0; bit < genotypeBits; ++bit) {
            if (random.chanceBelow(flip)) draws.flips.push_back(static_cast<std::uint16_t>(bit));
        }
        child.flipsEnd = static_cast<std::uint32_t>(draws.flips.size());
    }
    return draws;
}

std::vector<std::size_t> eliteOrder(const std::vector<Evaluation>& evaluations) {
    std::vector<std::size_t> order(evaluations.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Capped because partial_sort's middle must not lie past the end.
    const std::size_t elites = std::min<std::size_t>(eliteCount, order.size());
    std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(elites), order.end(),
                      [&](std::size_t a, std::size_t b) { return ranksAbove(evaluations, a, b); });
    order.resize(elites);
    return order;
}

Genotype breedChild(const std::vector<Genotype>& population, const std::vector<Evaluation>& evaluations,
                    const BreedingDraws& draws, std::size_t child) {
    const ChildDraws& d = draws.children[child];
    Genotype g = population[winner(evaluations, d.first)];
    if (d.crossed) {
        const Genotype& other = population[winner(evaluations, d.second)];
        for (int r = 0; r < ruleCount; ++r) {
            // The shift binds before the mask: with rulesFromSecond 5, rules 0 and 2 are copied.
            if ((d.rulesFromSecond >> r & 1u) == 0) continue;
            std::copy_n(other.begin() + r * ruleBits, ruleBits, g.begin() + r * ruleBits);
        }
    }
    // Flips come after crossover, so they also reach rules taken from the second parent.
    for (std::uint32_t f = d.flipsBegin; f < d.flipsEnd; ++f) g[draws.flips[f]] ^= 1;
    return g;
}

std::vector<Genotype> breed(const std::vector<Genotype>& population,
                            const std::vector<Evaluation>& evaluations, double mutation,
                            BreedingRandom& random) {
    const BreedingDraws draws = drawBreeding(population.size(), mutation, random);
    std::vector<Genotype> next;
    next.reserve(population.size());
    // Evaluations must match the population index by index. For 100 individuals, 2 elites and 98
    // children restore the size.
    for (std::size_t elite : eliteOrder(evaluations)) next.push_back(population[elite]);
    for (std::size_t c = 0; c < draws.children.size(); ++c) next.push_back(breedChild(population, evaluations, draws, c));
    return next;
}

}  // namespace evoball
