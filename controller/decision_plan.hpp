#pragma once

#include <array>
#include <cstdint>

#include "controller/decoded_rule.hpp"
#include "perception/feature_plan.hpp"

namespace evoball {

// A condition as a planned decision evaluates it: its two features are read
// from the planned values at valueA and valueB.
struct PlannedCondition {
    double weightA = 0.0;
    double weightB = 0.0;
    std::uint8_t valueA = 0;
    std::uint8_t valueB = 0;
    bool lessThan = false;
};

// An action as a planned decision adds it: the direction entry whose x is
// the planned value at `entry`.
struct PlannedAction {
    double weight = 0.0;
    std::uint8_t entry = 0;
};

// A rule as a planned decision evaluates it. Condition A is evaluated only
// when it can change the outcome; condition B only when, given A, the
// outcome still depends on it. Neither condition has any other effect, so
// skipping one changes no result.
struct PlannedRule {
    PlannedCondition a;
    PlannedCondition b;
    double weight = 0.0;
    std::array<PlannedAction, actionCount> actions{};
    std::array<bool, 4> outcome{};  // indexed by (A ? 1 : 0) + (B ? 2 : 0)
    bool readsA = false;  // whether A is evaluated; when it is not, the outcome reads A as false
    // needsB[a]: whether B is evaluated once A came out as a (0 or 1).
    std::array<bool, 2> needsB{};
    // Features that only this rule's B reads, and only for one value of A:
    // computed when B is evaluated, not at the start of the decision.
    FeatureOps<2> late;
};

// Everything a genotype's decision reads, worked out once from its rules:
// the rules that can fire, in order, and the features computed at the start
// of every decision, those read by conditions that are always evaluated.
struct DecisionPlan {
    int liveRules = 0;
    std::array<PlannedRule, ruleCount> rules{};
    FeatureOps<plannedSlotCount> early;
    bool readsFieldFeatures = false;
};

DecisionPlan planDecision(const std::array<DecodedRule, ruleCount>& rules);

}  // namespace evoball
