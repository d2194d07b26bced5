// Files written whole: what each kind of name leads to, and what is left
// when a write fails, is abandoned or is killed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/folder_files.hpp"
#include "tests/support/scratch_folder.hpp"
#include "tests/support/stale_temporary.hpp"
#include "tests/support/tool_process.hpp"
#include "files/atomic_file.hpp"

namespace fs = std::filesystem;
using namespace evoball;

namespace {

bool isLink(const std::string& path) { return fs::is_symlink(fs::symlink_status(path)); }


}  // namespace

// Each kind of name and what ends up holding the text.
TEST(AtomicFile, WritesThroughLinksToTheFileTheyLeadTo) {
    ScratchFolder folder;
    folder.write("target.csv", "old\n");
    fs::create_symlink("target.csv", folder / "link.csv");
    fs::create_symlink("link.csv", folder / "link-to-link.csv");
    fs::create_symlink("missing.csv", folder / "dangling.csv");
    fs::create_directory(folder / "sub");
    fs::create_symlink("../target.csv", folder / "sub/up.csv");

    struct Case {
        std::string name;      // written
        std::string receiver;  // the file that gets the text
    };
    const Case cases[] = {
        {"new.csv", "new.csv"},
        {"target.csv", "target.csv"},
        {"link.csv", "target.csv"},
        {"link-to-link.csv", "target.csv"},
        {"dangling.csv", "missing.csv"},
        {"sub/up.csv", "target.csv"},
    };
    for (const Case& c : cases) {
        std::string error;
        ASSERT_TRUE(writeWholeFile(folder / c.name, "text of " + c.name, error)) << error;
        EXPECT_EQ(readWholeFile(folder / c.receiver), "text of " + c.name) << c.name;
    }
    for (const char* link : {"link.csv", "link-to-link.csv", "dangling.csv", "sub/up.csv"}) {
        EXPECT_TRUE(isLink(folder / link)) << link << " is still a link";
    }
    EXPECT_EQ(sortedEntries(folder.path()), (std::vector<std::string>{"dangling.csv", "link-to-link.csv", "link.csv",
                                                         "missing.csv", "new.csv", "sub", "target.csv"}));
}

// A file's permission bits survive its replacement; a new one gets the umask's.
TEST(AtomicFile, KeepsPermissionsAndHonoursTheUmask) {
    ScratchFolder folder;
    const std::string kept = folder.write("kept.txt", "old");
    fs::permissions(kept, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    std::string error;
    ASSERT_TRUE(writeWholeFile(kept, "new", error)) << error;
    EXPECT_EQ(fs::status(kept).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    const mode_t mask = umask(027);
    const bool written = writeWholeFile(folder / "fresh.txt", "x", error);
    umask(mask);
    ASSERT_TRUE(written) << error;
    EXPECT_EQ(fs::status(folder / "fresh.txt").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// A name for a descriptor the program holds is written through it: an
// appending descriptor appends, and nothing is renamed over its file.
TEST(AtomicFile, WritesDescriptorNamesInPlace) {
    ScratchFolder folder;
    const std::string log = folder.write("log.csv", "earlier\n");
    fs::create_symlink("/proc/self/fd/" , folder / "fds");
    const int fd = open(log.c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(fd, 3);
    const std::string n = std::to_string(fd);
    fs::create_symlink("/proc/self/fd/" + n, folder / "link-to-fd");
    std::string expected = "earlier\n";
    for (const std::string& name : {"/dev/fd/" + n, "/proc/self/fd/" + n, folder / "link-to-fd",
                                    folder / ("fds/" + n)}) {
        AtomicFile file;
        std::string error;
        ASSERT_TRUE(file.open(name, error)) << name << ": " << error;
        EXPECT_TRUE(file.inPlace()) << name;
        EXPECT_FALSE(file.isStandardOutput()) << name;
        ASSERT_TRUE(file.write(name + "\n") && file.commit()) << file.error();
        expected += name + "\n";
    }
    close(fd);
    EXPECT_EQ(readWholeFile(log), expected);
    EXPECT_FALSE(isLink(log));

    AtomicFile closedOne;
    std::string error;
    EXPECT_FALSE(closedOne.open("/dev/fd/" + n, error));
    EXPECT_EQ(error, "cannot write /dev/fd/" + n + ": Bad file descriptor");

    AtomicFile out;
    ASSERT_TRUE(out.open("/dev/stdout", error)) << error;
    EXPECT_TRUE(out.isStandardOutput());
}

// Until commit the name keeps the old file; a file abandoned or failed
// leaves the old one and no temporary file.
TEST(AtomicFile, OldFileStaysUntilCommitAndAfterFailure) {
    ScratchFolder folder;
    const std::string path = folder.write("best.txt", "old");
    {
        AtomicFile file;
        std::string error;
        ASSERT_TRUE(file.open(path, error)) << error;
        ASSERT_TRUE(file.write("new"));
        const std::vector<std::string> names = sortedEntries(folder.path());
        ASSERT_EQ(names.size(), 2u);
        EXPECT_EQ(names[1].rfind("best.txt.partial-" + std::to_string(getpid()) + "-", 0), 0u) << names[1];
        EXPECT_EQ(readWholeFile(path), "old");
    }  // abandoned
    EXPECT_EQ(sortedEntries(folder.path()), std::vector<std::string>{"best.txt"});
    EXPECT_EQ(readWholeFile(path), "old");

    struct Case {
        std::string path;
        std::string error;
    };
    const Case cases[] = {
        {"/dev/full", "cannot write /dev/full: No space left on device"},
        {folder.path().string(), "cannot write " + folder.path().string() + ": Is a directory"},
        {folder / "no-folder/x.txt", "cannot write " + (folder / "no-folder/x.txt") + ": No such file or directory"},
        {"", "cannot write : No such file or directory"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(writeWholeFile(c.path, "text", error)) << c.path;
        EXPECT_EQ(error, c.error);
    }
    EXPECT_EQ(sortedEntries(folder.path()), std::vector<std::string>{"best.txt"});
}

// With descriptors 0-2 closed, the temporary file still lands above them.
TEST(AtomicFile, TemporaryFileNeverTakesAStandardDescriptor) {
    ScratchFolder folder;
    const pid_t child = fork();
    if (child == 0) {
        close(0);
        close(1);
        close(2);
        AtomicFile file;
        std::string error;
        if (!file.open(folder / "trace.csv", error)) _exit(10);
        for (int fd = 0; fd <= 2; ++fd) {
            if (fcntl(fd, F_GETFD) != -1) _exit(11 + fd);
        }
        _exit(file.write("x") && file.commit() ? 0 : 20);
    }
    EXPECT_EQ(childStatus(child), 0);
    EXPECT_EQ(readWholeFile(folder / "trace.csv"), "x");
}

// An ending signal removes the temporary file; one that the program was
// started with ignored (nohup, "cmd &" in a script) touches nothing.
TEST(AtomicFile, AnEndingSignalRemovesTheTemporaryFileUnlessIgnored) {
    ScratchFolder folder;
    const pid_t stopped = fork();
    if (stopped == 0) {
        AtomicFile file;
        std::string error;
        if (!file.open(folder / "trace.csv", error) || !file.write("part")) _exit(1);
        raise(SIGTERM);
        _exit(2);
    }
    EXPECT_EQ(childStatus(stopped), 128 + SIGTERM);
    EXPECT_TRUE(sortedEntries(folder.path()).empty());

    const pid_t ignoring = fork();
    if (ignoring == 0) {
        signal(SIGINT, SIG_IGN);
        AtomicFile file;
        std::string error;
        if (!file.open(folder / "trace.csv", error) || !file.write("whole")) _exit(1);
        raise(SIGINT);
        _exit(file.commit() ? 0 : 3);
    }
    EXPECT_EQ(childStatus(ignoring), 0);
    EXPECT_EQ(sortedEntries(folder.path()), std::vector<std::string>{"trace.csv"});
    EXPECT_EQ(readWholeFile(folder / "trace.csv"), "whole");
}

// A temporary file that a killed process left is removed by the next
// writer in the folder; a file that is not certainly one stays: a user's
// file of a like name, one with another link, one older than the program,
// one that some process holds.
TEST(AtomicFile, NextWriterRemovesOnlyCertainStaleTemporaries) {
    ScratchFolder folder;
    const pid_t gone = fork();
    if (gone == 0) _exit(0);
    ASSERT_EQ(childStatus(gone), 0);
    const std::string dead = std::to_string(gone);

    struct Case {
        std::string what;
        std::string name;  // in the folder
        bool removed;
    };
    std::vector<Case> cases;
    const auto stale = [&](const std::string& of) {
        const std::string path = leaveStaleTemporary(folder / of, "half of " + of);
        EXPECT_FALSE(path.empty()) << of;
        return fs::path(path).filename().string();
    };
    cases.push_back({"stale, of the file written", stale("log.csv"), true});
    cases.push_back({"stale, of another file", stale("other.txt"), true});
    for (const std::string& name : {"x.partial-" + dead + "-backup", "log.csv.partial-" + dead + "-a1B2c3",
                                    "log.csv.partial-" + dead + "-a1B2c3-0123456789ab"}) {
        folder.write(name, "a user's");
        cases.push_back({"a user's", name, false});
    }
    const std::string linked = stale("linked.csv");
    fs::create_hard_link(folder / linked, folder / "my-copy");
    cases.push_back({"with another link", linked, false});
    const std::string old = stale("old.csv");
    const timespec times[2] = {{1'000'000'000, 0}, {1'000'000'000, 0}};  // 2001
    ASSERT_EQ(utimensat(AT_FDCWD, (folder / old).c_str(), times, 0), 0);
    cases.push_back({"older than the program", old, false});
    const std::string held = stale("held.csv");
    const int holder = open((folder / held).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
    cases.push_back({"held by a process", held, false});

    std::string error;
    ASSERT_TRUE(writeWholeFile(folder / "log.csv", "whole", error)) << error;
    close(holder);
    for (const Case& c : cases) EXPECT_EQ(fs::exists(folder / c.name), !c.removed) << c.what << ": " << c.name;
    EXPECT_EQ(readWholeFile(folder / "log.csv"), "whole");
    EXPECT_EQ(readWholeFile(folder / "my-copy"), "half of linked.csv");
}

// A hard link does not stay one: the name written gets a new file, and the
// other names keep the old content.
TEST(AtomicFile, HardLinkedNameGetsANewFile) {
    ScratchFolder folder;
    const std::string path = folder.write("ratings.csv", "old");
    fs::create_hard_link(path, folder / "other-name.csv");
    std::string error;
    ASSERT_TRUE(writeWholeFile(path, "new", error)) << error;
    EXPECT_EQ(readWholeFile(path), "new");
    EXPECT_EQ(readWholeFile(folder / "other-name.csv"), "old");
    EXPECT_EQ(fs::hard_link_count(path), 1u);
    EXPECT_FALSE(fs::equivalent(path, folder / "other-name.csv"));
}
