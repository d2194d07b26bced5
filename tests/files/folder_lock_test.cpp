// A folder is held by one run at a time.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/support/scratch_folder.hpp"
#include "files/folder_lock.hpp"

using namespace evoball;

TEST(FolderLock, SecondHolderIsRefusedAtOnceUntilTheFirstLetsGo) {
    ScratchFolder folder;
    const std::string run = folder.path().string();
    FolderLock first;
    std::string error;
    ASSERT_TRUE(first.acquire(run, error)) << error;
    EXPECT_TRUE(first.held());

    // Another process, as a second run would be.
    const pid_t child = fork();
    if (child == 0) {
        FolderLock second;
        std::string refused;
        const bool taken = second.acquire(run, refused);
        const std::string expected = run + " is in use by another run (it holds " + run + "/lock)";
        _exit(!taken && refused == expected ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    // Within the process too, and a moved lock is still held.
    FolderLock again;
    EXPECT_FALSE(again.acquire(run, error));
    FolderLock moved = std::move(first);
    EXPECT_FALSE(first.held());
    EXPECT_FALSE(again.acquire(run, error));
    moved.release();
    EXPECT_TRUE(again.acquire(run, error)) << error;

    FolderLock nowhere;
    EXPECT_FALSE(nowhere.acquire(folder / "missing", error));
    EXPECT_EQ(error, "cannot open the lock file " + (folder / "missing") + "/lock: No such file or directory");
}
