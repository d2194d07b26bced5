#pragma once

#include <string>

#include "tools/evolve/evolution_state.hpp"

// The checkpoint as text: a header line, the run options, the number of
// finished generations, the population that plays next and the hall of fame
// (each genotype in 143 hexadecimal digits), the log records (each double as
// the shortest decimal that reads back to the same bits) and
// last an FNV-1a checksum of everything before it, so a truncated or edited
// file is recognised.
std::string checkpointText(const EvolutionState& state);

// Reads a checkpoint back. Returns false with the reason in `error` when the
// text is not a complete, consistent checkpoint; `state` is then unspecified.
bool parseCheckpoint(const std::string& text, EvolutionState& state, std::string& error);
