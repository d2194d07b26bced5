/*
 * Reduces a generation to a few figures: the spread of its fitness values and the variety of its
 * genotypes. The two functions are independent, keep no state and leave their input unchanged.
 */
#include "tools/evolve/population_stats.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace evoball {

// For 4, 1, 3, 2 the mean is 2.5, the squares sum to 5, the deviation is sqrt(5 / 4), about 1.118,
// and the median is (2 + 3) / 2 = 2.5. No values give the default spread.
FitnessSpread fitnessSpread(const std::vector<double>& values) {
    FitnessSpread spread;
    if (values.empty()) return spread;
    const double n = static_cast<double>(values.size());
    double sum = 0.0;
    for (double v : values) sum += v;
    spread.mean = sum / n;
    double squares = 0.0;
    for (double v : values) squares += (v - spread.mean) * (v - spread.mean);
    spread.deviation = std::sqrt(squares / n);
    std::vector<double> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    const std::size_t middle = sorted.size() / 2;
    spread.median = sorted.size() % 2 == 1 ? sorted[middle]
                                           : (sorted[middle - 1] + sorted[middle]) / 2.0;
    return spread;
}

Diversity diversity(const std::vector<Genotype>& population) {
    Diversity d;
    // Sorted by pointer: copying the genotypes about took most of the time
    // between two generations.
    std::vector<const Genotype*> sorted;
    sorted.reserve(population.size());
    for (const Genotype& g : population) sorted.push_back(&g);
    std::sort(sorted.begin(), sorted.end(), [](const Genotype* a, const Genotype* b) { return *a < *b; });
    // std::unique only drops neighbours that are equal, hence the sort before it; the distance to
    // its new end is the count.
    d.distinct = std::unique(sorted.begin(), sorted.end(),
                             [](const Genotype* a, const Genotype* b) { return *a == *b; }) -
                 sorted.begin();
    // Bit k differs in c·(n − c) pairs when c of the n genotypes set it.
    std::array<std::int64_t, genotypeBits> set{};
    // Counting per bit takes one pass over the population, where comparing every pair would grow
    // with its square.
    for (const Genotype& g : population) {
        for (int k = 0; k < genotypeBits; ++k) set[k] += g[k] != 0;
    }
    const std::int64_t n = static_cast<std::int64_t>(population.size());
    std::int64_t differing = 0;
    // With n = 4 and c = 1, the one genotype differs from the three others: 1 · 3 = 3 of the 6
    // pairs.
    for (const std::int64_t c : set) differing += c * (n - c);
    const std::int64_t pairs = n * (n - 1) / 2;
    if (pairs > 0) d.hamming = static_cast<double>(differing) / static_cast<double>(pairs);
    return d;
}

}  // namespace evoball
