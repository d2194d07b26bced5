#pragma once

#include <memory>

#include "controller/decision_plan.hpp"
#include "controller/genotype.hpp"
#include "sim/body.hpp"
#include "sim/vec2.hpp"

namespace evoball {

// Doubles of scratch a compiled decision writes its values into.
inline constexpr int compiledScratchCount = 72;

// One side's compiled decision: writes the force for the bodies and the
// field, using scratch (compiledScratchCount doubles) for its values.
using CompiledDecide = void (*)(const Body* self, const Body* ball, const Body* opponent,
                                const Vec2* fieldSize, Vec2* force, double* scratch);

// A genotype's decision plan turned into straight-line machine code, once
// for red and once for blue: the entries, features, conditions and actions
// the plan reads, each with the very double operations, in the same order,
// that the interpreted plan (GenotypeController::decide) performs, so that
// every force is the same bit for bit. The field features are worked out
// from the field size inside the code, with the one operation each that
// fieldFeatures uses, so a decision needs no check of the field.
struct CompiledDecision {
    CompiledDecide red = nullptr;
    CompiledDecide blue = nullptr;
    // Keeps the executable memory that red and blue point into.
    std::shared_ptr<const void> code;
};

// Whether this build and processor can compile decisions (x86-64 with the
// JIT assembler, and executable memory to be had).
bool canCompileDecisions();

// The compiled decision of the genotype whose plan is given, from a
// process-wide cache of recently used genotypes (a genotype is compiled once
// and shared by every controller and thread that plays it), or nothing when
// decisions cannot be compiled. Thread-safe.
std::shared_ptr<const CompiledDecision> compiledDecision(const Genotype& bits,
                                                          const DecisionPlan& plan);

// Compiles the plan afresh, bypassing the cache (for tests and benchmarks
// of the compiler), or nothing when decisions cannot be compiled.
std::shared_ptr<const CompiledDecision> compileDecision(const DecisionPlan& plan);

}  // namespace evoball
