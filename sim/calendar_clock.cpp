/*
 * A fixed second wins over a ticking one; otherwise time() answers.
 */
#include "sim/calendar_clock.hpp"

#include <ctime>

namespace evoball {

std::uint32_t CalendarClock::seconds() const {
    if (fixedSeconds) return *fixedSeconds;
    if (tickingFrom) {
        // Multiplied before dividing: 34 frames give 102 / 100 = 1.
        const std::uint64_t elapsed = framesCounted * frameHundredths / 100;
        return static_cast<std::uint32_t>(*tickingFrom + elapsed);
    }
    return static_cast<std::uint32_t>(std::time(nullptr));
}

}  // namespace evoball
