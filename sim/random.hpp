#pragma once

#include <cstdint>

// The game's linear congruential generator. The state is 32 bits and starts
// at 1; each draw advances it and yields 15 bits. It is deliberately not the
// C library's rand(): its sequence is fixed here, so a seed reproduces the
// same kick-offs and random genotypes on every platform.
struct Random {
    // The double nearest to 1/32767: turns a draw into a value in [0, 1].
    static constexpr double drawScale = 1.0 / 32767.0;

    std::uint32_t state = 1;

    void seed(std::uint32_t seedValue) { state = seedValue; }

    // Next raw value, 0 to 32767.
    int draw() {
        state = state * 214013u + 2531011u;
        return static_cast<int>((state >> 16) & 0x7FFFu);
    }

    // Next value in [0, 1]: a draw times drawScale.
    double uniform() { return draw() * drawScale; }
};

// The one generator the viewer uses for its whole run.
Random& processRandom();
