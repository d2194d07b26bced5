// What guardedMain makes of a program body's end: its status as it is, and
// any exception, on the main thread or another, one line and status 1.
#include "cli/guarded_main.hpp"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>
#include <thread>

#include "cli/exit_status.hpp"

namespace evoball {
namespace {

int returnsUsage(int, char**) { return exitUsage; }
int returnsArgumentCount(int argc, char**) { return argc; }
int runsOutOfMemory(int, char**) { throw std::bad_alloc(); }
int cannotStartAThread(int, char**) {
    throw std::runtime_error("cannot start worker thread 2: Resource temporarily unavailable");
}
int throwsANumber(int, char**) { throw 7; }
int throwsFromAThread(int, char**) {
    std::thread worker([] { throw std::bad_alloc(); });
    worker.join();
    return exitDone;
}

TEST(GuardedMain, StatusOrOneLine) {
    const struct {
        int (*body)(int, char**);
        int status;
        std::string line;
    } cases[] = {
        {returnsUsage, exitUsage, ""},
        {returnsArgumentCount, 1, ""},
        {runsOutOfMemory, exitFailed, "evoball-test: out of memory\n"},
        {cannotStartAThread, exitFailed,
         "evoball-test: cannot start worker thread 2: Resource temporarily unavailable\n"},
        {throwsANumber, exitFailed, "evoball-test: stopped by an unknown exception\n"},
    };
    char name[] = "evoball-test";
    char* argv[] = {name, nullptr};
    for (const auto& c : cases) {
        testing::internal::CaptureStderr();
        const int status = guardedMain("evoball-test", c.body, 1, argv);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
        EXPECT_EQ(status, c.status) << c.line;
    }
}

// An exception that leaves another thread would abort the process; it ends
// it with the same line and status instead.
TEST(GuardedMainDeathTest, ExceptionFromAThread) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    char name[] = "evoball-test";
    char* argv[] = {name, nullptr};
    EXPECT_EXIT(guardedMain("evoball-test", throwsFromAThread, 1, argv),
                testing::ExitedWithCode(exitFailed), "^evoball-test: out of memory\n$");
}

}  // namespace
}  // namespace evoball
