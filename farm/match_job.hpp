#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "controller/genotype.hpp"

namespace evoball {

// One match to play, the one shape every way of playing matches takes (the
// threads of a process, a stream, the ranks of an MPI run and its wire):
// the genotypes by their index in the caller's table, the fixed clock second
// that decides every kick-off, and its frames.
struct MatchJob {
    std::size_t red = 0;   // index of red's genotype in the table
    std::size_t blue = 0;  // index of blue's genotype in the table
    std::uint32_t clockSecond = 0;
    std::int64_t steps = 0;  // frames, 0 or more
};

// Throws std::out_of_range ("a match names genotype 7 of a table of 3") if
// the job names an index outside the table.
void checkJob(std::span<const Genotype> table, const MatchJob& job);

}  // namespace evoball
