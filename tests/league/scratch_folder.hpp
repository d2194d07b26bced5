#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

namespace evoball {

// A new empty folder under the temporary folder, removed with all it holds
// when the object goes.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& prefix) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (mkdtemp(pattern.data())) where = pattern;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        if (!where.empty()) std::filesystem::remove_all(where, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return where; }

private:
    std::filesystem::path where;
};

}  // namespace evoball
