#pragma once

#include <variant>

#include "scene/match_choice.hpp"

namespace evoball {

// What evoball-watch shows and how, as its command line gives it.
struct WatchOptions {
    MatchChoice choice;
    double speed = 1.0;  // times real time; 0: as fast as possible
    bool paused = false;
    std::string saveTracePath;  // where to save the trace of what is played; empty: nowhere
};

// Reads the command line: the options, or the exit status to end with at
// once (after --help or --version, or a usage error already printed).
std::variant<WatchOptions, int> parseWatchOptions(int argc, const char* const* argv);

}  // namespace evoball
