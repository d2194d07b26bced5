#pragma once

#include <cstdio>
#include <string>

#include "tests/support/test_support.hpp"

namespace evoball {

// A checkpoint's text, changed, with its checksum line made anew over all
// that comes before it, as someone who forges a checkpoint would: the
// text's last line, its old checksum line, is replaced.
inline std::string resummed(std::string text) {
    const std::size_t last = text.rfind('\n', text.size() - 2);
    text.resize(last == std::string::npos ? 0 : last + 1);
    char line[64];
    std::snprintf(line, sizeof line, "checksum %016llx\n", static_cast<unsigned long long>(fnv1a(text)));
    return text + line;
}

}  // namespace evoball
