#include "tools/evolve/run_folder.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <sys/stat.h>

#include "tools/evolve/checkpoint.hpp"
#include "tools/evolve/run_files.hpp"

namespace evoball {

namespace fs = std::filesystem;

namespace {

// Largest checkpoint read: far more than a run of any sensible size needs.
constexpr long maximumCheckpointBytes = 1L << 30;

// Reads a whole file, refusing one larger than maximumCheckpointBytes by its
// size before reading it.
bool readWholeFile(const std::string& path, std::string& text, std::string& error) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    struct stat status {};
    if (fstat(fileno(file), &status) != 0 || !S_ISREG(status.st_mode)) {
        std::fclose(file);
        error = path + ": not a regular file";
        return false;
    }
    if (status.st_size > maximumCheckpointBytes) {
        std::fclose(file);
        error = path + ": larger than any checkpoint (" + std::to_string(status.st_size) + " bytes)";
        return false;
    }
    text.clear();
    text.reserve(static_cast<std::size_t>(status.st_size));
    char buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        text.append(buffer, n);
        if (static_cast<long>(text.size()) > maximumCheckpointBytes) break;
    }
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        error = path + ": read error";
        return false;
    }
    return true;
}

}  // namespace

namespace {

// Why folder cannot take a new run because it holds one, or "".
std::string heldRun(const fs::path& root, const std::string& folder) {
    std::error_code ec;
    const std::string advice = "); continue it with --resume or choose another --out";
    for (const char* name : {checkpointFileName, bestFileName, latestFileName, logFileName,
                             panelFileName, selectionFileName}) {
        if (fs::exists(root / name, ec)) return folder + " already holds a run (" + name + advice;
    }
    const fs::path fame = root / hallOfFameFolderName;
    if (fs::exists(fame, ec) && !(fs::is_directory(fame, ec) && fs::is_empty(fame, ec))) {
        return folder + " already holds a run (" + hallOfFameFolderName + advice;
    }
    return "";
}

bool makeHallOfFameFolder(const fs::path& root, std::string& error) {
    std::error_code ec;
    const fs::path fame = root / hallOfFameFolderName;
    fs::create_directories(fame, ec);
    if (ec) {
        error = "cannot create " + fame.string() + ": " + ec.message();
        return false;
    }
    return true;
}

}  // namespace

bool prepareNewRunFolder(const std::string& folder, evoball::FolderLock& lock, std::string& error) {
    std::error_code ec;
    const fs::path root(folder);
    if (fs::exists(root, ec) && !fs::is_directory(root, ec)) {
        error = "--out " + folder + " is not a folder";
        return false;
    }
    // A folder with a lock file is locked first, which touches nothing, so
    // that a run still at work there is named as such. Otherwise the folder
    // is checked before the lock, so a refused run leaves no lock file
    // behind, and again under it, in case another run began in between.
    if (fs::exists(root / evoball::folderLockFileName, ec) && !lock.acquire(folder, error)) return false;
    error = heldRun(root, folder);
    if (!error.empty()) return false;
    fs::create_directories(root, ec);
    if (ec) {
        error = "cannot create " + folder + ": " + ec.message();
        return false;
    }
    if (!lock.held() && !lock.acquire(folder, error)) return false;
    error = heldRun(root, folder);
    return error.empty() && makeHallOfFameFolder(root, error);
}

bool loadCheckpoint(const std::string& folder, evoball::FolderLock& lock, EvolutionState& state,
                    std::string& error) {
    const std::string path = (fs::path(folder) / checkpointFileName).string();
    std::string text, reason;
    // Read once before the lock, so that a folder without a checkpoint is
    // refused untouched, then for good under the lock.
    if (!readWholeFile(path, text, reason)) {
        error = "cannot resume: no readable checkpoint (" + reason + ")";
        return false;
    }
    if (!lock.acquire(folder, error)) return false;
    if (!readWholeFile(path, text, reason)) {
        error = "cannot resume: no readable checkpoint (" + reason + ")";
        return false;
    }
    if (!parseCheckpoint(text, state, reason)) {
        error = "cannot resume: " + path + " is damaged: " + reason;
        return false;
    }
    return makeHallOfFameFolder(fs::path(folder), error);
}

}  // namespace evoball
