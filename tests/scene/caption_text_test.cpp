// The status line fits the window: shrunk, then its names cut short, never
// its step, time, speed or "paused"; a line that fits is left as it was.
#include "scene/caption_text.hpp"

#include <gtest/gtest.h>

#include <string>

using namespace evoball;

namespace {

// A font whose characters are each six tenths of its pixel size wide,
// rounded down over the whole text, as a proportional font's are about.
int measured(std::string_view text, int pixelSize) {
    return static_cast<int>(text.size()) * pixelSize * 6 / 10;
}

}  // namespace

TEST(CaptionText, TheStatusLineFitsEveryWidthAndAlwaysShowsTheState) {
    SceneFrame frame;
    frame.state.step = 123456789;  // over a thousand simulated hours
    struct Case {
        std::string sides;
        double speed;
        bool paused;
    };
    const Case cases[] = {
        {"red.txt vs blue.txt", 1.0, true},
        {"replay of run.csv", 0.015625, true},
        {"random (clock 4294967295) vs random (clock 4294967295)", 0.0, false},
        {std::string(300, 'n') + ".txt vs blue.txt", 64.0, true},
    };
    for (const Case& c : cases) {
        SceneCaption caption;
        caption.sides = c.sides;
        caption.speed = c.speed;
        caption.paused = c.paused;
        const std::string state = stateText(frame, caption);
        ASSERT_EQ(state.find("step 123456789   3703703.67 s   "), 0u) << state;
        ASSERT_EQ(state.ends_with("   paused"), c.paused) << state;
        for (int width = 64; width <= 4096; width += 7) {
            const int nominal = std::clamp(width / 8, 40, 110) / 4;  // the band's font
            const StatusLayout layout = layoutStatus(frame, caption, width, nominal, measured);
            SCOPED_TRACE(c.sides.substr(0, 30) + " at " + std::to_string(width));
            EXPECT_TRUE(layout.text.ends_with(state)) << layout.text;
            EXPECT_LE(layout.pixelSize, nominal);
            EXPECT_GE(layout.pixelSize, smallestStatusSize);
            if (measured(state, smallestStatusSize) <= width) {
                EXPECT_LE(measured(layout.text, layout.pixelSize), width) << layout.text;
            }
            const std::string whole = statusText(frame, caption);
            if (measured(whole, nominal) <= width) {
                EXPECT_EQ(layout.text, whole) << "a line that fits stays as it was";
                EXPECT_EQ(layout.pixelSize, nominal);
            } else if (layout.text != whole) {
                // Cut only at the smallest size, and no shorter than needed.
                EXPECT_EQ(layout.pixelSize, smallestStatusSize);
                if (layout.text != state) {
                    const std::size_t kept = layout.text.size() - state.size() - 6;  // "...   "
                    EXPECT_EQ(layout.text, c.sides.substr(0, kept) + "...   " + state);
                    EXPECT_GT(measured(c.sides.substr(0, kept + 1) + "...   " + state,
                                       smallestStatusSize),
                              width);
                }
            } else {
                // Shrunk as little as fits.
                EXPECT_GT(measured(whole, layout.pixelSize + 1), width);
            }
        }
    }
}

TEST(CaptionText, TheDefaultWindowShowsPausedAtALargeStep) {
    SceneFrame frame;
    frame.state.step = 123456789;
    SceneCaption caption;
    caption.sides = "red.txt vs blue.txt";
    caption.paused = true;
    // 720 pixels, the window's first width, with its band's font of 22 pixels.
    const StatusLayout layout = layoutStatus(frame, caption, 720, 22, measured);
    EXPECT_TRUE(layout.text.ends_with("   paused")) << layout.text;
    EXPECT_LE(measured(layout.text, layout.pixelSize), 720);
    EXPECT_LT(layout.pixelSize, 22) << "the whole line at 22 pixels is "
                                    << measured(statusText(frame, caption), 22) << " wide";
}
