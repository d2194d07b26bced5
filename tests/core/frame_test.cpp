/*
 * Plays a match frame by frame through advanceFrame and checks the step result, the counters and
 * the state left behind. Goals are forced by placing the ball near x = 99 or x = 1 between frames.
 * The counters live outside the match, so one FrameCounters must be passed to each frame whose
 * totals are to add up.
 */
#include <gtest/gtest.h>

#include <limits>

#include "sim/frame.hpp"
#include "tests/support/test_support.hpp"

using namespace evoball;

namespace {

StepResult frame(MatchState& match, FrameCounters& c) { return advanceFrame(match, c); }

}  // namespace

TEST(Frame, GoalStepsAreCountedAndFollowedByAKickOff) {
    Random random;
    MatchState match = quietMatch(random, 5);
    FrameCounters c;
    EXPECT_EQ(frame(match, c), StepResult::playOn);
    EXPECT_EQ(c.steps, 1);

    match.ball.position.set(99, 50);
    EXPECT_EQ(frame(match, c), StepResult::rightGoal);
    EXPECT_EQ(c.steps, 2);
    EXPECT_EQ(c.rightGoals, 1);
    EXPECT_EQ(c.leftGoals, 0);
    EXPECT_EQ(match.ball.position.x, 50.0);  // kicked off

    match.ball.position.set(1, 50);
    EXPECT_EQ(frame(match, c), StepResult::leftGoal);
    EXPECT_EQ(c.steps, 3);
    EXPECT_EQ(c.rightGoals, 1);
    EXPECT_EQ(c.leftGoals, 1);

    // The previous goal put the ball back in play, so this frame adds a step and leaves both goal
    // counts alone.
    EXPECT_EQ(frame(match, c), StepResult::playOn);
    EXPECT_EQ(c.steps, 4);
    EXPECT_EQ(c.rightGoals + c.leftGoals, 2);
}

TEST(Frame, TheFrameStepIsThreeHundredthsOfASecond) {
    // Two separate generators in the same starting state give both matches the same setup without
    // sharing draws.
    Random a, b;
    MatchState viaFrame = quietMatch(a, 9);
    MatchState direct = quietMatch(b, 9);
    viaFrame.ball.velocity.set(3, -2);
    direct.ball.velocity.set(3, -2);
    FrameCounters c;
    frame(viaFrame, c);
    direct.stepMatch(0.03);
    EXPECT_EQ(motionBits(viaFrame), motionBits(direct));
}

TEST(Frame, CountersWrapInsteadOfOverflowing) {
    Random random;
    MatchState match = quietMatch(random, 5);
    FrameCounters c;
    // One more step takes 2147483647 to -2147483648. Plain signed addition would be undefined
    // behaviour here, so the counting has to wrap explicitly.
    c.steps = std::numeric_limits<std::int32_t>::max();
    c.rightGoals = std::numeric_limits<std::int32_t>::max();
    match.ball.position.set(99, 50);
    frame(match, c);
    EXPECT_EQ(c.steps, std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(c.rightGoals, std::numeric_limits<std::int32_t>::min());
}
