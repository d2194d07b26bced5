// evoball-watch as a user sees it: the real program in its own Xvfb server,
// keys sent by xdotool, its window's pixels read back, and the states it
// drew (EVOBALL_WATCH_DRAWN) compared with evoball-run's trace.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <thread>
#include <variant>

#include "tests/support/drawn_bodies.hpp"
#include "tests/support/played_match.hpp"
#include "tests/support/tool_process.hpp"
#include "tests/support/viewer_process.hpp"
#include "tests/support/window_image.hpp"
#include "tests/support/x_server.hpp"
#include "tests/support/waiting.hpp"
#include "scene/field_layout.hpp"
#include "scene/scene_colours.hpp"
#include "match/trace_reader.hpp"

using namespace evoball;

#ifndef EVOBALL_WATCH_TOOL
#error "EVOBALL_WATCH_TOOL must name the evoball-watch program under test"
#endif

namespace fs = std::filesystem;

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const std::string watcher = EVOBALL_WATCH_TOOL;
const std::string runner = EVOBALL_RUN_TOOL;
const std::string red = std::string(EVOBALL_TEST_DATA) + "/golden-red.txt";
const std::string blue = std::string(EVOBALL_TEST_DATA) + "/golden-blue.txt";
const std::string fixtureClock = "3";  // a goal within the first 3000 steps
constexpr double bodyRadius = 2.0;
constexpr double stepsPerSecond = 1.0 / 0.03;  // at 1x


class WatchTool : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(server.name().empty()) << server.error();
        x = std::make_unique<XConnection>(server.name());
        ASSERT_TRUE(x->connected()) << "cannot connect to " << server.name();
    }

    std::string drawnPath() const { return (folder.path() / "drawn.csv").string(); }

    // Starts evoball-watch with the arguments and waits for its window and
    // its first drawn state.
    bool start(const std::vector<std::string>& arguments) {
        watch = std::make_unique<ViewerProcess>(
            watcher, folder, server.name(), arguments,
            std::vector<std::pair<std::string, std::string>>{{"EVOBALL_WATCH_DRAWN", drawnPath()}});
        const auto found = x->waitForWindow("evoball-watch", patience);
        if (!found) {
            ADD_FAILURE() << "no window; stderr: " << folder.read("stderr.txt");
            return false;
        }
        window = *found;
        return waitForDrawn([](const std::vector<TraceRow>& rows) { return !rows.empty(); });
    }

    // The states drawn so far, one row per frame, whole rows only. Several
    // frames may show one step, and a replay steps back too.
    std::vector<TraceRow> drawn() const {
        const std::string text = readWholeFile(drawnPath());
        std::vector<TraceRow> rows;
        for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
             start = end + 1) {
            TraceRow row;
            const std::string problem =
                readTraceRow(std::string_view(text).substr(start, end - start), row);
            EXPECT_EQ(problem, "");
            rows.push_back(row);
        }
        return rows;
    }

    bool waitForDrawn(const std::function<bool(const std::vector<TraceRow>&)>& condition,
                      std::chrono::milliseconds timeout = patience) {
        const auto deadline = Clock::now() + timeout;
        while (Clock::now() < deadline) {
            if (condition(drawn())) return true;
            std::this_thread::sleep_for(10ms);
        }
        ADD_FAILURE() << "the drawn states did not come in time";
        return false;
    }

    // The step of the latest whole row drawn, read from the end of the log.
    std::uint64_t lastDrawnStep() const {
        std::ifstream in(drawnPath(), std::ios::binary | std::ios::ate);
        const std::streamoff size = in.tellg();
        if (size <= 0) return 0;
        const std::streamoff tail = std::min<std::streamoff>(size, 2 * traceRowCapacity);
        std::string text(static_cast<std::size_t>(tail), '\0');
        in.seekg(size - tail);
        in.read(text.data(), tail);
        text.erase(text.find_last_of('\n'));
        const std::size_t start = text.find_last_of('\n') + 1;  // 0 when none
        return std::stoull(text.substr(start, text.find(',', start) - start));
    }

    // Each step drawn within `span`, with the moment this test first saw it
    // in the log.
    std::vector<std::pair<Clock::time_point, std::uint64_t>> sightings(Clock::duration span) {
        std::vector<std::pair<Clock::time_point, std::uint64_t>> seen;
        const auto end = Clock::now() + span;
        for (auto now = Clock::now(); now < end; now = Clock::now()) {
            const std::uint64_t step = lastDrawnStep();
            if (seen.empty() || step != seen.back().second) seen.emplace_back(now, step);
            std::this_thread::sleep_for(1ms);
        }
        return seen;
    }

    // Steps drawn within the next second.
    std::uint64_t stepsInASecond() {
        const std::uint64_t before = lastDrawnStep();
        std::this_thread::sleep_for(1s);
        return lastDrawnStep() - before;
    }

    // A picture of the window that satisfies the condition, once one comes.
    std::optional<WindowImage> captureWhen(const std::function<bool(const WindowImage&)>& condition) {
        std::optional<WindowImage> image;
        waitUntil([&] {
            image = capture();
            return image && condition(*image);
        });
        return image;
    }

    void TearDown() override {
        if (HasFailure()) std::cerr << "watch stderr: " << folder.read("stderr.txt") << "\n";
    }

    bool key(const std::string& name) {
        return xdotool(server.name(), "key --window " + std::to_string(window) + " " + name);
    }

    std::optional<WindowImage> capture() { return x->capture(window); }

    // Runs evoball-watch to its end with no display at all: whatever it
    // refuses, it refuses before it would open a window.
    ToolResult runWithoutDisplay(const std::vector<std::string>& arguments,
                                 const ProcessLimits& limits = {}) {
        std::vector<std::string> call{"-u", "DISPLAY", watcher};
        call.insert(call.end(), arguments.begin(), arguments.end());
        return runProgram(
            "/usr/bin/env",
            {call, folder.path().string(), std::nullopt, StandardOutput::captured, ""},
            folder.path().string(), limits);
    }

    // evoball-run's trace of the fixture match, on the fixed clock or
    // another clock option (--clock-from).
    std::vector<TraceRow> runTrace(int steps, const std::string& clockOption = "--clock") {
        const std::string path = (folder.path() / "run.csv").string();
        const ToolResult run = runProgram(runner,
                                          {{"--red", red, "--blue", blue, clockOption, fixtureClock,
                                            "--steps", std::to_string(steps), "--trace", path},
                                           "",
                                           std::nullopt,
                                           StandardOutput::captured,
                                           ""},
                                          folder.path().string());
        EXPECT_EQ(run.status, 0) << run.err;
        auto read = readTrace(path);
        return std::holds_alternative<std::vector<TraceRow>>(read)
                   ? std::get<std::vector<TraceRow>>(read)
                   : std::vector<TraceRow>{};
    }

    XServer server;
    std::unique_ptr<XConnection> x;
    RunFolder folder;
    std::unique_ptr<ViewerProcess> watch;
    unsigned long window = 0;
};

// The window's picture as RGB rows, top first.
std::vector<std::uint8_t> rgbOf(const WindowImage& image) {
    std::vector<std::uint8_t> rgb;
    rgb.reserve(image.pixels.size() * 3);
    for (const Rgb& p : image.pixels) rgb.insert(rgb.end(), {p.r, p.g, p.b});
    return rgb;
}

bool isColour(Rgb c, SceneColour colour) {
    const auto channel = [](float v) { return static_cast<int>(v * 255.0f + 0.5f); };
    return std::abs(c.r - channel(colour.r)) <= 1 && std::abs(c.g - channel(colour.g)) <= 1 &&
           std::abs(c.b - channel(colour.b)) <= 1;
}

bool isGrass(Rgb c) { return isColour(c, grassColour); }

}  // namespace

// The pace is timed by the step changes this test saw soonest: a step due
// at moment t is never drawn before t, but a busy machine may show it late,
// so of the sightings in the first and in the last second of the span the
// earliest relative to the set pace (the one with the least delay) stands
// for each end.
TEST_F(WatchTool, RunsAtTheSetSpeedFromTheMonotonicClock) {
    for (const double speed : {1.0, 2.0}) {
        SCOPED_TRACE("speed " + std::to_string(speed));
        ASSERT_TRUE(start({"--red", red, "--blue", blue, "--clock", fixtureClock, "--speed",
                           speed == 1.0 ? "1" : "2"}));
        std::this_thread::sleep_for(500ms);  // past the start-up
        const double rate = speed * stepsPerSecond;
        const auto seen = sightings(4s);
        ASSERT_GT(seen.size(), 2u);
        const auto first = seen.front().first;
        const auto last = seen.back().first;
        const auto delay = [&](const std::pair<Clock::time_point, std::uint64_t>& s) {
            return std::chrono::duration<double>(s.first - first).count() - static_cast<double>(s.second) / rate;
        };
        auto early = seen.front(), late = seen.back();
        for (const auto& s : seen) {
            if (s.first - first <= 1s && delay(s) < delay(early)) early = s;
            if (last - s.first <= 1s && delay(s) < delay(late)) late = s;
        }
        const double seconds = std::chrono::duration<double>(late.first - early.first).count();
        ASSERT_GT(seconds, 1.5);
        const double measured = static_cast<double>(late.second - early.second) / seconds;
        EXPECT_NEAR(measured, rate, 0.05 * rate) << (late.second - early.second) << " steps in " << seconds << " s";
        watch.reset();
    }
    // Speed 0 (the option, or the key 0) steps as fast as it can, far beyond
    // real time; the key 1 brings back real time. Each takes effect when
    // the program gets to it, which a busy machine may delay.
    ASSERT_TRUE(start({"--red", red, "--blue", blue, "--clock", fixtureClock, "--speed", "0"}));
    EXPECT_TRUE(waitUntil([&] { return stepsInASecond() > 16 * stepsPerSecond; }));
    ASSERT_TRUE(key("1"));
    EXPECT_TRUE(waitUntil([&] { return stepsInASecond() < 2 * stepsPerSecond; }));
    ASSERT_TRUE(key("0"));
    EXPECT_TRUE(waitUntil([&] { return stepsInASecond() > 16 * stepsPerSecond; }));
}

TEST_F(WatchTool, SpaceFreezesDotStepsOnceRRestartsAndQEnds) {
    const std::vector<TraceRow> trace = runTrace(400);
    ASSERT_TRUE(start({"--red", red, "--blue", blue, "--clock", fixtureClock}));
    ASSERT_TRUE(waitForDrawn([](const auto& rows) { return rows.back().step >= 10; }));
    ASSERT_TRUE(key("space"));
    ASSERT_TRUE(waitUntil([&] { return stepsInASecond() == 0; })) << "space did not pause";
    const std::uint64_t frozen = lastDrawnStep();
    const auto first = capture();
    std::this_thread::sleep_for(1s);
    const auto second = capture();
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(first->pixels == second->pixels) << "the picture moved while paused";
    EXPECT_EQ(lastDrawnStep(), frozen);

    ASSERT_TRUE(key("period"));
    ASSERT_TRUE(waitForDrawn([&](const auto& rows) { return rows.back().step == frozen + 1; }));
    ASSERT_TRUE(key("Right"));
    ASSERT_TRUE(waitForDrawn([&](const auto& rows) { return rows.back().step == frozen + 2; }));
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(lastDrawnStep(), frozen + 2) << "one key, one step";
    EXPECT_EQ(rowText(drawn().back()), rowText(trace.at(frozen + 2)));
    const auto stepped = capture();
    ASSERT_TRUE(stepped);
    EXPECT_FALSE(stepped->pixels == second->pixels) << "a step should move the picture";

    ASSERT_TRUE(key("r"));
    ASSERT_TRUE(waitForDrawn([](const auto& rows) { return rows.back().step == 0; }));
    EXPECT_EQ(rowText(drawn().back()), rowText(trace.at(0))) << "the same match again";

    // xdotool may report the window gone before it sent the key's release.
    key("q");
    const auto status = watch->waitForExit(patience);
    ASSERT_TRUE(status.has_value()) << "q did not end the program";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
}

TEST_F(WatchTool, AWindowIsDrawnOnlyWhenItsPictureChanges) {
    // Every picture drawn is a row in the drawn log, so its rows count frames.
    const auto framesDrawn = [&] { return drawn().size(); };
    // Paused: once the window has shown itself, no frame comes at all until
    // a key asks for one; one step draws, then nothing again. Waiting for a
    // quiet half second holds on a loaded machine.
    ASSERT_TRUE(start({"--red", red, "--blue", blue, "--clock", fixtureClock, "--paused"}));
    const auto quietFor = [&](std::chrono::milliseconds quiet) {
        const auto deadline = Clock::now() + patience;
        std::size_t seen = framesDrawn();
        auto since = Clock::now();
        while (Clock::now() < deadline) {
            std::this_thread::sleep_for(20ms);
            if (const std::size_t now = framesDrawn(); now != seen) {
                seen = now;
                since = Clock::now();
            } else if (Clock::now() - since >= quiet) {
                return true;
            }
        }
        return false;
    };
    ASSERT_TRUE(quietFor(500ms)) << framesDrawn() << " frames drawn while paused";
    std::size_t before = framesDrawn();
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(framesDrawn(), before) << "a paused window was drawn again";
    ASSERT_TRUE(key("period"));
    ASSERT_TRUE(waitForDrawn([](const auto& rows) { return rows.back().step == 1; }));
    ASSERT_TRUE(quietFor(500ms)) << "drawing went on after one step";
    watch.reset();

    // At 1/64 of real time a step is due every 1.92 s: a second holds at
    // most one step's frame, and a frame for nothing else.
    ASSERT_TRUE(start(
        {"--red", red, "--blue", blue, "--clock", fixtureClock, "--speed", "0.015625"}));
    before = framesDrawn();
    std::this_thread::sleep_for(1s);
    EXPECT_LE(framesDrawn() - before, 2u) << "frames drawn between slow steps";
}

TEST_F(WatchTool, LiveMatchDrawsAndSavesEvoballRunsTraceStepForStep) {
    // A fixed and a ticking clock alike; on the ticking one the trace that
    // --save-trace writes is evoball-run's too, row for row.
    for (const std::string clock : {"--clock", "--clock-from"}) {
        SCOPED_TRACE(clock);
        const std::vector<TraceRow> trace = runTrace(6000, clock);
        ASSERT_EQ(trace.size(), 6001u);
        const std::string saved = (folder.path() / "saved.csv").string();
        fs::remove(drawnPath());
        ASSERT_TRUE(start({"--red", red, "--blue", blue, clock, fixtureClock, "--speed", "64",
                           "--save-trace", saved}));
        ASSERT_TRUE(waitForDrawn([](const auto& rows) { return rows.back().step >= 4000; }));
        key("Escape");
        const auto status = watch->waitForExit(patience);
        ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
        const std::vector<TraceRow> rows = drawn();
        ASSERT_GT(rows.size(), 100u);
        std::uint64_t previous = 0;
        for (const TraceRow& row : rows) {
            ASSERT_GE(row.step, previous);
            previous = row.step;
            if (row.step >= trace.size()) break;
            ASSERT_EQ(rowText(row), rowText(trace[row.step])) << "step " << row.step;
        }
        int goals = 0;
        for (std::uint64_t s = 0; s <= std::min<std::uint64_t>(previous, 6000); ++s)
            goals += trace[s].result != 0;
        EXPECT_GT(goals, 0) << "the compared stretch should hold a goal";

        auto read = readTrace(saved);
        ASSERT_TRUE(std::holds_alternative<std::vector<TraceRow>>(read));
        const std::vector<TraceRow> savedRows = std::get<std::vector<TraceRow>>(read);
        ASSERT_GE(savedRows.size(), 4001u);
        for (std::size_t i = 0; i < savedRows.size() && i < trace.size(); ++i) {
            ASSERT_EQ(rowText(savedRows[i]), rowText(trace[i])) << "saved row " << i;
        }
    }
}

TEST_F(WatchTool, ReplayDrawsTheTracesPositionsForwardsAndBack) {
    const std::vector<TraceRow> trace = runTrace(3000);
    ASSERT_EQ(trace.size(), 3001u);
    ASSERT_TRUE(start({"--trace", (folder.path() / "run.csv").string(), "--paused"}));
    const auto checkPicture = [&](std::uint64_t step) {
        ASSERT_TRUE(waitForDrawn([&](const auto& rows) { return rows.back().step == step; }));
        ASSERT_TRUE(wellSeparated(trace[step], bodyRadius)) << "step " << step;
        // The frame reaches the screen a moment after it is logged.
        const auto image = captureWhen([&](const WindowImage& shown) {
            const std::vector<std::uint8_t> rgb = rgbOf(shown);
            const PictureView picture{shown.width, shown.height, rgb.data()};
            const TraceRow& row = trace[step];
            return drawnAt(picture, DrawnBody::red, row.redPosition, bodyRadius, 0.75) &&
                   drawnAt(picture, DrawnBody::blue, row.bluePosition, bodyRadius, 0.75) &&
                   drawnAt(picture, DrawnBody::ball, row.ballPosition, bodyRadius, 0.75);
        });
        ASSERT_TRUE(image);
        const std::vector<std::uint8_t> rgb = rgbOf(*image);
        expectBodiesOf({image->width, image->height, rgb.data()}, trace[step], bodyRadius, 0.75,
                       "step " + std::to_string(step));
        EXPECT_EQ(rowText(drawn().back()), rowText(trace[step]));
    };
    checkPicture(0);
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(key("period"));
    checkPicture(5);
    ASSERT_TRUE(key("comma"));
    ASSERT_TRUE(key("Left"));
    checkPicture(3);
    // At speed 64 the replay runs to its end in 1.4 s and stays there.
    ASSERT_TRUE(key("plus plus plus plus plus plus space"));
    ASSERT_TRUE(waitForDrawn([](const auto& rows) { return rows.back().step == 3000; }));
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(lastDrawnStep(), 3000u);
}

TEST_F(WatchTool, TheWindowsCloseButtonEndsWithStatusZero) {
    ASSERT_TRUE(start({"--red", red, "--blue", blue, "--clock", fixtureClock}));
    ASSERT_TRUE(x->requestClose(window));
    const auto status = watch->waitForExit(patience);
    ASSERT_TRUE(status.has_value()) << "closing the window did not end the program";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
}

TEST_F(WatchTool, ABadCommandLineIsRefusedWithStatusTwoBeforeAWindowOpens) {
    const std::vector<std::vector<std::string>> cases = {
        {"--speed", "-1"},
        {"--speed", "65"},
        {"--speed", "0.01"},
        {"--speed", "1e"},
        {"--speed", ""},
        {"--clock", "x"},
        {"--clock", "-3"},
        {"--trace", ""},
        {"--trace", "t.csv", "--red", "random"},
        {"--trace", "t.csv", "--clock", "3"},
        {"--bogus"},
        {"surplus"},
    };
    for (const auto& arguments : cases) {
        const ToolResult result = runWithoutDisplay(arguments);
        std::string shown;
        for (const std::string& a : arguments) shown += " [" + a + "]";
        EXPECT_EQ(result.status, 2) << shown;
        EXPECT_EQ(result.err.rfind("evoball-watch: ", 0), 0u) << shown << result.err;
        EXPECT_NE(result.err.find("\nTry 'evoball-watch --help'.\n"), std::string::npos) << shown;
    }
}

TEST_F(WatchTool, ResizingKeepsTheFieldSquare) {
    ASSERT_TRUE(start({"--red", red, "--blue", blue, "--clock", fixtureClock, "--paused"}));
    for (const auto& size : {std::pair{900, 500}, {400, 800}, {600, 600}}) {
        // Named copies, not structured bindings: clang 14 cannot capture those.
        const int w = size.first;
        const int h = size.second;
        ASSERT_TRUE(xdotool(server.name(), "windowsize " + std::to_string(window) + " " +
                                               std::to_string(w) + " " + std::to_string(h)));
        const auto square = [w, h](const Box& box) {
            return std::abs(box.width() - box.height()) <= 2 &&
                   std::abs(box.left - (w - 1 - box.right)) <= 2 &&
                   std::min(box.width(), box.height()) > 0.7 * std::min(w, h);
        };
        // The window takes its new size first and is drawn at it a moment
        // later.
        const auto image = captureWhen([&](const WindowImage& shown) {
            return shown.width == w && shown.height == h && square(boxOf(shown, isGrass));
        });
        ASSERT_TRUE(image && image->width == w && image->height == h);
        const Box box = boxOf(*image, isGrass);
        EXPECT_NEAR(box.width(), box.height(), 2) << w << " x " << h;
        EXPECT_GT(std::min(box.width(), box.height()), 0.7 * std::min(w, h)) << "the field fills the window";
        EXPECT_NEAR(box.left, w - 1 - box.right, 2) << "centred across";
    }
}

TEST_F(WatchTool, AnUnreadableGenotypeIsRefusedBeforeAWindowOpens) {
    const ToolResult result = runWithoutDisplay({"--red", red, "--blue", "none.txt"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err,
              "evoball-watch: cannot read genotype file 'none.txt': No such file or directory\n");
}

TEST_F(WatchTool, ABadTraceIsRefusedBeforeAWindowOpens) {
    const std::string row0 = rowText(TraceRow{});
    TraceRow one;
    one.step = 1;
    const std::string row1 = rowText(one);
    struct Case {
        std::string content;
        std::string error;  // after "evoball-watch: t.csv: "
    };
    const Case cases[] = {
        {"step,result\n" + row0, "line 1: not the header of an evoball-run trace"},
        {traceHeader + row0 + "1,0,1,2\n", "line 3: 4 columns where a trace row has 18"},
        {traceHeader + row0 + "1,0,x" + row1.substr(5), "line 3: column 3, 'x', is not a number"},
        {traceHeader + row0 + "2" + row1.substr(1), "line 3: step 2 where step 1 should follow"},
        {traceHeader + row0 + std::string(1 << 20, '1') + "\n",
         "line 3: longer than any trace row (512 characters or more)"},
        {traceHeader + row0.substr(0, row0.size() - 1) + "\r\n",
         "line 2: column 18, '0\\r', is not a number"},
    };
    for (const Case& c : cases) {
        std::ofstream(folder.path() / "t.csv") << c.content;
        // A program that opened a window would fail on the missing display instead.
        const ToolResult result = runWithoutDisplay({"--trace", "t.csv"});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, "evoball-watch: t.csv: " + c.error + "\n");
    }
    // What cannot be read, or never ends, is refused at once, in little memory.
    const std::pair<std::string, std::string> unreadable[] = {
        {"/tmp", "cannot read trace file '/tmp': Is a directory"},
        {"/dev/zero", "/dev/zero: line 1: not the header of an evoball-run trace"},
    };
    for (const auto& [trace, error] : unreadable) {
        const ToolResult result = runWithoutDisplay({"--trace", trace}, {400l << 20, 120s});
        EXPECT_FALSE(result.overLimit) << trace;
        EXPECT_EQ(result.status, 1) << trace;
        EXPECT_EQ(result.err, "evoball-watch: " + error + "\n");
    }
}

// Without a display, one line names what is missing, status 1, before any
// window (and after the command line and the match were checked).
TEST_F(WatchTool, WithoutADisplayOneLineSaysWhy) {
    const ToolResult unset = runWithoutDisplay({"--red", red, "--blue", blue});
    EXPECT_EQ(unset.status, 1);
    EXPECT_EQ(unset.err, "evoball-watch: no DISPLAY set\n");
    const ToolResult closed = runProgram(
        "/usr/bin/env", {{"DISPLAY=:7919", watcher, "--red", red, "--blue", blue},
                         folder.path().string(), std::nullopt, StandardOutput::captured, ""},
        folder.path().string());
    EXPECT_EQ(closed.status, 1);
    EXPECT_EQ(closed.err, "evoball-watch: cannot open display ':7919'\n");
}

namespace {

// The control forces of the sides in a drawn row.
Vec2 redForceOf(const TraceRow& row) { return row.redForce; }
Vec2 blueForceOf(const TraceRow& row) { return row.blueForce; }

}  // namespace

// --red keys: an arrow key held pushes red that way at the game's force,
// two keys diagonally, and a released key leaves no force, so red slows
// down; the other side plays its genotype. --save-trace writes what was
// played, and the trace replays to the same states.
TEST_F(WatchTool, KeysSteerTheirSideAndTheSavedTraceReplays) {
    const std::string saved = (folder.path() / "saved.csv").string();
    ASSERT_TRUE(start({"--red", "keys", "--blue", blue, "--clock-from", "3", "--save-trace", saved}));
    const double full = 10.0, diagonal = 10.0 / std::sqrt(2.0);
    const struct {
        const char* keys;
        double fx, fy;
    } cases[] = {{"Left", -full, 0.0}, {"w", 0.0, full}, {"Up d", diagonal, diagonal}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        ASSERT_TRUE(xdotool(server.name(), "keydown --window " + std::to_string(window) + " " + c.keys));
        ASSERT_TRUE(waitForDrawn([&](const auto& rows) {
            const Vec2 f = redForceOf(rows.back());
            return std::abs(f.x - c.fx) < 1e-9 && std::abs(f.y - c.fy) < 1e-9;
        }));
        // Counted in frames drawn, not in time: a loaded machine draws fewer.
        const std::uint64_t pushedFrom = drawn().back().step;
        ASSERT_TRUE(waitForDrawn([&](const auto& rows) { return rows.back().step >= pushedFrom + 10; }));
        const TraceRow held = drawn().back();
        if (c.fx != 0.0) {
            EXPECT_EQ(held.redVelocity.x < 0, c.fx < 0) << "red moves the way pushed";
        }
        if (c.fy != 0.0) {
            EXPECT_EQ(held.redVelocity.y < 0, c.fy < 0) << "red moves the way pushed";
        }
        ASSERT_TRUE(xdotool(server.name(), "keyup --window " + std::to_string(window) + " " + c.keys));
        ASSERT_TRUE(waitForDrawn([&](const auto& rows) {
            const Vec2 f = redForceOf(rows.back());
            return f.x == 0.0 && f.y == 0.0;
        }));
        // The last frame still pushed, and ten frames after the first without a force.
        const std::vector<TraceRow> untilRelease = drawn();
        std::size_t first = untilRelease.size() - 1;
        while (first > 0 && redForceOf(untilRelease[first - 1]).x == 0.0 &&
               redForceOf(untilRelease[first - 1]).y == 0.0) {
            --first;
        }
        ASSERT_GT(first, 0u);
        const TraceRow lastPushed = untilRelease[first - 1];
        const std::uint64_t releasedFrom = untilRelease[first].step;
        ASSERT_TRUE(waitForDrawn([&](const auto& rows) { return rows.back().step >= releasedFrom + 10; }));
        const TraceRow released = drawn().back();
        EXPECT_EQ(redForceOf(released).x, 0.0);
        EXPECT_EQ(redForceOf(released).y, 0.0);
        const auto speed = [](const TraceRow& r) { return std::hypot(r.redVelocity.x, r.redVelocity.y); };
        EXPECT_LT(speed(released), speed(lastPushed)) << "no key, no force: red slows down";
    }
    key("q");
    const auto status = watch->waitForExit(patience);
    ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << folder.read("stderr.txt");
    const std::vector<TraceRow> played = drawn();

    auto read = readTrace(saved);
    ASSERT_TRUE(std::holds_alternative<std::vector<TraceRow>>(read)) << std::get<std::string>(read);
    const std::vector<TraceRow> trace = std::get<std::vector<TraceRow>>(read);
    ASSERT_GT(trace.size(), 10u);
    for (const TraceRow& row : played) {
        if (row.step >= trace.size()) continue;  // drawn after the last saved step
        ASSERT_EQ(rowText(row), rowText(trace[row.step])) << "step " << row.step;
    }

    // The saved trace replays: the replay draws its rows, to the last.
    fs::remove(drawnPath());
    ASSERT_TRUE(start({"--trace", saved, "--speed", "0"}));
    ASSERT_TRUE(waitForDrawn([&](const auto& rows) { return rows.back().step + 1 == trace.size(); }));
    key("q");
    ASSERT_TRUE(watch->waitForExit(patience));
    for (const TraceRow& row : drawn()) ASSERT_EQ(rowText(row), rowText(trace.at(row.step)));
}

// --blue mouse: while a button is held the force points from blue towards
// the pointer; released, no force.
TEST_F(WatchTool, MouseSteersTowardsThePointerWhileHeld) {
    ASSERT_TRUE(start({"--red", red, "--blue", "mouse", "--clock-from", "3"}));
    std::this_thread::sleep_for(300ms);  // a drawn frame on the screen
    const auto image = capture();
    ASSERT_TRUE(image);
    const FieldLayout layout = layoutField(image->width, image->height, Vec2{100.0, 100.0});
    // Each goal line is marked in the colour of the side that defends it:
    // blue's at the left edge, red's at the right.
    const int middle = static_cast<int>(layout.originY + layout.scale * 50.0);
    const int half = static_cast<int>(layout.scale * 0.5);
    EXPECT_TRUE(isColour(image->atGl(static_cast<int>(layout.originX) - half, middle), blueColour));
    EXPECT_TRUE(isColour(image->atGl(static_cast<int>(layout.originX + layout.scale * 100.0) + half, middle),
                         redColour));
    // The pointer over field point (95, 90), the top right: to the right of
    // and above blue's kick-off place near (10, 50).
    const int x = static_cast<int>(layout.originX + layout.scale * 95.0);
    const int y = image->height - static_cast<int>(layout.originY + layout.scale * 90.0);
    const std::string w = " --window " + std::to_string(window);
    ASSERT_TRUE(xdotool(server.name(), "mousemove" + w + " " + std::to_string(x) + " " + std::to_string(y)));
    ASSERT_TRUE(xdotool(server.name(), "mousedown" + w + " 1"));
    ASSERT_TRUE(waitForDrawn([&](const auto& rows) {
        const Vec2 f = blueForceOf(rows.back());
        return f.x != 0.0 || f.y != 0.0;
    }));
    const TraceRow held = drawn().back();
    const Vec2 towards{95.0 - held.bluePosition.x, 90.0 - held.bluePosition.y};
    const double cosine = (held.blueForce.x * towards.x + held.blueForce.y * towards.y) /
                          (std::hypot(held.blueForce.x, held.blueForce.y) * std::hypot(towards.x, towards.y));
    EXPECT_GT(cosine, 0.99) << "the force points at the pointer";
    EXPECT_NEAR(std::hypot(held.blueForce.x, held.blueForce.y), 10.0, 1e-9);
    ASSERT_TRUE(xdotool(server.name(), "mouseup" + w + " 1"));
    ASSERT_TRUE(waitForDrawn([&](const auto& rows) {
        const Vec2 f = blueForceOf(rows.back());
        return f.x == 0.0 && f.y == 0.0;
    }));
    key("q");
    ASSERT_TRUE(watch->waitForExit(patience));
}
