#pragma once

#include "cli/command_line.hpp"
#include "scene/match_choice.hpp"

namespace evoball {

// The options that choose what evoball-watch and evoball-record show, the
// same in both: --red, --blue and --clock for a live match built as
// evoball-run builds it, or --trace for a trace that evoball-run wrote.
void addMatchOptions(evoball::ToolCommandLine& line, MatchChoice& choice);

// After parsing: the usage error for a --trace given together with an option
// of a live match, or nothing when the choice is one or the other.
std::optional<int> checkMatchOptions(evoball::ToolCommandLine& line);

}  // namespace evoball
