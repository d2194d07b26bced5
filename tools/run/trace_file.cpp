#include "tools/run/trace_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace {

// Bytes collected before they are written out: large enough that writing
// costs little next to formatting the rows.
constexpr std::size_t bufferBytes = std::size_t{1} << 20;

// The temporary file that a signal ending the run should remove, as a fixed
// array because a signal handler may not allocate.
char pendingTemporary[PATH_MAX + 1];

// Signals that end a run early and are not meant to leave a partial file.
constexpr int endingSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void removePendingAndEnd(int signalNumber) {
    if (pendingTemporary[0] != '\0') unlink(pendingTemporary);
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
}

void watchForEndingSignals(const std::string& temporaryPath) {
    if (temporaryPath.size() > PATH_MAX) return;
    std::memcpy(pendingTemporary, temporaryPath.c_str(), temporaryPath.size() + 1);
    for (const int signalNumber : endingSignals) std::signal(signalNumber, removePendingAndEnd);
}

void stopWatching() {
    for (const int signalNumber : endingSignals) std::signal(signalNumber, SIG_DFL);
    pendingTemporary[0] = '\0';
}

// The permission bits a file newly created by fopen would get.
mode_t newFileMode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

}  // namespace

TraceFile::~TraceFile() { discard(); }

bool TraceFile::open(const std::string& target) {
    name = target;
    path = target;
    buffer.resize(bufferBytes);
    if (path == "-") {
        stream = stdout;
        return true;
    }

    std::string finalPath = path;
    mode_t mode = newFileMode();
    struct stat existing {};
    if (stat(path.c_str(), &existing) == 0) {
        if (S_ISDIR(existing.st_mode)) {
            fail(EISDIR);
            return false;
        }
        if (!S_ISREG(existing.st_mode)) {  // a device or pipe: written in place
            stream = std::fopen(path.c_str(), "w");
            if (!stream) {
                fail(errno);
                return false;
            }
            std::setvbuf(stream, nullptr, _IONBF, 0);
            return true;
        }
        if (access(path.c_str(), W_OK) != 0) {
            fail(errno);
            return false;
        }
        // A link to a regular file: the trace replaces the file, not the link.
        if (char* resolved = realpath(path.c_str(), nullptr)) {
            finalPath = resolved;
            std::free(resolved);
        }
        mode = existing.st_mode & 07777;
    }

    std::string pattern = finalPath + ".partial-XXXXXX";
    const int descriptor = mkstemp(pattern.data());
    if (descriptor < 0) {
        fail(errno);
        return false;
    }
    temporaryPath = pattern;
    path = finalPath;
    watchForEndingSignals(temporaryPath);
    fchmod(descriptor, mode);
    stream = fdopen(descriptor, "w");
    if (!stream) {
        const int reason = errno;
        close(descriptor);
        fail(reason);
        discard();
        return false;
    }
    // The buffer here already collects big blocks; a second one only copies.
    std::setvbuf(stream, nullptr, _IONBF, 0);
    return true;
}

char* TraceFile::reserve(std::size_t bytes) {
    if (buffer.size() - used < bytes) flushBuffer();
    return buffer.data() + used;
}

void TraceFile::flushBuffer() {
    if (used > 0 && good() && std::fwrite(buffer.data(), 1, used, stream) != used) fail(errno);
    used = 0;
}

bool TraceFile::finish() {
    flushBuffer();
    if (good() && std::fflush(stream) != 0) fail(errno);
    if (stream != stdout) {
        if (std::fclose(stream) != 0 && good()) fail(errno);
        stream = nullptr;
        if (good() && !temporaryPath.empty()) {
            if (std::rename(temporaryPath.c_str(), path.c_str()) != 0) {
                fail(errno);
            } else {
                temporaryPath.clear();
                stopWatching();
            }
        }
    }
    if (!good()) discard();
    return good();
}

void TraceFile::fail(int errorNumber) {
    if (!good()) return;  // the first failure is the one to report
    const std::string what =
        stream == stdout ? std::string("the trace to standard output") : "trace file '" + name + "'";
    error_ = "cannot write " + what + ": " + std::strerror(errorNumber);
}

void TraceFile::discard() {
    if (stream && stream != stdout) std::fclose(stream);
    stream = nullptr;
    if (!temporaryPath.empty()) {
        std::remove(temporaryPath.c_str());
        temporaryPath.clear();
        stopWatching();
    }
}
