#include "tools/common/atomic_file.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <set>

namespace evoball {

namespace {

// Symbolic links followed from the given name at most, as the kernel allows.
constexpr int mostLinksFollowed = 40;

// What marks a temporary file in a folder: "<name>" + marker + "<pid>-XXXXXX".
constexpr std::string_view temporaryMarker = ".partial-";
constexpr std::size_t mkstempSuffixLength = 6;

// ---- Temporary files that an ending signal removes ----------------------

// A signal handler may neither allocate nor lock, so the paths live in fixed
// slots, each published by its flag after the path is in place. A process
// with more temporary files open at once leaves the rest to the clean-up of
// the next run.
constexpr int pendingSlots = 16;
char pendingPaths[pendingSlots][PATH_MAX];
volatile std::sig_atomic_t pendingUsed[pendingSlots];

constexpr int endingSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction previousActions[std::size(endingSignals)];
bool handlersInstalled = false;  // guarded by slotMutex
std::mutex slotMutex;

extern "C" void removePendingAndEnd(int signalNumber) {
    for (int s = 0; s < pendingSlots; ++s) {
        if (pendingUsed[s]) unlink(pendingPaths[s]);
    }
    // The disposition the program had before; raised again, the signal
    // reaches it once this handler returns.
    for (std::size_t i = 0; i < std::size(endingSignals); ++i) {
        sigaction(endingSignals[i], &previousActions[i], nullptr);
    }
    raise(signalNumber);
}

int takePendingSlot(const std::string& path) {
    if (path.size() >= PATH_MAX) return -1;
    std::lock_guard<std::mutex> lock(slotMutex);
    for (int s = 0; s < pendingSlots; ++s) {
        if (pendingUsed[s]) continue;
        std::memcpy(pendingPaths[s], path.c_str(), path.size() + 1);
        pendingUsed[s] = 1;
        if (!handlersInstalled) {
            struct sigaction action {};
            action.sa_handler = removePendingAndEnd;
            sigemptyset(&action.sa_mask);
            for (std::size_t i = 0; i < std::size(endingSignals); ++i) {
                sigaction(endingSignals[i], &action, &previousActions[i]);
            }
            handlersInstalled = true;
        }
        return s;
    }
    return -1;
}

void releasePendingSlot(int slot) {
    if (slot < 0) return;
    std::lock_guard<std::mutex> lock(slotMutex);
    pendingUsed[slot] = 0;
}

// ---- Temporary files left by killed processes ---------------------------

// The process number in a temporary file's name, or 0 if the name is not
// one of a temporary file.
pid_t temporaryOwner(std::string_view name) {
    const std::size_t marker = name.rfind(temporaryMarker);
    if (marker == std::string_view::npos || marker == 0) return 0;
    const std::string_view rest = name.substr(marker + temporaryMarker.size());
    const std::size_t dash = rest.find('-');
    if (dash == 0 || dash == std::string_view::npos || rest.size() - dash - 1 != mkstempSuffixLength) {
        return 0;
    }
    long long pid = 0;
    for (std::size_t i = 0; i < dash; ++i) {
        if (rest[i] < '0' || rest[i] > '9' || pid > 1'000'000'000) return 0;
        pid = pid * 10 + (rest[i] - '0');
    }
    return static_cast<pid_t>(pid);
}

// Removes, once per folder and process, the temporary files in folder whose
// process no longer runs.
void removeStaleTemporaries(const std::string& folder) {
    static std::mutex mutex;
    static std::set<std::string> cleaned;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!cleaned.insert(folder).second) return;
    }
    DIR* directory = opendir(folder.c_str());
    if (!directory) return;
    const pid_t self = getpid();
    while (const dirent* entry = readdir(directory)) {
        const pid_t owner = temporaryOwner(entry->d_name);
        if (owner <= 0 || owner == self) continue;
        if (kill(owner, 0) == 0 || errno != ESRCH) continue;  // it may still be writing
        struct stat info {};
        if (fstatat(dirfd(directory), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(info.st_mode)) {
            unlinkat(dirfd(directory), entry->d_name, 0);
        }
    }
    closedir(directory);
}

// ---- Names ---------------------------------------------------------------

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string baseOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The descriptor that path names if it is an entry of this process's
// descriptor folder (/proc/<pid>/fd/N, however reached: /dev/fd/N,
// /proc/self/fd/N, /proc/thread-self/fd/N); -1 otherwise.
int namedDescriptor(const std::string& path) {
    const std::string base = baseOf(path);
    if (base.empty() || base.size() > 9 || base.find_first_not_of("0123456789") != std::string::npos) {
        return -1;
    }
    char* folder = realpath(folderOf(path).c_str(), nullptr);
    if (!folder) return -1;
    const std::string resolved = folder;
    std::free(folder);
    const std::string own = "/proc/" + std::to_string(getpid());
    const bool processFolder = resolved == own + "/fd";
    const bool threadFolder = resolved.compare(0, own.size() + 6, own + "/task/") == 0 &&
                              resolved.size() > 3 && resolved.compare(resolved.size() - 3, 3, "/fd") == 0;
    return processFolder || threadFolder ? std::atoi(base.c_str()) : -1;
}

// A copy of fd on a descriptor above 2, closing fd; fd itself if it is
// above 2 already.
int aboveStandardDescriptors(int fd) {
    if (fd < 0 || fd > 2) return fd;
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    const int reason = errno;
    close(fd);
    errno = reason;
    return moved;
}

// The permission bits a file newly created by open() with 0666 would get.
mode_t newFileMode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

}  // namespace

AtomicFile::~AtomicFile() { abandon(); }

bool AtomicFile::fail(int errorNumber, const std::string& what) {
    if (problem.empty()) problem = "cannot " + what + " " + shownPath + ": " + std::strerror(errorNumber);
    return false;
}

void AtomicFile::closeDescriptor() {
    if (descriptor >= 0) close(descriptor);
    descriptor = -1;
}

bool AtomicFile::open(const std::string& path, std::string& error) {
    abandon();
    problem.clear();
    namedDescriptorNumber = -1;
    shownPath = path == "-" ? "standard output" : path;
    const auto refuse = [&](int errorNumber) {
        fail(errorNumber);
        error = problem;
        return false;
    };

    if (path.empty()) return refuse(ENOENT);

    // Follows the links one by one, so that a name for one of this
    // process's descriptors is seen before its link is followed.
    std::string current = path == "-" ? "/dev/stdout" : path;
    struct stat info {};
    bool exists = false;
    for (int hop = 0;; ++hop) {
        if (const int fd = namedDescriptor(current); fd >= 0) {
            descriptor = fcntl(fd, F_DUPFD_CLOEXEC, 3);
            if (descriptor < 0) return refuse(errno);
            namedDescriptorNumber = fd;
            finalPath = current;
            return true;
        }
        if (lstat(current.c_str(), &info) != 0) {
            if (errno != ENOENT) return refuse(errno);
            break;
        }
        if (!S_ISLNK(info.st_mode)) {
            exists = true;
            break;
        }
        if (hop == mostLinksFollowed) return refuse(ELOOP);
        char target[PATH_MAX];
        const ssize_t length = readlink(current.c_str(), target, sizeof target - 1);
        if (length < 0) return refuse(errno);
        const std::string next(target, static_cast<std::size_t>(length));
        current = next[0] == '/' ? next : folderOf(current) + "/" + next;
    }
    finalPath = current;

    mode_t mode = newFileMode();
    if (exists) {
        if (S_ISDIR(info.st_mode)) return refuse(EISDIR);
        if (!S_ISREG(info.st_mode)) {  // a terminal, pipe or device: written in place
            descriptor = aboveStandardDescriptors(
                ::open(finalPath.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC));
            if (descriptor < 0) return refuse(errno);
            return true;
        }
        // A file the user may not write is not replaced, though the folder
        // would allow the rename.
        if (access(finalPath.c_str(), W_OK) != 0) return refuse(errno);
        mode = info.st_mode & 07777;
    }

    const std::string folder = folderOf(finalPath);
    removeStaleTemporaries(folder);
    std::string pattern = finalPath + std::string(temporaryMarker) + std::to_string(getpid()) + "-" +
                          std::string(mkstempSuffixLength, 'X');
    descriptor = aboveStandardDescriptors(mkostemp(pattern.data(), O_CLOEXEC));
    if (descriptor < 0) return refuse(errno);
    temporaryPath = pattern;
    pendingSlot = takePendingSlot(temporaryPath);
    if (fchmod(descriptor, mode) != 0) {
        const int reason = errno;
        abandon();
        return refuse(reason);
    }
    return true;
}

bool AtomicFile::write(std::string_view bytes) {
    if (!problem.empty()) return false;
    if (descriptor < 0) return fail(EBADF);
    while (!bytes.empty()) {
        const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return fail(errno);
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

bool AtomicFile::seek(std::uint64_t offset) {
    if (!problem.empty()) return false;
    if (descriptor < 0 || inPlace()) return fail(ESPIPE);
    if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) return fail(EINVAL);
    if (lseek(descriptor, static_cast<off_t>(offset), SEEK_SET) < 0) return fail(errno);
    return true;
}

bool AtomicFile::commit() {
    if (descriptor < 0 && problem.empty()) fail(EBADF);
    if (descriptor >= 0) {
        if (close(descriptor) != 0 && problem.empty()) fail(errno);
        descriptor = -1;
    }
    if (problem.empty() && !temporaryPath.empty()) {
        if (std::rename(temporaryPath.c_str(), finalPath.c_str()) != 0) {
            fail(errno, "rename a temporary file to");
        } else {
            releasePendingSlot(pendingSlot);
            pendingSlot = -1;
            temporaryPath.clear();
        }
    }
    if (!problem.empty()) abandon();
    return problem.empty();
}

void AtomicFile::abandon() {
    closeDescriptor();
    if (!temporaryPath.empty()) {
        unlink(temporaryPath.c_str());
        temporaryPath.clear();
    }
    releasePendingSlot(pendingSlot);
    pendingSlot = -1;
}


bool writeWholeFile(const std::string& path, std::string_view content, std::string& error) {
    AtomicFile file;
    if (!file.open(path, error)) return false;
    if (!file.write(content) || !file.commit()) {
        error = file.error();
        return false;
    }
    return true;
}

}  // namespace evoball
