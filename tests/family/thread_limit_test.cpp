// A program that plays on many threads, refused some by the system, ends at
// once with one line and status 1 instead of waiting forever.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/scratch_folder.hpp"
#include "tests/support/thread_limit.hpp"
#include "tests/support/tool_process.hpp"

using namespace evoball;

namespace {

struct Ended {
    int status = -1;  // exit status, or 128 + signal
    std::string err;
};

// Runs program with arguments in folder, limited to 4 more threads, its
// standard error kept; a run longer than 60 s is ended by the alarm.
Ended runLimited(const std::string& program, std::vector<std::string> arguments, const ScratchFolder& folder) {
    const std::string errPath = folder / "stderr.txt";
    ToolInvocation call;
    call.arguments = std::move(arguments);
    call.directory = folder.path().string();
    call.output = StandardOutput::discarded;
    call.inChild = [] {
        alarm(60);
        return allowOnlyMoreThreads(4);
    };
    const pid_t child = startProgram(program, call, "", errPath);
    int raw = 0;
    Ended ended;
    if (waitpid(child, &raw, 0) != child) return ended;
    ended.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    ended.err = readWholeFile(errPath);
    return ended;
}

}  // namespace

TEST(RefusedThreads, EndTheRunInOneLine) {
    struct Case {
        std::string program;
        std::vector<std::string> arguments;
    };
    // The run may become another user (see allowOnlyMoreThreads), who may
    // not reach this build's folder: each run uses copies inside its own
    // folder, which every user can read.
    const std::string golden = "golden-red.txt";
    const Case cases[] = {
        {EVOBALL_EVOLVE, {"--population", "32", "--matches", "2", "--steps", "100", "--generations", "2",
                          "--jobs", "64", "--out", "run"}},
        {EVOBALL_TALLY, {golden, golden, "--matches", "32", "--steps", "100", "--jobs", "64"}},
        {EVOBALL_LEAGUE, {golden, "random", "--matches", "32", "--steps", "100", "--jobs", "64"}},
    };
    for (const Case& c : cases) {
        ScratchFolder folder;
        std::filesystem::permissions(folder.path(), std::filesystem::perms::all);
        const std::string program = folder / std::filesystem::path(c.program).filename().string();
        std::filesystem::copy_file(c.program, program);
        std::filesystem::copy_file(std::string(EVOBALL_TEST_DATA) + "/" + golden, folder / golden);
        for (const std::string& copy : {program, folder / golden}) {
            using std::filesystem::perms;
            std::filesystem::permissions(copy, perms::others_read | perms::others_exec,
                                         std::filesystem::perm_options::add);
        }
        const Ended ended = runLimited(program, c.arguments, folder);
        SCOPED_TRACE(c.program);
        EXPECT_EQ(ended.status, 1) << ended.err;
        EXPECT_EQ(std::count(ended.err.begin(), ended.err.end(), '\n'), 1) << ended.err;
        EXPECT_NE(ended.err.find("cannot start worker thread"), std::string::npos) << ended.err;
        // Of as many threads as the work needs, up to --jobs: fewer where the
        // matches of one pair go to lanes in runs.
        EXPECT_NE(ended.err.find(" of "), std::string::npos) << ended.err;
        EXPECT_NE(ended.err.find(": Resource temporarily unavailable\n"), std::string::npos) << ended.err;
    }
}
