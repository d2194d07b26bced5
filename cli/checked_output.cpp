/*
 * Keeps one sticky errno for standard output, so a failed write early in a run still decides the
 * exit status at its end. The print functions record failures as they go, and finishStandardOutput
 * turns the record into a message and status. As stdout is buffered, a print that returned true
 * can still fail there.
 */
#include "cli/checked_output.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "cli/exit_status.hpp"

namespace evoball {

namespace {

// errno of the first failed write to standard output; 0 while none failed.
int firstOutputError = 0;

void noteOutputError() {
    // EIO stands in when errno is 0, because a stored 0 would read as no failure.
    if (firstOutputError == 0) firstOutputError = errno != 0 ? errno : EIO;
}

}  // namespace

void guardStandardDescriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // open() takes the lowest free descriptor, which is fd itself as the
        // lower ones are open by now.
        const int placeholder = open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
        if (placeholder != fd && placeholder >= 0) {
            dup2(placeholder, fd);
            close(placeholder);
        }
    }
}

bool printOut(std::string_view text) {
    if (!text.empty() && std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) {
        noteOutputError();
    }
    return standardOutputGood();
}

bool printOutFormatted(const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    if (std::vfprintf(stdout, format, arguments) < 0) noteOutputError();
    va_end(arguments);
    return standardOutputGood();
}

// ferror also catches failed writes that bypassed the print functions.
bool standardOutputGood() { return firstOutputError == 0 && !std::ferror(stdout); }

int finishStandardOutput(const std::string& program, int status) {
    // Keeps a stale, unrelated errno from being reported when only the stream's error flag is set;
    // EIO is recorded then.
    errno = 0;
    if (std::fflush(stdout) != 0) noteOutputError();
    if (std::ferror(stdout)) noteOutputError();
    if (std::fclose(stdout) != 0) noteOutputError();
    if (firstOutputError == 0) return status;
    std::fprintf(stderr, "%s: cannot write standard output: %s\n", program.c_str(),
                 std::strerror(firstOutputError));
    return exitFailed;
}

}  // namespace evoball
