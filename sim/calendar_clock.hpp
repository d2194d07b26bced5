#pragma once

#include <cstdint>
#include <optional>

namespace evoball {

// Simulated hundredths of a second that one frame advances a ticking clock:
// frameTimeStep (frame.hpp) in whole hundredths, so that the count stays exact.
inline constexpr std::uint64_t frameHundredths = 3;

// The calendar time in whole seconds that seeds the generator at every
// kick-off and for every random genotype. A fixed clock always reads the same
// second, which makes a match reproducible but repeats its first rally after
// every goal; the real one reads time(); a ticking clock reads the second
// that a real clock started at C would read at real speed,
// C + floor(simulated seconds so far), so kick-offs vary from goal to goal
// and the match is still the same for the same C.
struct CalendarClock {
    std::optional<std::uint32_t> fixedSeconds;  // a fixed clock's second; none: not fixed
    std::optional<std::uint32_t> tickingFrom;   // a ticking clock's C; none: not ticking
    std::uint64_t framesCounted = 0;            // frames counted by countFrame, ticking only

    // The seconds since the epoch, truncated to 32 bits as a generator seed;
    // a ticking clock's C + floor(framesCounted × 3 / 100), modulo 2^32.
    std::uint32_t seconds() const;

    // One frame of frameTimeStep simulated seconds has been played.
    void countFrame() { ++framesCounted; }

    static CalendarClock real() { return CalendarClock{}; }
    static CalendarClock fixed(std::uint32_t value) {
        CalendarClock clock;
        clock.fixedSeconds = value;
        return clock;
    }
    static CalendarClock ticking(std::uint32_t from) {
        CalendarClock clock;
        clock.tickingFrom = from;
        return clock;
    }
};

}  // namespace evoball
