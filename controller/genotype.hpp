#pragma once

#include <array>
#include <cstdint>
#include <cstdio>

#include "sim/calendar_clock.hpp"
#include "sim/random.hpp"

// Bits in a genotype: six rules of 95 bits each.
inline constexpr int genotypeBits = 570;
inline constexpr int ruleCount = 6;
inline constexpr int ruleBits = 95;

// Offsets within a rule, counted from its first bit.
inline constexpr int ruleWeightOffset = 0;
inline constexpr int conditionAOffset = 7;
inline constexpr int outcomeOffset = 34;  // four bits: (A, B) = FF, TF, FT, TT
inline constexpr int conditionBOffset = 38;
inline constexpr int firstActionOffset = 65;
inline constexpr int actionCount = 3;
inline constexpr int actionBits = 10;

// Offsets within a 27-bit condition.
inline constexpr int weightAOffset = 0;
inline constexpr int featureAOffset = 6;
inline constexpr int comparisonFlagOffset = 13;
inline constexpr int weightBOffset = 14;
inline constexpr int featureBOffset = 20;

// Offsets within a 10-bit action.
inline constexpr int actionWeightOffset = 0;
inline constexpr int directionCodeOffset = 6;

// The whole behaviour of a genotype controller, one bit per byte, 0 or 1.
// A bit counts as set when its byte is non-zero.
using Genotype = std::array<std::uint8_t, genotypeBits>;

// The keyword that selects a random genotype instead of a file.
inline constexpr const char* randomGenotypeSource = "random";

// Reads genotype positions 0 to 569 from an open stream as a Windows text
// stream: CR directly followed by LF reads as one LF, and a byte of value 26
// ends the input. "1" gives 1; any other character, and every position past
// the end, gives 0. Returns false if the stream reported a read error (the
// bits read so far are kept, the rest are 0).
bool readGenotype(std::FILE* stream, Genotype& genotype);

// Fills genotype from a source: the exact keyword "random" reseeds the
// generator from the clock and draws the 570 bits; anything else is a file
// path. A file that cannot be opened or read prints
// "achtung : cannot find file <path> \n" on standard output, leaves the
// genotype all zeros and returns false.
bool genotypeFromSource(const char* source, Genotype& genotype, Random& random,
                        const CalendarClock& clock);
