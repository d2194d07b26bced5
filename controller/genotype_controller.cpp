/*
 * Turns the bits of a genotype into a force. Both constructors fill the bits and then call decode,
 * which unpacks the rules, plans them and, unless told to interpret, asks for compiled code. From
 * then on decide takes the compiled path if there is one, and otherwise runs the plan over a table
 * of values, computing a rule's late features only when its second condition matters. The
 * interpreted path also updates the cached field features, so one controller must not decide on
 * two threads at once.
 */
#include "controller/genotype_controller.hpp"

#include <cstdlib>
#include <cstring>

#include "controller/reference_controller.hpp"

namespace evoball {

namespace {

// Equal bit patterns, so that -0 and +0 differ and a NaN equals itself.
bool sameBits(Vec2 a, Vec2 b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

DecisionEngine defaultDecisionEngine() {
    static const DecisionEngine engine = [] {
        const char* chosen = std::getenv("EVOBALL_DECISIONS");
        if (chosen && std::strcmp(chosen, "interpreted") == 0) return DecisionEngine::interpreted;
        if (chosen && std::strcmp(chosen, "compiled") == 0) return DecisionEngine::compiled;
        // An unset variable or an unknown word, even one differing only in case, ends here.
        return DecisionEngine::automatic;
    }();
    return engine;
}

GenotypeController::GenotypeController(const char* source, Random& random,
                                       const CalendarClock& clock, DecisionEngine engine)
    : bits{} {
    // The result can be ignored: an unreadable file leaves every bit 0, so no outcome bit is set,
    // no rule fires and the force is zero.
    genotypeFromSource(source, bits, random, clock);
    decode(engine);
}

GenotypeController::GenotypeController(const Genotype& genotype, DecisionEngine engine)
    : bits(normalizedGenotype(genotype)) {
    decode(engine);
}

DecodedCondition GenotypeController::decodeCondition(int c) const {
    return DecodedCondition{weightAt(bits, c + weightAOffset), featureCodeAt(bits, c + featureAOffset),
                            bits[c + comparisonFlagOffset] != 0, weightAt(bits, c + weightBOffset),
                            featureCodeAt(bits, c + featureBOffset)};
}

void GenotypeController::decode(DecisionEngine engine) {
    for (int r = 0; r < ruleCount; ++r) {
        // Rule 2, for example, starts at bit 190, and its condition A at bit 197.
        const int b = ruleBits * r;
        DecodedRule& rule = decodedRules[r];
        rule.weight = weightAt(bits, b + ruleWeightOffset);
        rule.a = decodeCondition(b + conditionAOffset);
        rule.b = decodeCondition(b + conditionBOffset);
        // Bit 0 of o stands for A and bit 1 for B, so outcome[2] is the case A false, B true, read
        // 36 bits into the rule.
        for (int o = 0; o < 4; ++o) rule.outcome[o] = outcomeBit(bits, o & 1, o & 2, b + outcomeOffset);
        for (int k = 0; k < actionCount; ++k) {
            const int a = b + firstActionOffset + actionBits * k;
            rule.actions[k] =
                DecodedAction{weightAt(bits, a + actionWeightOffset),
                              directionCodeAt(bits, a + directionCodeOffset)};
        }
    }
    decisionPlan = planDecision(decodedRules);
    // Any size would do, as long as the features are computed from it: the pair must agree before
    // the first decision compares sizes.
    fieldOfFeatures = Vec2{100.0, 100.0};
    featuresOfField = fieldFeatures(fieldOfFeatures);
    if (engine == DecisionEngine::interpreted) return;
    compiled = compiledDecision(decisionPlan);
    if (compiled) {
        compiledRed = compiled->red;
        compiledBlue = compiled->blue;
        // The scratch pointer leads into this very object, so it holds only while the controller
        // lives and stays in place.
        directDecisions = DirectDecisions{compiledRed, compiledBlue, scratch.data()};
    }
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
        decideCompiled(force, self, ball, opponent, fieldSize, isRed);
    } else {
        decideInterpreted(force, self, ball, opponent, fieldSize, isRed);
    }
}

void GenotypeController::decideCompiled(Vec2& force, const Body& self, const Body& ball,
                                        const Body& opponent, Vec2 fieldSize, bool isRed) {
    const PackedForce decided = (isRed ? compiledRed : compiledBlue)(
        &self, &ball, &opponent, scratch.data(), &fieldSize);
    // No sign change for blue here, unlike in decideInterpreted: blue has its own compiled
    // function, and its result is stored as it comes.
    force.set(decided[0], decided[1]);
}

void GenotypeController::decideInterpreted(Vec2& force, const Body& self, const Body& ball,
                                           const Body& opponent, Vec2 fieldSize, bool isRed) {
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
        // The index is built as in decode: A adds 1 and B adds 2. A rule that does not read A uses
        // the A-false entries.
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
