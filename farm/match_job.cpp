/*
 * Guards table lookups by rejecting jobs with an index out of range.
 */
#include "farm/match_job.hpp"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace evoball {

void checkJob(std::span<const Genotype> table, const MatchJob& job) {
    if (job.red >= table.size() || job.blue >= table.size()) {
        // If either index is too large, the larger one is.
        throw std::out_of_range("a match names genotype " + std::to_string(std::max(job.red, job.blue)) +
                                " of a table of " + std::to_string(table.size()));
    }
}

}  // namespace evoball
