#pragma once

#include <cstdint>

#include "sim/frame.hpp"

namespace evoball {

// The viewer's process-wide counters and remembered window size. Only the
// GLUT callbacks and drawText touch them, all on the one GLUT thread.

// Steps and goals since start; never reset. The status text shows them.
extern FrameCounters frameCounters;
// Window size in pixels, truncated to 16 bits by reshape; drawText reads it
// to restore the viewport after moving it to the text's origin.
extern std::uint16_t windowWidth;
extern std::uint16_t windowHeight;

}  // namespace evoball
