#include "tools/evolve/population_stats.hpp"

#include <algorithm>
#include <cmath>

namespace evoball {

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
    std::vector<Genotype> unique = population;
    std::sort(unique.begin(), unique.end());
    d.distinct = std::unique(unique.begin(), unique.end()) - unique.begin();
    // Bit k differs in c·(n − c) pairs when c of the n genotypes set it.
    const std::int64_t n = static_cast<std::int64_t>(population.size());
    std::int64_t differing = 0;
    for (int k = 0; k < genotypeBits; ++k) {
        std::int64_t set = 0;
        for (const Genotype& g : population) set += g[k] != 0;
        differing += set * (n - set);
    }
    const std::int64_t pairs = n * (n - 1) / 2;
    if (pairs > 0) d.hamming = static_cast<double>(differing) / static_cast<double>(pairs);
    return d;
}

}  // namespace evoball
