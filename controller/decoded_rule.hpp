#pragma once

#include <array>

#include "controller/genotype.hpp"
#include "sim/vec2.hpp"

namespace evoball {

// One condition, decoded: holds when weightA × F[featureA] compares with
// weightB × F[featureB] as the flag says.
struct DecodedCondition {
    double weightA = 0.0;
    int featureA = 0;
    bool lessThan = false;  // set: pa < pb; clear: not (pa ≤ pb)
    double weightB = 0.0;
    int featureB = 0;
};

// One action, decoded: adds (direction × weight) × rule weight to the force.
struct DecodedAction {
    double weight = 0.0;
    int direction = 0;
};

// One rule, decoded from its 95 bits.
struct DecodedRule {
    double weight = 0.0;
    DecodedCondition a;
    DecodedCondition b;
    std::array<bool, 4> outcome{};  // indexed by (A ? 1 : 0) + (B ? 2 : 0)
    std::array<DecodedAction, actionCount> actions;
};

// Whether a rule with these outcome bits can fire at all.
inline bool canFire(const DecodedRule& rule) {
    return rule.outcome[0] || rule.outcome[1] || rule.outcome[2] || rule.outcome[3];
}

// Whether the outcome changes with A for some value of B (dependsOnA), or
// with B for some value of A (dependsOnB).
inline bool dependsOnA(const DecodedRule& rule) {
    return rule.outcome[0] != rule.outcome[1] || rule.outcome[2] != rule.outcome[3];
}
inline bool dependsOnB(const DecodedRule& rule) {
    return rule.outcome[0] != rule.outcome[2] || rule.outcome[1] != rule.outcome[3];
}

// Whether weightA × a compares with weightB × b as the flag says. A product
// that is not a number fails "<" and satisfies "not ≤".
inline bool comparisonHolds(double weightA, double a, bool lessThan, double weightB, double b) {
    const double pa = weightA * a;
    const double pb = weightB * b;
    if (lessThan) return pa < pb;
    return !(pa <= pb);
}

// The condition against features indexed by feature code.
inline bool holds(const DecodedCondition& condition, const double* features) {
    return comparisonHolds(condition.weightA, features[condition.featureA], condition.lessThan,
                           condition.weightB, features[condition.featureB]);
}

// One fired action's term: force += (d × actionWeight) × ruleWeight, x then
// y, the direction multiplied by the action weight first.
inline void addAction(Vec2& force, Vec2 d, double actionWeight, double ruleWeight) {
    force.x = ((d.x * actionWeight) * ruleWeight) + force.x;
    force.y = ((d.y * actionWeight) * ruleWeight) + force.y;
}

}  // namespace evoball
