#pragma once

#include "sim/match_state.hpp"

namespace evoball {

// The three drawing routines of a frame, in OpenGL immediate mode. Each starts
// from the state reshape leaves (model-view matrix mode, identity model-view,
// projection of field units -100..200 on both axes, viewport over the whole
// window) and leaves that state behind. None of them changes the match.

// The white field outline: four segments from (0, 0) round to (0, H).
void drawField(const MatchState& match);

// Yellow 24-pixel Times Roman text whose baseline starts at window pixel
// (x, y) from the lower-left corner, whatever the window's size.
void drawText(int x, int y, const char* text);

// The ball, then the red player, then the blue player, each a sphere ring at
// its position; each player's control force as a line ending at its centre.
void drawMatch(const MatchState& match);

}  // namespace evoball
