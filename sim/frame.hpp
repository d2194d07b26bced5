#pragma once

#include <cstdint>

#include "sim/match_state.hpp"

// Simulation seconds that one frame advances the match, whatever the real
// time between frames: the viewer and the headless tools step identically.
inline constexpr double frameTimeStep = 0.03;

// Adds one with two's-complement wrap-around, without signed overflow.
inline void wrappingIncrement(std::int32_t& counter) {
    counter = static_cast<std::int32_t>(static_cast<std::uint32_t>(counter) + 1u);
}

// The counting half of one frame: one physics step, the step counted, a goal
// counted and followed by a kick-off. The counters are 32-bit and wrap
// around instead of overflowing. Returns the step's result (0, 1 or 2).
int advanceFrame(MatchState& match, std::int32_t& stepCount, std::int32_t& rightGoals,
                 std::int32_t& leftGoals);

// The same frame with a look inside it: afterStep(match, result) runs once per
// frame, when the step and any goal are counted and before the kick-off that
// follows a goal, so it sees the match exactly as stepMatch left it. The
// frame without a look is this one with a look that does nothing.
template <class AfterStep>
int advanceFrame(MatchState& match, std::int32_t& stepCount, std::int32_t& rightGoals,
                 std::int32_t& leftGoals, AfterStep&& afterStep) {
    const int result = match.stepMatch(frameTimeStep);
    wrappingIncrement(stepCount);
    if (result != playOn) wrappingIncrement(result == rightGoal ? rightGoals : leftGoals);
    afterStep(static_cast<const MatchState&>(match), result);
    if (result != playOn) match.kickOff();
    return result;
}
