#pragma once

#include <cstdint>
#include <optional>

namespace evoball {

// The calendar time in whole seconds that seeds the generator at every
// kick-off and for every random genotype. A fixed clock always reads the same
// second, which makes a match reproducible; the real one reads time().
struct CalendarClock {
    std::optional<std::uint32_t> fixedSeconds;

    // The seconds since the epoch, truncated to 32 bits as a generator seed.
    std::uint32_t seconds() const;

    static CalendarClock real() { return CalendarClock{}; }
    static CalendarClock fixed(std::uint32_t value) { return CalendarClock{value}; }
};

}  // namespace evoball
