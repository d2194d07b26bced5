#pragma once

#include <array>

#include "perception/feature_vector.hpp"

namespace evoball {

// What each feature measures, in words, indexed by feature code: the name at
// index c describes the value computeFeatures writes at index c. Positions,
// velocities and x directions are those of the deciding side's own view,
// where x = 0 is the goal line it attacks and x = W the one it defends.
extern const std::array<const char*, featureCount> featureNames;

}  // namespace evoball
