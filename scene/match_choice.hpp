#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "controller/genotype_controller.hpp"
#include "match/default_genotypes.hpp"
#include "scene/playback.hpp"

namespace evoball {

// What evoball-watch and evoball-record show: a live match built as
// evoball-run builds it, or the rows of a trace that evoball-run wrote.
struct MatchChoice {
    // Genotype file or "random"; by default the bundled pair.
    std::string redSource = bundledRedPath();
    std::string blueSource = bundledBluePath();
    std::optional<std::uint32_t> clockSeconds;  // fixed calendar second; none: a ticking clock
    // The second a ticking clock starts from; none: the real clock's second
    // when the match is built. Only without clockSeconds.
    std::optional<std::uint32_t> clockFrom;
    std::string tracePath;                      // a trace to replay; empty: a live match
    // The controller of a side that a person steers, for a source that names
    // one ("keys"), or empty for a genotype source; unset: every source is a
    // genotype's.
    std::function<std::unique_ptr<Controller>(const std::string& source)> personSide;
};

// How a trace is read.
enum class TraceReading {
    whole,     // all of it before anything is shown, so a bad row anywhere is refused
               // first and the replay can go back and restart (ReplayPlayback)
    asPlayed,  // row by row as the replay goes forwards (StreamedReplay)
};

// The playback chosen, with what the caption says it shows.
struct ChosenPlayback {
    std::unique_ptr<Playback> playback;
    std::string sides;  // "red.txt vs blue.txt", "you vs blue.txt", or "replay of run.csv"
    std::optional<std::uint32_t> tickingFrom;  // a live match's ticking clock's first second
};

// Builds the live match or reads the trace as reading says. On failure (an
// unreadable genotype file, a trace that is not one, or with asPlayed one
// whose first row is not) gives no playback and sets error to the one line
// that says why.
ChosenPlayback choosePlayback(const MatchChoice& choice, TraceReading reading, std::string& error);

// The line that names the second a live match's clock ticks from when the
// command line did not ("ticking clock from C: --clock-from C plays this
// match again"), or empty.
std::string tickingClockNote(const MatchChoice& choice, const ChosenPlayback& chosen);

// How the caption names a side's genotype: the file's name without its
// folders, or "random" with the calendar second that drew it.
std::string sourceName(const std::string& source, std::uint32_t clockSeconds);

}  // namespace evoball
