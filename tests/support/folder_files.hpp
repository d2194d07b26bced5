#pragma once

#include <filesystem>
#include <algorithm>
#include <map>
#include <vector>
#include <string>

#include "tests/support/whole_file.hpp"

namespace evoball {

// Every file below a folder, text by relative path: two runs' folders
// compare equal when they hold the same files, byte for byte.
inline std::map<std::string, std::string> filesIn(const std::filesystem::path& folder) {
    std::map<std::string, std::string> files;
    if (!std::filesystem::exists(folder)) return files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            files[std::filesystem::relative(entry.path(), folder).string()] = readWholeFile(entry.path());
        }
    }
    return files;
}

// The names directly inside a folder, sorted.
inline std::vector<std::string> sortedEntries(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace evoball
