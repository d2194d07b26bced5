#pragma once

#include <array>

#include "controller/genotype.hpp"
#include "perception/direction_table.hpp"
#include "perception/feature_vector.hpp"
#include "sim/calendar_clock.hpp"
#include "sim/controller.hpp"
#include "sim/random.hpp"

// The viewer's genotype files, red and blue. On a POSIX file system they are
// relative paths below a folder named "C:" in the working directory.
inline constexpr const char* redGenotypePath = "C:/Morvalden/RedGenotype.txt";
inline constexpr const char* blueGenotypePath = "C:/Morvalden/BlueGenotype.txt";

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

// A controller whose every decision follows the six rules of its genotype.
// The genotype is decoded once at construction; every decision gives the same
// bits as decoding it anew would.
class GenotypeController : public Controller {
public:
    // Scratch of the latest decision; meaningless between decisions.
    FeatureVector featureVector;
    DirectionTable directionTable;
    Genotype genotype;

    // From a source: the keyword "random" or a genotype file path (see
    // genotypeFromSource). Always gives a usable controller.
    GenotypeController(const char* source, Random& random, const CalendarClock& clock);
    explicit GenotypeController(const Genotype& bits);

    void decide(Vec2& force, Body self, Body ball, Body opponent, Vec2 fieldSize,
                bool isRed) override;

    void computeDirections(Body self, Body ball, Body opponent, Vec2 fieldSize, bool isRed);
    void computeFeatures(Body self, Body ball, Body opponent, Vec2 fieldSize, bool isRed);

    // Adds rule r's three weighted directions to force if the rule fires.
    void applyRule(Vec2& force, int r) const;
    // The condition whose first bit is c, against the current features.
    bool conditionAt(int c) const;
    // The outcome bit at i + (1 if a) + (2 if b).
    bool outcomeBit(bool a, bool b, int i) const;
    // The signed weight whose sign bit is i: a multiple of 1/32 in ±31/32.
    double weightAt(int i) const;
    // The 7-bit feature code whose least significant bit is i.
    int featureCodeAt(int i) const;
    // The 4-bit direction code whose least significant bit is i.
    int directionCodeAt(int i) const;

    const std::array<DecodedRule, ruleCount>& rules() const { return decodedRules; }

private:
    std::array<DecodedRule, ruleCount> decodedRules;

    void decodeRules();
    DecodedCondition decodeCondition(int c) const;
    bool holds(const DecodedCondition& condition) const;
    void fire(const DecodedRule& rule, Vec2& force) const;
};

// Whether a rule with these outcome bits can fire at all.
inline bool canFire(const DecodedRule& rule) {
    return rule.outcome[0] || rule.outcome[1] || rule.outcome[2] || rule.outcome[3];
}
