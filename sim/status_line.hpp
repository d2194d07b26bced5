#pragma once

#include <array>
#include <cstdint>

namespace evoball {

// Bytes of a status line's buffer. The longest line, three 64-bit numbers
// with their signs, needs 80 of them, the terminating zero included.
inline constexpr int statusLineCapacity = 100;

using StatusLine = std::array<char, statusLineCapacity>;

// The match's status line as the viewer shows it and evoball-run prints it:
// "score R : L   time : S" with the goals at the right edge, the goals at the
// left edge and the steps simulated, three blanks before "time", no line end.
// Zero-terminated.
StatusLine statusLine(std::int64_t rightGoals, std::int64_t leftGoals, std::int64_t steps);

}  // namespace evoball
