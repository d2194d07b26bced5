#pragma once

#include <string>

#include "controller/genotype_controller.hpp"

namespace evoball {

// The six rules of a controller's genotype in words, one block per rule,
// each line indented by two spaces and ended by a line feed. A rule that
// cannot add a force (no outcome bit set, or rule weight zero) takes one
// "inactive" line unless showInactive asks for it in full.
std::string explainRules(const GenotypeController& controller, bool showInactive);

}  // namespace evoball
