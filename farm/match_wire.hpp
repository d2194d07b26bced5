#pragma once

#include <array>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "controller/genotype.hpp"
#include "match/match_play.hpp"
#include "farm/match_job.hpp"

// How genotypes, matches and outcomes travel between the processes of a run
// spread over MPI ranks. Everything but the genotypes goes as 64-bit words,
// doubles by their bits, so an outcome played on another machine is the
// very outcome played here, whatever the machines' MPI makes of doubles.

namespace evoball {

// A genotype's 570 bits packed eight to a byte, bit k in byte k / 8 at
// (k % 8), the last six bits of the last byte zero.
inline constexpr std::size_t packedGenotypeBytes = (genotypeBits + 7) / 8;
using PackedGenotype = std::array<std::uint8_t, packedGenotypeBytes>;

// A non-zero byte of the genotype packs as a set bit, as it reads when played.
PackedGenotype packGenotype(const Genotype& genotype);
// Unpacks to bytes of 0 and 1; bits past the 570th are ignored.
Genotype unpackGenotype(const PackedGenotype& packed);

// Most genotypes one batch may play: the table travels as one MPI message,
// whose length in bytes is an int (and the indices as 32 bits).
inline constexpr std::size_t largestWireTable = INT_MAX / packedGenotypeBytes;

// Words per match on the wire, both ways. A job's indices must be below
// largestWireTable.
inline constexpr std::size_t wordsPerJob = 3;
inline constexpr std::size_t wordsPerOutcome = 3;

void appendJob(std::vector<std::uint64_t>& words, const MatchJob& job);
// Reads the wordsPerJob words at `words`.
MatchJob readJob(const std::uint64_t* words);

void appendOutcome(std::vector<std::uint64_t>& words, const MatchOutcome& outcome);
// Reads the wordsPerOutcome words at `words`.
MatchOutcome readOutcome(const std::uint64_t* words);

}  // namespace evoball
