#include "files/atomic_file.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <set>

#include "match/mix64.hpp"

namespace evoball {

namespace {

// Symbolic links followed from the given name at most, as the kernel allows.
constexpr int mostLinksFollowed = 40;

// What marks a temporary file in a folder (temporaryName below).
constexpr std::string_view temporaryMarker = ".partial-";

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

// ---- Temporary files left by killed processes ---------------------------

// A temporary file's name: "<base>" + temporaryMarker + "<pid>-<tag>-<check>",
// where tag is tagLength letters and digits that tell apart the temporary
// files of one process and check is checkLength hexadecimal digits of a hash
// of everything before it. A user's file matches the pattern, by chance or
// by choice ("x.partial-999999-backup"), only with that hash computed.
constexpr std::size_t tagLength = 6;
constexpr std::size_t checkLength = 12;

// The check of a temporary file's name without its last "-<check>": 48 bits
// of a hash of its bytes. Changing it makes the temporary files that
// earlier programs left unknown to the clean-up (they stay).
std::string nameCheck(std::string_view stem) {
    std::uint64_t hash = 0x65766f62616c6c2eull;  // "evoball."
    for (std::size_t at = 0; at < stem.size(); at += 8) {
        std::uint64_t word = 0;
        for (std::size_t i = at; i < stem.size() && i < at + 8; ++i) {
            word = word << 8 | static_cast<unsigned char>(stem[i]);
        }
        hash = mix64(hash, word);
    }
    hash = mix64(hash, stem.size());
    char digits[checkLength + 1];
    for (std::size_t i = 0; i < checkLength; ++i) {
        digits[i] = "0123456789abcdef"[(hash >> (4 * (checkLength - 1 - i))) & 0xf];
    }
    return std::string(digits, checkLength);
}

// "<base>" + temporaryMarker + "<owner>-<tag>-<check>".
std::string temporaryName(const std::string& base, pid_t owner, std::uint64_t tagBits) {
    static constexpr char alphabet[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string tag(tagLength, '0');
    for (char& c : tag) {
        c = alphabet[tagBits % 62];
        tagBits /= 62;
    }
    std::string stem = base + std::string(temporaryMarker) + std::to_string(owner) + "-" + tag;
    const std::string check = nameCheck(stem);
    return stem + "-" + check;
}

// The process number in a temporary file's name, or 0 if the name is not
// one that temporaryName makes.
pid_t temporaryOwner(std::string_view name) {
    const std::size_t marker = name.rfind(temporaryMarker);
    if (marker == std::string_view::npos || marker == 0) return 0;
    const std::string_view rest = name.substr(marker + temporaryMarker.size());
    const std::size_t dash = rest.find('-');
    if (dash == 0 || dash == std::string_view::npos || rest.size() != dash + 1 + tagLength + 1 + checkLength ||
        rest[dash + 1 + tagLength] != '-') {
        return 0;
    }
    long long pid = 0;
    for (std::size_t i = 0; i < dash; ++i) {
        if (rest[i] < '0' || rest[i] > '9' || pid > 1'000'000'000) return 0;
        pid = pid * 10 + (rest[i] - '0');
    }
    const std::string_view stem = name.substr(0, name.size() - 1 - checkLength);
    if (nameCheck(stem) != name.substr(name.size() - checkLength)) return 0;
    return static_cast<pid_t>(pid);
}

// The modification time of the program's own executable (or 0 when it
// cannot be told): no temporary file of a program is older.
timespec programTime() {
    struct stat info {};
    if (stat("/proc/self/exe", &info) != 0) return timespec{};
    return info.st_mtim;
}

bool earlier(const timespec& a, const timespec& b) {
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// Removes entry of directory if it is a temporary file that a process which
// no longer runs left: its name carries the check, it is a regular file of
// this user with no other link, modified no earlier than this program file,
// and no one holds its lock. Anything else stays.
void removeIfStale(DIR* directory, const char* entry, const timespec& notBefore) {
    const pid_t owner = temporaryOwner(entry);
    if (owner <= 0 || owner == getpid()) return;
    if (kill(owner, 0) == 0 || errno != ESRCH) return;  // it may still be writing
    const int folder = dirfd(directory);
    const int fd = openat(folder, entry, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat info {};
    struct stat named {};
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_nlink == 1 &&
        info.st_uid == geteuid() && notBefore.tv_sec != 0 && !earlier(info.st_mtim, notBefore) &&
        flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        fstatat(folder, entry, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == info.st_dev &&
        named.st_ino == info.st_ino) {
        unlinkat(folder, entry, 0);
    }
    close(fd);
}

// Removes, once per folder and process, the temporary files in folder that
// removeIfStale finds stale.
void removeStaleTemporaries(const std::string& folder) {
    static std::mutex mutex;
    static std::set<std::string> cleaned;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!cleaned.insert(folder).second) return;
    }
    DIR* directory = opendir(folder.c_str());
    if (!directory) return;
    const timespec notBefore = programTime();
    while (const dirent* entry = readdir(directory)) removeIfStale(directory, entry->d_name, notBefore);
    closedir(directory);
}

// A new temporary file for finalPath, in its folder, opened for writing and
// locked (flock) for as long as it is open; its path in path. -1 with errno
// set on failure. Never replaces a file: a name taken is passed over.
int createTemporary(const std::string& finalPath, std::string& path) {
    static std::atomic<std::uint64_t> counter{0};
    const std::string base = baseOf(finalPath);
    for (int attempt = 0; attempt < 100; ++attempt) {
        timespec now {};
        clock_gettime(CLOCK_REALTIME, &now);
        const std::uint64_t tagBits =
            mix64(mix64(static_cast<std::uint64_t>(getpid()), counter.fetch_add(1)),
                  static_cast<std::uint64_t>(now.tv_sec) * 1'000'000'000u + static_cast<std::uint64_t>(now.tv_nsec));
        path = finalPath.substr(0, finalPath.size() - base.size()) + temporaryName(base, getpid(), tagBits);
        const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600);
        if (fd >= 0) {
            flock(fd, LOCK_EX | LOCK_NB);  // where the file system has no locks, the name and the process check suffice
            return fd;
        }
        if (errno != EEXIST) return -1;
    }
    errno = EEXIST;
    return -1;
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
    std::string created;
    // The ending signals wait while the temporary is made and registered: one
    // that came between the two would leave it behind.
    sigset_t ending, previous;
    sigemptyset(&ending);
    for (const int number : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&ending, number);
    pthread_sigmask(SIG_BLOCK, &ending, &previous);
    const int fd = createTemporary(finalPath, created);
    const int createError = errno;
    if (fd >= 0) {
        temporaryPath = created;
        undoOnSignal.removeFile(temporaryPath);
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (fd < 0) return refuse(createError);
    descriptor = aboveStandardDescriptors(fd);
    if (descriptor < 0) {
        const int reason = errno;
        abandon();
        return refuse(reason);
    }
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
            undoOnSignal.release();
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
    undoOnSignal.release();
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
