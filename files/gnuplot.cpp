#include "files/gnuplot.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "files/ending_signal.hpp"

extern char** environ;

namespace evoball {

namespace {

// How often a running gnuplot is looked at, at most: short against its
// tenth of a second, and long enough to cost nothing.
constexpr std::chrono::milliseconds longestLook{20};

// Waits until child has ended or timeLimit has passed, without reaping it
// (so its number stays its own while the ending-signal handler may kill
// it). True if it ended; false with errorNumber set if waiting failed, 0 if
// the time ran out.
bool waitForEnd(pid_t child, std::chrono::milliseconds timeLimit, int& errorNumber) {
    const auto deadline = std::chrono::steady_clock::now() + timeLimit;
    std::chrono::milliseconds look{1};
    for (;;) {
        siginfo_t info {};
        if (waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
            if (errno == EINTR) continue;
            errorNumber = errno;
            return false;
        }
        if (info.si_pid == child) return true;
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) {
            errorNumber = 0;
            return false;
        }
        const auto pause = std::min(look, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now) +
                                              std::chrono::milliseconds{1});
        const timespec sleep{static_cast<time_t>(pause.count() / 1000),
                             static_cast<long>(pause.count() % 1000) * 1'000'000};
        nanosleep(&sleep, nullptr);
        look = std::min(look * 2, longestLook);
    }
}

// Reaps child, which has ended or been killed; its wait status.
int reap(pid_t child) {
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

std::string secondsText(std::chrono::milliseconds time) {
    if (time.count() % 1000 == 0) return std::to_string(time.count() / 1000) + " s";
    return std::to_string(time.count()) + " ms";
}

}  // namespace

PlotResult runGnuplot(const std::string& folder, const std::string& script,
                      const std::string& shownScript, std::string& error,
                      std::chrono::milliseconds timeLimit) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    // gnuplot's own messages go with the program's messages, never into its
    // standard output, which may be data.
    posix_spawn_file_actions_adddup2(&actions, 2, 1);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    char program[] = "gnuplot";
    std::string scriptArgument = script;
    char* arguments[] = {program, scriptArgument.data(), nullptr};
    pid_t child = -1;
    const int started = posix_spawnp(&child, program, &actions, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started == ENOENT) return PlotResult::skipped;
    if (started != 0) {
        error = std::string("cannot start gnuplot: ") + std::strerror(started);
        return PlotResult::failed;
    }
    EndingSignalUndo stopOnSignal;
    stopOnSignal.killChild(child);
    int waitError = 0;
    const bool ended = waitForEnd(child, timeLimit, waitError);
    if (!ended) kill(child, SIGKILL);
    stopOnSignal.release();
    const int status = reap(child);
    if (!ended) {
        error = waitError != 0 ? std::string("cannot wait for gnuplot: ") + std::strerror(waitError)
                               : "gnuplot did not finish " + shownScript + " within " +
                                     secondsText(timeLimit) + " and was stopped";
        return PlotResult::failed;
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return PlotResult::drawn;
    error = "gnuplot failed on " + shownScript +
            (WIFEXITED(status) ? " (exit status " + std::to_string(WEXITSTATUS(status)) + ")"
                               : " (ended by signal " + std::to_string(WTERMSIG(status)) + ")");
    return PlotResult::failed;
}

void reportPicturesSkipped(const std::string& program, const std::string& folder,
                           const std::string& scriptName) {
    std::fprintf(stderr, "%s: gnuplot is not installed; pictures skipped (the data and %s/%s are written)\n",
                 program.c_str(), folder.c_str(), scriptName.c_str());
}

}  // namespace evoball
