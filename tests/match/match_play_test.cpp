// playMatch, which every tool plays its matches with, its measure of the
// ball's progress, and the pool that plays a batch of them on several
// threads: the same outcomes as playing each match alone, frame by frame.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "controller/genotype_controller.hpp"
#include "sim/frame.hpp"
#include "tests/support/sleeping_player.hpp"
#include "tests/support/genotype_builder.hpp"
#include "tests/support/test_support.hpp"
#include "match/lane_play.hpp"
#include "match/match_play.hpp"
#include "farm/match_pool.hpp"
#include "match/mix64.hpp"

using namespace evoball;

namespace {

// Reproducible draws for test players, clocks and lengths: mix64 of a seed
// and a counter.
class Draws {
public:
    explicit Draws(std::uint64_t seed) : seed(seed) {}
    std::uint64_t next() { return mix64(seed, count++); }
    std::uint64_t below(std::uint64_t n) { return next() % n; }
    bool coin() { return (next() >> 63) != 0; }

private:
    std::uint64_t seed;
    std::uint64_t count = 0;
};

// `count` genotypes of random bits from `seed`.
std::vector<Genotype> randomPlayers(std::size_t count, std::uint64_t seed) {
    Draws random(seed);
    std::vector<Genotype> players(count);
    for (Genotype& g : players) {
        for (std::uint8_t& bit : g) bit = random.coin() ? 1 : 0;
    }
    return players;
}

// A genotype of the test data folder.
Genotype testDataGenotype(const char* name) {
    Genotype g{};
    std::FILE* file = std::fopen((std::string(EVOBALL_TEST_DATA) + name).c_str(), "rb");
    EXPECT_NE(file, nullptr) << name;
    if (file == nullptr) return g;
    readGenotype(file, g);
    std::fclose(file);
    return g;
}

}  // namespace

TEST(BallProgress, TowardsTheGoalLineEachSideAttacks) {
    struct Case {
        double x;
        bool isRed;
        double expected;
    };
    // Red scores at the left edge, blue at the right edge.
    const Case cases[] = {
        {0.0, true, 0.5},    {100.0, true, -0.5}, {50.0, true, 0.0},   {25.0, true, 0.25},
        {-3.0, true, 0.5},   {104.0, true, -0.5}, {0.0, false, -0.5},  {100.0, false, 0.5},
        {75.0, false, 0.25}, {50.0, false, 0.0},  {101.5, false, 0.5}, {-1.0, false, -0.5},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(bitsOf(ballProgress(c.x, 100.0, c.isRed)), bitsOf(c.expected))
            << "x " << c.x << (c.isRed ? " red" : " blue");
    }
}

TEST(PlayMatch, ReproducibleAndDifferentPerClock) {
    const Genotype red = chaserGenotype(), blue = chaserGenotype();
    const MatchOutcome a = playMatch(red, blue, 777, 2000);
    const MatchOutcome b = playMatch(red, blue, 777, 2000);
    const MatchOutcome c = playMatch(red, blue, 778, 2000);
    EXPECT_EQ(a.redGoals, b.redGoals);
    EXPECT_EQ(a.blueGoals, b.blueGoals);
    EXPECT_EQ(bitsOf(a.redProgress), bitsOf(b.redProgress));
    EXPECT_EQ(bitsOf(a.blueProgress), bitsOf(b.blueProgress));
    EXPECT_NE(bitsOf(a.redProgress), bitsOf(c.redProgress)) << "another clock, another kick-off";

    // Nobody moves: no goal, and the ball never leaves the centre.
    const MatchOutcome still = playMatch(Genotype{}, Genotype{}, 777, 500);
    EXPECT_EQ(still.redGoals + still.blueGoals, 0);
    EXPECT_EQ(bitsOf(still.redProgress), bitsOf(0.0));
    EXPECT_EQ(bitsOf(still.blueProgress), bitsOf(0.0));
}

// The match frame by frame, as the viewer plays it, without replaying.
MatchOutcome playEveryFrame(const Genotype& red, const Genotype& blue, std::uint32_t clockSecond,
                            std::int64_t steps) {
    Random random;
    MatchState match(std::make_unique<GenotypeController>(red),
                     std::make_unique<GenotypeController>(blue), random,
                     CalendarClock::fixed(clockSecond));
    match.kickOff();
    FrameCounters counters;
    MatchOutcome outcome;
    for (std::int64_t s = 0; s < steps; ++s) {
        advanceFrame(match, counters);
        outcome.redProgress += ballProgress(match.ball.position.x, match.fieldSize.x, true);
        outcome.blueProgress += ballProgress(match.ball.position.x, match.fieldSize.x, false);
    }
    outcome.redGoals = counters.leftGoals;
    outcome.blueGoals = counters.rightGoals;
    return outcome;
}

// Replaying the first rally gives exactly what playing every frame gives:
// goals and progress sums bit for bit, for random and purposeful players,
// with the first goal early, late, on the last frame or never.
TEST(PlayMatch, ReplayedRalliesEqualEveryFramePlayed) {
    Draws random(2024);
    std::vector<Genotype> players{chaserGenotype(), Genotype{}};
    for (const char* name : {"/golden-red.txt", "/golden-blue.txt"}) {
        players.push_back(testDataGenotype(name));
    }
    for (int i = 0; i < 6; ++i) {
        Genotype g;
        for (std::uint8_t& bit : g) bit = random.coin() ? 1 : 0;
        players.push_back(g);
    }
    int replayed = 0;
    for (std::size_t r = 0; r < players.size(); ++r) {
        for (std::size_t b = 0; b < players.size(); ++b) {
            const std::uint32_t clock = static_cast<std::uint32_t>(random.next());
            const std::int64_t steps = 1500 + static_cast<std::int64_t>(random.below(1500));
            const MatchOutcome fast = playMatch(players[r], players[b], clock, steps);
            const MatchOutcome slow = playEveryFrame(players[r], players[b], clock, steps);
            EXPECT_EQ(fast.redGoals, slow.redGoals) << r << " v " << b;
            EXPECT_EQ(fast.blueGoals, slow.blueGoals) << r << " v " << b;
            EXPECT_EQ(bitsOf(fast.redProgress), bitsOf(slow.redProgress)) << r << " v " << b;
            EXPECT_EQ(bitsOf(fast.blueProgress), bitsOf(slow.blueProgress)) << r << " v " << b;
            if (slow.redGoals + slow.blueGoals > 1) ++replayed;
        }
    }
    EXPECT_GE(replayed, 10) << "too few matches repeat a rally to test the replay";

    // Matches ending just before, on and just after the first goal's frame.
    const Genotype& golden = players[2];
    const std::uint32_t clock = 4242;
    std::int64_t firstGoal = 0;
    {
        Random kickOffs;
        MatchState match(std::make_unique<GenotypeController>(golden),
                         std::make_unique<GenotypeController>(chaserGenotype()), kickOffs,
                         CalendarClock::fixed(clock));
        match.kickOff();
        FrameCounters counters;
        do {
            ++firstGoal;
            ASSERT_LT(firstGoal, 3000) << "no goal to replay";
        } while (advanceFrame(match, counters) == StepResult::playOn);
    }
    for (std::int64_t steps : {firstGoal - 1, firstGoal, firstGoal + 1, 2 * firstGoal, 2 * firstGoal + 1}) {
        const MatchOutcome fast = playMatch(golden, chaserGenotype(), clock, steps);
        const MatchOutcome slow = playEveryFrame(golden, chaserGenotype(), clock, steps);
        EXPECT_EQ(fast.redGoals, slow.redGoals) << steps;
        EXPECT_EQ(fast.blueGoals, slow.blueGoals) << steps;
        EXPECT_EQ(bitsOf(fast.redProgress), bitsOf(slow.redProgress)) << steps;
        EXPECT_EQ(bitsOf(fast.blueProgress), bitsOf(slow.blueProgress)) << steps;
    }
}

// replayRally against adding the rally's frames one by one in order: the
// same sums bit for bit and the same goals, wherever the match ends in the
// rally and however the looks at the stop request fall across repeats. The
// frames' values span many magnitudes, so that any other order of the
// additions would show.
TEST(ReplayRally, AddsTheFramesInPlayingOrderAcrossRepeatsAndLooks) {
    constexpr std::int64_t R = replayedFramesBetweenLooks;
    struct Case {
        std::int64_t period;  // frames of the rally, the first replayed frame
        std::int64_t steps;
        StepResult firstGoal;
    };
    const Case cases[] = {
        {1, 1, StepResult::leftGoal},      {1, 40, StepResult::rightGoal},
        {7, 7, StepResult::rightGoal},     {7, 8, StepResult::leftGoal},
        {7, 14, StepResult::rightGoal},    {7, 15, StepResult::leftGoal},
        {7, 7 + 9 * 7 + 3, StepResult::rightGoal}, {5, 5 + R + 2, StepResult::leftGoal},
        {3, 3 + 2 * R, StepResult::rightGoal},
    };
    Draws random(77);
    int orderShows = 0;  // rallies whose sum taken backwards differs
    for (const Case& c : cases) {
        std::vector<FrameProgress> rally(static_cast<std::size_t>(c.period));
        const auto drawn = [&] {
            const double scales[] = {1.0, 1e-9, 3e7, 0.1};
            return (static_cast<double>(random.below(2000001)) - 1e6) /
                   static_cast<double>(1 + random.below(997)) * scales[random.below(4)];
        };
        FrameCounters start;
        (c.firstGoal == StepResult::rightGoal ? start.rightGoals : start.leftGoals) = 1;
        MatchOutcome begun;
        for (FrameProgress& p : rally) {
            p = {drawn(), drawn()};
            begun.redProgress += p.red;
            begun.blueProgress += p.blue;
        }
        double backwards = 0.0;
        for (auto p = rally.rbegin(); p != rally.rend(); ++p) backwards += p->red;
        if (bitsOf(backwards) != bitsOf(begun.redProgress)) ++orderShows;
        // Frame by frame.
        FrameCounters slowCounters = start;
        MatchOutcome slow = begun;
        for (std::int64_t s = c.period; s < c.steps; ++s) {
            const FrameProgress& p = rally[static_cast<std::size_t>(s % c.period)];
            slow.redProgress += p.red;
            slow.blueProgress += p.blue;
            if (s % c.period == c.period - 1) {
                wrappingIncrement(c.firstGoal == StepResult::rightGoal ? slowCounters.rightGoals
                                                                       : slowCounters.leftGoals);
            }
        }
        FrameCounters counters = start;
        MatchOutcome fast = begun;
        int asked = 0;
        const std::function<bool()> never = [&] { return ++asked < 0; };
        ASSERT_TRUE(replayRally(rally, c.firstGoal, c.period, c.steps, counters, fast, &never))
            << c.period << " " << c.steps;
        EXPECT_EQ(bitsOf(fast.redProgress), bitsOf(slow.redProgress)) << c.period << " " << c.steps;
        EXPECT_EQ(bitsOf(fast.blueProgress), bitsOf(slow.blueProgress)) << c.period << " " << c.steps;
        EXPECT_EQ(fast.redGoals, slowCounters.leftGoals) << c.period << " " << c.steps;
        EXPECT_EQ(fast.blueGoals, slowCounters.rightGoals) << c.period << " " << c.steps;
        EXPECT_EQ(counters.leftGoals, slowCounters.leftGoals);
        EXPECT_EQ(counters.rightGoals, slowCounters.rightGoals);
        const std::int64_t replayed = c.steps - c.period;
        EXPECT_EQ(asked, replayed == 0 ? 0 : (replayed - 1) / R) << c.period << " " << c.steps;
    }
    EXPECT_GE(orderShows, 3) << "the drawn values must tell one order of additions from another";
}

// The stop request is asked on frame counts alone, and only while frames
// remain: never between the last frame and the end. Not stopped, the match
// gives playMatch's outcome bit for bit; stopped, it gives nothing.
TEST(PlayMatchUnlessStopped, AsksEveryStretchOfFramesAndStopsAtItsFirstYes) {
    // Nobody moves: no goal, every frame played. The golden pair's first
    // goal at clock 777 comes on frame 801, and its rally is then replayed.
    const Genotype still{};
    const Genotype red = testDataGenotype("/golden-red.txt");
    const Genotype blue = testDataGenotype("/golden-blue.txt");
    struct Case {
        const Genotype& red;
        const Genotype& blue;
        std::int64_t steps;
        int looks;  // asked this often when never stopped
    };
    const Case cases[] = {
        {still, still, playedFramesBetweenLooks, 0},
        {still, still, 2 * playedFramesBetweenLooks + 5, 2},
        {red, blue, 801 + replayedFramesBetweenLooks, 0},
        {red, blue, 801 + replayedFramesBetweenLooks + 3, 1},
    };
    for (const Case& c : cases) {
        int asked = 0;
        const std::optional<MatchOutcome> played =
            playMatchUnlessStopped(c.red, c.blue, 777, c.steps, [&] { return ++asked < 0; });
        const MatchOutcome plain = playMatch(c.red, c.blue, 777, c.steps);
        ASSERT_TRUE(played.has_value()) << c.steps;
        EXPECT_EQ(asked, c.looks) << c.steps;
        EXPECT_EQ(played->redGoals, plain.redGoals) << c.steps;
        EXPECT_EQ(played->blueGoals, plain.blueGoals) << c.steps;
        EXPECT_EQ(bitsOf(played->redProgress), bitsOf(plain.redProgress)) << c.steps;
        EXPECT_EQ(bitsOf(played->blueProgress), bitsOf(plain.blueProgress)) << c.steps;
        if (c.looks == 0) continue;
        asked = 0;
        EXPECT_FALSE(playMatchUnlessStopped(c.red, c.blue, 777, c.steps, [&] { return ++asked > 0; }));
        EXPECT_EQ(asked, 1) << c.steps;
    }
    EXPECT_GT(playMatch(red, blue, 777, 801).blueGoals, 0) << "the golden pair must score to replay";
}

// One pool plays batches of every size, fewer jobs than workers and none
// included, with the outcomes a single thread gets.
TEST(MatchPool, ReusedPoolGivesTheSingleThreadOutcomes) {
    const std::vector<Genotype> players = randomPlayers(6, 11);
    MatchPool pool(4);
    for (const std::size_t count : {std::size_t{9}, std::size_t{2}, std::size_t{0}, std::size_t{13}}) {
        std::vector<MatchJob> jobs(count);
        for (std::size_t m = 0; m < count; ++m) {
            jobs[m] = {m % 6, (m + 1) % 6, static_cast<std::uint32_t>(100 + m),
                       static_cast<std::int64_t>(300 + 10 * m)};
        }
        pool.start(players, jobs);
        const std::vector<MatchOutcome> outcomes = pool.finish(nullptr, 0.0);
        ASSERT_EQ(outcomes.size(), count);
        for (std::size_t m = 0; m < count; ++m) {
            const MatchOutcome alone =
                playMatch(players[jobs[m].red], players[jobs[m].blue], jobs[m].clockSecond, jobs[m].steps);
            EXPECT_EQ(outcomes[m].redGoals, alone.redGoals);
            EXPECT_EQ(outcomes[m].blueGoals, alone.blueGoals);
            EXPECT_EQ(bitsOf(outcomes[m].redProgress), bitsOf(alone.redProgress));
            EXPECT_EQ(bitsOf(outcomes[m].blueProgress), bitsOf(alone.blueProgress));
        }
    }
}

// A batch in which pairs meet over many clocks, their jobs interleaved as
// evoball-tally's are, among pairs that meet once: the runs of one pair go
// to lanes, and every outcome is still the single match's, in job order.
TEST(MatchPool, RunsOfOnePairOnLanesGiveTheSingleMatchOutcomes) {
    const std::vector<Genotype> players = randomPlayers(5, 31);
    std::vector<MatchJob> jobs;
    for (std::uint32_t m = 0; m < 23; ++m) {
        const auto second = static_cast<std::uint32_t>(mix64(3, m));
        jobs.push_back({0, 1, second, 900});
        jobs.push_back({1, 0, second, 900});
        if (m % 5 == 0) jobs.push_back({2, 3, second, 400 + m});
        if (m % 3 == 0) jobs.push_back({4, 4, second, 900});
    }
    for (const int threads : {1, 3}) {
        MatchPool pool(threads);
        pool.start(players, jobs);
        const std::vector<MatchOutcome> outcomes = pool.finish(nullptr, 0.0);
        if (lanesEnabled() && laneCount() > 1) {
            EXPECT_GE(pool.matchesOnLanes(), 46u) << threads << " threads";
        }
        ASSERT_EQ(outcomes.size(), jobs.size());
        for (std::size_t m = 0; m < jobs.size(); ++m) {
            const MatchOutcome alone =
                playMatch(players[jobs[m].red], players[jobs[m].blue], jobs[m].clockSecond, jobs[m].steps);
            EXPECT_EQ(outcomes[m].redGoals, alone.redGoals) << m;
            EXPECT_EQ(outcomes[m].blueGoals, alone.blueGoals) << m;
            EXPECT_EQ(bitsOf(outcomes[m].redProgress), bitsOf(alone.redProgress)) << m;
            EXPECT_EQ(bitsOf(outcomes[m].blueProgress), bitsOf(alone.blueProgress)) << m;
        }
    }
}

// Destroying a pool in the middle of a batch (as when an error ends a run)
// abandons the matches nobody has started: it does not play the batch out.
// Each match lasts a second, so the pool is destroyed while the first two
// play.
TEST(MatchPool, DestroyedMidBatchPlaysOnlyTheMatchesBegun) {
    const std::vector<Genotype> players = randomPlayers(2, 12);
    const std::vector<MatchJob> jobs(8, MatchJob{0, 1, 7, 300});
    SleepingPlayer sleeper(std::chrono::seconds(1));
    {
        MatchPool pool(2, sleeper.player());
        pool.start(players, jobs);
        sleeper.waitForBegun(2);
    }
    EXPECT_EQ(sleeper.begun(), 2u) << "matches begun after the pool was destroyed";
}

// Seconds from starting the jobs on a pool of two workers, once both play,
// to the end of the pool's destruction.
double secondsToDestroyMidBatch(const std::vector<Genotype>& players,
                                const std::vector<MatchJob>& jobs) {
    SleepingPlayer starter(std::chrono::milliseconds(0));
    const auto begin = std::chrono::steady_clock::now();
    {
        MatchPool pool(2, starter.player());
        pool.start(players, jobs);
        starter.waitForBegun(2);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

// Destroying a pool also stops the matches in play: a match of 2^40 frames
// without a goal would be played for days.
TEST(MatchPool, DestroyedMidMatchStopsTheMatchesInPlay) {
    const double seconds = secondsToDestroyMidBatch(
        std::vector<Genotype>(1), std::vector<MatchJob>(3, MatchJob{0, 0, 7, std::int64_t{1} << 40}));
    // A tenth of a second of play, 60 s at ten times the load in any build.
    EXPECT_LT(seconds, 60.0);
}

// The outcomes of one pair over many clocks played on lanes, at every
// instruction set the build has and the processor runs (the fallback of one
// lane included), are playMatch's bit for bit: with rallies replayed, and
// played on through every kick-off (replayedFrom 0), more clocks than lanes
// so that lanes are refilled, and matches of no frame, one frame, a goal on
// the last frame and several goals.
TEST(PlayPairOnLanes, EveryLaneAtEveryWidthGivesPlayMatchOutcome) {
    const std::vector<Genotype> random = randomPlayers(4, 29);
    const Genotype red = testDataGenotype("/golden-red.txt");
    const Genotype blue = testDataGenotype("/golden-blue.txt");
    const Genotype still{};
    struct Pair {
        const Genotype& red;
        const Genotype& blue;
    };
    const Pair pairs[] = {{red, blue}, {blue, red}, {random[0], random[1]}, {random[2], random[3]},
                          {red, still}};
    std::vector<std::uint32_t> clocks = {777};
    for (std::uint32_t m = 0; m < 18; ++m) clocks.push_back(static_cast<std::uint32_t>(mix64(5, m)));
    const std::vector<LaneTarget> targets = laneTargets();
    ASSERT_FALSE(targets.empty());
    std::vector<std::string> names;
    int goalsPlayedOn = 0;
    for (const LaneTarget& target : targets) {
        useLaneTarget(target.bit);
        names.push_back(target.name + " (" + std::to_string(laneCount()) + " lanes)");
        for (const Pair& pair : pairs) {
            for (const std::int64_t steps : {std::int64_t{0}, std::int64_t{1}, std::int64_t{801},
                                             std::int64_t{2500}}) {
                for (const std::int64_t replayedFrom : {longestReplayedRally, std::int64_t{0}}) {
                    std::vector<MatchOutcome> lanes(clocks.size());
                    ASSERT_TRUE(playPairOnLanes(pair.red, pair.blue, clocks, steps, lanes, nullptr,
                                                replayedFrom));
                    for (std::size_t m = 0; m < clocks.size(); ++m) {
                        const MatchOutcome alone = playMatch(pair.red, pair.blue, clocks[m], steps);
                        const std::string where = target.name + " clock " + std::to_string(clocks[m]) +
                                                  " steps " + std::to_string(steps) + " replayed from " +
                                                  std::to_string(replayedFrom);
                        EXPECT_EQ(lanes[m].redGoals, alone.redGoals) << where;
                        EXPECT_EQ(lanes[m].blueGoals, alone.blueGoals) << where;
                        EXPECT_EQ(bitsOf(lanes[m].redProgress), bitsOf(alone.redProgress)) << where;
                        EXPECT_EQ(bitsOf(lanes[m].blueProgress), bitsOf(alone.blueProgress)) << where;
                        if (replayedFrom == 0) goalsPlayedOn += alone.redGoals + alone.blueGoals;
                    }
                }
            }
        }
    }
    useLaneTarget(0);
    EXPECT_GT(goalsPlayedOn, 100) << "kick-offs on lanes must be exercised";
    std::string list;
    for (const std::string& name : names) list += " " + name;
    std::printf("lane targets:%s\n", list.c_str());
    EXPECT_TRUE(targets.back().name == "SCALAR" || targets.back().name == "EMU128")
        << "the portable fallback must be among the targets, not only " << targets.back().name;
}

// Lanes ask the stop request as a single match does, after every
// playedFramesBetweenLooks frames, and stop at its first yes.
TEST(PlayPairOnLanes, AsksEveryStretchOfFramesAndStopsAtItsFirstYes) {
    const Genotype still{};
    const std::vector<std::uint32_t> clocks(3, 7);
    std::vector<MatchOutcome> lanes(clocks.size());
    int asked = 0;
    const std::function<bool()> never = [&] { return ++asked < 0; };
    ASSERT_TRUE(playPairOnLanes(still, still, clocks, 2 * playedFramesBetweenLooks + 5, lanes, &never));
    EXPECT_EQ(asked, 2);
    asked = 0;
    const std::function<bool()> now = [&] { return ++asked > 0; };
    EXPECT_FALSE(playPairOnLanes(still, still, clocks, 2 * playedFramesBetweenLooks + 5, lanes, &now));
    EXPECT_EQ(asked, 1);
}
