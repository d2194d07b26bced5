#pragma once

#include <cstdint>
#include <string>

#include "match/genotype_source.hpp"
#include "tools/evolve/evolution_state.hpp"

namespace evoball {

// Names inside a run's output folder.
inline constexpr const char* bestFileName = "best.txt";
inline constexpr const char* latestFileName = "latest.txt";
inline constexpr const char* hallOfFameFolderName = "hall-of-fame";
inline constexpr const char* logFileName = "log.csv";
inline constexpr const char* panelFileName = "panel.csv";
inline constexpr const char* selectionFileName = "final-selection.csv";
inline constexpr const char* checkpointFileName = "checkpoint";
inline constexpr const char* refineFileName = "refine.csv";

// Generations over which log.csv's swept_share counts the champions that
// won every match.
inline constexpr std::int64_t sweptWindow = 100;

// log.csv: a header line, then one line per record: the fitness values in
// %.6f, the champion's goals, the goalless share in %.4f, the distinct
// genotypes, the mean Hamming distance in %.2f, the matches played, swept
// (1 when the champion won every match) and swept_share, the share of
// sweeps over the last sweptWindow generations (%.2f); both empty where
// unknown.
std::string logText(const std::vector<GenerationRecord>& records);

// panel.csv: a header line, then one line per row: the generation, the
// overall and the worst score in percent (%.1f), the mean goalless share
// of the evolution's matches over the generations since the previous row,
// in percent (%.1f), then for each member its score in percent and its
// wins-draws-losses.
std::string panelText(const std::vector<PanelMember>& panel, const std::vector<PanelRecord>& rows,
                      const std::vector<GenerationRecord>& records);

// final-selection.csv: a header line, then one line per candidate: its name
// (generation-NNNN for a champion, elite-N for an elite), its mean and
// worst score and its still and plain wins in percent (%.2f), its wins,
// draws and losses, and 1 for the one chosen, 0 for the others.
std::string selectionText(const FinalSelection& selection);

// refine.csv: a header line, then one line per refinement round: its
// number, its best child (0: none beat the player), that child's change
// (bits flipped, or -(k + 1) for rule k taken from a pool member), the
// player's and the child's mean score over the pool in percent (%.2f), both
// again over the round's and the confirmation's clocks (empty without a
// child), and 1 when the child took the player's place.
std::string refineText(const Refinement& refinement);

// The folder of lineage k > 0's files inside a run's folder: lineage-3.
std::string lineageFolderName(std::int64_t lineage);

// The hall-of-fame file name of a generation: generation-0007.txt.
std::string hallOfFameFileName(std::int64_t generation);

// Every file is written whole or not at all (evoball::writeWholeFile): a
// process stopped at any moment leaves the old or the new file, never a
// part, and the next run removes the temporary file it left. (No fsync: it
// guards against a stopped process, not a lost machine, and would make
// every generation wait for the disk.)

// Writes the results of generations fromGeneration onwards from a state:
// their hall-of-fame files, then latest.txt (the latest champion), log.csv
// and panel.csv, if at least one generation is done, the same of every
// further lineage k in the folder lineage-k, and best.txt and
// final-selection.csv once the final selection is made. A candidate of
// lineage k > 0 is named lineage-k/generation-NNNN or lineage-k/elite-N.
bool writeResults(const std::string& folder, const EvolutionState& state,
                  std::int64_t fromGeneration, std::string& error);

// Writes the checkpoint of a state. It holds everything the other files are
// made from, so a run resumed from it rewrites them all.
bool writeCheckpoint(const std::string& folder, const EvolutionState& state, std::string& error);

}  // namespace evoball
