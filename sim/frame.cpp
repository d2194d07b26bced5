#include "sim/frame.hpp"

StepResult advanceFrame(MatchState& match, FrameCounters& counters) {
    return advanceFrame(match, counters, [](const MatchState&, StepResult) {});
}
