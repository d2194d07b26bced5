// evoball-record: draws a live match or a trace offscreen, with no display,
// and encodes the pictures as an MP4 or GIF video written whole or not at all.

#include <cstdio>
#include <string>
#include <string_view>
#include <variant>

#include "tools/common/atomic_file.hpp"
#include "tools/common/exit_status.hpp"
#include "tools/common/guarded_main.hpp"
#include "tools/common/progress_line.hpp"
#include "tools/record/offscreen_context.hpp"
#include "tools/record/record_options.hpp"
#include "tools/record/video_encoder.hpp"
#include "tools/scene/scene_painter.hpp"

namespace evoball {

namespace {

constexpr const char* program = "evoball-record";

// Pictures between two updates of the live progress line.
constexpr std::uint64_t progressEvery = 25;

}  // namespace

}  // namespace evoball

using namespace evoball;

static int recordMain(int argc, char** argv) {
    const auto parsed = parseRecordOptions(argc, argv);
    if (const int* status = std::get_if<int>(&parsed)) return *status;
    const RecordOptions& options = std::get<RecordOptions>(parsed);

    // The file is opened first, so a video that could not be written is
    // known before any picture is drawn.
    evoball::AtomicFile out;
    std::string error;
    if (!out.open(options.outPath, error)) return failWith(program, error);

    ChosenPlayback chosen = choosePlayback(options.choice, error);
    if (!chosen.playback) return failWith(program, error);
    Playback& playback = *chosen.playback;
    const bool replay = playback.length() > 0;
    const std::uint64_t lastStep = replay ? playback.length() - 1 : defaultRecordedSteps;
    const std::uint64_t steps = options.steps.value_or(lastStep);
    if (replay && steps > lastStep) {
        return failWith(program, "--steps " + std::to_string(steps) + ": the trace '" +
                    options.choice.tracePath + "' holds " + std::to_string(lastStep) + " steps");
    }

    OffscreenContext context(options.width, options.height);
    if (!context.ready()) return failWith(program, context.error());
    ScenePainter painter;
    if (!painter.ready()) return failWith(program, painter.error());
    VideoEncoder encoder(options.kind, options.width, options.height);
    if (!encoder.good()) return failWith(program, encoder.error());

    SceneCaption caption;
    caption.sides = chosen.sides;
    // A picture every K steps at 3/100 s apart plays K times faster than the match.
    caption.speed = static_cast<double>(options.every);
    const std::uint64_t pictures = steps / options.every + 1;
    evoball::ProgressLine progress;
    for (std::uint64_t step = 0, picture = 0; step <= steps && encoder.good(); ++step) {
        if (step > 0) playback.advance();
        if (step % options.every != 0) continue;
        painter.draw(playback.frame(), caption, options.width, options.height);
        encoder.add(context.finishedPixels());
        ++picture;
        if (picture % progressEvery == 0 || picture == pictures) {
            progress.update("picture " + std::to_string(picture) + " of " +
                            std::to_string(pictures) + ", step " + std::to_string(step));
        }
    }
    progress.close();
    if (!encoder.finish()) return failWith(program, options.outPath + ": " + encoder.error());
    const std::vector<std::uint8_t>& bytes = encoder.bytes();
    if (!out.write(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())) ||
        !out.commit()) {
        return failWith(program, out.error());
    }
    progress.keep(std::to_string(pictures) + " pictures of " + std::to_string(options.width) +
                  " x " + std::to_string(options.height) + " written to " + options.outPath);
    progress.close();
    return evoball::exitDone;
}

int main(int argc, char** argv) { return evoball::guardedMain(program, recordMain, argc, argv); }
