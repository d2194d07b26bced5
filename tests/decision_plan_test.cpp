// The planned decision against the rules followed literally: every planned
// feature against computeFeatures, every planned force against the plain
// controller, bit for bit, over many genotypes, situations and field sizes.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "bench/plain_controller.hpp"
#include "controller/genotype_controller.hpp"
#include "genotype_builder.hpp"
#include "perception/feature_recipe.hpp"
#include "sim/frame.hpp"
#include "test_support.hpp"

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

TEST(FeatureRecipes, EachGivesTheBitsComputeFeaturesWrites) {
    Draws draws(1);
    for (int trial = 0; trial < 2000; ++trial) {
        const Body self = draws.body(), ball = draws.body(), opponent = draws.body();
        const Vec2 field = fields[trial % std::size(fields)];
        const bool isRed = trial % 2 == 0;
        FeatureVector full;
        DirectionTable fullTable;
        computeFeatures(full, fullTable, self, ball, opponent, field, isRed);
        const SideView view = viewOf(self, ball, opponent, field.x, isRed);
        DirectionTable table;
        fillDirections(table, view, field);
        const FieldFeatures fieldValues = fieldFeatures(field);
        for (int code = 0; code < featureCount; ++code) {
            const FeatureRecipe recipe = featureRecipe(code);
            ASSERT_EQ(recipe.code, code);
            ASSERT_TRUE(sameValue(featureValue(recipe, view, table, field, fieldValues), full[code]))
                << "feature " << code << ", trial " << trial;
        }
    }
}

TEST(FeatureRecipes, EntriesReadAreThoseOfTheFeature) {
    const struct {
        int code;
        std::uint16_t entries;
    } cases[] = {{0, 1 << 4},  {11, 1 << 15}, {12, 0},  {23, 0}, {24, (1 << 4) | (1 << 5)},
                 {73, (1 << 9) | (1 << 14)},  {74, (1 << 10) | (1 << 11)},
                 {88, (1 << 14) | (1 << 15)}, {89, 1 << 4}, {112, 1 << 15}, {113, 0}, {127, 0}};
    for (const auto& c : cases) EXPECT_EQ(entriesRead(featureRecipe(c.code)), c.entries) << c.code;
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
                EXPECT_EQ(rule.rule.outcome[outcome], expected)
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
    ASSERT_EQ(plan.earlyCount, 2);
    EXPECT_EQ(plan.early[0].code, 3);
    EXPECT_EQ(plan.early[1].code, 22);
    const PlannedRule& rule = plan.rules[0];
    EXPECT_TRUE(rule.readsA);
    EXPECT_FALSE(rule.needsB[0]);
    EXPECT_TRUE(rule.needsB[1]);
    ASSERT_EQ(rule.lateCount, 2);
    EXPECT_EQ(rule.late[0].code, 5);
    EXPECT_EQ(rule.late[1].code, 113);
    // Feature 3 reads entry 7, feature 5 entry 9; the actions read 7 and 12.
    EXPECT_EQ(plan.entries, (1 << 7) | (1 << 9) | (1 << 12));
    EXPECT_TRUE(plan.readsFieldFeatures);
}

TEST(PlannedDecision, MatchesThePlainControllerForRandomGenotypesAndSituations) {
    Draws draws(2);
    int fired = 0;
    for (int genotype = 0; genotype < 1500; ++genotype) {
        const Genotype bits = randomGenotype(draws);
        GenotypeController planned(bits);
        PlainController plain(bits);
        for (int trial = 0; trial < 40; ++trial) {
            const Body self = draws.body(), ball = draws.body(), opponent = draws.body();
            const Vec2 field = fields[trial % std::size(fields)];
            const bool isRed = trial % 2 == 0;
            Vec2 expected{1, 2};
            Vec2 got{3, 4};
            plain.decide(expected, self, ball, opponent, field, isRed);
            planned.decide(got, self, ball, opponent, field, isRed);
            ASSERT_TRUE(sameValue(got.x, expected.x)) << "genotype " << genotype << " trial " << trial;
            ASSERT_TRUE(sameValue(got.y, expected.y)) << "genotype " << genotype << " trial " << trial;
            if (expected.x != 0.0 || expected.y != 0.0) ++fired;
        }
    }
    EXPECT_GT(fired, 1500 * 40 / 4) << "most decisions should push somewhere";
}

// Whole matches: the planned controllers and the plain ones leave every
// state of every frame identical, through contacts, walls and goals.
TEST(PlannedDecision, WholeMatchesEqualThoseOfThePlainController) {
    const std::string data = EVOBALL_TEST_DATA;
    Random source;
    const GenotypeController red((data + "/golden-red.txt").c_str(), source, CalendarClock::fixed(1));
    const GenotypeController blue((data + "/golden-blue.txt").c_str(), source, CalendarClock::fixed(1));
    Draws draws(3);
    const std::pair<Genotype, Genotype> pairs[] = {
        {red.genotype(), blue.genotype()},
        {randomGenotype(draws), randomGenotype(draws)},
        {randomGenotype(draws), red.genotype()},
    };
    for (const auto& [redBits, blueBits] : pairs) {
        Random plannedRandom, plainRandom;
        MatchState planned(std::make_unique<GenotypeController>(redBits),
                           std::make_unique<GenotypeController>(blueBits), plannedRandom,
                           CalendarClock::fixed(4242));
        MatchState plain(std::make_unique<PlainController>(redBits),
                         std::make_unique<PlainController>(blueBits), plainRandom,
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
