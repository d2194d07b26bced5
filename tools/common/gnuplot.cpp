/*
 * Saves the script, then spawns gnuplot in that folder and waits for it to end, turning the
 * outcome into a PlotResult. The script is written before gnuplot is tried, so it is there to be
 * named even when the pictures are skipped.
 */
#include "tools/common/gnuplot.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "tools/common/atomic_file.hpp"

extern char** environ;

namespace evoball {

PlotResult drawWithGnuplot(const std::string& folder, const std::string& scriptName,
                           const std::string& script, std::string& error) {
    if (!writeWholeFile(folder + "/" + scriptName, script, error)) return PlotResult::failed;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Changes directory in the child alone, so the program's own working directory stays put and
    // the script can be named without its folder.
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    // gnuplot's own messages go with the program's messages, never into its
    // standard output, which may be data.
    posix_spawn_file_actions_adddup2(&actions, 2, 1);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    char program[] = "gnuplot";
    std::string scriptArgument = scriptName;
    char* arguments[] = {program, scriptArgument.data(), nullptr};
    pid_t child = -1;
    // Gives the error number as its result, hence the tests on started rather than errno below.
    const int started = posix_spawnp(&child, program, &actions, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started == ENOENT) return PlotResult::skipped;
    if (started != 0) {
        error = std::string("cannot start gnuplot: ") + std::strerror(started);
        return PlotResult::failed;
    }
    int status = 0;
    // A signal can interrupt the wait with EINTR while gnuplot still runs, so the wait is
    // repeated.
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            error = std::string("cannot wait for gnuplot: ") + std::strerror(errno);
            return PlotResult::failed;
        }
    }
    // WEXITSTATUS has a meaning only after a normal exit: status 1 is reported as exit status 1, a
    // child ended by SIGKILL as signal 9.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return PlotResult::drawn;
    error = "gnuplot failed on " + folder + "/" + scriptName +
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
