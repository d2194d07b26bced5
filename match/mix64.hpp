#pragma once

#include <cstdint>

namespace evoball {

// splitmix64's output function: a bijective 64-bit mix in which every input
// bit affects every output bit. Derives seeds and clock seconds from (seed,
// generation, match) so they are reproducible and unrelated. Changing it
// changes every evolved run and every tally.
inline std::uint64_t mix64(std::uint64_t z) {
    z += 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// mix64 of two words: mix64(mix64(a) + b). Changing either word changes the
// result unpredictably.
inline std::uint64_t mix64(std::uint64_t a, std::uint64_t b) { return mix64(mix64(a) + b); }

}  // namespace evoball
