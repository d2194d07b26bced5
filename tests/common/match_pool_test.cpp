// The pool starts only the threads its work needs, and a refused thread
// ends the batch with an error instead of a hang.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>

#include "tests/thread_limit.hpp"
#include "tools/common/match_pool.hpp"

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

TEST(MatchPool, StartsNoMoreThreadsThanTheWorkNeeds) {
    const std::vector<Genotype> table(2);
    const int before = threadsRunning();
    MatchPool pool(64);
    EXPECT_EQ(pool.threadCount(), 0u);
    for (const auto& [jobs, threads] : {std::pair{3u, 3u}, {10u, 10u}, {2u, 10u}, {0u, 10u}}) {
        pool.start(table, std::vector<MatchJob>(jobs, MatchJob{0, 1, 5, 10}));
        EXPECT_EQ(pool.finish(nullptr, 0.0).size(), jobs);
        EXPECT_EQ(pool.threadCount(), threads) << jobs << " jobs";
        EXPECT_EQ(threadsRunning(), before + static_cast<int>(threads)) << jobs << " jobs";
    }
    EXPECT_THROW(pool.start(table, {MatchJob{0, 2, 5, 10}}), std::out_of_range);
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
            MatchPool pool(64);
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
