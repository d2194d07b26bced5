/*
 * Turns genotypes into packed bytes, and jobs and outcomes into 64-bit words, and back. Each
 * append function adds three words to the end of a message, and its reader takes them in the same
 * order, so the two must change together.
 */
#include "farm/match_wire.hpp"

#include <bit>

namespace evoball {

namespace {

// Two 32-bit values in one word, `low` in the low half.
std::uint64_t pair32(std::uint32_t low, std::uint32_t high) {
    // Widened before the shift, since shifting a 32-bit value by 32 is undefined; low 2 and high 1
    // give 0x100000002.
    return std::uint64_t{low} | (std::uint64_t{high} << 32);
}
std::uint32_t lowHalf(std::uint64_t word) { return static_cast<std::uint32_t>(word); }
std::uint32_t highHalf(std::uint64_t word) { return static_cast<std::uint32_t>(word >> 32); }

}  // namespace

PackedGenotype packGenotype(const Genotype& genotype) {
    PackedGenotype packed{};
    for (int k = 0; k < genotypeBits; ++k) {
        if (genotype[static_cast<std::size_t>(k)] != 0) {
            // Gene 10 sets bit 2 of byte 1, adding 4 to it; clear genes rely on the zeroed array.
            packed[static_cast<std::size_t>(k / 8)] |= static_cast<std::uint8_t>(1u << (k % 8));
        }
    }
    return packed;
}

Genotype unpackGenotype(const PackedGenotype& packed) {
    Genotype genotype{};
    for (int k = 0; k < genotypeBits; ++k) {
        genotype[static_cast<std::size_t>(k)] = (packed[static_cast<std::size_t>(k / 8)] >> (k % 8)) & 1u;
    }
    return genotype;
}

void appendJob(std::vector<std::uint64_t>& words, const MatchJob& job) {
    // The casts drop anything above 32 bits, so larger indices would come back wrong.
    words.push_back(pair32(static_cast<std::uint32_t>(job.red), static_cast<std::uint32_t>(job.blue)));
    words.push_back(job.clockSecond);
    words.push_back(static_cast<std::uint64_t>(job.steps));
}

// Checks no index; the receiver compares both with its table size before playing.
MatchJob readJob(const std::uint64_t* words) {
    MatchJob job;
    job.red = lowHalf(words[0]);
    job.blue = highHalf(words[0]);
    // Only the low 32 bits of this word are read back.
    job.clockSecond = lowHalf(words[1]);
    job.steps = static_cast<std::int64_t>(words[2]);
    return job;
}

void appendOutcome(std::vector<std::uint64_t>& words, const MatchOutcome& outcome) {
    words.push_back(pair32(static_cast<std::uint32_t>(outcome.redGoals),
                           static_cast<std::uint32_t>(outcome.blueGoals)));
    words.push_back(std::bit_cast<std::uint64_t>(outcome.redProgress));
    words.push_back(std::bit_cast<std::uint64_t>(outcome.blueProgress));
}

MatchOutcome readOutcome(const std::uint64_t* words) {
    MatchOutcome outcome;
    outcome.redGoals = static_cast<std::int32_t>(lowHalf(words[0]));
    outcome.blueGoals = static_cast<std::int32_t>(highHalf(words[0]));
    outcome.redProgress = std::bit_cast<double>(words[1]);
    outcome.blueProgress = std::bit_cast<double>(words[2]);
    return outcome;
}

}  // namespace evoball
