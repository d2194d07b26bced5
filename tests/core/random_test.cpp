/*
 * Pins the random generator bit for bit and checks the clock that reads whole seconds. The
 * generator tests compare draws with a recurrence recomputed here, with literal values and with a
 * second generator kept in step. State carries over from draw to draw, so the order of calls
 * matters within a test.
 */
#include <gtest/gtest.h>

#include "sim/calendar_clock.hpp"
#include "sim/random.hpp"
#include "tests/support/test_support.hpp"

using namespace evoball;

TEST(Random, StartsAtOneAndFollowsTheLinearCongruence) {
    Random random;
    EXPECT_EQ(random.state, 1u);
    std::uint32_t state = 1;
    for (int i = 0; i < 1000; ++i) {
        // The 64-bit product keeps the high bits until the explicit modulo. From state 1 it gives
        // 2745024, and 2745024 >> 16 is 41, the first draw.
        state = static_cast<std::uint32_t>((std::uint64_t{state} * 214013u + 2531011u) % 4294967296u);
        ASSERT_EQ(random.draw(), static_cast<int>((state >> 16) & 0x7FFF)) << "draw " << i;
        ASSERT_EQ(random.state, state);
    }
}

TEST(Random, KnownDrawsFromStateOne) {
    Random random;
    const int expected[] = {41, 18467, 6334, 26500, 19169};
    for (int value : expected) EXPECT_EQ(random.draw(), value);
}

TEST(Random, SeedReplacesTheStateAndWrapsModulo2To32) {
    Random random;
    random.seed(0xFFFFFFFFu);
    // 0xFFFFFFFF × 214013 + 2531011 mod 2^32 = 2531011 − 214013 = 2316998.
    EXPECT_EQ(random.draw(), static_cast<int>((2316998u >> 16) & 0x7FFF));
    EXPECT_EQ(random.state, 2316998u);
}

// 0x1.0002000400080p-15 is the double nearest to 1/32767, written out so the
// test does not share the code's expression for it.
TEST(Random, UniformIsTheDrawTimesTheNearestDoubleToOneOver32767) {
    const double scale = 0x1.0002000400080p-15;
    Random random;
    Random mirror;
    for (int i = 0; i < 100; ++i) {
        // Both generators start in the same state, so this matches only while uniform() uses up
        // exactly one draw.
        const int draw = mirror.draw();
        EXPECT_EQ(bitsOf(random.uniform()), bitsOf(draw * scale));
    }
    // The ends: seconds 20057 and 30091 begin with the draws 0 and 32767.
    random.seed(20057);
    EXPECT_EQ(bitsOf(random.uniform()), bitsOf(0.0));
    random.seed(30091);
    // The upper end is included: 32767 times the scale rounds to exactly 1.0.
    EXPECT_EQ(random.uniform(), 1.0);
}

TEST(CalendarClock, FixedClockAlwaysReadsItsSecond) {
    const CalendarClock clock = CalendarClock::fixed(4294967295u);
    EXPECT_EQ(clock.seconds(), 4294967295u);
    EXPECT_EQ(clock.seconds(), 4294967295u);
}

TEST(CalendarClock, RealClockFollowsTime) {
    const auto before = static_cast<std::uint32_t>(std::time(nullptr));
    const std::uint32_t read = CalendarClock::real().seconds();
    const auto after = static_cast<std::uint32_t>(std::time(nullptr));
    // The second may tick over between the reads, so the result is bracketed, not compared for
    // equality.
    EXPECT_GE(read, before);
    EXPECT_LE(read, after);
}
