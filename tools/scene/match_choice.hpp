#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "controller/genotype_controller.hpp"
#include "tools/scene/playback.hpp"

namespace evoball {

// What evoball-watch and evoball-record show: a live match built as
// evoball-run builds it, or the rows of a trace that evoball-run wrote.
struct MatchChoice {
    std::string redSource = redGenotypePath;    // genotype file or "random"
    std::string blueSource = blueGenotypePath;  // genotype file or "random"
    std::optional<std::uint32_t> clockSeconds;  // fixed calendar second; none: the real clock
    std::string tracePath;                      // a trace to replay; empty: a live match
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
    std::string sides;  // "red.txt vs blue.txt", or "replay of run.csv"
};

// Builds the live match or reads the trace as reading says. On failure (an
// unreadable genotype file, a trace that is not one, or with asPlayed one
// whose first row is not) gives no playback and sets error to the one line
// that says why.
ChosenPlayback choosePlayback(const MatchChoice& choice, TraceReading reading, std::string& error);

// How the caption names a side's genotype: the file's name without its
// folders, or "random" with the calendar second that drew it.
std::string sourceName(const std::string& source, std::uint32_t clockSeconds);

}  // namespace evoball
