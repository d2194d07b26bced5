/*
 * Finds a bundled genotype file by testing candidate folders in order at every call, keeping no
 * result between calls.
 */
#include "match/default_genotypes.hpp"

#include <filesystem>
#include <system_error>
#include <vector>

namespace evoball {

namespace {

namespace fs = std::filesystem;

// The folder of the running program, or empty when /proc cannot say.
fs::path programFolder() {
    std::error_code failed;
    const fs::path program = fs::read_symlink("/proc/self/exe", failed);
    return failed ? fs::path() : program.parent_path();
}

}  // namespace

std::string bundledGenotypePath(const std::string& fileName) {
    std::vector<fs::path> folders;
    if (const fs::path folder = programFolder(); !folder.empty()) {
        // programFolder() has dropped the program's name and parent_path() drops its folder, so
        // /opt/x/bin/tool gives /opt/x/share/evoball/genotypes.
        folders.push_back(folder.parent_path() / "share" / "evoball" / "genotypes");
    }
    folders.emplace_back(EVOBALL_SOURCE_GENOTYPES);
    folders.emplace_back(EVOBALL_INSTALLED_GENOTYPES);
    for (const fs::path& folder : folders) {
        std::error_code failed;
        // With an error_code, a folder that is absent or cannot be searched counts as no match
        // instead of throwing, and the next one is tried.
        if (fs::is_regular_file(folder / fileName, failed)) {
            return (folder / fileName).lexically_normal().string();
        }
    }
    return (fs::path(EVOBALL_SOURCE_GENOTYPES) / fileName).string();
}

std::string bundledRedPath() { return bundledGenotypePath("red.txt"); }
std::string bundledBluePath() { return bundledGenotypePath("blue.txt"); }

}  // namespace evoball
