/*
 * Forwards to the template, whose default check tests the constants every step.
 */
#include "sim/frame.hpp"

namespace evoball {

StepResult advanceFrame(MatchState& match, FrameCounters& counters) {
    return advanceFrame(match, counters, [](const MatchState&, StepResult) {});
}

}  // namespace evoball
