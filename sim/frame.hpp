#pragma once

#include <cstdint>

#include "sim/match_state.hpp"

// Simulation seconds that one frame advances the match, whatever the real
// time between frames: the viewer and the headless tools step identically.
inline constexpr double frameTimeStep = 0.03;

// The counting half of one frame: one physics step, the step counted, a goal
// counted and followed by a kick-off. The counters are 32-bit and wrap
// around instead of overflowing. Returns the step's result (0, 1 or 2).
int advanceFrame(MatchState& match, std::int32_t& stepCount, std::int32_t& rightGoals,
                 std::int32_t& leftGoals);
