#pragma once

#include <cstdint>

#include "match/mix64.hpp"

namespace evoball {

// The clock second of match m of a tally seeded with seed: the low 32 bits
// of mix64(seed, m). Both sides' matches m share it, so a player meets the
// same kick-offs as red and as blue. Hashed rather than consecutive: seconds
// next to one another give nearly the same first kick-off draw, so they
// would sample a narrow family of starts. Changing it changes every tally.
inline std::uint32_t tallyClockSecond(std::uint64_t seed, std::uint64_t match) {
    return static_cast<std::uint32_t>(mix64(seed, match));
}

}  // namespace evoball
