#pragma once

#include <cmath>
#include <cstdint>

#include "match/mix64.hpp"

namespace evoball {

// The evolution's own generator, xoshiro256** seeded through splitmix64. All
// its conversions are written out in integer arithmetic, so a seed gives the
// same choices with every compiler and standard library.
class BreedingRandom {
public:
    // The four state words are splitmix64's first four outputs from seed.
    explicit BreedingRandom(std::uint64_t seed) {
        for (int i = 0; i < 4; ++i) state[i] = evoball::mix64(seed + 0x9E3779B97F4A7C15ull * i);
    }

    // A generator with the given state words (not all zero), for checking
    // the sequence against the published xoshiro256** one.
    static BreedingRandom fromState(std::uint64_t a, std::uint64_t b, std::uint64_t c,
                                    std::uint64_t d) {
        BreedingRandom random(0);
        random.state[0] = a;
        random.state[1] = b;
        random.state[2] = c;
        random.state[3] = d;
        return random;
    }

    // Next 64 uniformly distributed bits.
    std::uint64_t next() {
        const std::uint64_t result = rotl(state[1] * 5, 7) * 9;
        const std::uint64_t t = state[1] << 17;
        state[2] ^= state[0];
        state[3] ^= state[1];
        state[1] ^= state[2];
        state[0] ^= state[3];
        state[2] ^= t;
        state[3] = rotl(state[3], 45);
        return result;
    }

    // A uniform integer in [0, n) for n ≥ 1, without modulo bias: draws below
    // the largest multiple of n are kept, the rest redrawn.
    std::uint64_t below(std::uint64_t n) {
        const std::uint64_t limit = UINT64_MAX - UINT64_MAX % n;
        std::uint64_t x = next();
        while (x >= limit) x = next();
        return x % n;
    }

    // A uniform double in [0, 1): the top 53 bits times 2^-53, which is exact.
    double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }

    // True with probability p (p in [0, 1]; p = 0 never, p = 1 always).
    bool chance(double p) { return unit() < p; }

    // chance(p) for many draws with the same p, without a conversion per
    // draw: with x the top 53 bits of a draw, x · 2^-53 < p exactly when
    // x < ⌈p · 2^53⌉, since both products by powers of two are exact. Same
    // draws, same answers as chance(p).
    static std::uint64_t chanceThreshold(double p) {
        return static_cast<std::uint64_t>(std::ceil(p * 0x1.0p53));
    }
    bool chanceBelow(std::uint64_t threshold) { return (next() >> 11) < threshold; }

    // One fair bit: the top bit of a draw.
    bool coin() { return (next() >> 63) != 0; }

private:
    std::uint64_t state[4];

    static std::uint64_t rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
};

}  // namespace evoball
