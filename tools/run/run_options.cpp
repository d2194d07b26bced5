/*
 * Turns the command line into either the settings of one match or an exit status to end with at
 * once. Every option is first declared on one line object together with the variable it fills, and
 * argv is read only by the parse call that follows. A new option therefore has to be declared
 * before that call, and its variable has to live until then.
 */
#include "tools/run/run_options.hpp"

#include <limits>

#include "cli/command_line.hpp"

namespace evoball {

std::variant<HeadlessMatchOptions, int> parseHeadlessMatchOptions(int argc, const char* const* argv) {
    HeadlessMatchOptions options;
    evoball::ToolCommandLine line(
        runProgram,
        "Plays one match between two genotype controllers without a window, one physics step "
        "of 0.03 s per frame, and prints the final score and step count as \"score R : L   "
        "time : STEPS\".");
    line.genotypeSource("--red", options.redSource,
                        "Red's genotype: a file of 570 '0'/'1' characters, or the keyword random");
    line.genotypeSource("--blue", options.blueSource, "Blue's genotype, as for --red");
    // The status line prints the count as a signed 64-bit number.
    line.wholeNumber("--steps", options.steps, 0, std::numeric_limits<std::int64_t>::max(),
                     "Frames to play");
    // Kept so that --clock-from can exclude it: runMain tests clockSeconds first, so with both
    // given the ticking clock would go unused. The upper bound, 4294967295, is the largest second
    // the 32-bit field holds.
    CLI::Option* fixed = line.wholeNumber(
        "--clock", options.clockSeconds, 0, std::numeric_limits<std::uint32_t>::max(),
        "Fixed calendar second that every kick-off and every random genotype reads, making the "
        "run reproducible (every kick-off the same); without it or --clock-from the real clock "
        "is read",
        "SECONDS");
    line.wholeNumber("--clock-from", options.clockFrom, 0, std::numeric_limits<std::uint32_t>::max(),
                     "A ticking clock started at calendar second C: every kick-off reads C + the "
                     "whole simulated seconds played so far, so kick-offs vary from goal to goal "
                     "and the run is the same for the same C",
                     "C")
        ->excludes(fixed);
    // A plain string takes the argument because runMain treats any value in the optional field as
    // a request for a trace.
    std::string tracePath;
    line.text("--trace", tracePath, "FILE",
              "Write a CSV row of the state after the first kick-off and after every step to FILE "
              "(- for standard output; the score line then goes to standard error)");
    line.flag("--missing-as-zeros", options.missingAsZeros,
              "Play a genotype file that cannot be read as all zeros, after the viewer's message "
              "\"achtung : cannot find file FILE\" on standard output, as the viewer does");
    if (const std::optional<int> status = line.parse(argc, argv)) return *status;
    // An empty path leaves the field unset, so the match is played untraced.
    if (!tracePath.empty()) options.tracePath = tracePath;
    return options;
}

}  // namespace evoball
