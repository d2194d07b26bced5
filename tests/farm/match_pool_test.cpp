// The pool starts only the threads its work needs, a refused thread ends
// the batch with an error instead of a hang, and batches in quick
// succession or after idle pauses come back as one thread plays them.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/thread_limit.hpp"
#include "farm/match_pool.hpp"

using namespace evoball;

namespace {

// Threads of this process, from /proc.
int threadsRunning() {
    int count = 0;
    if (DIR* tasks = opendir("/proc/self/task")) {
        while (const dirent* entry = readdir(tasks)) count += entry->d_name[0] != '.';
        closedir(tasks);
    }
    return count;
}

}  // namespace

// One match at a time (never on lanes, which take runs of a pair's jobs).
TEST(MatchPool, StartsNoMoreThreadsThanTheWorkNeeds) {
    const std::vector<Genotype> table(2);
    const int before = threadsRunning();
    MatchPool pool(64, playMatchUnlessStopped);
    EXPECT_EQ(pool.threadCount(), 0u);
    for (const auto& [jobs, threads] : {std::pair{3u, 3u}, {10u, 10u}, {2u, 10u}, {0u, 10u}}) {
        pool.start(table, std::vector<MatchJob>(jobs, MatchJob{0, 1, 5, 10}));
        EXPECT_EQ(pool.finish(nullptr, 0.0).size(), jobs);
        EXPECT_EQ(pool.threadCount(), threads) << jobs << " jobs";
        EXPECT_EQ(threadsRunning(), before + static_cast<int>(threads)) << jobs << " jobs";
    }
    EXPECT_THROW(pool.start(table, {MatchJob{0, 2, 5, 10}}), std::out_of_range);
}

// A batch of one pair on many clocks, played on lanes, is cut into runs
// short enough that every thread gets one: the pool starts all of them.
TEST(MatchPool, OnePairOnManyClocksKeepsEveryThreadBusy) {
    const std::vector<Genotype> table(2);
    for (const std::size_t threads : {4u, 15u}) {
        MatchPool pool(static_cast<int>(threads));
        std::vector<MatchJob> jobs;
        for (std::uint32_t clock = 0; clock < 20000; ++clock) jobs.push_back(MatchJob{0, 1, clock, 2});
        pool.start(table, jobs);
        EXPECT_EQ(pool.finish(nullptr, 0.0).size(), jobs.size());
        EXPECT_EQ(pool.threadCount(), threads);
    }
}

// Under a limit on the user's threads, a pool asked for 64 gets some and is
// refused the rest: the refusal comes back as an error at once, and the
// pool still shuts down.
TEST(MatchPool, RefusedThreadIsAnErrorNotAHang) {
    const pid_t child = fork();
    if (child == 0) {
        alarm(20);  // a hang ends the child and fails the test
        if (!allowOnlyMoreThreads(4)) _exit(10);
        try {
            MatchPool pool(64, playMatchUnlessStopped);
            pool.start(std::vector<Genotype>(2), std::vector<MatchJob>(64, MatchJob{0, 1, 5, 10}));
            _exit(12);  // every thread started: the limit did not bind
        } catch (const std::runtime_error& error) {
            const std::string expected = "of 64: Resource temporarily unavailable";
            const std::string what = error.what();
            _exit(what.rfind("cannot start worker thread ", 0) == 0 &&
                          what.size() > expected.size() &&
                          what.compare(what.size() - expected.size(), expected.size(), expected) == 0
                      ? 0
                      : 13);
        }
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Batches that follow one another at once, and after pauses long enough
// for the workers to fall asleep, all come back complete and in job order,
// as one thread plays them, whether finish() reports progress or not.
TEST(MatchPool, BatchesBackToBackAndAfterPausesMatchOneThread) {
    std::vector<Genotype> table(3);
    for (std::size_t bit = 0; bit < table[1].size(); ++bit) {
        table[1][bit] = static_cast<std::uint8_t>(bit % 3 == 0);
        table[2][bit] = static_cast<std::uint8_t>(bit % 5 < 2);
    }
    MatchPool pool(4);
    for (std::size_t round = 0; round < 60; ++round) {
        std::vector<MatchJob> jobs(1 + round % 9);
        for (std::size_t m = 0; m < jobs.size(); ++m) {
            jobs[m] = {(round + m) % 3, (round + 2 * m + 1) % 3, static_cast<std::uint32_t>(round * 31 + m),
                       static_cast<std::int64_t>(50 + 97 * ((round + m) % 7))};
        }
        if (round % 20 == 19) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        pool.start(table, jobs);
        std::size_t shown = 0;
        const std::vector<MatchOutcome> outcomes =
            round % 2 == 0 ? pool.finish(nullptr, 0.0)
                           : pool.finish([&](std::size_t done) { shown = std::max(shown, done); }, 1e-4);
        EXPECT_LE(shown, jobs.size());
        ASSERT_EQ(outcomes.size(), jobs.size()) << "round " << round;
        for (std::size_t m = 0; m < jobs.size(); ++m) {
            const MatchOutcome alone =
                playMatch(table[jobs[m].red], table[jobs[m].blue], jobs[m].clockSecond, jobs[m].steps);
            EXPECT_EQ(outcomes[m].redGoals, alone.redGoals) << "round " << round << " match " << m;
            EXPECT_EQ(outcomes[m].blueGoals, alone.blueGoals) << "round " << round << " match " << m;
            EXPECT_EQ(outcomes[m].redProgress, alone.redProgress) << "round " << round << " match " << m;
            EXPECT_EQ(outcomes[m].blueProgress, alone.blueProgress) << "round " << round << " match " << m;
        }
    }
}
