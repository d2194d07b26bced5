#pragma once

#include <string>

// An exclusive hold on a folder for as long as one program works in it, so
// that two runs never mix their files there.
namespace evoball {

// The lock file inside a locked folder. It stays when the lock is released;
// only the hold on it (flock) matters, and the kernel drops that when the
// process ends, however it ends.
inline constexpr const char* folderLockFileName = "lock";

class FolderLock {
public:
    FolderLock() = default;
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    FolderLock(FolderLock&& other) noexcept;
    FolderLock& operator=(FolderLock&& other) noexcept;
    // Releases the hold.
    ~FolderLock();

    // Takes the lock of folder, which must exist, without waiting. False
    // with error set if another process holds it ("<folder> is in use by
    // another run (it holds <folder>/lock)") or the lock file cannot be
    // opened; nothing else in the folder is touched either way.
    bool acquire(const std::string& folder, std::string& error);

    bool held() const { return descriptor >= 0; }
    void release();

private:
    int descriptor = -1;
};

}  // namespace evoball
