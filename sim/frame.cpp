#include "sim/frame.hpp"

int advanceFrame(MatchState& match, std::int32_t& stepCount, std::int32_t& rightGoals,
                 std::int32_t& leftGoals) {
    return advanceFrame(match, stepCount, rightGoals, leftGoals, [](const MatchState&, int) {});
}
