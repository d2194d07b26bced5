#pragma once

#include <array>
#include <cstdint>
#include <cstdio>

#include "perception/direction_table.hpp"
#include "perception/feature_vector.hpp"
#include "sim/calendar_clock.hpp"
#include "sim/random.hpp"

namespace evoball {

// The bit layout of a genotype. Character k of a genotype file is bit k, so
// every offset below is also a position in the files under genotypes/:
// changing any of them gives every saved genotype another meaning.

// Bits of one signed weight: a sign bit, then magnitude bits worth 1/2, 1/4,
// 1/8, 1/16 and 1/32.
inline constexpr int signedWeightBits = 6;
// Bits of a feature code, least significant first: one of 2^7 features.
inline constexpr int featureCodeBits = 7;
// Bits of a direction code, least significant first: one of 2^4 directions.
inline constexpr int directionCodeBits = 4;

// A rule: weight, one unread bit, condition A, four outcome bits, condition
// B, three actions.
inline constexpr int ruleCount = 6;
inline constexpr int ruleBits = 95;
// Bits in a genotype: the six rules one after another.
inline constexpr int genotypeBits = ruleCount * ruleBits;

// Offsets within a rule, counted from its first bit.
inline constexpr int ruleWeightOffset = 0;
inline constexpr int unreadBitOffset = 6;  // no operation reads this bit
inline constexpr int conditionAOffset = 7;
inline constexpr int outcomeOffset = 34;  // four bits: (A, B) = FF, TF, FT, TT
inline constexpr int outcomeBits = 4;
inline constexpr int conditionBOffset = 38;
inline constexpr int firstActionOffset = 65;
inline constexpr int actionCount = 3;
inline constexpr int actionBits = 10;

// Offsets within a condition, counted from its first bit.
inline constexpr int conditionBits = 27;
inline constexpr int weightAOffset = 0;
inline constexpr int featureAOffset = 6;
inline constexpr int comparisonFlagOffset = 13;
inline constexpr int weightBOffset = 14;
inline constexpr int featureBOffset = 20;

// Offsets within an action, counted from its first bit.
inline constexpr int actionWeightOffset = 0;
inline constexpr int directionCodeOffset = 6;

// Each field starts where the one before it ends, and the last one ends on
// the last bit of its rule, condition or action.
static_assert(genotypeBits == 570);
static_assert(ruleBits == 95);
static_assert(unreadBitOffset == ruleWeightOffset + signedWeightBits);
static_assert(conditionAOffset == unreadBitOffset + 1);
static_assert(outcomeOffset == conditionAOffset + conditionBits);
static_assert(conditionBOffset == outcomeOffset + outcomeBits);
static_assert(firstActionOffset == conditionBOffset + conditionBits);
static_assert(firstActionOffset + actionCount * actionBits == ruleBits);
static_assert(featureAOffset == weightAOffset + signedWeightBits);
static_assert(comparisonFlagOffset == featureAOffset + featureCodeBits);
static_assert(weightBOffset == comparisonFlagOffset + 1);
static_assert(featureBOffset == weightBOffset + signedWeightBits);
static_assert(featureBOffset + featureCodeBits == conditionBits);
static_assert(directionCodeOffset == actionWeightOffset + signedWeightBits);
static_assert(directionCodeOffset + directionCodeBits == actionBits);
// Every code names an entry, and every entry has a code.
static_assert((1 << featureCodeBits) == featureCount);
static_assert((1 << directionCodeBits) == directionCount);

// The whole behaviour of a genotype controller, one bit per byte, 0 or 1.
// A bit counts as set when its byte is non-zero.
using Genotype = std::array<std::uint8_t, genotypeBits>;

// The genotype with each byte 0 or 1: 1 where the byte is non-zero.
Genotype normalizedGenotype(const Genotype& genotype);

// The keyword that selects a random genotype instead of a file.
inline constexpr const char* randomGenotypeSource = "random";

// Reads genotype positions 0 to 569 from an open stream as a Windows text
// stream: CR directly followed by LF reads as one LF, and a byte of value 26
// ends the input. "1" gives 1; any other character, and every position past
// the end, gives 0. Returns false if the stream reported a read error (the
// bits read so far are kept, the rest are 0).
bool readGenotype(std::FILE* stream, Genotype& genotype);

// Draws the 570 bits from random as it stands, without reseeding it: bit k
// is 1 when the k-th draw passes 0.5.
void drawGenotype(Random& random, Genotype& genotype);

// Fills genotype from a source: the exact keyword "random" reseeds the
// generator from the clock and draws the 570 bits; anything else is a file
// path. A file that cannot be opened or read prints
// "achtung : cannot find file <path> \n" on standard output, leaves the
// genotype all zeros and returns false.
bool genotypeFromSource(const char* source, Genotype& genotype, Random& random,
                        const CalendarClock& clock);

}  // namespace evoball
