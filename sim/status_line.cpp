/*
 * Formats three counters into a fixed-size array returned by value.
 */
#include "sim/status_line.hpp"

#include <cinttypes>
#include <cstdio>

namespace evoball {

StatusLine statusLine(std::int64_t rightGoals, std::int64_t leftGoals, std::int64_t steps) {
    StatusLine line{};
    // PRId64 matches std::int64_t whichever built-in type that is.
    std::snprintf(line.data(), line.size(), "score %" PRId64 " : %" PRId64 "   time : %" PRId64,
                  rightGoals, leftGoals, steps);
    return line;
}

}  // namespace evoball
