#pragma once

#include <string>

#include "controller/genotype_controller.hpp"

#ifndef EVOBALL_SOURCE_DIR
#error "EVOBALL_SOURCE_DIR must name the repository's root folder"
#endif

namespace evoball {

// A genotype file of the repository (a path from its root), read as the
// programs read it.
inline Genotype loadBenchGenotype(const std::string& relativePath) {
    const std::string path = std::string(EVOBALL_SOURCE_DIR) + "/" + relativePath;
    Random random;
    return GenotypeController(path.c_str(), random, CalendarClock::fixed(1)).genotype();
}

}  // namespace evoball
