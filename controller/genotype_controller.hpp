#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "controller/compiled_decision.hpp"
#include "controller/decision_plan.hpp"
#include "controller/decoded_rule.hpp"
#include "controller/genotype.hpp"
#include "perception/feature_vector.hpp"
#include "sim/calendar_clock.hpp"
#include "sim/controller.hpp"
#include "sim/random.hpp"

namespace evoball {

// The viewer's genotype files, red and blue. On a POSIX file system they are
// relative paths below a folder named "C:" in the working directory.
inline constexpr const char* redGenotypePath = "C:/Morvalden/RedGenotype.txt";
inline constexpr const char* blueGenotypePath = "C:/Morvalden/BlueGenotype.txt";

// How a genotype controller carries out its plan: as machine code compiled
// from it, or by interpreting the plan (the reference the compiled code is
// tested against). Both give the same force, bit for bit.
//   compiled: compiled when the controller is made (or found compiled in
//     the process's cache of plans, compiledDecision);
//   interpreted: always interpreted;
//   automatic: the engine that plays fastest, now compiled: compiling a plan
//     costs about as much as 800 interpreted decisions, and a plan of an
//     evolution makes some 8 000 decisions (docs/performance.md).
// Compiled and automatic interpret where decisions cannot be compiled.
enum class DecisionEngine { compiled, interpreted, automatic };

// automatic, or what the environment variable EVOBALL_DECISIONS names:
// "interpreted", "compiled" or "automatic" (read once, when first asked).
DecisionEngine defaultDecisionEngine();

// A controller whose every decision follows the six rules of its genotype.
//
// The genotype is fixed at construction and decoded once, together with a
// plan of what a decision reads (decision_plan.hpp): decide computes the 16
// direction entries and only the features that the rules able to fire can
// read, each with the very operations computeFeatures uses, evaluates a
// second condition only when the outcome bits make it matter, and so gives
// the same force, bit for bit, as computing all 128 features and evaluating
// all six rules from the bits.
//
// The rules followed step by step, without a plan, are ReferenceController
// (reference_controller.hpp), whose bit decoders decode the rules here.
class GenotypeController : public Controller {
public:
    // From a source: the keyword "random" or a genotype file path (see
    // genotypeFromSource). Always gives a usable controller.
    GenotypeController(const char* source, Random& random, const CalendarClock& clock,
                       DecisionEngine engine = defaultDecisionEngine());
    explicit GenotypeController(const Genotype& bits,
                                DecisionEngine engine = defaultDecisionEngine());

    void decide(Vec2& force, const Body& self, const Body& ball, const Body& opponent,
                Vec2 fieldSize, bool isRed) override;

    // The genotype, one bit per byte, 0 or 1. Read-only: the decoded rules
    // and the plan are made from it once.
    const Genotype& genotype() const { return bits; }
    const std::array<DecodedRule, ruleCount>& rules() const { return decodedRules; }
    const DecisionPlan& plan() const { return decisionPlan; }
    // Whether decide runs compiled code (false: it interprets the plan).
    bool decidesCompiled() const { return compiledRed != nullptr; }

private:
    Genotype bits;
    std::array<DecodedRule, ruleCount> decodedRules;
    DecisionPlan decisionPlan;
    // Features 113 to 127 for the field size of the latest decision: a match
    // keeps its field, so they are worked out once, not at every decision.
    Vec2 fieldOfFeatures;
    FieldFeatures featuresOfField;

    // The compiled decision, shared with every controller of the genotype;
    // both sides empty when the plan is interpreted.
    std::shared_ptr<const CompiledDecision> compiled;
    CompiledDecide compiledRed = nullptr;
    CompiledDecide compiledBlue = nullptr;
    alignas(16) std::array<double, compiledScratchCount> scratch;

    // decide with and without compiled code, apart so that decide is a test
    // and a jump to either (a step calls the compiled code directly).
    [[gnu::noinline]] void decideCompiled(Vec2& force, const Body& self, const Body& ball,
                                          const Body& opponent, Vec2 fieldSize, bool isRed);
    [[gnu::noinline]] void decideInterpreted(Vec2& force, const Body& self, const Body& ball,
                                             const Body& opponent, Vec2 fieldSize, bool isRed);

    void decode(DecisionEngine engine);
    DecodedCondition decodeCondition(int c) const;
};

}  // namespace evoball
