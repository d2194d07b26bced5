#pragma once

#include "sim/vec2.hpp"

namespace evoball {

// Where the field goes in a window of width x height pixels: below a caption
// band at the top, inside a margin, as large as fits without changing its
// aspect, centred in what is left. Pixels count from the lower-left corner,
// as OpenGL does; field unit (x, y) lands at
// (originX + scale * x, originY + scale * y).
struct FieldLayout {
    double scale = 1.0;     // pixels per field unit, the same on both axes
    double originX = 0.0;   // pixel of field x = 0
    double originY = 0.0;   // pixel of field y = 0
    int captionHeight = 0;  // pixels of the caption band at the top
};

FieldLayout layoutField(int width, int height, Vec2 fieldSize);

}  // namespace evoball
