#include "sim/frame.hpp"

namespace {

// Adds one with two's-complement wrap-around, without signed overflow.
void countOne(std::int32_t& counter) {
    counter = static_cast<std::int32_t>(static_cast<std::uint32_t>(counter) + 1u);
}

}  // namespace

int advanceFrame(MatchState& match, std::int32_t& stepCount, std::int32_t& rightGoals,
                 std::int32_t& leftGoals) {
    const int result = match.stepMatch(frameTimeStep);
    countOne(stepCount);
    if (result == playOn) return result;
    countOne(result == rightGoal ? rightGoals : leftGoals);
    match.kickOff();
    return result;
}
