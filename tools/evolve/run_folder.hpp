#pragma once

#include <string>

#include "tools/evolve/evolution_state.hpp"

// Makes `folder` ready for a new run: creates it and its hall-of-fame
// folder if need be. Refuses (false, with the reason) a path that is not a
// folder or cannot be created, and a folder that already holds a run's
// files, so that nothing a run wrote is ever overwritten by another.
bool prepareNewRunFolder(const std::string& folder, std::string& error);

// Reads the checkpoint of `folder` for --resume. Refuses a missing or
// damaged checkpoint and one made with other options than `options`.
bool loadCheckpoint(const std::string& folder, const RunOptions& options, EvolutionState& state,
                    std::string& error);
