// The evoball viewer as a user sees it: the real program in its own Xvfb
// server, its window's pixels read back, real mouse events from xdotool.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/viewer_process.hpp"
#include "tests/support/window_image.hpp"
#include "tests/support/x_server.hpp"
#include "tests/support/waiting.hpp"

using namespace evoball;

#ifndef EVOBALL_VIEWER_BINARY
#error "EVOBALL_VIEWER_BINARY must name the evoball program under test"
#endif
#ifndef EVOBALL_TEST_DATA
#error "EVOBALL_TEST_DATA must name the folder of the test genotypes"
#endif

namespace {

using namespace std::chrono_literals;


// The projection shows field units -100 to 200 on each axis across the window.
constexpr double shownLow = -100.0;
constexpr double shownSpan = 300.0;

// Continuous window coordinate (from the lower-left corner) of a field unit.
double pixelOf(double unit, int windowSize) { return (unit - shownLow) / shownSpan * windowSize; }
// Field unit at the centre of a pixel column or row counted from the lower left.
double unitOf(int pixel, int windowSize) {
    return (pixel + 0.5) / windowSize * shownSpan + shownLow;
}

// Colours the viewer draws with. Text yellow is (0.9, 0.9, 0).
bool isBlack(Rgb c) { return c == Rgb{0, 0, 0}; }
bool isWhite(Rgb c) { return c == Rgb{255, 255, 255}; }
bool isRed(Rgb c) { return c == Rgb{255, 0, 0}; }
bool isBlue(Rgb c) { return c == Rgb{0, 0, 255}; }
bool isYellow(Rgb c) { return c.r >= 229 && c.r <= 230 && c.g == c.r && c.b == 0; }

// Whether the status text (lower-left strip) differs between two pictures.
bool textDiffers(const WindowImage& a, const WindowImage& b) {
    for (int y = 0; y < 50; ++y) {
        for (int x = 0; x < 500 && x < a.width; ++x) {
            if (!(a.atGl(x, y) == b.atGl(x, y))) return true;
        }
    }
    return false;
}

// Whether the pictures agree everywhere above the status-text strip.
bool sameAboveText(const WindowImage& a, const WindowImage& b) {
    if (a.width != b.width || a.height != b.height) return false;
    for (int y = 50; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
            if (!(a.atGl(x, y) == b.atGl(x, y))) return false;
        }
    }
    return true;
}

class ViewerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(server.name().empty()) << server.error();
        x = std::make_unique<XConnection>(server.name());
        ASSERT_TRUE(x->connected()) << "cannot connect to " << server.name();
    }

    // Starts the viewer in the folder, waits for its window and its first
    // shown frame (the status text is there) and returns that frame.
    std::optional<WindowImage> start(const RunFolder& folder) {
        viewer = std::make_unique<ViewerProcess>(EVOBALL_VIEWER_BINARY, folder, server.name());
        const auto found = x->waitForWindow(EVOBALL_VIEWER_BINARY, patience);
        if (!found) {
            ADD_FAILURE() << "no viewer window; stderr: " << folder.read("stderr.txt");
            return std::nullopt;
        }
        window = *found;
        stdoutAtWindow = folder.read("stdout.txt");
        return waitFor(
            [](const WindowImage& image) { return !boxOf(image, isYellow).empty(); },
            patience);
    }

    // The first picture of the window that satisfies the condition.
    std::optional<WindowImage> waitFor(const std::function<bool(const WindowImage&)>& condition,
                                       std::chrono::milliseconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            auto image = x->capture(window);
            if (image && condition(*image)) return image;
            std::this_thread::sleep_for(10ms);
        }
        ADD_FAILURE() << "the window did not show the expected picture in time";
        return std::nullopt;
    }

    // Waits for two more frames after the given one: whatever input was
    // queued for the viewer before has been handled by then.
    std::optional<WindowImage> twoFramesAfter(const WindowImage& shown) {
        auto next = waitFor([&](const WindowImage& i) { return textDiffers(i, shown); },
                            patience);
        if (!next) return next;
        const WindowImage one = *next;
        return waitFor([&](const WindowImage& i) { return textDiffers(i, one); }, patience);
    }

    XServer server;
    std::unique_ptr<XConnection> x;
    std::unique_ptr<ViewerProcess> viewer;
    unsigned long window = 0;
    std::string stdoutAtWindow;
};

// White within a pixel across the line of a field-outline sample point.
bool whiteNear(const WindowImage& image, double unitX, double unitY, bool acrossX) {
    const double px = pixelOf(unitX, image.width), py = pixelOf(unitY, image.height);
    for (int d = -1; d <= 1; ++d) {
        const int x = static_cast<int>(std::floor(px)) + (acrossX ? d : 0);
        const int y = static_cast<int>(std::floor(py)) + (acrossX ? 0 : d);
        if (x >= 0 && x < image.width && y >= 0 && y < image.height &&
            isWhite(image.atGl(x, y))) {
            return true;
        }
    }
    return false;
}

// Checks the white outline of the 100 x 100 field along all four edges.
void expectOutline(const WindowImage& image) {
    for (double along : {3.0, 20.0, 40.0, 60.0, 80.0, 97.0}) {
        for (double edge : {0.0, 100.0}) {
            EXPECT_TRUE(whiteNear(image, edge, along, true))
                << "edge x = " << edge << " at y = " << along;
            EXPECT_TRUE(whiteNear(image, along, edge, false))
                << "edge y = " << edge << " at x = " << along;
        }
    }
}

// Counts (and reports the first few of) the pixels that are neither black
// nor one of the drawn colours at its place: white on the outline or within
// the ball's radius of the field centre, red or blue on its player, yellow
// on the status text. Player and text places are the colour's bounding box,
// checked separately.
int countStrays(const WindowImage& image) {
    const Box text = boxOf(image, isYellow);
    const Box red = boxOf(image, isRed);
    const Box blue = boxOf(image, isBlue);
    const auto inside = [](const Box& b, int x, int y) {
        return x >= b.left && x <= b.right && y >= b.bottom && y <= b.top;
    };
    const double left = pixelOf(0.0, image.width), right = pixelOf(100.0, image.width);
    const double bottom = pixelOf(0.0, image.height), top = pixelOf(100.0, image.height);
    const double margin = 1.5;  // pixels either side of an outline's exact line
    int strays = 0;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const Rgb c = image.atGl(x, y);
            if (isBlack(c)) continue;
            const double px = x + 0.5, py = y + 0.5;
            const bool inFrame = px > left - margin && px < right + margin &&
                                 py > bottom - margin && py < top + margin;
            const bool onOutline = inFrame && (std::abs(px - left) < margin ||
                                               std::abs(px - right) < margin ||
                                               std::abs(py - bottom) < margin ||
                                               std::abs(py - top) < margin);
            const bool onBall =
                std::hypot(unitOf(x, image.width) - 50.0, unitOf(y, image.height) - 50.0) < 2.4;
            const bool placed = (isWhite(c) && (onOutline || onBall)) ||
                                (isRed(c) && inside(red, x, y)) ||
                                (isBlue(c) && inside(blue, x, y)) ||
                                (isYellow(c) && inside(text, x, y));
            if (!placed && ++strays <= 5) {
                ADD_FAILURE() << "stray colour " << int(c.r) << "," << int(c.g) << ","
                              << int(c.b) << " at " << x << ", " << y;
            }
        }
    }
    return strays;
}

// Each player's ring centre lies in its kick-off box (x 85 to 95 for red, 5
// to 15 for blue, y 45 to 55), and the ring is 4 field units across.
void expectPlayersAtKickOffPlaces(const WindowImage& image) {
    struct Player {
        const char* name;
        bool (*colour)(Rgb);
        double lowX;
    };
    for (const Player& player : {Player{"red", isRed, 85.0}, Player{"blue", isBlue, 5.0}}) {
        SCOPED_TRACE(player.name);
        const Box box = boxOf(image, player.colour);
        ASSERT_FALSE(box.empty());
        const double cx = (unitOf(box.left, image.width) + unitOf(box.right, image.width)) / 2;
        const double cy = (unitOf(box.bottom, image.height) + unitOf(box.top, image.height)) / 2;
        // The ring's edges are known to a pixel, one pixel's worth of units.
        const double slackX = shownSpan / image.width, slackY = shownSpan / image.height;
        EXPECT_GE(cx, player.lowX - slackX);
        EXPECT_LE(cx, player.lowX + 10.0 + slackX);
        EXPECT_GE(cy, 45.0 - slackY);
        EXPECT_LE(cy, 55.0 + slackY);
        EXPECT_NEAR(box.right - box.left + 1, 4.0 / shownSpan * image.width, 1.5);
        EXPECT_NEAR(box.top - box.bottom + 1, 4.0 / shownSpan * image.height, 1.5);
    }
}

// The exact missing-file message for one genotype path.
std::string missing(const std::string& path) {
    return "achtung : cannot find file " + path + " \n";
}

// The default 1000 x 1000 window with no genotype files, where both players
// get no force and stand at their kick-off places and the ball stays at the
// centre.
TEST_F(ViewerTest, ShowsOutlineBallPlayersAndTextOnBlack) {
    RunFolder folder;
    const auto shown = start(folder);
    ASSERT_TRUE(shown);
    const WindowImage& image = *shown;
    ASSERT_EQ(image.width, 1000);
    ASSERT_EQ(image.height, 1000);

    // Field x = 0 and 100 fall at a third and two thirds of the width, and
    // likewise y.
    expectOutline(image);

    // The ball at the centre (50, 50) shows as a white ring from sqrt(3) to
    // 2 field units, 5.8 to 6.7 pixels: white on a circle of 6.25 pixels,
    // black inside 5.3 and from 7.6 to 20 pixels out.
    const double centre = pixelOf(50.0, 1000);
    for (int k = 0; k < 16; ++k) {
        const double angle = k * 3.14159265358979 / 8;
        const int x = static_cast<int>(std::floor(centre + 6.25 * std::cos(angle)));
        const int y = static_cast<int>(std::floor(centre + 6.25 * std::sin(angle)));
        EXPECT_TRUE(isWhite(image.atGl(x, y))) << "ring pixel " << x << ", " << y;
    }
    for (int y = 470; y < 530; ++y) {
        for (int x = 470; x < 530; ++x) {
            const double r = std::hypot(x + 0.5 - centre, y + 0.5 - centre);
            if (r < 5.3 || (r > 7.6 && r < 20.0)) {
                ASSERT_TRUE(isBlack(image.atGl(x, y))) << "pixel " << x << ", " << y;
            }
        }
    }

    expectPlayersAtKickOffPlaces(image);

    // "score 0 : 0   time : n": yellow, its baseline on pixel row 10 from the
    // bottom, starting at pixel column 10, left of the field.
    const Box text = boxOf(image, isYellow);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.bottom, 10);
    EXPECT_GE(text.left, 10);
    EXPECT_LE(text.left, 14);
    EXPECT_LE(text.top, 10 + 24);
    EXPECT_GT(text.right, 150);
    EXPECT_LT(text.right, pixelOf(0.0, 1000));

    EXPECT_EQ(countStrays(image), 0);
}

// Which genotype files exist decides the console output, complete before the
// window appears: one message per missing file, red first, and nothing else
// until the end. The program plays on in every case and a right press ends
// it with status 0.
TEST_F(ViewerTest, ReportsMissingGenotypeFilesRedFirstAndRunsOn) {
    const std::string redPath = "C:/Morvalden/RedGenotype.txt";
    const std::string bluePath = "C:/Morvalden/BlueGenotype.txt";
    struct Case {
        bool red, blue;
        std::string expected;
    };
    const Case cases[] = {
        {false, false, missing(redPath) + missing(bluePath)},
        {true, false, missing(bluePath)},
        {false, true, missing(redPath)},
        {true, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("red file ") + (c.red ? "present" : "missing") + ", blue file " +
                     (c.blue ? "present" : "missing"));
        RunFolder folder;
        if (c.red) folder.addGenotype(std::string(EVOBALL_TEST_DATA) + "/golden-red.txt",
                                      "RedGenotype.txt");
        if (c.blue) folder.addGenotype(std::string(EVOBALL_TEST_DATA) + "/golden-blue.txt",
                                       "BlueGenotype.txt");
        const auto shown = start(folder);
        ASSERT_TRUE(shown);
        EXPECT_EQ(stdoutAtWindow, c.expected);
        ASSERT_TRUE(twoFramesAfter(*shown));
        ASSERT_TRUE(xdotool(server.name(), "mousemove 600 600 click 3"));
        const auto status = viewer->waitForExit(patience);
        ASSERT_TRUE(status);
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "wait status " << *status;
        EXPECT_EQ(folder.read("stdout.txt"), c.expected);
    }
}

// Left and middle presses, every release and the wheel change nothing; a
// right press ends the process with status 0.
TEST_F(ViewerTest, OnlyARightPressEndsTheProgram) {
    RunFolder folder;
    const auto shown = start(folder);
    ASSERT_TRUE(shown);
    ASSERT_TRUE(xdotool(server.name(),
                        "mousemove 600 600 mousedown 1 mouseup 1 mousedown 2 mouseup 2 "
                        "click 4 click 5"));
    const auto after = twoFramesAfter(*shown);
    ASSERT_TRUE(after);
    EXPECT_TRUE(viewer->running());
    EXPECT_TRUE(sameAboveText(*shown, *after)) << "the picture changed";

    ASSERT_TRUE(xdotool(server.name(), "mousedown 3"));
    const auto status = viewer->waitForExit(patience);
    ASSERT_TRUE(status) << "still running after a right press";
    EXPECT_TRUE(WIFEXITED(*status)) << "wait status " << *status;
    EXPECT_EQ(WEXITSTATUS(*status), 0);
}

// A window of 600 x 300 still shows field units -100 to 200 on both axes, so
// the outline moves to columns 200 and 400 and rows 100 and 200; the text
// keeps its place at pixel (10, 10) and its size.
TEST_F(ViewerTest, ResizedWindowKeepsFieldUnitsAndTextPlace) {
    RunFolder folder;
    const auto shown = start(folder);
    ASSERT_TRUE(shown);
    const Box before = boxOf(*shown, isYellow);

    ASSERT_TRUE(xdotool(server.name(), "windowsize " + std::to_string(window) + " 600 300"));
    const auto resized = waitFor(
        [](const WindowImage& image) {
            return image.width == 600 && image.height == 300 &&
                   whiteNear(image, 0.0, 50.0, true) && whiteNear(image, 100.0, 50.0, true) &&
                   !boxOf(image, isYellow).empty();
        },
        patience);
    ASSERT_TRUE(resized);
    const auto settled = twoFramesAfter(*resized);
    ASSERT_TRUE(settled);
    const WindowImage& image = *settled;
    expectOutline(image);
    // The same lines by their pixel numbers: white in columns 200 and 400
    // (or the column just left of the line) half-way up the field, and in
    // rows 100 and 200 half-way across.
    const auto whiteAt = [&](int x, int y) { return isWhite(image.atGl(x, y)); };
    EXPECT_TRUE(whiteAt(200, 150) || whiteAt(199, 150));
    EXPECT_TRUE(whiteAt(400, 150) || whiteAt(399, 150));
    EXPECT_TRUE(whiteAt(300, 100) || whiteAt(300, 99));
    EXPECT_TRUE(whiteAt(300, 200) || whiteAt(300, 199));
    EXPECT_FALSE(whiteAt(250, 150)) << "inside the field, away from the outline and the ball";

    const Box text = boxOf(image, isYellow);
    EXPECT_EQ(text.bottom, 10);
    EXPECT_EQ(text.left, before.left);
    EXPECT_EQ(text.top, before.top);

    EXPECT_EQ(countStrays(image), 0);
}

}  // namespace
