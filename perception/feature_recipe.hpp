#pragma once

#include <cstdint>

#include "perception/feature_vector.hpp"

namespace evoball {

// What one feature is made of, for a decision that needs only a few of the
// 128 (see feature_plan.hpp): the kind of value and the entries, body or
// field feature it is made from, as computeFeatures makes it.
struct FeatureRecipe {
    enum Kind : std::uint8_t {
        length,      // |d[first]|
        edge,        // edgeDistance of body `first` (0 self, 1 opponent, 2 ball), edge `second`
        dotProduct,  // d[first]·d[second]
        component,   // d[first].x (second 0) or d[first].y (second 1)
        field,       // FieldFeatures[first]
    };
    Kind kind = field;
    std::uint8_t first = 0;
    std::uint8_t second = 0;
};

// The recipe of feature `code` (0 to 127).
constexpr FeatureRecipe featureRecipe(int code) {
    using K = FeatureRecipe::Kind;
    const auto byte = [](int value) { return static_cast<std::uint8_t>(value); };
    if (code < firstEdgeFeature) {
        return {K::length, byte(firstDescribedDirection + code), 0};
    }
    if (code < firstDotFeature) {
        const int offset = code - firstEdgeFeature;
        return {K::edge, byte(offset / 4), byte(offset % 4)};
    }
    if (code < firstComponentFeature) {
        const EntryPair pair = dotProductPairs[code - firstDotFeature];
        return {K::dotProduct, byte(pair.first), byte(pair.second)};
    }
    if (code < firstFieldFeature) {
        const int offset = code - firstComponentFeature;
        return {K::component, byte(firstDescribedDirection + offset / 2), byte(offset % 2)};
    }
    return {K::field, byte(code - firstFieldFeature), 0};
}

}  // namespace evoball
