#pragma once

#include <array>
#include <cstdint>

#include "perception/direction_table.hpp"
#include "perception/feature_recipe.hpp"
#include "perception/feature_vector.hpp"

namespace evoball {

// A decision that reads only some features keeps what it perceives in one
// array of doubles, the planned values:
//   [0, 32)   direction entry k's x at 2k and y at 2k + 1;
//   [32, 38)  the view's positions: self x, y; opponent x, y; ball x, y;
//   [38, 62)  the planned features that take arithmetic, one slot each.
// A feature that is a coordinate (a component, an edge distance p.x or p.y)
// is read where it already lies, so it costs nothing.
inline constexpr int firstPositionValue = 2 * directionCount;
inline constexpr int firstSlotValue = firstPositionValue + 6;
// Two features per condition, two conditions per rule: a plan never needs more.
inline constexpr int plannedSlotCount = 24;
inline constexpr int plannedValueCount = firstSlotValue + plannedSlotCount;
using PlannedValues = std::array<double, plannedValueCount>;

// Value index of entry k's x (its y follows).
constexpr int entryValue(int k) { return 2 * k; }

// Writes the entries and positions of a side's view, with the very
// operations of fillDirections. Always inlined, like computeFeatureOps: as a
// call, the view and the values go through memory, which costs more than the
// arithmetic.
[[gnu::always_inline]] inline void fillPlannedInputs(double* values, const SideView& view,
                                                     Vec2 fieldSize) {
    const Vec2 centre = fieldCentre(fieldSize);
#pragma GCC unroll 16
    for (int k = 0; k < directionCount; ++k) {
        const Vec2 entry = directionEntry(k, view, centre);
        values[entryValue(k)] = entry.x;
        values[entryValue(k) + 1] = entry.y;
    }
    double* position = values + firstPositionValue;
    for (const Body* body : {&view.self, &view.opponent, &view.ball}) {
        *position++ = body->position.x;
        *position++ = body->position.y;
    }
}

// One computed feature: what it reads (a, b) and the value index it writes.
struct FeatureOp {
    std::uint8_t a = 0;
    std::uint8_t b = 0;
    std::uint8_t slot = 0;
};

// The computed features of one part of a decision, grouped by kind so that
// each kind is one tight loop. Group g holds ops[ends[g − 1], ends[g]), from
// 0 for the first:
//   lengthGroup: |entry| of the entry whose x is at a;
//   dotGroup: the dot product of the entries at a and b;
//   differenceGroup: the field extent (b: 0 width, 1 height) minus the value at a;
//   fieldGroup: a copy of field feature a.
enum FeatureGroup { lengthGroup, dotGroup, differenceGroup, fieldGroup, featureGroupCount };
template <int capacity>
struct FeatureOps {
    std::array<FeatureOp, capacity> ops{};
    std::array<std::uint8_t, featureGroupCount> ends{};
    int size() const { return ends[fieldGroup]; }
};

// Computes the ops' features into their slots: each with exactly the
// operations computeFeatures uses for it.
template <int capacity>
[[gnu::always_inline]] inline void computeFeatureOps(const FeatureOps<capacity>& plan,
                                                     double* values, Vec2 fieldSize,
                                                     const FieldFeatures& field) {
    const double extent[2] = {fieldSize.x, fieldSize.y};
    int i = 0;
    for (; i < plan.ends[lengthGroup]; ++i) {
        const FeatureOp& op = plan.ops[i];
        values[op.slot] = lengthOf(Vec2{values[op.a], values[op.a + 1]});
    }
    for (; i < plan.ends[dotGroup]; ++i) {
        const FeatureOp& op = plan.ops[i];
        values[op.slot] =
            dot(Vec2{values[op.a], values[op.a + 1]}, Vec2{values[op.b], values[op.b + 1]});
    }
    for (; i < plan.ends[differenceGroup]; ++i) {
        const FeatureOp& op = plan.ops[i];
        values[op.slot] = extent[op.b] - values[op.a];
    }
    for (; i < plan.ends[fieldGroup]; ++i) {
        const FeatureOp& op = plan.ops[i];
        values[op.slot] = field[op.a];
    }
}

// Where feature `code` lies among the planned values when it is a coordinate
// read in place; -1 when it must be computed.
constexpr int coordinateValue(int code) {
    const FeatureRecipe recipe = featureRecipe(code);
    if (recipe.kind == FeatureRecipe::component) return entryValue(recipe.first) + recipe.second;
    if (recipe.kind != FeatureRecipe::edge) return -1;
    const int x = firstPositionValue + 2 * recipe.first;  // self, opponent, ball
    if (recipe.second == 0) return x + 1;                  // p.y
    if (recipe.second == 2) return x;                      // p.x
    return -1;
}

// Adds feature `code` to ops, computed into the next free slot (counted by
// nextSlot, from firstSlotValue), unless it is a coordinate read in place.
// Returns its value index. The caller keeps the slots below its values' size.
template <int capacity>
int planFeature(int code, FeatureOps<capacity>& plan, int& nextSlot) {
    if (const int value = coordinateValue(code); value >= 0) return value;
    const FeatureRecipe recipe = featureRecipe(code);
    FeatureOp op;
    op.slot = static_cast<std::uint8_t>(nextSlot++);
    FeatureGroup group = fieldGroup;
    switch (recipe.kind) {
        case FeatureRecipe::length:
            op.a = static_cast<std::uint8_t>(entryValue(recipe.first));
            group = lengthGroup;
            break;
        case FeatureRecipe::dotProduct:
            op.a = static_cast<std::uint8_t>(entryValue(recipe.first));
            op.b = static_cast<std::uint8_t>(entryValue(recipe.second));
            group = dotGroup;
            break;
        case FeatureRecipe::edge: {  // H − p.y or W − p.x
            const int x = firstPositionValue + 2 * recipe.first;
            const bool height = recipe.second == 1;
            op.a = static_cast<std::uint8_t>(height ? x + 1 : x);
            op.b = height ? 1 : 0;
            group = differenceGroup;
            break;
        }
        default:
            op.a = recipe.first;
            break;
    }
    // Make room at the end of the op's group: the later groups move up one.
    const int at = plan.ends[group];
    for (int i = plan.size(); i > at; --i) plan.ops[i] = plan.ops[i - 1];
    plan.ops[at] = op;
    for (int g = group; g < featureGroupCount; ++g) ++plan.ends[g];
    return op.slot;
}

}  // namespace evoball
