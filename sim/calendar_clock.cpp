#include "sim/calendar_clock.hpp"

#include <ctime>

namespace evoball {

std::uint32_t CalendarClock::seconds() const {
    if (fixedSeconds) return *fixedSeconds;
    return static_cast<std::uint32_t>(std::time(nullptr));
}

}  // namespace evoball
