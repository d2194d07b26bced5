// Match.picture: the picture evoball-record draws of a match, drawn by the
// same painter into Mesa's offscreen context.

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <pybind11/numpy.h>

#include "python/picture_binding.hpp"
#include "python/whole_number_argument.hpp"
#include "scene/offscreen_context.hpp"
#include "scene/playback.hpp"
#include "scene/scene_painter.hpp"

namespace py = pybind11;

namespace evoball::python {

namespace {

// Largest side of a picture, in pixels: a 4096 x 4096 picture is 64 MiB.
constexpr std::uint64_t largestPictureSide = 4096;

// One offscreen context and painter per picture size, made when a picture
// of that size is first asked for and kept (the painter's fonts belong to
// the context that was current when it was made). Used with the
// interpreter's lock held, so by one thread at a time.
struct Canvas {
    std::unique_ptr<OffscreenContext> context;
    std::unique_ptr<ScenePainter> painter;
};

Canvas& canvasOf(int width, int height) {
    static std::map<std::pair<int, int>, Canvas> canvases;
    Canvas& canvas = canvases[{width, height}];
    if (!canvas.context) {
        canvas.context = std::make_unique<OffscreenContext>(width, height);
        if (!canvas.context->ready()) {
            const std::string error = canvas.context->error();
            canvas.context.reset();
            throw py::value_error("cannot draw offscreen: " + error);
        }
        canvas.painter = std::make_unique<ScenePainter>();
        if (!canvas.painter->ready()) {
            const std::string error = canvas.painter->error();
            canvases.erase({width, height});
            throw py::value_error("cannot draw the scene: " + error);
        }
    }
    return canvas;
}

}  // namespace

py::array_t<std::uint8_t> matchPicture(const SteppedMatch& core, const std::string& sides,
                                       py::handle width, py::handle height) {
    const int w = static_cast<int>(wholeNumberArgument(width, "width", 16, largestPictureSide));
    const int h = static_cast<int>(wholeNumberArgument(height, "height", 16, largestPictureSide));
    if (!core.recording) throw py::value_error("this match keeps no trace to draw from");
    // The latest rows, enough for the ball's trail, replayed as
    // evoball-record replays a trace; the score is the whole match's.
    const std::size_t columns = SteppedMatch::traceColumns;
    const std::size_t count = core.rows.size() / columns;
    const std::size_t first = count > BallTrail::capacity + 1 ? count - BallTrail::capacity - 1 : 0;
    std::vector<TraceRow> rows;
    for (std::size_t r = first; r < count; ++r) {
        const double* row = core.rows.data() + r * columns;
        TraceRow traced;
        traced.step = static_cast<std::uint64_t>(row[0]);
        traced.result = static_cast<int>(row[1]);
        const auto places = traceRowValues(traced);
        for (int k = 0; k < traceValueCount; ++k) *places[k] = row[2 + k];
        rows.push_back(traced);
    }
    ReplayPlayback playback(std::move(rows));
    while (playback.advance()) {
    }
    SceneFrame frame = playback.frame();
    frame.redGoals = core.counters.leftGoals;
    frame.blueGoals = core.counters.rightGoals;
    SceneCaption caption;
    caption.sides = sides;

    Canvas& canvas = canvasOf(w, h);
    canvas.painter->draw(frame, caption, w, h);
    const std::uint8_t* rgba = canvas.context->finishedPixels();
    py::array_t<std::uint8_t> out({static_cast<py::ssize_t>(h), static_cast<py::ssize_t>(w),
                                   py::ssize_t{3}});
    std::uint8_t* rgb = out.mutable_data();
    for (std::size_t p = 0; p < static_cast<std::size_t>(w) * static_cast<std::size_t>(h); ++p) {
        std::copy(rgba + 4 * p, rgba + 4 * p + 3, rgb + 3 * p);
    }
    return out;
}

}  // namespace evoball::python
