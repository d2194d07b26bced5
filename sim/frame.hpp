#pragma once

#include <cstdint>

#include "sim/match_state.hpp"

namespace evoball {

// Simulation seconds that one frame advances the match, whatever the real
// time between frames: the viewer and the headless tools step identically.
// Changing it changes every trace.
inline constexpr double frameTimeStep = 0.03;
static_assert(frameTimeStep == frameHundredths / 100.0, "a ticking clock counts frames in hundredths");

// What the frame loop counts, never reset by a goal or a kick-off. Each is
// 32-bit and wraps around instead of overflowing.
struct FrameCounters {
    std::int32_t steps = 0;       // physics steps performed, goal steps included
    std::int32_t rightGoals = 0;  // goals at the right edge of the field
    std::int32_t leftGoals = 0;   // goals at the left edge of the field
};

// Adds one with two's-complement wrap-around, without signed overflow.
inline void wrappingIncrement(std::int32_t& counter) {
    counter = static_cast<std::int32_t>(static_cast<std::uint32_t>(counter) + 1u);
}

// The counting half of one frame: one physics step, the step counted, a goal
// counted and followed by a kick-off. The match's clock counts the frame
// before that kick-off reads it. Returns the step's result.
StepResult advanceFrame(MatchState& match, FrameCounters& counters);

// How a frame steps: with stepMatch, which asks at every step whether the
// constants hold their start values, or, for a match whose caller asked
// once (MatchState::holdsStartConstants) and changes no constant between
// its frames, with stepFrameHoldingStartConstants. The same bits.
enum class ConstantsCheck { everyStep, askedOnce };

// The check for a run of frames between which nothing changes a constant:
// asked once, here.
inline ConstantsCheck constantsCheckOnce(const MatchState& match) {
    return match.holdsStartConstants() ? ConstantsCheck::askedOnce : ConstantsCheck::everyStep;
}

// The same frame with a look inside it: afterStep(match, result) runs once per
// frame, when the step and any goal are counted and before the kick-off that
// follows a goal, so it sees the match exactly as stepMatch left it. The
// frame without a look is this one with a look that does nothing.
template <class AfterStep>
StepResult advanceFrame(MatchState& match, FrameCounters& counters, AfterStep&& afterStep,
                        ConstantsCheck check = ConstantsCheck::everyStep) {
    const StepResult result = check == ConstantsCheck::askedOnce
                                  ? match.stepFrameHoldingStartConstants()
                                  : match.stepMatch(frameTimeStep);
    match.clock.countFrame();
    wrappingIncrement(counters.steps);
    if (result != StepResult::playOn) {
        wrappingIncrement(result == StepResult::rightGoal ? counters.rightGoals
                                                          : counters.leftGoals);
    }
    afterStep(static_cast<const MatchState&>(match), result);
    if (result != StepResult::playOn) match.kickOff();
    return result;
}

}  // namespace evoball
