#include <gtest/gtest.h>

#include "tests/support/test_support.hpp"

using namespace evoball;

TEST(KickOff, PlacesPlayersInTheirBoxesAndClearsMotion) {
    for (std::uint32_t second : {0u, 1u, 12345u, 1766368800u, 4294967295u}) {
        Random random;
        MatchState match(std::make_unique<FixedForceController>(Vec2{1, 1}), nullptr, random,
                         CalendarClock::fixed(second));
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
            EXPECT_EQ(bitsOf(v.x), bitsOf(0.0));
            EXPECT_EQ(bitsOf(v.y), bitsOf(0.0));
        }
    }
}

// A kick-off reseeds with the second and takes four draws; each becomes
// u = draw × (1/32767) and a coordinate u × D × 0.1 + centre − D × 0.05, left
// to right, D the field's width for x and its height for y. The bits were
// worked out once by hand from the draws: 14037, 29161, 6952 and 26085 for
// second 987654 on the square field, and 24383, 32184, 11680 and 32154 for
// second 1010891 on a field of 120 x 80, where each grouping of the
// products other than left to right gives other bits.
TEST(KickOff, UsesFourDrawsFromTheReseededGeneratorInOrder) {
    const struct {
        Vec2 field;
        std::uint32_t second;
        double blueX, blueY, redX, redY;
    } cases[] = {
        {{100, 100}, 987654, 0x1.2915922b24564p+3, 0x1.af322e645cc8cp+5, 0x1.5c7c90f921f24p+6,
         0x1.a7af9f5f3ebe8p+5},
        {{120, 80}, 1010891, 0x1.9dbf3b7e76fd0p+3, 0x1.aedc7db8fb720p+5, 0x1.611c223844709p+6,
         0x1.aecd7d9afb360p+5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field.x);
        Random random;
        random.seed(5);  // a kick-off reseeds, so the state before does not matter
        MatchState match(nullptr, nullptr, random, CalendarClock::fixed(c.second));
        match.fieldSize = c.field;
        match.kickOff();
        EXPECT_EQ(bitsOf(match.blue.position.x), bitsOf(c.blueX));
        EXPECT_EQ(bitsOf(match.blue.position.y), bitsOf(c.blueY));
        EXPECT_EQ(bitsOf(match.red.position.x), bitsOf(c.redX));
        EXPECT_EQ(bitsOf(match.red.position.y), bitsOf(c.redY));
        // Exactly four draws: the fifth comes next.
        Random after;
        after.seed(c.second);
        for (int i = 0; i < 4; ++i) after.draw();
        EXPECT_EQ(random.draw(), after.draw());
    }
}

// A first draw of 0 puts blue at the left end of its box, x = 5; one of 32767
// at the right end, x = 15 (u is then exactly 1). Seconds 20057 and 30091
// begin with those draws.
TEST(KickOff, DrawsZeroAndMaximumGiveTheEndsOfTheRange) {
    const struct {
        std::uint32_t second;
        int firstDraw;
        double blueX;
    } cases[] = {{20057, 0, 5.0}, {30091, 32767, 15.0}};
    for (const auto& c : cases) {
        Random probe;
        probe.seed(c.second);
        ASSERT_EQ(probe.draw(), c.firstDraw);
        Random random;
        const MatchState match = quietMatch(random, c.second);
        EXPECT_EQ(match.blue.position.x, c.blueX) << "second " << c.second;
    }
}

TEST(KickOff, SameSecondPlacesPlayersIdentically) {
    Random random;
    MatchState match = quietMatch(random, 42);
    match.stepMatch(0.03);
    const auto first = motionBits(match);
    match.red.position.set(1, 1);
    match.kickOff();
    match.kickOff();
    match.stepMatch(0.03);
    EXPECT_EQ(first, motionBits(match));
}

// The record starts with the game's constants, and a kick-off changes none
// of them: not even values it would never have set itself.
TEST(KickOff, LeavesConstantsAlone) {
    const struct {
        const char* name;
        double& (*of)(MatchState&);
        double constructed, changed;
    } constants[] = {
        {"ball mass", [](MatchState& m) -> double& { return m.ball.mass; }, 0.5, 0.7},
        {"red mass", [](MatchState& m) -> double& { return m.red.mass; }, 1.0, 1.3},
        {"blue mass", [](MatchState& m) -> double& { return m.blue.mass; }, 1.0, 0.9},
        {"ball radius", [](MatchState& m) -> double& { return m.ballRadius; }, 2.0, 1.5},
        {"player radius", [](MatchState& m) -> double& { return m.playerRadius; }, 2.0, 2.5},
        {"field width", [](MatchState& m) -> double& { return m.fieldSize.x; }, 100.0, 120.0},
        {"field height", [](MatchState& m) -> double& { return m.fieldSize.y; }, 100.0, 80.0},
        {"maximum force", [](MatchState& m) -> double& { return m.maxForce; }, 10.0, 7.5},
        {"damping", [](MatchState& m) -> double& { return m.damping; }, 0.5, 0.25},
    };
    Random random;
    MatchState match = quietMatch(random);
    for (const auto& c : constants) {
        EXPECT_EQ(c.of(match), c.constructed) << c.name;
        c.of(match) = c.changed;
    }
    match.kickOff();
    for (const auto& c : constants) EXPECT_EQ(c.of(match), c.changed) << c.name;
    EXPECT_EQ(match.ball.position.x, 60.0) << "the ball goes to the centre of the field as it is";
    EXPECT_EQ(match.ball.position.y, 40.0);
}

// A ticking clock reads C + floor(frames counted x 0.03 s), in whole
// hundredths, wrapping at 2^32 like the real clock's seconds.
TEST(KickOff, TickingClockReadsTheWholeSecondsPlayed) {
    const struct {
        std::uint32_t from;
        std::uint64_t frames;
        std::uint32_t seconds;
    } cases[] = {{5, 0, 5}, {5, 33, 5}, {5, 34, 6}, {5, 100, 8}, {5, 3334, 105},
                 {4294967295u, 34, 0}};
    for (const auto& c : cases) {
        CalendarClock clock = CalendarClock::ticking(c.from);
        for (std::uint64_t k = 0; k < c.frames; ++k) clock.countFrame();
        EXPECT_EQ(clock.seconds(), c.seconds) << c.from << " after " << c.frames << " frames";
    }
    CalendarClock longRun = CalendarClock::ticking(0);
    longRun.framesCounted = 1000000000000;  // 3e10 seconds, past 2^32
    EXPECT_EQ(longRun.seconds(), static_cast<std::uint32_t>(30000000000 % 4294967296));
    CalendarClock fixed = CalendarClock::fixed(7);
    fixed.countFrame();
    EXPECT_EQ(fixed.seconds(), 7u);
}
