#include "controller/reference_controller.hpp"

#include "controller/decoded_rule.hpp"

namespace evoball {

namespace {

// Worth of the five magnitude bits after a weight's sign bit, most
// significant first: 1/2 down to 1/32, so a weight is a multiple of 1/32 in
// [-31/32, 31/32]. Being exact binary fractions, their sums are exact in any
// order; other values would change what every genotype means and every trace.
constexpr double weightBitValues[5] = {0.5, 0.25, 0.125, 0.0625, 0.03125};

// The magnitude of each pattern of the five bits (bit j of the index worth
// weightBitValues[j]), summed in the order of the bits.
constexpr std::array<double, 32> weightMagnitudes = [] {
    std::array<double, 32> magnitudes{};
    for (int pattern = 0; pattern < 32; ++pattern) {
        double sum = 0.0;
        for (int j = 0; j < 5; ++j) {
            if ((pattern >> j) & 1) sum += weightBitValues[j];
        }
        magnitudes[static_cast<std::size_t>(pattern)] = sum;
    }
    return magnitudes;
}();

DecodedCondition conditionOf(const Genotype& bits, int c) {
    return DecodedCondition{weightAt(bits, c + weightAOffset), featureCodeAt(bits, c + featureAOffset),
                            bits[c + comparisonFlagOffset] != 0, weightAt(bits, c + weightBOffset),
                            featureCodeAt(bits, c + featureBOffset)};
}

}  // namespace

double weightAt(const Genotype& bits, int i) {
    int pattern = 0;
    for (int j = 0; j < 5; ++j) pattern |= (bits[i + 1 + j] != 0 ? 1 : 0) << j;
    const double magnitude = weightMagnitudes[static_cast<std::size_t>(pattern)];
    return bits[i] ? -magnitude : magnitude;
}

int featureCodeAt(const Genotype& bits, int i) {
    int code = 0;
    for (int j = 0; j < 7; ++j) code += (bits[i + j] ? 1 : 0) << j;
    return code;
}

int directionCodeAt(const Genotype& bits, int i) {
    int code = 0;
    for (int j = 0; j < 4; ++j) code += (bits[i + j] ? 1 : 0) << j;
    return code;
}

bool outcomeBit(const Genotype& bits, bool a, bool b, int i) {
    return bits[i + (a ? 1 : 0) + (b ? 2 : 0)] != 0;
}

ReferenceController::ReferenceController(const Genotype& genotype)
    : bits(normalizedGenotype(genotype)) {}

void ReferenceController::computeFeatures(Body self, Body ball, Body opponent, Vec2 fieldSize,
                                          bool isRed) {
    evoball::computeFeatures(featureVector, directionTable, self, ball, opponent, fieldSize, isRed);
}

bool ReferenceController::conditionAt(int c) const {
    return holds(conditionOf(bits, c), featureVector.data());
}

void ReferenceController::applyRule(Vec2& force, int r) const {
    const int b = ruleBits * r;
    const double ruleWeight = weightAt(bits, b + ruleWeightOffset);
    const bool a = conditionAt(b + conditionAOffset);
    const bool bHolds = conditionAt(b + conditionBOffset);
    if (!outcomeBit(bits, a, bHolds, b + outcomeOffset)) return;
    for (int k = 0; k < actionCount; ++k) {
        const int action = b + firstActionOffset + actionBits * k;
        addAction(force, directionTable[directionCodeAt(bits, action + directionCodeOffset)],
                  weightAt(bits, action + actionWeightOffset), ruleWeight);
    }
}

void ReferenceController::decide(Vec2& force, const Body& self, const Body& ball,
                                 const Body& opponent, Vec2 fieldSize, bool isRed) {
    force.zero();
    computeFeatures(self, ball, opponent, fieldSize, isRed);
    for (int r = 0; r < ruleCount; ++r) applyRule(force, r);
    if (!isRed) force.x = -force.x;
}

}  // namespace evoball
