// The field fills the window below the caption, inside its margin, as large
// as fits and with its aspect kept.
#include "scene/field_layout.hpp"

#include <gtest/gtest.h>

#include <algorithm>

using namespace evoball;

TEST(FieldLayout, FillsTheRoomBelowTheCaptionWithItsAspectKept) {
    struct Case {
        int width, height;
        Vec2 field;
        bool widthBound;  // whether the width rather than the height limits the field
    };
    const Case cases[] = {
        {720, 720, {100, 100}, false},  {600, 600, {100, 100}, false},
        {1000, 400, {100, 100}, false}, {400, 1000, {100, 100}, true},
        {720, 720, {200, 100}, true},   {321, 987, {100, 100}, true},
        {64, 64, {100, 100}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        const FieldLayout layout = layoutField(c.width, c.height, c.field);
        const double margin = 0.04 * std::min(c.width, c.height);
        const double left = layout.originX, right = layout.originX + layout.scale * c.field.x;
        const double bottom = layout.originY, top = layout.originY + layout.scale * c.field.y;
        EXPECT_GE(layout.captionHeight, 40);
        EXPECT_LE(layout.captionHeight, 110);
        EXPECT_GE(left, margin - 1e-9);
        EXPECT_LE(right, c.width - margin + 1e-9);
        EXPECT_GE(bottom, margin - 1e-9);
        EXPECT_LE(top, c.height - layout.captionHeight - margin + 1e-9);
        // Centred across, and in the room below the caption.
        EXPECT_NEAR(left, c.width - right, 1e-9);
        EXPECT_NEAR(bottom - margin, c.height - layout.captionHeight - margin - top, 1e-9);
        // As large as fits: the limiting side spans its whole room.
        if (c.widthBound) {
            EXPECT_NEAR(right - left, c.width - 2 * margin, 1e-9);
        } else {
            EXPECT_NEAR(top - bottom, c.height - layout.captionHeight - 2 * margin, 1e-9);
        }
    }
}

TEST(FieldLayout, ResizingScalesBothAxesAlike) {
    // One scale for x and y is what keeps a round player round: the field's
    // drawn width over its drawn height stays the field's own ratio.
    for (const auto& [w, h] : {std::pair{720, 720}, {900, 500}, {500, 900}}) {
        const FieldLayout layout = layoutField(w, h, {150, 100});
        EXPECT_DOUBLE_EQ((layout.scale * 150) / (layout.scale * 100), 1.5);
        EXPECT_GT(layout.scale, 0.0);
    }
}
