#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "tests/scratch_folder.hpp"
#include "tests/whole_file.hpp"

// Every file below a folder, text by relative path: two runs' folders
// compare equal when they hold the same files, byte for byte.
inline std::map<std::string, std::string> filesIn(const std::filesystem::path& folder) {
    std::map<std::string, std::string> files;
    if (!std::filesystem::exists(folder)) return files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            files[std::filesystem::relative(entry.path(), folder).string()] = readWholeFile(entry.path().string());
        }
    }
    return files;
}
