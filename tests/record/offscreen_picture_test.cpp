// The recorder draws what does not move once, keeps a copy in the offscreen
// context and draws only the moving parts over that copy in every picture:
// the pictures are those of the whole scene drawn into OSMesa's own picture,
// byte for byte.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "scene/offscreen_context.hpp"
#include "scene/playback.hpp"
#include "scene/scene_painter.hpp"
#include "tests/support/played_match.hpp"

using namespace evoball;

namespace {

// The fixture match, a goal within its frames: every hundredth step's frame.
std::vector<SceneFrame> fixtureFrames() {
    auto random = std::make_unique<Random>();
    const CalendarClock clock = CalendarClock::fixed(fixtureSecond);
    auto red = std::make_unique<GenotypeController>(fixtureRed, *random, clock);
    auto blue = std::make_unique<GenotypeController>(fixtureBlue, *random, clock);
    LivePlayback playback(std::move(random), std::move(red), std::move(blue), clock);
    std::vector<SceneFrame> frames{playback.frame()};
    for (int step = 1; step <= 3000; ++step) {
        if (!playback.advance()) break;
        if (step % 100 == 0) frames.push_back(playback.frame());
    }
    return frames;
}

SceneCaption fixtureCaption() {
    SceneCaption caption;
    caption.sides = "golden-red.txt vs golden-blue.txt";
    return caption;
}

}  // namespace

TEST(OffscreenPicture, MovingPartsOverAKeptStillPictureAreTheWholePicture) {
    const std::vector<SceneFrame> frames = fixtureFrames();
    ASSERT_EQ(frames.size(), 31u);
    ASSERT_GT(frames.back().redGoals + frames.back().blueGoals, 0) << "the score should change";
    const SceneCaption caption = fixtureCaption();
    // Square, wide, tall, and too small for the band and the field together.
    const int sizes[][2] = {{720, 720}, {320, 240}, {240, 480}, {96, 96}, {48, 30}};
    for (const auto& size : sizes) {
        const int width = size[0], height = size[1];
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        const std::size_t bytes = static_cast<std::size_t>(width) * height * 4;
        std::vector<std::string> whole;
        {
            OffscreenContext context(width, height);
            ASSERT_TRUE(context.ready()) << context.error();
            EXPECT_FALSE(context.rowsDown());
            EXPECT_FALSE(context.keepPicture()) << "only a context that keeps copies keeps one";
            ScenePainter painter;
            ASSERT_TRUE(painter.ready()) << painter.error();
            for (const SceneFrame& frame : frames) {
                painter.draw(frame, caption, width, height);
                whole.emplace_back(reinterpret_cast<const char*>(context.finishedPixels()), bytes);
            }
        }
        OffscreenContext context(width, height, OffscreenContext::PictureCopies::kept);
        ASSERT_TRUE(context.ready()) << context.error();
        ASSERT_TRUE(context.rowsDown()) << "this OpenGL should draw into a framebuffer object";
        ScenePainter painter;
        painter.setRowsDown(true);
        for (std::size_t i = 0; i < frames.size(); ++i) {
            if (i == 0 || !ScenePainter::sameStillPicture(frames[i - 1], frames[i])) {
                painter.drawStill(frames[i], caption, width, height);
                ASSERT_TRUE(context.keepPicture());
            } else {
                context.restorePicture();
            }
            painter.drawMoving(frames[i], caption, width, height);
            const std::string parts(reinterpret_cast<const char*>(context.finishedPixels()), bytes);
            ASSERT_TRUE(parts == whole[i]) << "picture " << i << " differs";
        }
    }
}
