/*
 * Holds a folder through an flock on one open descriptor, which acquire() stores only once the
 * lock is taken, moves hand over and release() closes.
 */
#include "files/folder_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace evoball {

FolderLock::FolderLock(FolderLock&& other) noexcept : descriptor(other.descriptor) {
    // Leaves one owner, so the number is not closed twice.
    other.descriptor = -1;
}

FolderLock& FolderLock::operator=(FolderLock&& other) noexcept {
    if (this != &other) {
        release();
        descriptor = other.descriptor;
        other.descriptor = -1;
    }
    return *this;
}

FolderLock::~FolderLock() { release(); }

bool FolderLock::acquire(const std::string& folder, std::string& error) {
    // An flock belongs to the open file, so a hold kept here would refuse a second open of the
    // same folder. After a failure nothing is held.
    release();
    const std::string path = folder + "/" + folderLockFileName;
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd >= 0 && fd <= 2) {  // never on a standard descriptor
        // Takes the lowest free number from 3 up.
        const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
        close(fd);
        fd = moved;
    }
    if (fd < 0) {
        error = "cannot open the lock file " + path + ": " + std::strerror(errno);
        return false;
    }
    while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        // Saved first, as close() may change errno.
        const int reason = errno;
        close(fd);
        error = reason == EWOULDBLOCK
                    ? folder + " is in use by another run (it holds " + path + ")"
                    : "cannot lock " + path + ": " + std::strerror(reason);
        return false;
    }
    descriptor = fd;
    return true;
}

void FolderLock::release() {
    if (descriptor >= 0) close(descriptor);  // closing drops the flock
    descriptor = -1;
}

}  // namespace evoball
