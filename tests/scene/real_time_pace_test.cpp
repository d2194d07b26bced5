// The watcher's pace: steps due from the monotonic clock, whatever the
// frame rate, with pause, halving and doubling.
#include "scene/real_time_pace.hpp"

#include <gtest/gtest.h>

using namespace evoball;

namespace {

using namespace std::chrono_literals;
const RealTimePace::Clock::time_point start{};

}  // namespace

TEST(RealTimePace, StepsDueFollowWallTimeAndSpeed) {
    struct Case {
        double speed;
        std::chrono::microseconds elapsed;
        std::uint64_t taken;
        std::uint64_t due;
    };
    const Case cases[] = {
        {1.0, 0us, 0, 0},
        {1.0, 29999us, 0, 0},
        {1.0, 30000us, 0, 1},
        {1.0, 3000000us, 0, 100},
        {1.0, 3000000us, 60, 40},
        {1.0, 3000000us, 150, 0},
        {2.0, 3000000us, 0, 200},
        {0.5, 3000000us, 0, 50},
        {64.0, 1000000us, 0, 2133},
        {0.015625, 1920000us, 0, 1},
        {0.015625, 1919999us, 0, 0},
        {0.0, 3000000us, 0, 0},  // as fast as possible: the caller steps as time allows
    };
    for (const Case& c : cases) {
        const RealTimePace pace(c.speed, false, start);
        EXPECT_EQ(pace.due(start + c.elapsed, c.taken), c.due)
            << "speed " << c.speed << " after " << c.elapsed.count() << " us";
    }
}

TEST(RealTimePace, PauseFreezesAndResumingCountsFromThen) {
    RealTimePace pace(1.0, false, start);
    EXPECT_EQ(pace.due(start + 300ms, 0), 10u);
    pace.setPaused(true, start + 300ms, 10);
    EXPECT_EQ(pace.due(start + 10s, 10), 0u);
    pace.setPaused(false, start + 10s, 10);
    EXPECT_EQ(pace.due(start + 10s + 90ms, 10), 3u);
    EXPECT_TRUE(!pace.paused());
}

TEST(RealTimePace, DoublingAndHalvingStayWithinTheirBounds) {
    RealTimePace pace(1.0, false, start);
    pace.faster(start, 0);
    EXPECT_EQ(pace.speed(), 2.0);
    for (int i = 0; i < 10; ++i) pace.faster(start, 0);
    EXPECT_EQ(pace.speed(), RealTimePace::fastest);
    for (int i = 0; i < 20; ++i) pace.slower(start, 0);
    EXPECT_EQ(pace.speed(), RealTimePace::slowest);

    pace.setSpeed(0.0, start, 0);
    EXPECT_EQ(pace.speed(), 0.0);
    EXPECT_EQ(pace.due(start + 1s, 0), 0u) << "the caller steps as time allows";

    RealTimePace fastest(0.0, false, start);
    fastest.faster(start, 0);
    EXPECT_EQ(fastest.speed(), 0.0);
    fastest.slower(start, 0);
    EXPECT_EQ(fastest.speed(), RealTimePace::fastest);
}

TEST(RealTimePace, ASpeedChangeKeepsTheStepsAlreadyDue) {
    RealTimePace pace(1.0, false, start);
    // 15 steps taken at 1x by 450 ms; from there at 2x: 20 more in 300 ms.
    pace.faster(start + 450ms, 15);
    EXPECT_EQ(pace.due(start + 750ms, 15), 20u);
    // A rebase gives up what a slow frame left undone.
    pace.rebase(start + 2s, 20);
    EXPECT_EQ(pace.due(start + 2s, 20), 0u);
}
