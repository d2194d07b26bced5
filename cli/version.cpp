/*
 * Joins the program name and the build's version macros into one line, omitting an empty commit.
 */
#include "cli/version.hpp"

#include "version_info.hpp"

namespace evoball {

std::string versionText(const std::string& program) {
    std::string text = program + " " + EVOBALL_VERSION;
    const std::string commit = EVOBALL_COMMIT;
    if (!commit.empty()) text += " (commit " + commit + ")";
    return text + "\n";
}

}  // namespace evoball
