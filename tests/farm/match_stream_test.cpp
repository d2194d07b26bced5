// The stream gives back every match it is given once, with the outcome one
// thread playing it alone gives, however the matches are added: in waves
// that fill it, one at a time, after pauses long enough for the workers to
// fall asleep, or as a batch larger than it holds.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "tests/support/sleeping_player.hpp"
#include "match/match_play.hpp"
#include "farm/match_pool.hpp"
#include "farm/match_stream.hpp"

using namespace evoball;

namespace {

std::vector<Genotype> threePlayers() {
    std::vector<Genotype> table(3);
    for (std::size_t bit = 0; bit < table[1].size(); ++bit) {
        table[1][bit] = static_cast<std::uint8_t>(bit % 3 == 0);
        table[2][bit] = static_cast<std::uint8_t>(bit % 5 < 2);
    }
    return table;
}

MatchJob jobNumber(std::size_t k) {
    return MatchJob{k % 3, (2 * k + 1) % 3, static_cast<std::uint32_t>(k * 31), static_cast<std::int64_t>(40 + 97 * (k % 7))};
}

void expectSame(const MatchOutcome& got, const MatchOutcome& alone, std::size_t k) {
    EXPECT_EQ(got.redGoals, alone.redGoals) << "match " << k;
    EXPECT_EQ(got.blueGoals, alone.blueGoals) << "match " << k;
    EXPECT_EQ(got.redProgress, alone.redProgress) << "match " << k;
    EXPECT_EQ(got.blueProgress, alone.blueProgress) << "match " << k;
}

}  // namespace

TEST(MatchStream, EveryMatchComesBackOnceAsOneThreadPlaysIt) {
    const std::vector<Genotype> table = threePlayers();
    const auto far = MatchStream::Clock::now() + std::chrono::hours(1);
    for (const int threads : {1, 4, 9}) {
        MatchPool stream(threads, 5);
        const std::size_t total = 300;
        std::vector<int> seen(total, 0);
        std::size_t added = 0;
        MatchStream::Played played;
        while (added < total || stream.outstanding() > 0) {
            // Waves that fill the stream, single matches, and now and then a
            // pause that puts the workers to sleep.
            const std::size_t wave = added % 3 == 0 ? 5 : 1;
            for (std::size_t w = 0; w < wave && added < total && stream.outstanding() < stream.capacity(); ++w) {
                const MatchJob job = jobNumber(added);
                stream.add(table, job, added);
                ++added;
            }
            if (added % 50 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            stream.publish();
            while (!stream.takeBack(played)) stream.waitForResults(far);
            ASSERT_LT(played.tag, total);
            ++seen[played.tag];
            const MatchJob job = jobNumber(played.tag);
            expectSame(played.outcome, playMatch(table[job.red], table[job.blue], job.clockSecond, job.steps),
                       played.tag);
        }
        for (std::size_t k = 0; k < total; ++k) EXPECT_EQ(seen[k], 1) << "match " << k << ", " << threads << " threads";
        EXPECT_LE(stream.threadCount(), static_cast<std::size_t>(threads));
    }
}

TEST(MatchStream, BatchLargerThanTheStreamMatchesThePool) {
    const std::vector<Genotype> table = threePlayers();
    std::vector<MatchJob> jobs;
    for (std::size_t k = 0; k < 40; ++k) jobs.push_back(jobNumber(k));
    MatchPool stream(3, 7);
    stream.start(table, jobs);
    std::size_t shown = 0;
    const std::vector<MatchOutcome> outcomes =
        stream.finish([&](std::size_t done) { shown = std::max(shown, done); }, 1e-4);
    EXPECT_LE(shown, jobs.size());
    const std::vector<MatchOutcome> pool = playMatches(table, jobs, 1);
    ASSERT_EQ(outcomes.size(), jobs.size());
    for (std::size_t k = 0; k < jobs.size(); ++k) expectSame(outcomes[k], pool[k], k);
    EXPECT_EQ(stream.outstanding(), 0u);
    EXPECT_THROW(stream.start(table, {MatchJob{0, 3, 5, 10}}), std::out_of_range);
}

// Waiting ends at its time when no match has ended, and stopping ends the
// match in play and drops those not begun: one thread with eight matches of
// a second each, stopped while it plays the first.
TEST(MatchStream, WaitEndsOnTimeAndStopDropsWhatWaits) {
    const std::vector<Genotype> table = threePlayers();
    SleepingPlayer sleeper(std::chrono::seconds(1));
    MatchPool stream(1, sleeper.player(), 8);
    for (std::uint64_t k = 0; k < 8; ++k) stream.add(table, MatchJob{1, 2, 9, 300}, k);
    stream.publish();
    sleeper.waitForBegun(1);
    MatchStream::Played played;
    EXPECT_FALSE(stream.takeBack(played));
    const auto until = MatchStream::Clock::now() + std::chrono::milliseconds(20);
    EXPECT_FALSE(stream.waitForResults(until)) << "woken with no match ended";
    EXPECT_GE(MatchStream::Clock::now(), until);
    stream.stop();
    EXPECT_EQ(stream.threadCount(), 0u);
    EXPECT_EQ(sleeper.begun(), 1u) << "matches begun after the stop";
    ASSERT_TRUE(stream.takeBack(played)) << "the match in play ends";
    EXPECT_EQ(played.tag, 0u);
    expectSame(played.outcome, playMatch(table[1], table[2], 9, 300), 0);
    EXPECT_FALSE(stream.takeBack(played));
}
