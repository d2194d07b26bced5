// Pictures drawn whole by a gnuplot that draws, fails, hangs or is
// interrupted (a stand-in script on the path): what stays in the folder,
// what the message names, and that no gnuplot outlives the drawing.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/folder_files.hpp"
#include "tests/support/scratch_folder.hpp"
#include "tests/support/tool_process.hpp"
#include "files/picture_drawing.hpp"

namespace fs = std::filesystem;
using namespace evoball;

namespace {

// A stand-in for gnuplot, first on PATH while the object lives. Each
// writes its process number to pidFile() (whole, once it has begun the
// picture), then acts as its kind says.
class FakeGnuplot {
public:
    enum Kind { draws, fails, hangs };

    explicit FakeGnuplot(Kind kind) {
        const char* actions[] = {"echo drawn > \"$out\"\n",
                                 "echo 'line 1: bad script' >&2\nexit 3\n",
                                 "exec sleep 600\n"};
        bin.write("gnuplot", "#!/bin/sh\n"
                             "out=$(sed -n \"s/^set output '\\(.*\\)'$/\\1/p\" \"$1\")\n"
                             "echo half > \"$out\"\n"
                             "echo $$ > '" + (bin / "pid.new") + "' && mv '" + (bin / "pid.new") + "' '" +
                             pidFile() + "'\n" + actions[kind]);
        fs::permissions(bin / "gnuplot", fs::perms::owner_all);
        const char* path = std::getenv("PATH");
        savedPath = path ? path : "";
        setenv("PATH", (bin.path().string() + ":" + savedPath).c_str(), 1);
    }
    ~FakeGnuplot() {
        setenv("PATH", savedPath.c_str(), 1);
        // One that the code under test failed to stop goes now.
        if (const pid_t pid = started(); pid > 0) kill(pid, SIGKILL);
    }
    FakeGnuplot(const FakeGnuplot&) = delete;
    FakeGnuplot& operator=(const FakeGnuplot&) = delete;

    std::string pidFile() const { return bin / "pid"; }
    // Its process number once it has started; 0 before.
    pid_t started() const { return static_cast<pid_t>(std::atoi(readWholeFile(pidFile()).c_str())); }

private:
    ScratchFolder bin;
    std::string savedPath;
};

bool running(pid_t pid) { return kill(pid, 0) == 0; }

const std::string script = "set terminal pngcairo\nset output 'ratings.png'\nplot x\n";

}  // namespace

TEST(PictureDrawing, DrawnPictureReplacesTheEarlierOne) {
    ScratchFolder folder;
    folder.write("ratings.png", "earlier");
    FakeGnuplot gnuplot(FakeGnuplot::draws);
    std::string error;
    ASSERT_EQ(drawPictureWhole(folder.path().string(), "ratings.png", "ratings.gp", script, error),
              PlotResult::drawn)
        << error;
    EXPECT_EQ(readWholeFile(folder / "ratings.png"), "drawn\n");
    EXPECT_EQ(readWholeFile(folder / "ratings.gp"), script);
    EXPECT_EQ(sortedEntries(folder.path()), (std::vector<std::string>{"ratings.gp", "ratings.png"}));
}

// A gnuplot that fails or takes longer than the time limit: one message
// naming the saved script, no temporary file, no picture of earlier data,
// no gnuplot left running.
TEST(PictureDrawing, FailingOrHangingGnuplotLeavesTheScriptAlone) {
    struct Case {
        FakeGnuplot::Kind kind;
        std::chrono::milliseconds timeLimit;
        std::string error;  // after the folder's name
    };
    const Case cases[] = {
        {FakeGnuplot::fails, gnuplotTimeLimit, "/ratings.gp (exit status 3)"},
        {FakeGnuplot::hangs, std::chrono::milliseconds{300}, "/ratings.gp within 300 ms and was stopped"},
    };
    for (const Case& c : cases) {
        ScratchFolder folder;
        folder.write("ratings.png", "earlier");
        FakeGnuplot gnuplot(c.kind);
        std::string error;
        EXPECT_EQ(drawPictureWhole(folder.path().string(), "ratings.png", "ratings.gp", script, error, c.timeLimit),
                  PlotResult::failed);
        const std::string prefix = c.kind == FakeGnuplot::fails ? "gnuplot failed on " : "gnuplot did not finish ";
        EXPECT_EQ(error, prefix + folder.path().string() + c.error);
        EXPECT_EQ(sortedEntries(folder.path()), std::vector<std::string>{"ratings.gp"}) << error;
        EXPECT_EQ(readWholeFile(folder / "ratings.gp"), script);
        ASSERT_GT(gnuplot.started(), 0);
        EXPECT_FALSE(running(gnuplot.started())) << error;
    }
}

// SIGINT while gnuplot draws: gnuplot is killed, the temporary files and
// the earlier picture are removed, and the program ends by the signal.
TEST(PictureDrawing, EndingSignalStopsGnuplotAndRemovesItsFiles) {
    ScratchFolder folder;
    folder.write("ratings.png", "earlier");
    FakeGnuplot gnuplot(FakeGnuplot::hangs);
    const pid_t drawer = fork();
    if (drawer == 0) {
        std::string error;
        drawPictureWhole(folder.path().string(), "ratings.png", "ratings.gp", script, error);
        _exit(1);
    }
    // Until the stand-in has begun its picture (it hangs from then on).
    for (int look = 0; look < 60'000 && gnuplot.started() == 0; ++look) {
        const timespec pause{0, 1'000'000};
        nanosleep(&pause, nullptr);
    }
    const pid_t drawing = gnuplot.started();
    ASSERT_GT(drawing, 0);
    kill(drawer, SIGINT);
    EXPECT_EQ(childStatus(drawer), 128 + SIGINT);
    EXPECT_FALSE(running(drawing));
    EXPECT_EQ(sortedEntries(folder.path()), std::vector<std::string>{"ratings.gp"});
}

// A write that the disk refuses names the file meant, not a temporary one.
TEST(PictureDrawing, FullDiskNamesTheRealFile) {
    ScratchFolder folder;
    FakeGnuplot gnuplot(FakeGnuplot::draws);
    const std::string big = "set output 'ratings.png'\n# " + std::string(4096, 'x') + "\n";
    int link[2];
    ASSERT_EQ(pipe(link), 0);
    const pid_t writer = fork();
    if (writer == 0) {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{1024, 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
        std::string error;
        const PlotResult result = drawPictureWhole(folder.path().string(), "ratings.png", "ratings.gp", big, error);
        const ssize_t written = write(link[1], error.data(), error.size());
        _exit(result == PlotResult::failed && written == static_cast<ssize_t>(error.size()) ? 0 : 1);
    }
    close(link[1]);
    std::string error;
    char buffer[512];
    for (ssize_t got; (got = read(link[0], buffer, sizeof buffer)) > 0;) error.append(buffer, static_cast<std::size_t>(got));
    close(link[0]);
    EXPECT_EQ(childStatus(writer), 0);
    EXPECT_EQ(error, "cannot write " + (folder / "ratings.gp") + ": File too large");
    EXPECT_TRUE(sortedEntries(folder.path()).empty());
}
