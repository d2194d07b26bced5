#pragma once

#include <cstdint>

#include "perception/direction_table.hpp"
#include "perception/feature_vector.hpp"

// How to compute one feature on its own, for a decision that needs only a
// few of the 128: featureValue gives, bit for bit, the value computeFeatures
// writes at the same code, because it does the same operations on the same
// operands in the same order.
struct FeatureRecipe {
    enum Kind : std::uint8_t {
        length,      // |d[first]|
        edge,        // edgeDistance of body `first` (0 self, 1 opponent, 2 ball), edge `second`
        dotProduct,  // d[first]·d[second]
        component,   // d[first].x (second 0) or d[first].y (second 1)
        field,       // FieldFeatures[first]
    };
    Kind kind = field;
    std::uint8_t code = 0;  // the feature this computes, 0 to 127
    std::uint8_t first = 0;
    std::uint8_t second = 0;
};

// The recipe of feature `code` (0 to 127).
constexpr FeatureRecipe featureRecipe(int code) {
    using K = FeatureRecipe::Kind;
    const auto byte = [](int value) { return static_cast<std::uint8_t>(value); };
    if (code < firstEdgeFeature) {
        return {K::length, byte(code), byte(firstDescribedDirection + code), 0};
    }
    if (code < firstDotFeature) {
        const int offset = code - firstEdgeFeature;
        return {K::edge, byte(code), byte(offset / 4), byte(offset % 4)};
    }
    if (code < firstComponentFeature) {
        const EntryPair pair = dotProductPairs[code - firstDotFeature];
        return {K::dotProduct, byte(code), byte(pair.first), byte(pair.second)};
    }
    if (code < firstFieldFeature) {
        const int offset = code - firstComponentFeature;
        return {K::component, byte(code), byte(firstDescribedDirection + offset / 2),
                byte(offset % 2)};
    }
    return {K::field, byte(code), byte(code - firstFieldFeature), 0};
}

// Bit k set: the recipe reads direction entry k.
constexpr std::uint16_t entriesRead(const FeatureRecipe& recipe) {
    switch (recipe.kind) {
        case FeatureRecipe::length:
        case FeatureRecipe::component:
            return static_cast<std::uint16_t>(1u << recipe.first);
        case FeatureRecipe::dotProduct:
            return static_cast<std::uint16_t>((1u << recipe.first) | (1u << recipe.second));
        default:
            return 0;
    }
}

// The feature, from the side's view, the direction table filled from that
// view, and the field features of the field size that both were made with.
inline double featureValue(const FeatureRecipe& recipe, const SideView& view,
                           const DirectionTable& d, Vec2 fieldSize, const FieldFeatures& field) {
    switch (recipe.kind) {
        case FeatureRecipe::length:
            return lengthOf(d[recipe.first]);
        case FeatureRecipe::edge: {
            const Body& body = recipe.first == 0   ? view.self
                               : recipe.first == 1 ? view.opponent
                                                   : view.ball;
            return edgeDistance(body.position, fieldSize, recipe.second);
        }
        case FeatureRecipe::dotProduct:
            return dot(d[recipe.first], d[recipe.second]);
        case FeatureRecipe::component:
            return recipe.second == 0 ? d[recipe.first].x : d[recipe.first].y;
        default:
            return field[recipe.first];
    }
}
