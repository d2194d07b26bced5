// The pool starts only the threads its work needs, and a refused thread
// ends the batch with an error instead of a hang.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>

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

// Processes and threads of user uid, which RLIMIT_NPROC counts.
int tasksOfUser(uid_t uid) {
    int count = 0;
    DIR* proc = opendir("/proc");
    if (!proc) return 0;
    while (const dirent* entry = readdir(proc)) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
        std::ifstream status(std::string("/proc/") + entry->d_name + "/status");
        std::string key;
        unsigned long realUid = 0, threads = 0;
        bool mine = false;
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("Uid:", 0) == 0) mine = std::sscanf(line.c_str(), "Uid: %lu", &realUid) == 1 && realUid == uid;
            if (line.rfind("Threads:", 0) == 0) std::sscanf(line.c_str(), "Threads: %lu", &threads);
        }
        if (mine) count += static_cast<int>(threads);
    }
    closedir(proc);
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
        // The limit does not bind a privileged user: become an ordinary one.
        if (geteuid() == 0 && setuid(65534) != 0) _exit(10);
        const int allowed = tasksOfUser(getuid()) + 4;
        const rlimit limit{static_cast<rlim_t>(allowed), static_cast<rlim_t>(allowed)};
        if (setrlimit(RLIMIT_NPROC, &limit) != 0) _exit(11);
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
