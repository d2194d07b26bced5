#pragma once

#include <array>

#include "perception/direction_table.hpp"
#include "sim/body.hpp"
#include "sim/vec2.hpp"

// Number of features; a 7-bit feature code selects one.
inline constexpr int featureCount = 128;

// The 128 numbers a side's rule conditions compare: lengths, dot products and
// components of direction entries 4 to 15, the bodies' distances to the four
// edges, and fixed multiples of the field size. Feature 127 is always 0.
using FeatureVector = std::array<double, featureCount>;

// First fills directions (computeDirections), then overwrites all 128
// features from them and from the side's view of the three positions.
void computeFeatures(FeatureVector& features, DirectionTable& directions, Body self, Body ball,
                     Body opponent, Vec2 fieldSize, bool isRed);
