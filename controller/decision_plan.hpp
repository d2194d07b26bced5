#pragma once

#include <array>
#include <cstdint>

#include "controller/decoded_rule.hpp"
#include "perception/feature_recipe.hpp"

// A rule as a planned decision evaluates it. Condition A is evaluated only
// when it can change the outcome; condition B only when, given A, the
// outcome still depends on it. Neither condition has any other effect, so
// skipping one changes no result.
struct PlannedRule {
    DecodedRule rule;
    bool readsA = false;  // whether A is evaluated; when it is not, the outcome reads A as false
    // needsB[a]: whether B is evaluated once A came out as a (0 or 1).
    std::array<bool, 2> needsB{};
    // Features that only this rule's B reads, and only some of the time: they
    // are computed when B is evaluated, not at the start of the decision.
    int lateCount = 0;
    std::array<FeatureRecipe, 2> late{};
};

// Everything a genotype's decision reads, worked out once from its rules:
// the rules that can fire, in order; the features computed at the start of
// every decision (read by a condition that is always evaluated); and the
// direction entries that any feature or fired action reads.
struct DecisionPlan {
    int liveRules = 0;
    std::array<PlannedRule, ruleCount> rules{};
    int earlyCount = 0;
    // At most two features per condition, two conditions per rule.
    std::array<FeatureRecipe, 4 * ::ruleCount> early{};
    std::uint16_t entries = 0;  // bit k set: direction entry k is read
    bool readsFieldFeatures = false;
};

DecisionPlan planDecision(const std::array<DecodedRule, ruleCount>& rules);
