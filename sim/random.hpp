#pragma once

#include <cstdint>

namespace evoball {

// The game's linear congruential generator. The state is 32 bits and starts
// at 1; each draw advances it and yields 15 bits. It is deliberately not the
// C library's rand(): its sequence is fixed here, so a seed reproduces the
// same kick-offs and random genotypes on every platform.
struct Random {
    // state ← state × multiplier + increment, modulo 2^32. Changing either
    // changes every kick-off place and every random genotype of a given
    // second, and with them the golden hashes and the evolver's runs.
    static constexpr std::uint32_t multiplier = 214013u;
    static constexpr std::uint32_t increment = 2531011u;
    // The double nearest to 1/32767: turns a draw into a value in [0, 1]. A
    // draw of 16384 or more gives a random genotype's 1; changing the scale
    // moves every kick-off place.
    static constexpr double drawScale = 1.0 / 32767.0;

    std::uint32_t state = 1;

    void seed(std::uint32_t seedValue) { state = seedValue; }

    // Next raw value, 0 to 32767.
    int draw() {
        state = state * multiplier + increment;
        return static_cast<int>((state >> 16) & 0x7FFFu);
    }

    // Next value in [0, 1]: a draw times drawScale.
    double uniform() { return draw() * drawScale; }
};

// The one generator the viewer uses for its whole run.
Random& processRandom();

}  // namespace evoball
