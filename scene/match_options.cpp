/*
 * Declares the options that fill a MatchChoice and refuses a trace mixed with those of a live
 * match. addMatchOptions runs before parsing and checkMatchOptions after it, since the check
 * counts what the command line gave.
 */
#include "scene/match_options.hpp"

#include <limits>

namespace evoball {

void addMatchOptions(evoball::ToolCommandLine& line, MatchChoice& choice) {
    line.genotypeSource("--red", choice.redSource,
                        "Red's genotype: a file of 570 '0'/'1' characters, or the keyword random");
    line.genotypeSource("--blue", choice.blueSource, "Blue's genotype, as for --red");
    CLI::Option* fixed = line.wholeNumber(
        "--clock", choice.clockSeconds, 0, std::numeric_limits<std::uint32_t>::max(),
        "Fixed calendar second that every kick-off and every random genotype reads: the same "
        "match as evoball-run --clock plays, every kick-off the same",
        "SECONDS");
    // The exclusion makes the parser itself refuse --clock together with --clock-from, in either
    // order.
    line.wholeNumber("--clock-from", choice.clockFrom, 0, std::numeric_limits<std::uint32_t>::max(),
                     "A ticking clock from calendar second C: every kick-off reads C + the whole "
                     "simulated seconds played, the same match as evoball-run --clock-from C "
                     "plays; without it or --clock the clock ticks from the real clock's second "
                     "at start, which is printed",
                     "C")
        ->excludes(fixed);
    line.text("--trace", choice.tracePath, "FILE",
              "Replay this trace of evoball-run --trace instead of playing a live match");
}

std::optional<int> checkMatchOptions(evoball::ToolCommandLine& line) {
    CLI::App& app = line.app();
    if (app.count("--trace") == 0) return std::nullopt;
    // Counts appearances, not values, so --red with its default path is refused too. The error
    // names the first match in this list: --clock 5 --red a.txt with --trace reports --red.
    for (const char* live : {"--red", "--blue", "--clock", "--clock-from"}) {
        if (app.count(live) > 0) {
            return line.usageError(std::string("--trace replays a recorded match; ") + live +
                                   " chooses a live one");
        }
    }
    return std::nullopt;
}

}  // namespace evoball
