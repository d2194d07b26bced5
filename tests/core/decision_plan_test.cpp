// The planned decision against the rules followed literally: every planned
// feature against computeFeatures, every planned force against the reference
// controller, bit for bit, over many genotypes, situations and field sizes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "controller/reference_controller.hpp"
#include "controller/genotype_controller.hpp"
#include "tests/support/genotype_builder.hpp"
#include "perception/feature_plan.hpp"
#include "sim/frame.hpp"
#include "tests/support/test_support.hpp"

using namespace evoball;

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// Draws for the test's situations, independent of the game's generator.
class Draws {
public:
    explicit Draws(std::uint64_t seed) : state(seed) {}
    std::uint64_t next() {  // splitmix64
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform in [low, high), or now and then a value that breaks arithmetic.
    double value(double low, double high) {
        static constexpr double awkward[] = {nan, inf, -inf, -0.0, 0.0, 1e300, -4e-310, 50.0};
        if (next() % 16 == 0) return awkward[next() % std::size(awkward)];
        return low + (high - low) * static_cast<double>(next() >> 11) * 0x1.0p-53;
    }
    Body body() {
        return Body{{value(-20, 120), value(-20, 120)}, {value(-30, 30), value(-30, 30)}, 1.0};
    }

private:
    std::uint64_t state;
};

// The same bits; or both not a number, whatever their sign and payload: the
// compiler may commute the operands of a sum, which changes which of two NaN
// operands the result carries, so NaN bits are not part of any result.
::testing::AssertionResult sameValue(double got, double expected) {
    if (bitsOf(got) == bitsOf(expected) || (got != got && expected != expected)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << got << " (bits " << std::hex << bitsOf(got)
                                         << ") against " << expected << " (bits "
                                         << bitsOf(expected) << ")";
}

Genotype randomGenotype(Draws& draws) {
    Genotype bits;
    for (auto& bit : bits) bit = draws.next() & 1;
    return bits;
}

// The field of every match, then fields on which W − x, W / H and the
// multiples round differently or do not exist.
const Vec2 fields[] = {{100, 100}, {200, 50}, {0.1, 3}, {100, 0}, {-0.0, 7}};

}  // namespace

// Every feature planned at once: each computed or read in place with the
// bits computeFeatures writes.
TEST(FeaturePlan, EachFeatureHasTheBitsComputeFeaturesWrites) {
    FeatureOps<featureCount> ops;
    int nextSlot = firstSlotValue;
    std::array<int, featureCount> where{};
    for (int code = 0; code < featureCount; ++code) where[code] = planFeature(code, ops, nextSlot);
    // 12 lengths, 6 edge differences, 65 dot products and 15 field features
    // are computed; the 24 components and 6 edge coordinates are read in place.
    EXPECT_EQ(ops.size(), 12 + 6 + 65 + 15);
    Draws draws(1);
    std::vector<double> values(firstSlotValue + featureCount);
    for (int trial = 0; trial < 2000; ++trial) {
        const Body self = draws.body(), ball = draws.body(), opponent = draws.body();
        const Vec2 field = fields[trial % std::size(fields)];
        const bool isRed = trial % 2 == 0;
        FeatureVector full;
        DirectionTable fullTable;
        computeFeatures(full, fullTable, self, ball, opponent, field, isRed);
        fillPlannedInputs(values.data(), viewOf(self, ball, opponent, field.x, isRed), field);
        computeFeatureOps(ops, values.data(), field, fieldFeatures(field));
        for (int k = 0; k < directionCount; ++k) {
            ASSERT_TRUE(sameValue(values[entryValue(k)], fullTable[k].x)) << "entry " << k;
            ASSERT_TRUE(sameValue(values[entryValue(k) + 1], fullTable[k].y)) << "entry " << k;
        }
        for (int code = 0; code < featureCount; ++code) {
            ASSERT_TRUE(sameValue(values[where[code]], full[code]))
                << "feature " << code << ", trial " << trial;
        }
    }
}

TEST(FeaturePlan, CoordinatesAreReadInPlace) {
    const int self = firstPositionValue, opponent = self + 2, ball = self + 4;
    const struct {
        int code;
        int value;
    } cases[] = {{12, self + 1},      {14, self},          {16, opponent + 1}, {18, opponent},
                 {20, ball + 1},      {22, ball},          {89, entryValue(4)},
                 {90, entryValue(4) + 1}, {111, entryValue(15)}, {112, entryValue(15) + 1},
                 {13, -1}, {15, -1}, {19, -1}, {23, -1}, {0, -1}, {24, -1}, {88, -1}, {113, -1},
                 {127, -1}};
    for (const auto& c : cases) EXPECT_EQ(coordinateValue(c.code), c.value) << c.code;
}

// For each of the 16 outcome patterns, the plan's way of evaluating (A only
// when it can matter, B only when it still matters given A) must reach the
// outcome bit of every pair (A, B).
TEST(DecisionPlan, SkipsOnlyConditionsThatCannotChangeTheOutcome) {
    for (int pattern = 0; pattern < 16; ++pattern) {
        GenotypeBuilder g;
        for (int o = 0; o < 4; ++o) g.bits[outcomeOffset + o] = (pattern >> o) & 1;
        const GenotypeController controller(g.bits);
        const DecisionPlan& plan = controller.plan();
        if (pattern == 0) {
            EXPECT_EQ(plan.liveRules, 0) << "a rule that never fires is left out";
            continue;
        }
        ASSERT_EQ(plan.liveRules, 1);
        const PlannedRule& rule = plan.rules[0];
        for (const bool a : {false, true}) {
            for (const bool b : {false, true}) {
                int outcome = rule.readsA && a ? 1 : 0;
                if (rule.needsB[outcome] && b) outcome += 2;
                const bool expected = (pattern >> ((a ? 1 : 0) + (b ? 2 : 0))) & 1;
                EXPECT_EQ(rule.outcome[outcome], expected)
                    << "pattern " << pattern << ", A " << a << ", B " << b;
            }
        }
    }
}

TEST(DecisionPlan, ReadsOnlyWhatTheRulesThatCanFireRead) {
    // Rule 1 fires when A and not B: A's features (3, 22) are read at every
    // decision, B's (5, 113) only when A holds. Rule 4 compares features 40
    // and 41 but never fires.
    GenotypeBuilder g;
    const int r1 = ruleBits, r4 = 4 * ruleBits;
    g.condition(r1 + conditionAOffset, 8, 3, false, 16, 22)
        .condition(r1 + conditionBOffset, -4, 5, true, 2, 113)
        .at(r1 + outcomeOffset, "0100")
        .action(1, 0, 16, 7)
        .action(1, 1, 8, 12)
        .action(1, 2, 4, 7)
        .condition(r4 + conditionAOffset, 8, 40, false, 8, 41)
        .action(4, 0, 16, 9);
    const DecisionPlan plan = GenotypeController(g.bits).plan();
    ASSERT_EQ(plan.liveRules, 1);
    const PlannedRule& rule = plan.rules[0];
    // Feature 3, |d7|, is the one early computation; 22, the ball's x, is read
    // in place.
    ASSERT_EQ(plan.early.size(), 1);
    EXPECT_EQ(plan.early.ends[lengthGroup], 1);
    EXPECT_EQ(plan.early.ops[0].a, entryValue(7));
    EXPECT_EQ(rule.a.valueA, plan.early.ops[0].slot);
    EXPECT_EQ(rule.a.valueB, firstPositionValue + 4);
    EXPECT_TRUE(rule.readsA);
    EXPECT_FALSE(rule.needsB[0]);
    EXPECT_TRUE(rule.needsB[1]);
    // |d9| and field feature 113 are computed only when B is evaluated.
    ASSERT_EQ(rule.late.size(), 2);
    EXPECT_EQ(rule.late.ends[lengthGroup], 1);
    EXPECT_EQ(rule.late.ops[0].a, entryValue(9));
    EXPECT_EQ(rule.late.ops[1].a, 0);
    EXPECT_EQ(rule.b.valueA, rule.late.ops[0].slot);
    EXPECT_EQ(rule.b.valueB, rule.late.ops[1].slot);
    EXPECT_TRUE(plan.readsFieldFeatures);
    EXPECT_EQ(rule.actions[1].entry, entryValue(12));
}

namespace {

// The engines a planned decision is tested with: compiled where this build
// and processor can compile (else the controller falls back to the
// interpreter, which the test then checks twice), and interpreted.
const DecisionEngine engines[] = {DecisionEngine::compiled, DecisionEngine::interpreted};

}  // namespace

TEST(PlannedDecision, CompiledWhereverDecisionsCanBeCompiled) {
    Draws draws(5);
    const Genotype bits = randomGenotype(draws);
    EXPECT_EQ(GenotypeController(bits, DecisionEngine::compiled).decidesCompiled(),
              canCompileDecisions());
    EXPECT_FALSE(GenotypeController(bits, DecisionEngine::interpreted).decidesCompiled());
    // The default is automatic, which compiles a new plan at once, unless
    // EVOBALL_DECISIONS names another engine.
    const char* chosen = std::getenv("EVOBALL_DECISIONS");
    const std::string named = chosen ? chosen : "";
    EXPECT_EQ(defaultDecisionEngine(), named == "interpreted" ? DecisionEngine::interpreted
                                       : named == "compiled"  ? DecisionEngine::compiled
                                                              : DecisionEngine::automatic);
    EXPECT_EQ(GenotypeController(randomGenotype(draws)).decidesCompiled(),
              canCompileDecisions() && named != "interpreted");
    EXPECT_EQ(GenotypeController(randomGenotype(draws), DecisionEngine::automatic).decidesCompiled(),
              canCompileDecisions());
#if defined(__x86_64__) && defined(EVOBALL_EXPECT_COMPILED_DECISIONS)
    EXPECT_TRUE(canCompileDecisions()) << "this build should compile decisions";
#endif
}

// A plan is compiled once: every controller of it shares the code, also
// those of genotypes that differ only in bits the plan does not read.
TEST(PlannedDecision, ControllersOfOnePlanShareTheirCompiledDecision) {
    if (!canCompileDecisions()) GTEST_SKIP() << "decisions cannot be compiled here";
    Draws draws(6);
    Genotype bits = randomGenotype(draws);
    for (int o = 0; o < 4; ++o) bits[outcomeOffset + o] = 0;  // rule 0 never fires
    Genotype sameRules = bits;
    sameRules[conditionAOffset] ^= 1;  // a bit of rule 0, which is left out
    Genotype otherRules = bits;
    otherRules[ruleBits + ruleWeightOffset + 1] ^= 1;  // rule 1's weight
    const auto plan = [](const Genotype& g) {
        return GenotypeController(g, DecisionEngine::interpreted).plan();
    };
    EXPECT_EQ(planSignature(plan(bits)), planSignature(plan(sameRules)));
    EXPECT_NE(planSignature(plan(bits)), planSignature(plan(otherRules)));
    const std::shared_ptr<const CompiledDecision> first = compiledDecision(plan(bits));
    ASSERT_TRUE(first);
    const std::uint64_t compiled = decisionCompilations();
    EXPECT_EQ(compiledDecision(plan(sameRules)).get(), first.get());
    EXPECT_EQ(GenotypeController(sameRules, DecisionEngine::automatic).decidesCompiled(), true);
    EXPECT_EQ(decisionCompilations(), compiled);
    // A new plan is compiled at its first request.
    const auto other = compiledDecision(plan(otherRules));
    ASSERT_TRUE(other);
    EXPECT_NE(other.get(), first.get());
    EXPECT_EQ(decisionCompilations(), compiled + 1);
    EXPECT_EQ(compiledDecision(plan(otherRules)).get(), other.get());
    EXPECT_EQ(decisionCompilations(), compiled + 1);
}

// An automatic controller of a new plan decides compiled from its first
// decision, with the interpreter's forces.
TEST(PlannedDecision, AutomaticControllersOfNewPlansDecideCompiledAtOnce) {
    if (!canCompileDecisions()) GTEST_SKIP() << "decisions cannot be compiled here";
    Draws draws(8);
    const Genotype bits = randomGenotype(draws);
    const std::uint64_t compiled = decisionCompilations();
    GenotypeController automatic(bits, DecisionEngine::automatic);
    EXPECT_TRUE(automatic.decidesCompiled());
    EXPECT_EQ(decisionCompilations(), compiled + 1);
    GenotypeController interpreted(bits, DecisionEngine::interpreted);
    for (int decision = 0; decision < 300; ++decision) {
        const Body self = draws.body(), ball = draws.body(), opponent = draws.body();
        const Vec2 field = fields[static_cast<std::size_t>(decision) % std::size(fields)];
        Vec2 expected, got;
        interpreted.decide(expected, self, ball, opponent, field, decision % 3 == 0);
        automatic.decide(got, self, ball, opponent, field, decision % 3 == 0);
        ASSERT_TRUE(sameValue(got.x, expected.x)) << decision;
        ASSERT_TRUE(sameValue(got.y, expected.y)) << decision;
    }
}

// A compiled controller's direct decisions, which the step calls, give
// decide's force. A copy, and a controller assigned to, have none (their
// scratch would be the original's) and decide as the original, also once it
// is gone.
TEST(PlannedDecision, DirectDecisionsGiveDecidesForceAndCopiesHaveNone) {
    if (!canCompileDecisions()) GTEST_SKIP() << "decisions cannot be compiled here";
    Draws draws(9);
    auto original =
        std::make_unique<GenotypeController>(randomGenotype(draws), DecisionEngine::compiled);
    const GenotypeController interpreted(original->genotype(), DecisionEngine::interpreted);
    GenotypeController copy(*original);
    GenotypeController assigned(randomGenotype(draws), DecisionEngine::compiled);
    ASSERT_TRUE(assigned.direct().red);
    assigned = *original;
    const DirectDecisions direct = original->direct();
    ASSERT_TRUE(direct.red && direct.blue && direct.scratch);
    EXPECT_FALSE(interpreted.direct().red || interpreted.direct().blue);
    EXPECT_FALSE(copy.direct().red || copy.direct().blue || copy.direct().scratch);
    EXPECT_FALSE(assigned.direct().red || assigned.direct().blue || assigned.direct().scratch);
    for (int decision = 0; decision < 600; ++decision) {
        if (decision == 300) original.reset();
        const Body self = draws.body(), ball = draws.body(), opponent = draws.body();
        const Vec2 field = fields[static_cast<std::size_t>(decision) % std::size(fields)];
        const bool isRed = decision % 2 == 0;
        Vec2 expected;
        GenotypeController(interpreted.genotype(), DecisionEngine::interpreted)
            .decide(expected, self, ball, opponent, field, isRed);
        std::vector<Vec2> got(2);
        copy.decide(got[0], self, ball, opponent, field, isRed);
        assigned.decide(got[1], self, ball, opponent, field, isRed);
        if (original) {
            const PackedForce f =
                (isRed ? direct.red : direct.blue)(&self, &ball, &opponent, direct.scratch, &field);
            got.push_back(Vec2{f[0], f[1]});
        }
        for (const Vec2& force : got) {
            ASSERT_TRUE(sameValue(force.x, expected.x)) << decision;
            ASSERT_TRUE(sameValue(force.y, expected.y)) << decision;
        }
    }
}

// Compiled code lives as long as a controller holds it, while the plans
// compiled around it are let go of and their memory is used again: many
// more plans than the cache keeps, a few of the first ones held throughout.
TEST(PlannedDecision, HeldCompiledDecisionsOutliveTheCodeCompiledAroundThem) {
    if (!canCompileDecisions()) GTEST_SKIP() << "decisions cannot be compiled here";
    Draws draws(11);
    std::vector<std::unique_ptr<GenotypeController>> held;
    for (int k = 0; k < 5000; ++k) {
        auto controller = std::make_unique<GenotypeController>(randomGenotype(draws),
                                                               DecisionEngine::compiled);
        ASSERT_TRUE(controller->decidesCompiled()) << k;
        if (k % 500 == 0 || k >= 4990) held.push_back(std::move(controller));
    }
    for (const auto& controller : held) {
        GenotypeController interpreted(controller->genotype(), DecisionEngine::interpreted);
        for (int decision = 0; decision < 40; ++decision) {
            const Body self = draws.body(), ball = draws.body(), opponent = draws.body();
            const Vec2 field = fields[static_cast<std::size_t>(decision) % std::size(fields)];
            Vec2 expected, got;
            interpreted.decide(expected, self, ball, opponent, field, decision % 2 == 0);
            controller->decide(got, self, ball, opponent, field, decision % 2 == 0);
            ASSERT_TRUE(sameValue(got.x, expected.x)) << decision;
            ASSERT_TRUE(sameValue(got.y, expected.y)) << decision;
        }
    }
}

TEST(PlannedDecision, MatchesTheReferenceControllerForRandomGenotypesAndSituations) {
    for (const DecisionEngine engine : engines) {
        Draws draws(2);
        int fired = 0;
        for (int genotype = 0; genotype < 1500; ++genotype) {
            const Genotype bits = randomGenotype(draws);
            GenotypeController planned(bits, engine);
            ReferenceController plain(bits);
            for (int trial = 0; trial < 40; ++trial) {
                const Body self = draws.body(), ball = draws.body(), opponent = draws.body();
                const Vec2 field = fields[trial % std::size(fields)];
                const bool isRed = trial % 2 == 0;
                Vec2 expected{1, 2};
                Vec2 got{3, 4};
                plain.decide(expected, self, ball, opponent, field, isRed);
                planned.decide(got, self, ball, opponent, field, isRed);
                ASSERT_TRUE(sameValue(got.x, expected.x))
                    << "genotype " << genotype << ", " << trial << ", compiled "
                    << planned.decidesCompiled();
                ASSERT_TRUE(sameValue(got.y, expected.y))
                    << "genotype " << genotype << ", " << trial << ", compiled "
                    << planned.decidesCompiled();
                if (expected.x != 0.0 || expected.y != 0.0) ++fired;
            }
        }
        EXPECT_GT(fired, 1500 * 40 / 4) << "most decisions should push somewhere";
    }
}

// Rules whose values are read on some ways only: an entry fired only where a
// condition holds and read again, through a feature, by a later condition on
// every way; a feature only a late condition B reads, for one value of A;
// an entry that two actions of a rule read; conditions on the feature that
// is always 0. A compiled decision computes each where its way reads it, so
// a decision on one way must not read what another way computed in an
// earlier decision: the situations go every way, one after another.
TEST(PlannedDecision, ValuesReadOnSomeWaysOnlyGiveTheReferenceForce) {
    const auto dotOf = [](int i, int j) {
        for (int k = 0; k < dotFeatureCount; ++k) {
            if (dotProductPairs[k].first == i && dotProductPairs[k].second == j) return firstDotFeature + k;
        }
        return -1;
    };
    const auto lengthOf = [](int entry) { return firstLengthFeature + entry - firstDescribedDirection; };
    const auto componentOf = [](int entry, int axis) {
        return firstComponentFeature + 2 * (entry - firstDescribedDirection) + axis;
    };
    GenotypeBuilder b;
    // Rule 0 fires where A holds: entry 8 twice, entry 13, a fixed entry.
    b.weight(ruleWeightOffset, false, 31).at(outcomeOffset, "0101");
    b.condition(conditionAOffset, 5, componentOf(8, 0), true, 7, firstEdgeFeature);
    b.action(0, 0, 9, 8).action(0, 1, -13, 8).action(0, 2, 21, 13).action(0, 3, 5, 2);
    // Rule 1 reads |entry 8| on every way, and B always (A xor B fires).
    const int r1 = ruleBits;
    b.weight(r1 + ruleWeightOffset, true, 17).at(r1 + outcomeOffset, "0110");
    b.condition(r1 + conditionAOffset, 3, lengthOf(8), false, 11, alwaysZeroFeature);
    b.condition(r1 + conditionBOffset, 19, lengthOf(13), true, -23, dotOf(8, 13));
    b.action(1, 0, 27, 14).action(1, 1, -3, 8);
    // Rule 2 evaluates B only where A fails, on features no other rule reads.
    const int r2 = 2 * ruleBits;
    b.weight(r2 + ruleWeightOffset, false, 29).at(r2 + outcomeOffset, "0010");
    b.condition(r2 + conditionAOffset, 17, alwaysZeroFeature, true, -5, componentOf(8, 1));
    b.condition(r2 + conditionBOffset, 13, dotOf(7, 14), false, 25, lengthOf(15));
    b.action(2, 0, 11, 15).action(2, 1, -31, 7).action(2, 2, 1, 7);
    for (int r = 3; r < ruleCount; ++r) b.at(ruleBits * r + outcomeOffset, "0000");

    for (const DecisionEngine engine : engines) {
        GenotypeController planned(b.bits, engine);
        ReferenceController plain(b.bits);
        ASSERT_EQ(planned.plan().liveRules, 3);
        ASSERT_GT(planned.plan().rules[2].late.size(), 0);
        Draws draws(11);
        int ways[ruleCount] = {};
        for (int trial = 0; trial < 4000; ++trial) {
            const Body self = draws.body(), ball = draws.body(), opponent = draws.body();
            const Vec2 field = fields[trial % std::size(fields)];
            const bool isRed = trial % 3 != 0;
            Vec2 expected{1, 2}, got{3, 4};
            plain.decide(expected, self, ball, opponent, field, isRed);
            planned.decide(got, self, ball, opponent, field, isRed);
            ASSERT_TRUE(sameValue(got.x, expected.x)) << trial;
            ASSERT_TRUE(sameValue(got.y, expected.y)) << trial;
            // Which rules fired, from the reference's own rules.
            const std::array<double, featureCount> features = [&] {
                FeatureVector f;
                DirectionTable directions;
                computeFeatures(f, directions, self, ball, opponent, field, isRed);
                return f;
            }();
            for (int r = 0; r < 3; ++r) {
                const DecodedRule& rule = planned.rules()[r];
                const int outcome = (holds(rule.a, features.data()) ? 1 : 0) + (holds(rule.b, features.data()) ? 2 : 0);
                if (rule.outcome[outcome]) ++ways[r];
            }
        }
        for (int r = 0; r < 3; ++r) {
            EXPECT_GT(ways[r], 400) << "rule " << r << " should fire often";
            EXPECT_LT(ways[r], 3600) << "rule " << r << " should also not fire often";
        }
    }
}

// Genotypes whose six rules all fire and read many different features, and
// B conditions evaluated for one value of A: the most values a compiled
// decision keeps at once.
TEST(PlannedDecision, CompiledDecisionsOfCrowdedPlansMatchTheReferenceController) {
    Draws draws(7);
    int crowded = 0;
    for (int genotype = 0; genotype < 3000; ++genotype) {
        Genotype bits = randomGenotype(draws);
        for (int r = 0; r < ruleCount; ++r) {  // outcome A and not B, or B and not A
            const int o = ruleBits * r + outcomeOffset;
            const bool aOnly = draws.next() & 1;
            bits[o] = 0;
            bits[o + 1] = aOnly;
            bits[o + 2] = !aOnly;
            bits[o + 3] = draws.next() & 1;
        }
        GenotypeController compiled(bits, DecisionEngine::compiled);
        ReferenceController plain(bits);
        const DecisionPlan& plan = compiled.plan();
        int late = 0;
        for (int r = 0; r < plan.liveRules; ++r) late += plan.rules[r].late.size();
        if (plan.early.size() + late >= 14 && late >= 2) ++crowded;
        for (int trial = 0; trial < 20; ++trial) {
            const Body self = draws.body(), ball = draws.body(), opponent = draws.body();
            const Vec2 field = fields[trial % std::size(fields)];
            const bool isRed = trial % 2 == 1;
            Vec2 expected, got;
            plain.decide(expected, self, ball, opponent, field, isRed);
            compiled.decide(got, self, ball, opponent, field, isRed);
            ASSERT_TRUE(sameValue(got.x, expected.x)) << "genotype " << genotype << ", " << trial;
            ASSERT_TRUE(sameValue(got.y, expected.y)) << "genotype " << genotype << ", " << trial;
        }
    }
    EXPECT_GT(crowded, 300) << "the genotypes should crowd the registers";
}

// Whole matches: the planned controllers and the reference ones leave every
// state of every frame identical, through contacts, walls and goals.
TEST(PlannedDecision, WholeMatchesEqualThoseOfTheReferenceController) {
    const std::string data = EVOBALL_TEST_DATA;
    Random source;
    const CalendarClock clock = CalendarClock::fixed(1);
    const GenotypeController red((data + "/golden-red.txt").c_str(), source, clock);
    const GenotypeController blue((data + "/golden-blue.txt").c_str(), source, clock);
    Draws draws(3);
    const std::pair<Genotype, Genotype> pairs[] = {
        {red.genotype(), blue.genotype()},
        {randomGenotype(draws), randomGenotype(draws)},
        {randomGenotype(draws), red.genotype()},
    };
    for (const auto& [engine, pair] : {std::pair{engines[0], 0}, {engines[0], 1}, {engines[0], 2},
                                       {engines[1], 0}, {engines[1], 1}, {engines[1], 2}}) {
        const auto& [redBits, blueBits] = pairs[pair];
        Random plannedRandom, plainRandom;
        MatchState planned(std::make_unique<GenotypeController>(redBits, engine),
                           std::make_unique<GenotypeController>(blueBits, engine), plannedRandom,
                           CalendarClock::fixed(4242));
        MatchState plain(std::make_unique<ReferenceController>(redBits),
                         std::make_unique<ReferenceController>(blueBits), plainRandom,
                         CalendarClock::fixed(4242));
        planned.kickOff();
        plain.kickOff();
        FrameCounters plannedCount, plainCount;
        for (int frame = 0; frame < 3000; ++frame) {
            advanceFrame(planned, plannedCount);
            advanceFrame(plain, plainCount);
            StateHash a, b;
            a.add(planned);
            b.add(plain);
            ASSERT_EQ(a.value(), b.value()) << "frame " << frame;
        }
        EXPECT_EQ(plannedCount.rightGoals, plainCount.rightGoals);
        EXPECT_EQ(plannedCount.leftGoals, plainCount.leftGoals);
    }
}
