#pragma once

#include <cstdint>
#include <string>

#include "tools/evolve/evolution_state.hpp"

// Names inside a run's output folder.
inline constexpr const char* bestFileName = "best.txt";
inline constexpr const char* hallOfFameFolderName = "hall-of-fame";
inline constexpr const char* logFileName = "log.csv";
inline constexpr const char* checkpointFileName = "checkpoint";

// A genotype file: 570 characters "0" or "1" and a newline.
std::string genotypeText(const Genotype& genotype);

// log.csv: a header line, then one line per record with the fitness values
// in %.6f and the goals as integers.
std::string logText(const std::vector<GenerationRecord>& records);

// The hall-of-fame file name of a generation: generation-0007.txt.
std::string hallOfFameFileName(std::int64_t generation);

// Replaces path with content as a whole: writes path + ".tmp" and renames it
// over path, so a process stopped at any moment leaves the old or the new
// file, never a part. (No fsync: it guards against a stopped process, not a
// lost machine, and would make every generation wait for the disk.) On
// failure returns false with a message naming the file.
bool replaceFile(const std::string& path, const std::string& content, std::string& error);

// Writes the results of generations fromGeneration onwards from a state:
// their hall-of-fame files, then best.txt (the latest champion) and log.csv,
// if at least one generation is done.
bool writeResults(const std::string& folder, const EvolutionState& state,
                  std::int64_t fromGeneration, std::string& error);

// Writes the checkpoint of a state. It holds everything the other files are
// made from, so a run resumed from it rewrites them all.
bool writeCheckpoint(const std::string& folder, const EvolutionState& state, std::string& error);
