#include "viewer/viewer_globals.hpp"

std::int32_t stepCount = 0;
std::int32_t rightGoals = 0;
std::int32_t leftGoals = 0;
// main sets both to 250 before the window exists; the first reshape, which
// GLUT delivers before the first display, replaces them with the real size.
std::uint16_t windowWidth = 0;
std::uint16_t windowHeight = 0;
