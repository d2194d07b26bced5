#include "controller/decision_plan.hpp"

namespace evoball {

namespace {

// Features planned so far: value index by feature code, -1 for none.
using KnownFeatures = std::array<int, featureCount>;

// Plans a condition: features not yet known are added to ops, each once.
template <int capacity>
PlannedCondition planCondition(const DecodedCondition& condition, KnownFeatures& known,
                               FeatureOps<capacity>& ops, int& nextSlot) {
    const auto valueOf = [&](int code) {
        if (known[code] < 0) known[code] = planFeature(code, ops, nextSlot);
        return static_cast<std::uint8_t>(known[code]);
    };
    const std::uint8_t a = valueOf(condition.featureA);
    const std::uint8_t b = valueOf(condition.featureB);
    return PlannedCondition{condition.weightA, condition.weightB, a, b, condition.lessThan};
}

}  // namespace

DecisionPlan planDecision(const std::array<DecodedRule, ruleCount>& rules) {
    DecisionPlan plan;
    KnownFeatures early;
    early.fill(-1);
    int nextSlot = firstSlotValue;
    std::array<const DecodedRule*, ruleCount> sometimesB{};
    for (const DecodedRule& rule : rules) {
        if (!canFire(rule)) continue;
        PlannedRule& planned = plan.rules[plan.liveRules];
        planned.weight = rule.weight;
        for (int k = 0; k < actionCount; ++k) {
            planned.actions[k] =
                PlannedAction{rule.actions[k].weight,
                              static_cast<std::uint8_t>(entryValue(rule.actions[k].direction))};
        }
        planned.outcome = rule.outcome;
        planned.readsA = dependsOnA(rule);
        planned.needsB = {rule.outcome[0] != rule.outcome[2], rule.outcome[1] != rule.outcome[3]};
        if (planned.readsA) planned.a = planCondition(rule.a, early, plan.early, nextSlot);
        // Without A the outcome reads A as false, so only needsB[0] counts.
        const bool alwaysB =
            planned.readsA ? planned.needsB[0] && planned.needsB[1] : planned.needsB[0];
        if (alwaysB) planned.b = planCondition(rule.b, early, plan.early, nextSlot);
        const bool anyB = planned.needsB[0] || (planned.readsA && planned.needsB[1]);
        if (anyB && !alwaysB) sometimesB[plan.liveRules] = &rule;
        ++plan.liveRules;
    }
    // A B evaluated for one value of A only computes, when it is evaluated,
    // the features that no early condition reads.
    for (int r = 0; r < plan.liveRules; ++r) {
        if (!sometimesB[r]) continue;
        KnownFeatures known = early;
        PlannedRule& planned = plan.rules[r];
        planned.b = planCondition(sometimesB[r]->b, known, planned.late, nextSlot);
    }
    const auto readsField = [](const auto& ops) {
        return ops.ends[fieldGroup] != ops.ends[differenceGroup];
    };
    plan.readsFieldFeatures = readsField(plan.early);
    for (int r = 0; r < plan.liveRules; ++r) {
        if (readsField(plan.rules[r].late)) plan.readsFieldFeatures = true;
    }
    return plan;
}

}  // namespace evoball
