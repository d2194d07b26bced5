#pragma once

#include <array>

#include "perception/direction_table.hpp"

namespace evoball {

// What each direction entry points along, in words, indexed by direction
// code: the name at index c describes the vector computeDirections writes at
// index c, in the deciding side's own view. Entries keep their length, so
// "towards the ball" is the whole vector from self to the ball.
extern const std::array<const char*, directionCount> directionNames;

}  // namespace evoball
