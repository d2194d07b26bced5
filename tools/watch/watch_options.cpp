/*
 * Builds the options by registering each one with the field it fills, parsing, and then checking
 * what one option's own range cannot express. The stages run in order, and the first that yields
 * an exit status ends the function with it. The caller thus gets either options that passed the
 * checks or a status, not both.
 */
#include "tools/watch/watch_options.hpp"

#include "cli/command_line.hpp"
#include "scene/match_options.hpp"
#include "scene/real_time_pace.hpp"

namespace evoball {

std::variant<WatchOptions, int> parseWatchOptions(int argc, const char* const* argv) {
    WatchOptions options;
    evoball::ToolCommandLine line(
        "evoball-watch",
        "Shows a match in a window at real speed: a live match built as evoball-run builds "
        "it, or a trace of evoball-run --trace. Keys: space pauses and resumes, + and - double "
        "and halve the speed, 0 runs as fast as possible and 1 at real time, right arrow or . "
        "steps one step, left arrow or , steps one step "
        "back in a replay, r restarts, t shows or hides the ball's trail, q or Escape ends. "
        "To play against a genotype yourself, give --red or --blue the word keys (the arrow "
        "keys or WASD steer, eight directions, no key no force) or mouse (the force points "
        "towards the pointer while a button is held); the caption calls that side you.");
    addMatchOptions(line, options.choice);
    line.real("--speed", options.speed, 0.0, RealTimePace::fastest,
              "Times real time (one step per 0.03 s); 0 runs as fast as possible", "X");
    line.flag("--paused", options.paused, "Start paused, at step 0");
    line.text("--save-trace", options.saveTracePath, "FILE",
              "When the window ends, write the trace of the match played since the latest "
              "start or restart to FILE, as evoball-run --trace writes one (--trace FILE "
              "replays it)");
    // The fields hold the user's values only after this call, so the checks below must follow it.
    if (const std::optional<int> status = line.parse(argc, argv)) return *status;
    if (const std::optional<int> status = checkMatchOptions(line)) return *status;
    // Both paths are empty unless given, so this refuses only the two options together.
    if (!options.saveTracePath.empty() && !options.choice.tracePath.empty()) {
        return line.usageError("--save-trace saves a live match; --trace replays a recorded one");
    }
    // The range registered for --speed begins at 0 so that 0 can be given, which also lets through
    // the values between 0 and the slowest speed. They are refused here, while 0 passes because it
    // means no pacing at all.
    if (options.speed != 0.0 && options.speed < RealTimePace::slowest) {
        return line.usageError("--speed: " + evoball::realText(options.speed) +
                               " is neither 0 nor from " +
                               evoball::realText(RealTimePace::slowest) + " to " +
                               evoball::realText(RealTimePace::fastest));
    }
    return options;
}

}  // namespace evoball
