#include "controller/genotype_controller.hpp"

namespace {

// Worth of the five magnitude bits after a weight's sign bit.
constexpr double weightBitValues[5] = {0.5, 0.25, 0.125, 0.0625, 0.03125};

}  // namespace

GenotypeController::GenotypeController(const char* source, Random& random,
                                       const CalendarClock& clock)
    : directionTable{}, genotype{} {
    genotypeFromSource(source, genotype, random, clock);
    decodeRules();
}

GenotypeController::GenotypeController(const Genotype& bits) : directionTable{}, genotype{} {
    for (int k = 0; k < genotypeBits; ++k) genotype[k] = bits[k] != 0 ? 1 : 0;
    decodeRules();
}

double GenotypeController::weightAt(int i) const {
    double sum = 0.0;
    for (int j = 0; j < 5; ++j) {
        if (genotype[i + 1 + j]) sum += weightBitValues[j];
    }
    return genotype[i] ? -sum : sum;
}

int GenotypeController::featureCodeAt(int i) const {
    int code = 0;
    for (int j = 0; j < 7; ++j) code += (genotype[i + j] ? 1 : 0) << j;
    return code;
}

int GenotypeController::directionCodeAt(int i) const {
    int code = 0;
    for (int j = 0; j < 4; ++j) code += (genotype[i + j] ? 1 : 0) << j;
    return code;
}

bool GenotypeController::outcomeBit(bool a, bool b, int i) const {
    return genotype[i + (a ? 1 : 0) + (b ? 2 : 0)] != 0;
}

DecodedCondition GenotypeController::decodeCondition(int c) const {
    return DecodedCondition{weightAt(c + weightAOffset), featureCodeAt(c + featureAOffset),
                            genotype[c + comparisonFlagOffset] != 0, weightAt(c + weightBOffset),
                            featureCodeAt(c + featureBOffset)};
}

void GenotypeController::decodeRules() {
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
}

bool GenotypeController::holds(const DecodedCondition& condition) const {
    const double pa = condition.weightA * featureVector[condition.featureA];
    const double pb = condition.weightB * featureVector[condition.featureB];
    if (condition.lessThan) return pa < pb;
    return !(pa <= pb);
}

bool GenotypeController::conditionAt(int c) const { return holds(decodeCondition(c)); }

void GenotypeController::fire(const DecodedRule& rule, Vec2& force) const {
    for (const DecodedAction& action : rule.actions) {
        const Vec2 d = directionTable[action.direction];
        force.x = ((d.x * action.weight) * rule.weight) + force.x;
        force.y = ((d.y * action.weight) * rule.weight) + force.y;
    }
}

void GenotypeController::applyRule(Vec2& force, int r) const {
    const DecodedRule& rule = decodedRules[r];
    if (!canFire(rule)) return;  // conditions have no effect of their own
    const bool a = holds(rule.a);
    const bool b = holds(rule.b);
    if (rule.outcome[(a ? 1 : 0) + (b ? 2 : 0)]) fire(rule, force);
}

void GenotypeController::computeDirections(Body self, Body ball, Body opponent, Vec2 fieldSize,
                                           bool isRed) {
    ::computeDirections(directionTable, self, ball, opponent, fieldSize, isRed);
}

void GenotypeController::computeFeatures(Body self, Body ball, Body opponent, Vec2 fieldSize,
                                         bool isRed) {
    ::computeFeatures(featureVector, directionTable, self, ball, opponent, fieldSize, isRed);
}

void GenotypeController::decide(Vec2& force, Body self, Body ball, Body opponent, Vec2 fieldSize,
                                bool isRed) {
    force.zero();
    computeFeatures(self, ball, opponent, fieldSize, isRed);
    for (int r = 0; r < ruleCount; ++r) applyRule(force, r);
    if (!isRed) force.x = -force.x;
}
