#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "controller/decision_plan.hpp"
#include "sim/body.hpp"
#include "sim/controller.hpp"
#include "sim/vec2.hpp"

namespace evoball {

// Doubles of scratch a compiled decision writes its values into.
inline constexpr int compiledScratchCount = 72;
// Room for the constants of a compiled decision: the weights, factors and
// fixed terms of both sides (a plan has at most 6 × 11 + 16 distinct ones,
// more only with the fixed entries' terms).
inline constexpr int compiledConstantCount = 256;

// One side's compiled decision: the force for the bodies and the field's
// size, using scratch (compiledScratchCount doubles) for its values; a
// direct decision (sim/controller.hpp). The force goes back in a register,
// so that it does not wait in memory on the step's chain.
using CompiledDecide = DirectDecide;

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
    // The constants the code reads (its address is part of the code).
    alignas(16) std::array<double, compiledConstantCount> constants{};
};

// Whether this build and processor can compile decisions (x86-64 with the
// JIT assembler, and executable memory to be had).
bool canCompileDecisions();

// Whether compiled decisions are AVX code (the VEX forms of the same
// instructions) rather than SSE2: where the processor has AVX, unless the
// environment variable EVOBALL_COMPILED_CODE is "sse2" (read once).
bool compiledDecisionsUseAvx();

// The compiled decision of the plan, from a process-wide cache of recently
// used plans (a plan is compiled once and shared by every controller and
// thread that plays it, whichever genotype it comes from), compiled now if
// it is not there. Nothing when decisions cannot be compiled. Thread-safe.
std::shared_ptr<const CompiledDecision> compiledDecision(const DecisionPlan& plan);

// The plan's cache key: every field a compiled decision is made from, as
// its bytes, zero-padded to whole words.
struct PlanSignature {
    // The most bytes a plan's fields take: its rule count, early ops and
    // field flag, and for each rule two conditions of 19 bytes, the rule's
    // weight, the actions' weights and entries, the outcome, readsA and
    // needsB flags and the late ops.
    static constexpr int maxBytes =
        1 + 3 * plannedSlotCount + featureGroupCount + 1 +
        ruleCount * (2 * 19 + 8 + 9 * actionCount + 4 + 1 + 2 + 3 * 2 + featureGroupCount);
    std::array<std::uint64_t, (maxBytes + 7) / 8> words{};
    int wordCount = 0;

    std::size_t hash() const;
    bool operator==(const PlanSignature& other) const;
};
PlanSignature planSignature(const DecisionPlan& plan);

// Plans compiled through the cache so far in this process.
std::uint64_t decisionCompilations();

// Compiles the plan afresh, bypassing the cache (for tests and benchmarks
// of the compiler), or nothing when decisions cannot be compiled.
std::shared_ptr<const CompiledDecision> compileDecision(const DecisionPlan& plan);

}  // namespace evoball
