#include "tools/viewer/viewer_globals.hpp"

namespace evoball {

FrameCounters frameCounters;
// main sets both to 250 before the window exists; the first reshape, which
// GLUT delivers before the first display, replaces them with the real size.
std::uint16_t windowWidth = 0;
std::uint16_t windowHeight = 0;

}  // namespace evoball
