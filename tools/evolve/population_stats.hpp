#pragma once

#include <cstdint>
#include <vector>

#include "controller/genotype.hpp"

namespace evoball {

// Summary figures of one generation's fitness values, each computed in a
// fixed order so they are the same bit for bit on every run.
struct FitnessSpread {
    double median = 0.0;     // the middle value, or the mean of the two middle ones
    double mean = 0.0;       // sum in index order, divided by the count
    double deviation = 0.0;  // population standard deviation: sqrt(Σ(x − mean)² / n)
};
FitnessSpread fitnessSpread(const std::vector<double>& values);

// How varied a population is: the number of distinct genotypes, and the
// mean Hamming distance (bits that differ) over all pairs i < j, 0 for a
// population of one.
struct Diversity {
    std::int64_t distinct = 0;
    double hamming = 0.0;
};
Diversity diversity(const std::vector<Genotype>& population);

}  // namespace evoball
