/*
 * Checks what a kick-off does to a match: it reseeds the generator from the clock's second, places
 * both players at random in small boxes, centres the ball and zeroes motion. Each test fixes the
 * clock, so a placement can be recomputed from its second. The match works on the caller's
 * generator, which lets a test compare its state afterwards.
 */
#include <gtest/gtest.h>

#include "test_support.hpp"

TEST(KickOff, PlacesPlayersInTheirBoxesAndClearsMotion) {
    for (std::uint32_t second : {0u, 1u, 12345u, 1766368800u, 4294967295u}) {
        Random random;
        MatchState match(std::make_unique<FixedForceController>(Vec2{1, 1}), nullptr, random,
                         CalendarClock::fixed(second));
        // Non-zero motion beforehand, so that the zeros checked below must come from kickOff.
        match.ball.velocity.set(3, 4);
        match.red.velocity.set(1, 2);
        match.blue.velocity.set(-1, 2);
        match.redForce.set(10, 0);
        match.blueForce.set(0, 10);
        match.kickOff();
        EXPECT_GE(match.blue.position.x, 5.0);
        EXPECT_LE(match.blue.position.x, 15.0);
        EXPECT_GE(match.red.position.x, 85.0);
        EXPECT_LE(match.red.position.x, 95.0);
        for (double y : {match.blue.position.y, match.red.position.y}) {
            EXPECT_GE(y, 45.0);
            EXPECT_LE(y, 55.0);
        }
        EXPECT_EQ(match.ball.position.x, 50.0);
        EXPECT_EQ(match.ball.position.y, 50.0);
        for (Vec2 v : {match.ball.velocity, match.red.velocity, match.blue.velocity,
                       match.redForce, match.blueForce}) {
            // Comparing bits rejects -0.0, which would pass as equal to 0.0.
            EXPECT_EQ(bitsOf(v.x), bitsOf(0.0));
            EXPECT_EQ(bitsOf(v.y), bitsOf(0.0));
        }
    }
}

TEST(KickOff, UsesFourDrawsFromTheReseededGenerator) {
    const std::uint32_t second = 987654;
    Random random;
    MatchState match = quietMatch(random, second);
    Random expected;
    expected.seed(second);
    const double u1 = expected.uniform(), u2 = expected.uniform();
    const double u3 = expected.uniform(), u4 = expected.uniform();
    // The draws go to blue x, blue y, red x, red y. The comparison is exact, so the order of the
    // floating-point operations matters too. With u1 = 0.5, x is 5 + 10 - 5 = 10, the middle of
    // blue's box.
    EXPECT_EQ(match.blue.position.x, u1 * 100 * 0.1 + 10 - 100 * 0.05);
    EXPECT_EQ(match.blue.position.y, u2 * 100 * 0.1 + 50 - 100 * 0.05);
    EXPECT_EQ(match.red.position.x, u3 * 100 * 0.1 + 90 - 100 * 0.05);
    EXPECT_EQ(match.red.position.y, u4 * 100 * 0.1 + 50 - 100 * 0.05);
    // Equal states show that nothing beyond the four draws was taken after reseeding.
    EXPECT_EQ(random.state, expected.state);
}

TEST(KickOff, DrawsZeroAndMaximumGiveTheEndsOfTheRange) {
    // The formula with u = 0 and with u = 32767 × (1/32767).
    const double w = 100;
    const double atZero = 0 * Random::drawScale * w * 0.1 + 10 - w * 0.05;
    const double atMax = 32767 * Random::drawScale * w * 0.1 + 10 - w * 0.05;
    EXPECT_EQ(atZero, 5.0);
    EXPECT_EQ(atMax, 15.0);

    // Find seconds whose first draw is 0 and 32767 and kick off with them.
    int found = 0;
    // found is a bit set: 1 once a first draw of 0 was seen, 2 once 32767 was, so 3 ends the
    // search. The bound on second keeps a failed search finite.
    for (std::uint32_t second = 0; found != 3 && second < 5000000; ++second) {
        Random probe;
        probe.seed(second);
        const int draw = probe.draw();
        if (draw != 0 && draw != 32767) continue;
        if ((found & (draw == 0 ? 1 : 2)) != 0) continue;
        found |= draw == 0 ? 1 : 2;
        Random random;
        MatchState match = quietMatch(random, second);
        EXPECT_EQ(match.blue.position.x, draw == 0 ? 5.0 : 15.0) << "second " << second;
    }
    EXPECT_EQ(found, 3);
}

TEST(KickOff, SameSecondPlacesPlayersIdentically) {
    Random random;
    MatchState match = quietMatch(random, 42);
    match.stepMatch(0.03);
    const auto first = motionBits(match);
    match.red.position.set(1, 1);
    match.kickOff();
    // Starts from the generator state the previous kick-off left, so the result matches only if
    // kickOff reseeds.
    match.kickOff();
    match.stepMatch(0.03);
    EXPECT_EQ(first, motionBits(match));
}

TEST(KickOff, LeavesConstantsAlone) {
    Random random;
    MatchState match = quietMatch(random);
    match.kickOff();
    EXPECT_EQ(match.ball.mass, 0.5);
    EXPECT_EQ(match.red.mass, 1.0);
    EXPECT_EQ(match.blue.mass, 1.0);
    EXPECT_EQ(match.ballRadius, 2.0);
    EXPECT_EQ(match.playerRadius, 2.0);
    EXPECT_EQ(match.fieldSize.x, 100.0);
    EXPECT_EQ(match.fieldSize.y, 100.0);
    EXPECT_EQ(match.maxForce, 10.0);
    EXPECT_EQ(match.damping, 0.5);
}
