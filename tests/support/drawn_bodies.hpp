#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "match/trace_row.hpp"
#include "scene/field_layout.hpp"

namespace evoball {

// Finding the players and the ball in a picture of the scene, a decoded
// video frame or a window's screenshot, by their colours.

// 8-bit RGB pixels, rows top first, without padding.
struct PictureView {
    int width = 0;
    int height = 0;
    const std::uint8_t* rgb = nullptr;
};

enum class DrawnBody { red, blue, ball };

// Colour classes wide enough for H.264's rounding of the flat colours, and
// narrow enough to leave out the force arrows (paler), the trail and the
// walls (darker than the ball's white) and the grass.
inline bool looksLike(DrawnBody body, const std::uint8_t* p) {
    switch (body) {
        case DrawnBody::red:
            return p[0] > 170 && p[1] < 90 && p[2] < 90;
        case DrawnBody::blue:
            return p[2] > 180 && p[0] < 100 && p[1] < 150;
        case DrawnBody::ball:
            return p[0] > 232 && p[1] > 232 && p[2] > 232;
    }
    return false;
}

// The trace row's field point as a continuous window position, x from the
// left and y from the bottom.
struct PixelPoint {
    double x = 0.0, y = 0.0;
};
inline PixelPoint pixelOf(const FieldLayout& layout, Vec2 unit) {
    return {layout.originX + layout.scale * unit.x, layout.originY + layout.scale * unit.y};
}

// Whether every body of the row is clear of the others and of the field's
// edges, so that none covers another or a goal mark: only then are all three
// whole in the picture.
inline bool wellSeparated(const TraceRow& row, double radius) {
    const Vec2 bodies[] = {row.redPosition, row.bluePosition, row.ballPosition};
    for (int i = 0; i < 3; ++i) {
        if (bodies[i].x < 2 * radius || bodies[i].x > 100 - 2 * radius ||
            bodies[i].y < 2 * radius || bodies[i].y > 100 - 2 * radius) {
            return false;
        }
        for (int j = i + 1; j < 3; ++j) {
            if (std::hypot(bodies[i].x - bodies[j].x, bodies[i].y - bodies[j].y) < 3 * radius) {
                return false;
            }
        }
    }
    return true;
}

// Checks that the body's colour covers a disc centred within tolerance
// pixels of where the row puts it: the centroid of the body-coloured pixels
// inside the field, and a count of them near a disc's area.
inline ::testing::AssertionResult drawnAt(const PictureView& picture, DrawnBody body, Vec2 unit,
                                          double radius, double tolerance) {
    const FieldLayout layout = layoutField(picture.width, picture.height, {100.0, 100.0});
    double sumX = 0.0, sumY = 0.0;
    long count = 0;
    const int left = static_cast<int>(std::ceil(layout.originX));
    const int right = static_cast<int>(layout.originX + layout.scale * 100.0);
    const int bottom = static_cast<int>(std::ceil(layout.originY));
    const int top = static_cast<int>(layout.originY + layout.scale * 100.0);
    for (int y = bottom; y < top; ++y) {
        const int row = picture.height - 1 - y;
        for (int x = left; x < right; ++x) {
            const std::uint8_t* p =
                picture.rgb + (static_cast<std::size_t>(row) * picture.width + x) * 3;
            if (!looksLike(body, p)) continue;
            sumX += x + 0.5;
            sumY += y + 0.5;
            ++count;
        }
    }
    const PixelPoint expected = pixelOf(layout, unit);
    const double area = 3.14159265358979 * (radius * layout.scale) * (radius * layout.scale);
    if (count < 0.6 * area || count > 1.4 * area) {
        return ::testing::AssertionFailure()
               << count << " pixels of the colour where a disc has " << area;
    }
    const double x = sumX / count, y = sumY / count;
    if (std::abs(x - expected.x) > tolerance || std::abs(y - expected.y) > tolerance) {
        return ::testing::AssertionFailure() << "drawn at (" << x << ", " << y << "), expected ("
                                             << expected.x << ", " << expected.y << ")";
    }
    return ::testing::AssertionSuccess();
}

// All three bodies of the row where the row puts them.
inline void expectBodiesOf(const PictureView& picture, const TraceRow& row, double radius,
                           double tolerance, const std::string& where) {
    EXPECT_TRUE(drawnAt(picture, DrawnBody::red, row.redPosition, radius, tolerance))
        << "red, " << where;
    EXPECT_TRUE(drawnAt(picture, DrawnBody::blue, row.bluePosition, radius, tolerance))
        << "blue, " << where;
    EXPECT_TRUE(drawnAt(picture, DrawnBody::ball, row.ballPosition, radius, tolerance))
        << "ball, " << where;
}

}  // namespace evoball
