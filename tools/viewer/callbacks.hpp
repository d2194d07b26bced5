#pragma once

#include "sim/match_state.hpp"

namespace evoball {

// The program's one match, constructed before main: its construction reads
// both genotype files (red first), so their messages precede the window.
extern MatchState match;

// Run once right after the window exists: first kick-off, black clear colour.
void initViewer();

// One frame: exactly one physics step of frameTimeStep. A goal step is
// counted and kicked off and shows nothing; any other step is drawn and shown.
void display();

// Records the window size (16 bits) and maps field units -100..200 on both
// axes onto the whole window, whatever its shape.
void reshape(int width, int height);

// Asks for the next frame at once: the match runs as fast as frames are drawn.
void idle();

// A press of the right button ends the process with status 0; every other
// button and state is ignored.
void mouse(int button, int state, int x, int y);

}  // namespace evoball
