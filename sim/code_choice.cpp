/*
 * Turns one environment setting into a yes or no.
 */
#include "sim/code_choice.hpp"

#include <cstdlib>
#include <cstring>

namespace evoball {

bool sse2CodeAsked() {
    // The first call settles it; later changes go unnoticed.
    static const bool asked = [] {
        const char* chosen = std::getenv("EVOBALL_COMPILED_CODE");
        return chosen != nullptr && std::strcmp(chosen, "sse2") == 0;
    }();
    return asked;
}

}  // namespace evoball
