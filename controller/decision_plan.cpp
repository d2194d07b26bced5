#include "controller/decision_plan.hpp"

namespace {

// Adds the recipes of a condition's two features to a list, each feature
// once, leaving out those already in `known` (indexed by feature code).
void addFeatures(const DecodedCondition& condition, std::array<bool, featureCount>& known,
                 FeatureRecipe* list, int& count) {
    for (const int code : {condition.featureA, condition.featureB}) {
        if (known[code]) continue;
        known[code] = true;
        list[count++] = featureRecipe(code);
    }
}

}  // namespace

DecisionPlan planDecision(const std::array<DecodedRule, ruleCount>& rules) {
    DecisionPlan plan;
    std::array<bool, featureCount> early{};
    for (const DecodedRule& rule : rules) {
        if (!canFire(rule)) continue;
        PlannedRule& planned = plan.rules[plan.liveRules++];
        planned.rule = rule;
        planned.readsA = dependsOnA(rule);
        planned.needsB = {rule.outcome[0] != rule.outcome[2], rule.outcome[1] != rule.outcome[3]};
        if (planned.readsA) addFeatures(rule.a, early, plan.early.data(), plan.earlyCount);
        // Without A the outcome reads A as false, so only needsB[0] counts.
        const bool alwaysB = planned.readsA ? planned.needsB[0] && planned.needsB[1]
                                            : planned.needsB[0];
        if (alwaysB) addFeatures(rule.b, early, plan.early.data(), plan.earlyCount);
        for (const DecodedAction& action : rule.actions) plan.entries |= 1u << action.direction;
    }
    // A B evaluated only for one value of A computes the features that no
    // early condition reads when it is evaluated.
    for (int r = 0; r < plan.liveRules; ++r) {
        PlannedRule& planned = plan.rules[r];
        const bool sometimesB = planned.readsA && planned.needsB[0] != planned.needsB[1];
        if (!sometimesB) continue;
        std::array<bool, featureCount> known = early;
        addFeatures(planned.rule.b, known, planned.late.data(), planned.lateCount);
    }
    const auto noteReads = [&plan](const FeatureRecipe& recipe) {
        plan.entries |= entriesRead(recipe);
        if (recipe.kind == FeatureRecipe::field) plan.readsFieldFeatures = true;
    };
    for (int i = 0; i < plan.earlyCount; ++i) noteReads(plan.early[i]);
    for (int r = 0; r < plan.liveRules; ++r) {
        for (int i = 0; i < plan.rules[r].lateCount; ++i) noteReads(plan.rules[r].late[i]);
    }
    return plan;
}
