#include "files/ending_signal.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <iterator>
#include <mutex>

namespace evoball {

namespace {

constexpr int fileSlots = 16;
constexpr int childSlots = 4;

// Each slot is published by its flag (files) or its non-zero number
// (children) after it is filled in, so the handler never reads half a path.
char filePaths[fileSlots][PATH_MAX];
volatile std::sig_atomic_t fileUsed[fileSlots];
volatile std::sig_atomic_t children[childSlots];  // process numbers; 0: free
static_assert(sizeof(pid_t) <= sizeof(std::sig_atomic_t));

constexpr int endingSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction previousActions[std::size(endingSignals)];
bool handlersInstalled = false;  // guarded by slotMutex
std::mutex slotMutex;

extern "C" void undoAndEnd(int signalNumber) {
    const int savedErrno = errno;
    // The children first: one still running could write a file again after
    // its removal.
    for (int s = 0; s < childSlots; ++s) {
        if (const pid_t child = children[s]; child > 0) {
            kill(child, SIGKILL);
            while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
            }
        }
    }
    for (int s = 0; s < fileSlots; ++s) {
        if (fileUsed[s]) unlink(filePaths[s]);
    }
    // The disposition the program had before; raised again, the signal
    // reaches it once this handler returns.
    for (std::size_t i = 0; i < std::size(endingSignals); ++i) {
        sigaction(endingSignals[i], &previousActions[i], nullptr);
    }
    errno = savedErrno;
    raise(signalNumber);
}

// Installs the handler for every ending signal that is not ignored. Called
// with slotMutex held.
void installHandlers() {
    if (handlersInstalled) return;
    struct sigaction action {};
    action.sa_handler = undoAndEnd;
    sigemptyset(&action.sa_mask);
    for (const int signalNumber : endingSignals) sigaddset(&action.sa_mask, signalNumber);
    for (std::size_t i = 0; i < std::size(endingSignals); ++i) {
        sigaction(endingSignals[i], nullptr, &previousActions[i]);
        if (previousActions[i].sa_handler != SIG_IGN) {
            sigaction(endingSignals[i], &action, nullptr);
        }
    }
    handlersInstalled = true;
}

}  // namespace

EndingSignalUndo::EndingSignalUndo(EndingSignalUndo&& other) noexcept
    : fileSlot(other.fileSlot), childSlot(other.childSlot) {
    other.fileSlot = -1;
    other.childSlot = -1;
}

EndingSignalUndo& EndingSignalUndo::operator=(EndingSignalUndo&& other) noexcept {
    if (this != &other) {
        release();
        fileSlot = other.fileSlot;
        childSlot = other.childSlot;
        other.fileSlot = -1;
        other.childSlot = -1;
    }
    return *this;
}

EndingSignalUndo::~EndingSignalUndo() { release(); }

void EndingSignalUndo::removeFile(const std::string& path) {
    release();
    if (path.size() >= PATH_MAX) return;
    std::lock_guard<std::mutex> lock(slotMutex);
    for (int s = 0; s < fileSlots; ++s) {
        if (fileUsed[s]) continue;
        std::memcpy(filePaths[s], path.c_str(), path.size() + 1);
        fileUsed[s] = 1;
        fileSlot = s;
        installHandlers();
        return;
    }
}

void EndingSignalUndo::killChild(pid_t child) {
    release();
    if (child <= 0) return;
    std::lock_guard<std::mutex> lock(slotMutex);
    for (int s = 0; s < childSlots; ++s) {
        if (children[s] != 0) continue;
        children[s] = child;
        childSlot = s;
        installHandlers();
        return;
    }
}

void EndingSignalUndo::release() {
    if (fileSlot < 0 && childSlot < 0) return;
    std::lock_guard<std::mutex> lock(slotMutex);
    if (fileSlot >= 0) fileUsed[fileSlot] = 0;
    if (childSlot >= 0) children[childSlot] = 0;
    fileSlot = -1;
    childSlot = -1;
}

}  // namespace evoball
