/*
 * Ties the command-line options that choose a match to the fields of a MatchChoice, and refuses a
 * mix of replay and live options. addMatchOptions belongs before the command line is parsed and
 * checkMatchOptions after it, since the check counts the options that were given.
 */
#include "tools/scene/match_options.hpp"

#include <limits>

namespace evoball {

void addMatchOptions(evoball::ToolCommandLine& line, MatchChoice& choice) {
    line.genotypeSource("--red", choice.redSource,
                        "Red's genotype: a file of 570 '0'/'1' characters, or the keyword random");
    line.genotypeSource("--blue", choice.blueSource, "Blue's genotype, as for --red");
    line.wholeNumber("--clock", choice.clockSeconds, 0, std::numeric_limits<std::uint32_t>::max(),
                     "Fixed calendar second that every kick-off and every random genotype reads: "
                     "the same match as evoball-run --clock plays; without it the real clock",
                     "SECONDS");
    line.text("--trace", choice.tracePath, "FILE",
              "Replay this trace of evoball-run --trace instead of playing a live match");
}

std::optional<int> checkMatchOptions(evoball::ToolCommandLine& line) {
    CLI::App& app = line.app();
    // Counts what was typed rather than looking at MatchChoice, whose red and blue sources hold
    // default paths even when neither option is given.
    if (app.count("--trace") == 0) return std::nullopt;
    for (const char* live : {"--red", "--blue", "--clock"}) {
        if (app.count(live) > 0) {
            return line.usageError(std::string("--trace replays a recorded match; ") + live +
                                   " chooses a live one");
        }
    }
    return std::nullopt;
}

}  // namespace evoball
