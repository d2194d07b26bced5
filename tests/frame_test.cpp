/*
 * Checks one frame of a match: the code it returns, the counters it updates and the length of its
 * step. Each test builds a match with quietMatch, sets the ball's position or velocity, then
 * passes the match and its Counters through frame().
 */
#include <gtest/gtest.h>

#include <limits>

#include "sim/frame.hpp"
#include "test_support.hpp"

namespace {

struct Counters {
    std::int32_t steps = 0;
    std::int32_t right = 0;
    std::int32_t left = 0;
};

int frame(MatchState& match, Counters& c) { return advanceFrame(match, c.steps, c.right, c.left); }

}  // namespace

TEST(Frame, GoalStepsAreCountedAndFollowedByAKickOff) {
    Random random;
    MatchState match = quietMatch(random, 5);
    Counters c;
    EXPECT_EQ(frame(match, c), playOn);
    EXPECT_EQ(c.steps, 1);

    match.ball.position.set(99, 50);
    EXPECT_EQ(frame(match, c), rightGoal);
    EXPECT_EQ(c.steps, 2);
    EXPECT_EQ(c.right, 1);
    EXPECT_EQ(c.left, 0);
    EXPECT_EQ(match.ball.position.x, 50.0);  // kicked off

    match.ball.position.set(1, 50);
    EXPECT_EQ(frame(match, c), leftGoal);
    EXPECT_EQ(c.steps, 3);
    EXPECT_EQ(c.right, 1);
    EXPECT_EQ(c.left, 1);

    // No goal is left over: the kick-off moved the ball away, so this frame counts a step and the
    // goals stay at 2.
    EXPECT_EQ(frame(match, c), playOn);
    EXPECT_EQ(c.steps, 4);
    EXPECT_EQ(c.right + c.left, 2);
}

TEST(Frame, TheFrameStepIsThreeHundredthsOfASecond) {
    // Each match has its own generator, so draws made for one cannot shift those of the other.
    Random a, b;
    MatchState viaFrame = quietMatch(a, 9);
    MatchState direct = quietMatch(b, 9);
    viaFrame.ball.velocity.set(3, -2);
    direct.ball.velocity.set(3, -2);
    Counters c;
    frame(viaFrame, c);
    direct.stepMatch(0.03);
    EXPECT_EQ(motionBits(viaFrame), motionBits(direct));
}

TEST(Frame, CountersWrapInsteadOfOverflowing) {
    Random random;
    MatchState match = quietMatch(random, 5);
    Counters c;
    // Both counters start at the largest value, so a single goal step takes each from 2147483647
    // to -2147483648.
    c.steps = std::numeric_limits<std::int32_t>::max();
    c.right = std::numeric_limits<std::int32_t>::max();
    match.ball.position.set(99, 50);
    frame(match, c);
    EXPECT_EQ(c.steps, std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(c.right, std::numeric_limits<std::int32_t>::min());
}
