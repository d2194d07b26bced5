#pragma once

#include <string>

#include "tools/evolve/evolution_state.hpp"

namespace evoball {

// The checkpoint format's version, the number on its first line.
// Versions 3 and 4 lack the breeding constants and are read as bred with
// this program's. Version 3 also lacks the candidates' still and plain wins
// and is read without its final selection, which the resumed run plays
// again under today's choice.
// Versions before 3 are refused with a message that names the versions: they
// lack the panel, the richer log and the final selection, which cannot be
// made up afterwards, so their runs cannot be continued.
// Version 5 lacks the lineages (it is read as a run of one) and the log's
// sweeps (read as unknown).
// Version 6 lacks --sweep-matches (read as 0, which its runs played) and
// the log's sweepers (read as unknown) and extra matches (read as 0).
inline constexpr int checkpointVersion = 7;
inline constexpr int oldestReadCheckpointVersion = 3;

// The checkpoint as text: a header line, the run options, the breeding
// constants, the run's length, the panel, the
// counts of what follows, the population that plays next and the hall of
// fame (each genotype in 143 hexadecimal digits), the log records and panel
// rows (each double as the shortest decimal that reads back to the same
// bits), the same for each further lineage, the final selection if made, and last an FNV-1a checksum of
// everything before it, so a truncated or edited file is recognised.
std::string checkpointText(const EvolutionState& state);

// Reads a checkpoint back. Returns false with the reason in `error` when the
// text is not a complete, consistent checkpoint; `state` is then
// unspecified. The checksum and the counts are checked against the text's
// size before anything is allocated for them. Every number is read as the
// command line reads one (readWholeNumber, readReal) within its range, and
// the reason names the line's key and the field. `state.sparring` is left
// as it was.
bool parseCheckpoint(const std::string& text, EvolutionState& state, std::string& error);

}  // namespace evoball
