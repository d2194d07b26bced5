#pragma once

#include "controller/genotype_controller.hpp"

namespace evoball {

// The rules followed literally, as the yardstick for the genotype
// controller's planned decisions: every decision computes all 128 features
// and all 16 direction entries and evaluates all six rules from the genotype
// bits, both conditions of each, with nothing decoded in advance.
class PlainController : public Controller {
public:
    explicit PlainController(const Genotype& genotype) : steps(genotype) {}

    void decide(Vec2& force, const Body& self, const Body& ball, const Body& opponent,
                Vec2 fieldSize, bool isRed) override {
        force.zero();
        steps.computeFeatures(self, ball, opponent, fieldSize, isRed);
        for (int r = 0; r < ruleCount; ++r) steps.applyRule(force, r);
        if (!isRed) force.x = -force.x;
    }

private:
    // Used only for its step-by-step operations, which read the bits.
    GenotypeController steps;
};

}  // namespace evoball
