#pragma once

#include "controller/genotype.hpp"
#include "perception/direction_table.hpp"
#include "perception/feature_vector.hpp"
#include "sim/controller.hpp"

// The rules of a genotype followed literally: every decision computes all
// 16 direction entries and all 128 features and evaluates all six rules
// from the genotype bits, both conditions of each, with nothing decoded in
// advance. It is the yardstick that GenotypeController's planned and
// compiled decisions are tested and measured against, and the bit decoders
// below are the one reading of the bit layout that GenotypeController
// decodes its rules with.
namespace evoball {

// The signed weight whose sign bit is i: a multiple of 1/32 in ±31/32.
double weightAt(const Genotype& bits, int i);
// The 7-bit feature code whose least significant bit is i.
int featureCodeAt(const Genotype& bits, int i);
// The 4-bit direction code whose least significant bit is i.
int directionCodeAt(const Genotype& bits, int i);
// The outcome bit at i + (1 if a) + (2 if b).
bool outcomeBit(const Genotype& bits, bool a, bool b, int i);

class ReferenceController : public Controller {
public:
    // Bytes other than 0 are set bits, as for GenotypeController.
    explicit ReferenceController(const Genotype& genotype);

    void decide(Vec2& force, const Body& self, const Body& ball, const Body& opponent,
                Vec2 fieldSize, bool isRed) override;

    // The decision's steps, each as the rules define it. computeFeatures
    // fills both tables below; conditionAt and applyRule read them, so that
    // a caller may also fill them by hand and apply the rules to them.
    void computeFeatures(Body self, Body ball, Body opponent, Vec2 fieldSize, bool isRed);
    // The condition whose first bit is c, against featureVector.
    bool conditionAt(int c) const;
    // Adds rule r's three weighted directions to force if the rule fires.
    void applyRule(Vec2& force, int r) const;

    const Genotype& genotype() const { return bits; }

    // What the latest computeFeatures perceived; zeros before the first.
    FeatureVector featureVector{};
    DirectionTable directionTable{};

private:
    Genotype bits{};
};

}  // namespace evoball
