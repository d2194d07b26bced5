#pragma once

#include <cstdint>

// The viewer's process-wide counters and remembered window size. Only the
// GLUT callbacks and drawText touch them, all on the one GLUT thread.

// Physics steps performed since start, goal steps included; never reset.
extern std::int32_t stepCount;
// Goals at the right edge of the field; never reset.
extern std::int32_t rightGoals;
// Goals at the left edge of the field; never reset.
extern std::int32_t leftGoals;
// Window size in pixels, truncated to 16 bits by reshape; drawText reads it
// to restore the viewport after moving it to the text's origin.
extern std::uint16_t windowWidth;
extern std::uint16_t windowHeight;
