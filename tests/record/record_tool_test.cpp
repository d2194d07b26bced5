// evoball-record as a user runs it: its videos decoded again with FFmpeg's
// libraries, their frames counted and measured, and the bodies found in
// them where evoball-run's trace puts them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <variant>

#include "tests/support/folder_files.hpp"
#include "tests/record/decoded_video.hpp"
#include "tests/support/drawn_bodies.hpp"
#include "tests/support/scratch_folder.hpp"
#include "tests/support/tool_process.hpp"
#include "tests/support/waiting.hpp"
#include "match/trace_reader.hpp"

using namespace evoball;

#ifndef EVOBALL_RECORD_TOOL
#error "EVOBALL_RECORD_TOOL must name the evoball-record program under test"
#endif

namespace fs = std::filesystem;

namespace {

const std::string recorder = EVOBALL_RECORD_TOOL;
const std::string runner = EVOBALL_RUN_TOOL;
const std::string red = std::string(EVOBALL_TEST_DATA) + "/golden-red.txt";
const std::string blue = std::string(EVOBALL_TEST_DATA) + "/golden-blue.txt";
// The match at this second holds a goal within its first 3000 steps.
const std::string fixtureClock = "3";
constexpr double bodyRadius = 2.0;  // field units, ball and players alike

// Each test runs the recorder in an empty folder of its own.
class RecordTool : public ::testing::Test {
protected:
    ScratchFolder base;
    fs::path folder = base.path() / "work";
    fs::path scratch = base.path() / "capture";

    void SetUp() override {
        fs::create_directories(folder);
        fs::create_directories(scratch);
    }

    ToolResult record(const std::vector<std::string>& arguments) {
        return runProgram(recorder,
                          {arguments, folder.string(), std::nullopt, StandardOutput::captured, ""},
                          scratch.string());
    }

    // The same, killed if it holds more memory than a recording of small
    // pictures needs, or if it runs far longer than one of a few steps takes.
    ToolResult recordWithinLimits(const std::vector<std::string>& arguments) {
        return runProgram(recorder,
                          {arguments, folder.string(), std::nullopt, StandardOutput::captured, ""},
                          scratch.string(), {400l << 20, std::chrono::seconds(120)});
    }

    // evoball-run's trace of the fixture match, and its rows; on the fixed
    // clock or another clock option (--clock-from).
    std::vector<TraceRow> writeTrace(const std::string& name, int steps,
                                     const std::string& clockOption = "--clock") {
        const ToolResult run = runProgram(runner,
                                          {{"--red", red, "--blue", blue, clockOption, fixtureClock,
                                            "--steps", std::to_string(steps), "--trace", name},
                                           folder.string(),
                                           std::nullopt,
                                           StandardOutput::captured,
                                           ""},
                                          scratch.string());
        EXPECT_EQ(run.status, 0) << run.err;
        auto read = readTrace((folder / name).string());
        EXPECT_TRUE(std::holds_alternative<std::vector<TraceRow>>(read));
        return std::holds_alternative<std::vector<TraceRow>>(read)
                   ? std::get<std::vector<TraceRow>>(read)
                   : std::vector<TraceRow>{};
    }

    std::vector<std::string> folderEntries() const { return sortedEntries(folder); }
};

PictureView viewOf(const DecodedPicture& picture) {
    return {picture.width, picture.height, picture.rgb.data()};
}

// At every recorded frame whose step's bodies lie clear of one another,
// the three bodies are where the trace row of that step puts them.
void expectBodiesWhereTheTracePutsThem(const DecodedVideo& video, const std::vector<TraceRow>& rows,
                                       std::size_t every, double tolerance) {
    int checked = 0;
    for (std::size_t frame = 0; frame < video.pictures.size(); ++frame) {
        const TraceRow& row = rows.at(frame * every);
        if (!wellSeparated(row, bodyRadius)) continue;
        expectBodiesOf(viewOf(video.pictures[frame]), row, bodyRadius, tolerance,
                       "step " + std::to_string(row.step));
        ++checked;
    }
    EXPECT_GE(checked, static_cast<int>(video.pictures.size()) / 2)
        << "too few frames with the bodies apart to check";
}

}  // namespace

TEST_F(RecordTool, WritesFloorOfStepsOverEveryPlusOneFramesOfTheSizeAndCodecAsked) {
    struct Case {
        std::string out;
        int steps, every;
        std::string size;
        int width, height;
        std::string codec, pixelFormat;
    };
    const Case cases[] = {
        {"a.mp4", 50, 1, "320x240", 320, 240, "h264", "yuv420p"},
        {"b.mp4", 61, 4, "256x256", 256, 256, "h264", "yuv420p"},
        {"c.mp4", 0, 1, "64x64", 64, 64, "h264", "yuv420p"},
        {"d.gif", 40, 3, "201x151", 201, 151, "gif", "bgra"},
        {"e.GIF", 7, 7, "96x80", 96, 80, "gif", "bgra"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.out);
        const ToolResult result =
            record({"--red", red, "--blue", blue, "--clock", fixtureClock, "--steps",
                    std::to_string(c.steps), "--every", std::to_string(c.every), "--size", c.size,
                    "--out", c.out});
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, "");
        const DecodedVideo video = decodeVideo((folder / c.out).string());
        ASSERT_EQ(video.error, "");
        EXPECT_EQ(video.pictures.size(), static_cast<std::size_t>(c.steps / c.every + 1));
        EXPECT_EQ(video.codec, c.codec);
        EXPECT_EQ(video.pixelFormat, c.pixelFormat);
        EXPECT_EQ(video.width, c.width);
        EXPECT_EQ(video.height, c.height);
        for (const DecodedPicture& picture : video.pictures) {
            ASSERT_EQ(picture.width, c.width);
            ASSERT_EQ(picture.height, c.height);
        }
        if (video.pictures.size() > 1) {
            EXPECT_DOUBLE_EQ(video.frameSeconds, 0.03);
        }
    }
}

TEST_F(RecordTool, DrawsTheBodiesWhereTheTraceRowOfEachRecordedStepPutsThem) {
    const std::vector<TraceRow> rows = writeTrace("fixture.csv", 3000);
    ASSERT_EQ(rows.size(), 3001u);
    ASSERT_TRUE(std::any_of(rows.begin(), rows.end(), [](const TraceRow& r) { return r.result; }));

    // A replay of the trace, and the same match played live.
    struct Case {
        std::vector<std::string> arguments;
        std::string out;
        double tolerance;  // pixels: H.264 blurs colour edges, GIF keeps them
    };
    const Case cases[] = {
        {{"--trace", "fixture.csv", "--every", "60"}, "replay.mp4", 1.5},
        {{"--red", red, "--blue", blue, "--clock", fixtureClock, "--steps", "3000", "--every",
          "60"},
         "live.mp4",
         1.5},
        {{"--trace", "fixture.csv", "--every", "150", "--size", "300x500"}, "replay.gif", 0.75},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.out);
        std::vector<std::string> arguments = c.arguments;
        arguments.insert(arguments.end(), {"--out", c.out});
        const ToolResult result = record(arguments);
        ASSERT_EQ(result.status, 0) << result.err;
        const DecodedVideo video = decodeVideo((folder / c.out).string());
        ASSERT_EQ(video.error, "");
        const std::size_t every = c.out == "replay.gif" ? 150 : 60;
        ASSERT_EQ(video.pictures.size(), 3000 / every + 1);
        expectBodiesWhereTheTracePutsThem(video, rows, every, c.tolerance);
    }
}

// On a ticking clock the live match is evoball-run --clock-from's; without
// a clock option the clock ticks from the real second, which is printed.
TEST_F(RecordTool, TickingClockRecordsEvoballRunsMatchAndNamesItsStart) {
    const std::vector<TraceRow> rows = writeTrace("ticking.csv", 3000, "--clock-from");
    ASSERT_EQ(rows.size(), 3001u);
    ASSERT_TRUE(std::any_of(rows.begin(), rows.end(), [](const TraceRow& r) { return r.result; }));
    ToolResult result = record({"--red", red, "--blue", blue, "--clock-from", fixtureClock,
                                "--steps", "3000", "--every", "150", "--size", "300x300", "--out",
                                "ticking.gif"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err.find("ticking clock from"), std::string::npos) << result.err;
    const DecodedVideo video = decodeVideo((folder / "ticking.gif").string());
    ASSERT_EQ(video.error, "");
    ASSERT_EQ(video.pictures.size(), 3000u / 150 + 1);
    expectBodiesWhereTheTracePutsThem(video, rows, 150, 0.75);

    result = record({"--red", red, "--blue", blue, "--steps", "3", "--size", "64x64", "--out", "now.gif"});
    ASSERT_EQ(result.status, 0) << result.err;
    const std::size_t at = result.err.find("evoball-record: ticking clock from ");
    ASSERT_NE(at, std::string::npos) << result.err;
    const std::string second = result.err.substr(at + 35, result.err.find(':', at + 35) - at - 35);
    EXPECT_NE(result.err.find(": --clock-from " + second + " plays this match again\n"), std::string::npos)
        << result.err;
}

TEST_F(RecordTool, RecordsTheWholeTraceUnlessToldFewerSteps) {
    writeTrace("short.csv", 37);
    ToolResult result = record({"--trace", "short.csv", "--size", "64x64", "--out", "all.gif"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(decodeVideo((folder / "all.gif").string()).pictures.size(), 38u);

    result = record({"--trace", "short.csv", "--steps", "38", "--size", "64x64", "--out", "x.gif"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "evoball-record: --steps 38: the trace 'short.csv' holds 37 steps\n");
    EXPECT_FALSE(fs::exists(folder / "x.gif"));
}

TEST_F(RecordTool, BadCommandLinesAreRefusedWithStatusTwoAndNoFile) {
    const std::vector<std::vector<std::string>> cases = {
        {"--out", "x.avi"},
        {"--out", "x"},
        {"--out", ""},
        {},
        {"--out", "x.mp4", "--size", "721x720"},
        {"--out", "x.gif", "--size", "63x100"},
        {"--out", "x.gif", "--size", "4097x100"},
        {"--out", "x.gif", "--size", "100"},
        {"--out", "x.gif", "--size", "100x"},
        {"--out", "x.gif", "--size", "+100x100"},
        {"--out", "x.gif", "--every", "0"},
        {"--out", "x.gif", "--steps", "-1"},
        {"--out", "x.gif", "--steps", "1e3"},
        {"--out", "x.gif", "--clock", "4294967296"},
        {"--out", "x.gif", "--trace", "t.csv", "--clock", "3"},
        {"--out", "x.gif", "--trace", "t.csv", "--red", "random"},
        {"--out", "x.gif", "--frames", "3"},
    };
    for (const auto& arguments : cases) {
        std::string shown;
        for (const std::string& a : arguments) shown += a + " ";
        const ToolResult result = record(arguments);
        EXPECT_EQ(result.status, 2) << shown;
        EXPECT_EQ(result.err.rfind("evoball-record: ", 0), 0u) << shown << result.err;
        EXPECT_NE(result.err.find("\nTry 'evoball-record --help'.\n"), std::string::npos) << shown;
        EXPECT_EQ(result.out, "") << shown;
    }
    EXPECT_TRUE(folderEntries().empty());
}

TEST_F(RecordTool, WhatCannotBeReadOrWrittenEndsWithStatusOneAndLeavesFilesAsTheyWere) {
    std::ofstream(folder / "old.mp4") << "an older video";
    std::ofstream(folder / "bad.csv") << "step,result\n0,0\n";
    // A NUL and a terminal's escape sequence inside a row: the one line of the
    // message shows them written out.
    std::string zeros;
    for (int column = 1; column < 18; ++column) zeros += ",0";
    std::ofstream(folder / "nul.csv") << traceHeader << std::string("0\0\x1b[2J", 6) << zeros
                                      << "\n";
    struct Case {
        std::vector<std::string> arguments;
        std::string error;
    };
    const Case cases[] = {
        {{"--trace", "bad.csv", "--out", "old.mp4"},
         "evoball-record: bad.csv: line 1: not the header of an evoball-run trace\n"},
        {{"--trace", "none.csv", "--out", "old.mp4"},
         "evoball-record: cannot read trace file 'none.csv': No such file or directory\n"},
        {{"--trace", ".", "--out", "new.gif"},
         "evoball-record: cannot read trace file '.': Is a directory\n"},
        {{"--trace", "nul.csv", "--out", "old.mp4"},
         "evoball-record: nul.csv: line 2: the step '0\\x00\\x1b[2J' is not a whole number\n"},
        {{"--trace", "no\x1b[2J\nsuch.csv", "--out", "old.mp4"},
         "evoball-record: cannot read trace file 'no\\x1b[2J\\nsuch.csv': No such file or "
         "directory\n"},
        {{"--red", "none.txt", "--out", "old.mp4"},
         "evoball-record: cannot read genotype file 'none.txt': No such file or directory\n"},
        {{"--red", red, "--blue", blue, "--out", "no-such-folder/x.mp4"}, ""},
    };
    for (const Case& c : cases) {
        const ToolResult result = record(c.arguments);
        EXPECT_EQ(result.status, 1) << c.arguments[1];
        if (!c.error.empty()) {
            EXPECT_EQ(result.err, c.error);
        } else {
            EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
            EXPECT_NE(result.err.find("no-such-folder/x.mp4"), std::string::npos) << result.err;
        }
    }
    EXPECT_EQ(readWholeFile((folder / "old.mp4").string()), "an older video");
    EXPECT_EQ(folderEntries(), (std::vector<std::string>{"bad.csv", "nul.csv", "old.mp4"}));
}

TEST_F(RecordTool, AnEndlessOrOverlongTraceIsRefusedAtItsFirstLinesInLittleMemory) {
    writeTrace("good.csv", 3);
    const std::string good = readWholeFile((folder / "good.csv").string());
    std::ofstream(folder / "long-line.csv") << good << "4," << std::string(1 << 20, '0') << "\n";
    // A gigabyte of zeros after the header, taking no room on the disk.
    std::ofstream(folder / "zeros.csv") << traceHeader;
    fs::resize_file(folder / "zeros.csv", std::uintmax_t{1} << 30);
    struct Case {
        std::string trace, error;
    };
    const Case cases[] = {
        {"/dev/zero", "/dev/zero: line 1: not the header of an evoball-run trace"},
        {"/dev/urandom", "/dev/urandom: line 1: not the header of an evoball-run trace"},
        {"zeros.csv", "zeros.csv: line 2: longer than any trace row (512 characters or more)"},
        {"long-line.csv",
         "long-line.csv: line 6: longer than any trace row (512 characters or more)"},
    };
    for (const Case& c : cases) {
        const ToolResult result =
            recordWithinLimits({"--trace", c.trace, "--size", "64x64", "--out", "x.gif"});
        EXPECT_FALSE(result.overLimit) << c.trace << ": " << result.peakResidentKilobytes << " KB";
        EXPECT_EQ(result.status, 1) << c.trace;
        EXPECT_EQ(result.err, "evoball-record: " + c.error + "\n");
    }
    EXPECT_EQ(folderEntries(), (std::vector<std::string>{"good.csv", "long-line.csv", "zeros.csv"}));
}

TEST_F(RecordTool, ReadsATraceOnlyAsFarAsTheStepsItRecords) {
    writeTrace("long.csv", 200);
    ToolResult result =
        record({"--trace", "long.csv", "--steps", "10", "--size", "64x64", "--out", "file.gif"});
    ASSERT_EQ(result.status, 0) << result.err;
    // The header and the first 20 rows through a pipe of the same name (the
    // caption shows it) whose writer stays open: a reader that wanted more
    // than it records would wait for ever.
    const std::string text = readWholeFile((folder / "long.csv").string());
    std::size_t end = 0;
    for (int line = 0; line < 21; ++line) end = text.find('\n', end) + 1;
    fs::create_directory(folder / "pipe");
    const fs::path pipe = folder / "pipe" / "long.csv";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const int writer = open(pipe.c_str(), O_RDWR);  // opens without waiting for a reader
    ASSERT_GE(writer, 0);
    ASSERT_EQ(write(writer, text.data(), end), static_cast<ssize_t>(end));
    result = recordWithinLimits(
        {"--trace", "pipe/long.csv", "--steps", "10", "--size", "64x64", "--out", "pipe.gif"});
    close(writer);
    EXPECT_FALSE(result.overLimit) << "still reading the pipe";
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(decodeVideo((folder / "pipe.gif").string()).pictures.size(), 11u);
    EXPECT_TRUE(readWholeFile((folder / "pipe.gif").string()) ==
                readWholeFile((folder / "file.gif").string()))
        << "the same video from the file and from the pipe";
}

TEST_F(RecordTool, TheMemoryOfARecordingDoesNotGrowWithItsPictures) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer keeps freed memory in quarantine, so it grows there";
#endif
    // The peak memory of a short and a long recording: the long one's video
    // is several megabytes, and had it been held in memory, it would show.
    // Mesa's software rasteriser draws in the recorder's own thread: with
    // its threads, each takes scratch memory when it first gets work, and
    // on a busy machine more of them get some in a long recording.
    setenv("LP_NUM_THREADS", "0", 1);
    long peak[2] = {};
    const char* steps[2] = {"30", "1200"};
    for (int i = 0; i < 2; ++i) {
        const ToolResult result = record({"--red", red, "--blue", blue, "--clock", fixtureClock,
                                          "--steps", steps[i], "--size", "320x320", "--out",
                                          std::string("v") + steps[i] + ".gif"});
        ASSERT_EQ(result.status, 0) << result.err;
        peak[i] = result.peakResidentKilobytes;
    }
    const auto longVideo = static_cast<long>(fs::file_size(folder / "v1200.gif"));
    ASSERT_GT(longVideo, 3l << 20);
    // Held in memory, the video took more than its own size (6.3 MB more for
    // a 4 MB video); encoded as it goes, well under a megabyte more, up to
    // 1.5 MB on a busy machine.
    EXPECT_LT((peak[1] - peak[0]) * 1024, longVideo)
        << "peak " << peak[0] << " KB for 31 pictures, " << peak[1] << " KB for 1201 pictures of "
        << longVideo << " bytes";
}

TEST_F(RecordTool, AVideoWrittenInPlaceIsTheSameAsAFilesEvenWhereMp4GoesBack) {
    // Standard output, here a file the program cannot seek in from its start,
    // reached through a link with the video's extension.
    fs::create_symlink("/dev/stdout", folder / "out.mp4");
    const std::vector<std::string> live = {"--red", red, "--blue", blue, "--clock", fixtureClock,
                                           "--steps", "200", "--size", "96x96"};
    std::vector<std::string> arguments = live;
    arguments.insert(arguments.end(), {"--out", "file.mp4"});
    ASSERT_EQ(record(arguments).status, 0);
    arguments = live;
    arguments.insert(arguments.end(), {"--out", "out.mp4"});
    const ToolResult inPlace = record(arguments);
    ASSERT_EQ(inPlace.status, 0) << inPlace.err;
    EXPECT_TRUE(inPlace.out == readWholeFile((folder / "file.mp4").string()))
        << inPlace.out.size() << " bytes on standard output";
}

TEST_F(RecordTool, AVideoThatOutgrowsTheFileSizeLimitIsNamedAndLeavesNothing) {
    const ToolResult result = runProgram(
        recorder,
        {{"--red", red, "--blue", blue, "--clock", fixtureClock, "--steps", "300", "--size",
          "320x320", "--out", "big.gif"},
         folder.string(),
         rlim_t{100000},
         StandardOutput::captured,
         ""},
        scratch.string());
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "evoball-record: cannot write big.gif: File too large\n");
    EXPECT_TRUE(folderEntries().empty());
}

TEST_F(RecordTool, AnInterruptedRecordingLeavesNoPartialFile) {
    ToolInvocation call;
    call.arguments = {"--red", red, "--blue", blue, "--steps", "1000000", "--size", "64x64", "--out", "long.gif"};
    call.directory = folder.string();
    call.output = StandardOutput::discarded;
    const pid_t child = startProgram(recorder, call, "", "/dev/null");
    ASSERT_GT(child, 0);
    EXPECT_TRUE(waitUntil([&] { return !folderEntries().empty(); })) << "the recording should be under way";
    kill(child, SIGINT);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT);
    EXPECT_TRUE(folderEntries().empty());
}
