#pragma once

#include <string>

#include "controller/genotype.hpp"

namespace evoball {

// Writes genotype fields for tests, in the file's own bit order.
struct GenotypeBuilder {
    Genotype bits{};

    // Writes a string of '0' and '1' starting at bit i.
    GenotypeBuilder& at(int i, const std::string& pattern) {
        for (std::size_t k = 0; k < pattern.size(); ++k) bits[i + k] = pattern[k] == '1';
        return *this;
    }
    // A signed weight of sign and thirty-seconds (0 to 31).
    GenotypeBuilder& weight(int i, bool negative, int thirtySeconds) {
        bits[i] = negative;
        for (int j = 0; j < 5; ++j) bits[i + 1 + j] = (thirtySeconds >> (4 - j)) & 1;
        return *this;
    }
    // An unsigned code of the given width, least significant bit first.
    GenotypeBuilder& code(int i, int width, int value) {
        for (int j = 0; j < width; ++j) bits[i + j] = (value >> j) & 1;
        return *this;
    }
    // Condition at bit c: weightA × F[a] against weightB × F[b].
    GenotypeBuilder& condition(int c, int weightA, int a, bool lessThan, int weightB, int b) {
        weight(c, weightA < 0, weightA < 0 ? -weightA : weightA);
        code(c + featureAOffset, 7, a);
        bits[c + comparisonFlagOffset] = lessThan;
        weight(c + weightBOffset, weightB < 0, weightB < 0 ? -weightB : weightB);
        return code(c + featureBOffset, 7, b);
    }
    // Action k of rule r: weight (thirty-seconds, signed) times direction entry.
    GenotypeBuilder& action(int r, int k, int weightValue, int direction) {
        const int a = ruleBits * r + firstActionOffset + actionBits * k;
        weight(a, weightValue < 0, weightValue < 0 ? -weightValue : weightValue);
        return code(a + directionCodeOffset, 4, direction);
    }
};

// Runs at the ball at full weight whatever it perceives: rule 0 fires on
// every outcome and its first action is entry 7, from self to the ball.
inline Genotype chaserGenotype() {
    GenotypeBuilder b;
    b.weight(ruleWeightOffset, false, 31).at(outcomeOffset, "1111").action(0, 0, 31, 7);
    return b.bits;
}

}  // namespace evoball
