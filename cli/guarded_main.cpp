#include "cli/guarded_main.hpp"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>

#include "cli/exit_status.hpp"

namespace evoball {

namespace {

// The program named in the line; set before the body runs.
const char* guardedProgram = "evoball";

// Writes the line for the exception in flight. Nothing here allocates, so
// the line comes out when memory is gone too.
void reportEscaped(std::exception_ptr escaped) {
    try {
        std::rethrow_exception(escaped);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "%s: out of memory\n", guardedProgram);
    } catch (const std::exception& problem) {
        std::fprintf(stderr, "%s: %s\n", guardedProgram, problem.what());
    } catch (...) {
        std::fprintf(stderr, "%s: stopped by an unknown exception\n", guardedProgram);
    }
}

// For an exception that leaves a thread or a noexcept function: the same
// line and status as on the main thread. A terminate without an exception
// is a fault of the program itself and keeps its abort (and core dump).
[[noreturn]] void onTerminate() {
    if (const std::exception_ptr escaped = std::current_exception()) {
        reportEscaped(escaped);
        std::_Exit(exitFailed);
    }
    std::fprintf(stderr, "%s: internal error: terminated without an exception\n", guardedProgram);
    std::abort();
}

}  // namespace

int guardedMain(const char* program, int (*body)(int, char**), int argc, char** argv) {
    guardedProgram = program;
    std::set_terminate(onTerminate);
    try {
        return body(argc, argv);
    } catch (...) {
        reportEscaped(std::current_exception());
        return exitFailed;
    }
}

}  // namespace evoball
