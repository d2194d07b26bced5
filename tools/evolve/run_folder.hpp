#pragma once

#include <string>

#include "files/folder_lock.hpp"
#include "tools/evolve/evolution_state.hpp"

namespace evoball {

// Makes `folder` ready for a new run and takes its lock for the whole run:
// creates it and its hall-of-fame folder if need be. Refuses (false, with
// the reason) a path that is not a folder or cannot be created, a folder
// that another run holds, and a folder that already holds a run's files, so
// that nothing a run wrote is ever overwritten by another.
bool prepareNewRunFolder(const std::string& folder, evoball::FolderLock& lock, std::string& error);

// Takes the lock of `folder` and reads its checkpoint for --resume. Refuses
// a missing or damaged checkpoint and a folder that another run holds.
bool loadCheckpoint(const std::string& folder, evoball::FolderLock& lock, EvolutionState& state,
                    std::string& error);

}  // namespace evoball
