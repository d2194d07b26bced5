// evoball-record: draws a live match or a trace offscreen, with no display,
// and encodes the pictures as an MP4 or GIF video written whole or not at all.

#include <csignal>
#include <cstdio>
#include <limits>
#include <string>
#include <string_view>
#include <variant>

#include "cli/exit_status.hpp"
#include "cli/guarded_main.hpp"
#include "cli/progress_line.hpp"
#include "scene/offscreen_context.hpp"
#include "tools/record/record_options.hpp"
#include "tools/record/recording_file.hpp"
#include "tools/record/video_encoder.hpp"
#include "scene/scene_painter.hpp"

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

    // Past a file-size limit a write should fail and be reported, with the
    // partial video removed, rather than end the process.
    std::signal(SIGXFSZ, SIG_IGN);

    // The file is opened first, so a video that could not be written is
    // known before any picture is drawn.
    evoball::RecordingFile out;
    std::string error;
    if (!out.open(options.outPath, error)) return failWith(program, error);

    // A trace is read as it is recorded: no further than --steps, and in
    // the same memory however long it is.
    ChosenPlayback chosen = choosePlayback(options.choice, TraceReading::asPlayed, error);
    if (!chosen.playback) return failWith(program, error);
    if (const std::string note = tickingClockNote(options.choice, chosen); !note.empty()) {
        std::fprintf(stderr, "%s: %s\n", program, note.c_str());
    }
    Playback& playback = *chosen.playback;
    const bool replay = !options.choice.tracePath.empty();
    // Without --steps a replay records up to its last row, wherever that is.
    const bool toTheEnd = replay && !options.steps;
    const std::uint64_t steps = options.steps.value_or(
        toTheEnd ? std::numeric_limits<std::uint64_t>::max() : defaultRecordedSteps);

    OffscreenContext context(options.width, options.height, OffscreenContext::PictureCopies::kept);
    if (!context.ready()) return failWith(program, context.error());
    ScenePainter painter;
    if (!painter.ready()) return failWith(program, painter.error());
    painter.setRowsDown(context.rowsDown());
    VideoEncoder encoder(options.kind, options.width, options.height, out);
    if (!encoder.good()) return failWith(program, encoder.error());

    SceneCaption caption;
    caption.sides = chosen.sides;
    // A picture every K steps at 3/100 s apart plays K times faster than the match.
    caption.speed = static_cast<double>(options.every);
    const std::string ofPictures =
        toTheEnd ? std::string() : " of " + std::to_string(steps / options.every + 1);
    evoball::ProgressLine progress;
    std::uint64_t pictures = 0;
    // The frame whose still picture the context keeps, if it keeps one.
    bool kept = false;
    SceneFrame keptFrame;
    for (std::uint64_t step = 0; step <= steps && encoder.good(); ++step) {
        if (step > 0 && !playback.advance()) {
            progress.close();
            if (!playback.problem().empty()) return failWith(program, playback.problem());
            if (!toTheEnd) {
                return failWith(program, "--steps " + std::to_string(steps) + ": the trace '" +
                                             options.choice.tracePath + "' holds " +
                                             std::to_string(step - 1) + " steps");
            }
            break;
        }
        if (step % options.every != 0) continue;
        // What does not move is drawn once and copied into every picture
        // until a goal (the copy is cheaper to make than the drawing).
        const SceneFrame& frame = playback.frame();
        if (kept && ScenePainter::sameStillPicture(keptFrame, frame)) {
            context.restorePicture();
        } else {
            painter.drawStill(frame, caption, options.width, options.height);
            kept = context.keepPicture();
            keptFrame = frame;
        }
        painter.drawMoving(frame, caption, options.width, options.height);
        encoder.add(context.finishedPixels());
        ++pictures;
        if (pictures % progressEvery == 0 || step == steps) {
            progress.update("picture " + std::to_string(pictures) + ofPictures + ", step " +
                            std::to_string(step));
        }
    }
    progress.close();
    // A write that failed is named by the file; anything else by the encoder.
    if (!encoder.finish() || !out.commit()) {
        return failWith(program, !out.error().empty() ? out.error()
                                                      : options.outPath + ": " + encoder.error());
    }
    progress.keep(std::to_string(pictures) + " pictures of " + std::to_string(options.width) +
                  " x " + std::to_string(options.height) + " written to " + options.outPath);
    progress.close();
    return evoball::exitDone;
}

int main(int argc, char** argv) { return evoball::guardedMain(program, recordMain, argc, argv); }
