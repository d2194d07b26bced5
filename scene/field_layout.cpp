#include "scene/field_layout.hpp"

#include <algorithm>

namespace evoball {

namespace {

// The caption band: an eighth of the height, but never so small that two
// lines of text cannot be read nor so large that it crowds a tall window.
constexpr double captionShare = 0.125;
constexpr int captionMinimum = 40;   // pixels
constexpr int captionMaximum = 110;  // pixels

// Room around the field for the goal marks and a ball that has just crossed
// a goal line: the ball's centre may be up to its radius beyond the edge.
constexpr double marginShare = 0.04;  // of the smaller window side

}  // namespace

FieldLayout layoutField(int width, int height, Vec2 fieldSize) {
    FieldLayout layout;
    layout.captionHeight =
        std::clamp(static_cast<int>(height * captionShare), captionMinimum, captionMaximum);
    const double margin = marginShare * std::min(width, height);
    const double roomX = std::max(1.0, width - 2.0 * margin);
    const double roomY = std::max(1.0, height - layout.captionHeight - 2.0 * margin);
    layout.scale = std::min(roomX / fieldSize.x, roomY / fieldSize.y);
    layout.originX = (width - layout.scale * fieldSize.x) / 2.0;
    layout.originY = margin + (roomY - layout.scale * fieldSize.y) / 2.0;
    return layout;
}

}  // namespace evoball
