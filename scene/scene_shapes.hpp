#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "scene/caption_text.hpp"
#include "scene/field_layout.hpp"
#include "scene/scene_colours.hpp"
#include "scene/scene_frame.hpp"

namespace evoball {

// One flat shape of the field, in field units (x right, y up), drawn in
// order, each over the ones before it.
struct FieldShape {
    enum class Kind {
        rectangle,  // filled: left, bottom, right, top
        disc,       // filled: centre x, y, radius
        circle,     // outline: centre x, y, radius
        line,       // from x, y to x, y
        triangle,   // filled: three corners x, y
    };
    Kind kind = Kind::rectangle;
    SceneColour colour{};
    float lineWidth = 0.0f;  // pixels, for circle and line; 0 for the filled kinds
    float at[6] = {};        // the kind's numbers in the order above, the rest 0
};

// A piece of caption text in one colour.
struct CaptionPiece {
    SceneColour colour{};
    std::string text;
};

// One caption line, its pieces side by side, centred in the window's width
// (starting at pixel 0 when wider than the window).
struct CaptionLine {
    int pixelSize = 0;  // the font's size in pixels
    int baseline = 0;   // window pixels from the bottom edge
    std::vector<CaptionPiece> pieces;
};

// The whole picture of a window of width x height pixels, independent of how
// it is drawn: the background, the field's shapes under the layout's
// transform, then the caption band across the top with the score and the
// status line. OpenGL (ScenePainter) and the browser page draw it.
struct ScenePicture {
    int width = 0, height = 0;  // pixels
    FieldLayout layout;         // where the field's units land in the window
    std::vector<FieldShape> field;
    // How many of field's first shapes depend on the field's size alone
    // (the grass, its lines and the goal marks): the same in every picture
    // of a match; the moving ones (trail, arrows, players, ball) follow.
    std::size_t stillShapes = 0;
    CaptionLine score;   // "red 1 : 0 blue" in the sides' colours
    CaptionLine status;  // the names, the step, the time, the speed, "paused"
};

// With a measure of the status line's font, the status line is fitted to
// the width (layoutStatus: smaller, then with the names cut); without one it
// is the whole line at its nominal size.
ScenePicture scenePicture(const SceneFrame& frame, const SceneCaption& caption, int width,
                          int height, const TextMeasure* statusMeasure = nullptr);

}  // namespace evoball
