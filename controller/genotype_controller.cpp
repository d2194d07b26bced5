#include "controller/genotype_controller.hpp"

#include <cstdlib>
#include <cstring>

namespace evoball {

namespace {

// Worth of the five magnitude bits after a weight's sign bit, most
// significant first: 1/2 down to 1/32, so a weight is a multiple of 1/32 in
// [-31/32, 31/32]. Being exact binary fractions, their sums are exact in any
// order; other values would change what every genotype means and every trace.
constexpr double weightBitValues[5] = {0.5, 0.25, 0.125, 0.0625, 0.03125};

// Equal bit patterns, so that -0 and +0 differ and a NaN equals itself.
bool sameBits(Vec2 a, Vec2 b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

DecisionEngine defaultDecisionEngine() {
    static const DecisionEngine engine = [] {
        const char* chosen = std::getenv("EVOBALL_DECISIONS");
        if (chosen && std::strcmp(chosen, "interpreted") == 0) return DecisionEngine::interpreted;
        if (chosen && std::strcmp(chosen, "compiled") == 0) return DecisionEngine::compiled;
        return DecisionEngine::automatic;
    }();
    return engine;
}

GenotypeController::GenotypeController(const char* source, Random& random,
                                       const CalendarClock& clock, DecisionEngine engine)
    : directionTable{}, bits{} {
    genotypeFromSource(source, bits, random, clock);
    decode(engine);
}

GenotypeController::GenotypeController(const Genotype& genotype, DecisionEngine engine)
    : directionTable{}, bits{} {
    for (int k = 0; k < genotypeBits; ++k) bits[k] = genotype[k] != 0 ? 1 : 0;
    decode(engine);
}

double GenotypeController::weightAt(int i) const {
    double sum = 0.0;
    for (int j = 0; j < 5; ++j) {
        if (bits[i + 1 + j]) sum += weightBitValues[j];
    }
    return bits[i] ? -sum : sum;
}

int GenotypeController::featureCodeAt(int i) const {
    int code = 0;
    for (int j = 0; j < 7; ++j) code += (bits[i + j] ? 1 : 0) << j;
    return code;
}

int GenotypeController::directionCodeAt(int i) const {
    int code = 0;
    for (int j = 0; j < 4; ++j) code += (bits[i + j] ? 1 : 0) << j;
    return code;
}

bool GenotypeController::outcomeBit(bool a, bool b, int i) const {
    return bits[i + (a ? 1 : 0) + (b ? 2 : 0)] != 0;
}

DecodedCondition GenotypeController::decodeCondition(int c) const {
    return DecodedCondition{weightAt(c + weightAOffset), featureCodeAt(c + featureAOffset),
                            bits[c + comparisonFlagOffset] != 0, weightAt(c + weightBOffset),
                            featureCodeAt(c + featureBOffset)};
}

void GenotypeController::decode(DecisionEngine engine) {
    for (int r = 0; r < ruleCount; ++r) {
        const int b = ruleBits * r;
        DecodedRule& rule = decodedRules[r];
        rule.weight = weightAt(b + ruleWeightOffset);
        rule.a = decodeCondition(b + conditionAOffset);
        rule.b = decodeCondition(b + conditionBOffset);
        for (int o = 0; o < 4; ++o) rule.outcome[o] = outcomeBit(o & 1, o & 2, b + outcomeOffset);
        for (int k = 0; k < actionCount; ++k) {
            const int a = b + firstActionOffset + actionBits * k;
            rule.actions[k] =
                DecodedAction{weightAt(a + actionWeightOffset), directionCodeAt(a + directionCodeOffset)};
        }
    }
    decisionPlan = planDecision(decodedRules);
    fieldOfFeatures = Vec2{100.0, 100.0};
    featuresOfField = fieldFeatures(fieldOfFeatures);
    if (engine == DecisionEngine::interpreted) return;
    adoptCompiled(engine == DecisionEngine::compiled);
    if (!compiledRed && engine == DecisionEngine::automatic && canCompileDecisions()) {
        decisionsBeforeCompiling = compileAfterDecisions;
    }
}

void GenotypeController::adoptCompiled(bool now) {
    compiled = compiledDecision(decisionPlan, now);
    if (compiled) {
        compiledRed = compiled->red;
        compiledBlue = compiled->blue;
    }
}

bool GenotypeController::conditionAt(int c) const {
    return holds(decodeCondition(c), featureVector.data());
}

void GenotypeController::applyRule(Vec2& force, int r) const {
    const int b = ruleBits * r;
    const double ruleWeight = weightAt(b + ruleWeightOffset);
    const bool a = conditionAt(b + conditionAOffset);
    const bool bHolds = conditionAt(b + conditionBOffset);
    if (!outcomeBit(a, bHolds, b + outcomeOffset)) return;
    for (int k = 0; k < actionCount; ++k) {
        const int action = b + firstActionOffset + actionBits * k;
        addAction(force, directionTable[directionCodeAt(action + directionCodeOffset)],
                  weightAt(action + actionWeightOffset), ruleWeight);
    }
}

void GenotypeController::computeFeatures(Body self, Body ball, Body opponent, Vec2 fieldSize,
                                         bool isRed) {
    evoball::computeFeatures(featureVector, directionTable, self, ball, opponent, fieldSize, isRed);
}

namespace {

bool holds(const PlannedCondition& condition, const PlannedValues& values) {
    return comparisonHolds(condition.weightA, values[condition.valueA], condition.lessThan,
                           condition.weightB, values[condition.valueB]);
}

}  // namespace

void GenotypeController::decide(Vec2& force, const Body& self, const Body& ball,
                                const Body& opponent, Vec2 fieldSize, bool isRed) {
    if (compiledRed) {
        (isRed ? compiledRed : compiledBlue)(&self, &ball, &opponent, &force, scratch.data(),
                                             fieldSize.x, fieldSize.y);
        return;
    }
    decideInterpreted(force, self, ball, opponent, fieldSize, isRed);
}

void GenotypeController::decideInterpreted(Vec2& force, const Body& self, const Body& ball,
                                           const Body& opponent, Vec2 fieldSize, bool isRed) {
    if (decisionsBeforeCompiling != 0 && --decisionsBeforeCompiling == 0) adoptCompiled(true);
    const DecisionPlan& plan = decisionPlan;
    // Not initialised: a decision reads only values it has written.
    PlannedValues values;
    fillPlannedInputs(values.data(), viewOf(self, ball, opponent, fieldSize.x, isRed), fieldSize);
    if (plan.readsFieldFeatures && !sameBits(fieldSize, fieldOfFeatures)) {
        fieldOfFeatures = fieldSize;
        featuresOfField = fieldFeatures(fieldSize);
    }
    computeFeatureOps(plan.early, values.data(), fieldSize, featuresOfField);
    Vec2 sum;
    for (int r = 0; r < plan.liveRules; ++r) {
        const PlannedRule& rule = plan.rules[r];
        int outcome = rule.readsA && holds(rule.a, values) ? 1 : 0;
        if (rule.needsB[outcome]) {
            computeFeatureOps(rule.late, values.data(), fieldSize, featuresOfField);
            if (holds(rule.b, values)) outcome += 2;
        }
        if (!rule.outcome[outcome]) continue;
        for (const PlannedAction& action : rule.actions) {
            addAction(sum, Vec2{values[action.entry], values[action.entry + 1]}, action.weight,
                      rule.weight);
        }
    }
    if (!isRed) sum.x = -sum.x;
    force = sum;
}

}  // namespace evoball
