#pragma once

#include <array>

#include "perception/direction_table.hpp"
#include "sim/body.hpp"
#include "sim/vec2.hpp"

// Number of features; a 7-bit feature code selects one.
inline constexpr int featureCount = 128;

// The feature layout, group by group, each group right after the one before.
// Feature codes in saved genotypes index it: moving a group changes what
// every saved genotype means.
inline constexpr int firstDescribedDirection = 4;  // entries 4 to 15 are described
inline constexpr int describedDirections = 12;
inline constexpr int firstLengthFeature = 0;      // |d4| .. |d15|
inline constexpr int firstEdgeFeature = 12;       // self, opponent, ball: y, H - y, x, W - x
inline constexpr int firstDotFeature = 24;        // d_i . d_j, i < j, without (9, 15)
inline constexpr int firstComponentFeature = 89;  // d4.x, d4.y .. d15.x, d15.y
inline constexpr int firstFieldFeature = 113;     // multiples of W and H, W × H, W / H
inline constexpr int alwaysZeroFeature = 127;
static_assert(firstDescribedDirection + describedDirections == directionCount);
static_assert(firstEdgeFeature == firstLengthFeature + describedDirections);
static_assert(firstDotFeature == firstEdgeFeature + 3 * 4);
static_assert(firstComponentFeature ==
              firstDotFeature + describedDirections * (describedDirections - 1) / 2 - 1);
static_assert(firstFieldFeature == firstComponentFeature + 2 * describedDirections);
static_assert(alwaysZeroFeature == firstFieldFeature + 14);
static_assert(alwaysZeroFeature + 1 == featureCount);

// The 128 numbers a side's rule conditions compare: lengths, dot products and
// components of direction entries 4 to 15, the bodies' distances to the four
// edges, and fixed multiples of the field size. Feature 127 is always 0.
using FeatureVector = std::array<double, featureCount>;

// First fills directions (computeDirections), then overwrites all 128
// features from them and from the side's view of the three positions.
void computeFeatures(FeatureVector& features, DirectionTable& directions, Body self, Body ball,
                     Body opponent, Vec2 fieldSize, bool isRed);
