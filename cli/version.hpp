#pragma once

#include <string>

namespace evoball {

// What --version prints, newline included: "evoball-run 0.1" and, when the
// build came from a git checkout, " (commit 1a2b3c4d5e6f)" with "-modified"
// after the hash if the checkout had uncommitted changes at build time.
std::string versionText(const std::string& program);

}  // namespace evoball
