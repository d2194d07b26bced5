#pragma once

#include <array>
#include <cmath>

#include "perception/direction_table.hpp"
#include "sim/body.hpp"
#include "sim/vec2.hpp"

namespace evoball {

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

// |d|: the square root of d.x × d.x + d.y × d.y, each product rounded
// before the sum.
inline double lengthOf(Vec2 d) { return std::sqrt(d.x * d.x + d.y * d.y); }

// A position's distance to edge e (0 to 3) of the field in the side's view:
// p.y, H − p.y, p.x, W − p.x.
inline double edgeDistance(Vec2 position, Vec2 fieldSize, int edge) {
    switch (edge) {
        case 0: return position.y;
        case 1: return fieldSize.y - position.y;
        case 2: return position.x;
        default: return fieldSize.x - position.x;
    }
}

// Features 113 to 127, which depend on the field size alone: 5, 3, 0.3, 0.1,
// 0.03 and 0.01 times W and H (W first), W × H, W / H and 0.
inline constexpr int fieldFeatureCount = featureCount - firstFieldFeature;
using FieldFeatures = std::array<double, fieldFeatureCount>;
FieldFeatures fieldFeatures(Vec2 fieldSize);

// Two direction entries whose dot product is a feature.
struct EntryPair {
    int first;
    int second;
};

// The pairs i < j of entries 4 to 15 whose dot products are features 24 to
// 88, by i then j. The pair (9, 15) has no feature, which keeps the vector at
// 128 entries.
inline constexpr int dotFeatureCount = firstComponentFeature - firstDotFeature;
inline constexpr std::array<EntryPair, dotFeatureCount> dotProductPairs = [] {
    std::array<EntryPair, dotFeatureCount> pairs{};
    int n = 0;
    for (int i = firstDescribedDirection; i < directionCount; ++i) {
        for (int j = i + 1; j < directionCount; ++j) {
            if (i != 9 || j != 15) pairs[n++] = EntryPair{i, j};
        }
    }
    return pairs;
}();

}  // namespace evoball
