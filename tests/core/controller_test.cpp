/*
 * Checks how genotype bits decode into weights, codes and outcomes, and then the forces that
 * controllers make of them. GenotypeBuilder writes chosen bits, decideOnce runs one decision of a
 * GenotypeController, and the condition tests use ReferenceController, whose computeFeatures has
 * to run before conditionAt. Most results are compared through bitsOf, so a zero of the wrong sign
 * or a difference in the last place fails. Expected forces are therefore built term by term, in
 * one fixed order of multiplications and additions.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "controller/genotype_controller.hpp"
#include "controller/reference_controller.hpp"
#include "tests/support/genotype_builder.hpp"
#include "tests/support/test_support.hpp"

using namespace evoball;

namespace {

const Vec2 field{100, 100};

Body body(double x, double y, double vx = 0, double vy = 0) { return Body{{x, y}, {vx, vy}, 1}; }

// The force starts at (123, 456) so that a decide that adds to its output, or leaves it alone when
// nothing fires, gives itself away in the tests that expect zeros.
Vec2 decideOnce(GenotypeController& controller, Body self, Body ball, Body opponent, bool isRed) {
    Vec2 force{123, 456};
    controller.decide(force, self, ball, opponent, field, isRed);
    return force;
}

}  // namespace

// The first of the six bits is the sign and the other five are the magnitude: "101010" is minus
// 01010, or -10/32 = -0.3125.
TEST(Decoders, SignedWeightsAreExactThirtySeconds) {
    const struct {
        const char* bits;
        double value;
    } cases[] = {{"000000", 0.0},    {"010000", 0.5},     {"000001", 0.03125},
                 {"011111", 31.0 / 32}, {"111111", -31.0 / 32}, {"101010", -0.3125}};
    for (const auto& c : cases) {
        GenotypeBuilder g;
        g.at(200, c.bits);
        EXPECT_EQ(bitsOf(weightAt(g.bits, 200)), bitsOf(c.value)) << c.bits;
    }
    // Every pattern: its magnitude bits, most significant first, count
    // thirty-seconds; the sign bit alone gives -0.
    for (int pattern = 0; pattern < 64; ++pattern) {
        GenotypeBuilder g;
        std::string bits;
        // Bit 5 of the pattern is written first and so lands on the sign: pattern 33 becomes
        // "100001", which is -1/32.
        for (int j = 5; j >= 0; --j) bits += (pattern >> j) & 1 ? '1' : '0';
        g.at(300, bits.c_str());
        const double magnitude = static_cast<double>(pattern & 31) / 32.0;
        // Pattern 32 has magnitude 0 and must give -0, which a plain comparison of doubles would
        // not tell from 0.
        EXPECT_EQ(bitsOf(weightAt(g.bits, 300)), bitsOf(pattern & 32 ? -magnitude : magnitude))
            << bits;
    }
}

TEST(Decoders, CodesAreLeastSignificantBitFirst) {
    GenotypeBuilder g;
    // Bit j of a code counts 2^j: "0110" is 2 + 4 = 6. Reading a direction code at 30, where seven
    // ones stand, gives 15 and not 127, so a direction code takes four bits and a feature code
    // seven.
    g.at(10, "1000000").at(20, "0000001").at(30, "1111111").at(40, "0110");
    EXPECT_EQ(featureCodeAt(g.bits, 10), 1);
    EXPECT_EQ(featureCodeAt(g.bits, 20), 64);
    EXPECT_EQ(featureCodeAt(g.bits, 30), 127);
    EXPECT_EQ(directionCodeAt(g.bits, 40), 6);
    EXPECT_EQ(directionCodeAt(g.bits, 30), 15);
}

// The pair (A, B) picks bit A + 2B of the four: "0100" sets bit 1, which is A true and B false.
TEST(Decoders, OutcomeBitIsATruthTable) {
    GenotypeBuilder g;
    g.at(34, "0100");  // fires only when A and not B
    EXPECT_FALSE(outcomeBit(g.bits, false, false, 34));
    EXPECT_TRUE(outcomeBit(g.bits, true, false, 34));
    EXPECT_FALSE(outcomeBit(g.bits, false, true, 34));
    EXPECT_FALSE(outcomeBit(g.bits, true, true, 34));
}

// Bytes other than 0 and 1 in the array a controller is built from are set
// bits: the controller holds ones in their place and decides exactly as the
// controller of the same genotype written with ones.
TEST(Controller, NonZeroBytesAreSetBits) {
    Genotype ones;
    Genotype bytes;
    for (int k = 0; k < genotypeBits; ++k) {
        ones[k] = k % 3 != 0 ? 1 : 0;
        // The values run from 2 to 255: k % 254 is at most 253, so the cast cannot wrap a set bit
        // to 0, and none of them is already 1.
        bytes[k] = ones[k] != 0 ? static_cast<std::uint8_t>(2 + k % 254) : 0;
    }
    GenotypeController fromOnes(ones);
    GenotypeController fromBytes(bytes);
    EXPECT_EQ(fromBytes.genotype(), ones);
    for (bool isRed : {true, false}) {
        const Body self = body(30, 40, 1, 2), ball = body(50, 50, -1, 0), opponent = body(80, 20);
        const Vec2 a = decideOnce(fromOnes, self, ball, opponent, isRed);
        const Vec2 b = decideOnce(fromBytes, self, ball, opponent, isRed);
        EXPECT_EQ(bitsOf(a.x), bitsOf(b.x));
        EXPECT_EQ(bitsOf(a.y), bitsOf(b.y));
        // Two controllers that both stay silent would agree on zeros and prove nothing.
        EXPECT_NE(a.x, 0.0) << "the genotype should fire";
    }
}

TEST(Controller, AllZeroGenotypeNeverFires) {
    for (bool isRed : {true, false}) {
        GenotypeController c(Genotype{});
        const Vec2 f = decideOnce(c, body(30, 40, 1, 2), body(50, 50, -1, 0), body(80, 20), isRed);
        // Blue's x is mirrored back even when nothing fired: -0.
        EXPECT_EQ(bitsOf(f.x), bitsOf(isRed ? 0.0 : -0.0));
        // Only x is mirrored for blue, so y keeps its positive zero on both sides.
        EXPECT_EQ(bitsOf(f.y), bitsOf(0.0));
    }
}

// With all bits set, each weight is -31/32 and each direction code is 15. All four outcome bits of
// a rule are ones too, so it fires whatever its conditions say.
TEST(Controller, AllOnesGenotypeAddsEighteenEqualTermsOfEntryFifteen) {
    Genotype ones;
    ones.fill(1);
    for (bool isRed : {true, false}) {
        GenotypeController c(ones);
        const Body self = body(30, 40, 1.5, 2.25), ball = body(50, 50, -1, 0.125);
        const Body opponent = body(80, 20, 0.75, -3);
        const Vec2 f = decideOnce(c, self, ball, opponent, isRed);
        DirectionTable table;
        computeDirections(table, self, ball, opponent, field, isRed);
        const Vec2 d = table[15];
        const double w = -31.0 / 32;
        Vec2 expected;
        for (int term = 0; term < 18; ++term) {
            // The direction is scaled by the action weight, then by the rule weight, and added one
            // term at a time. Multiplying once by 18 could round differently and fail the bit
            // comparison.
            expected.x = ((d.x * w) * w) + expected.x;
            expected.y = ((d.y * w) * w) + expected.y;
        }
        // For blue the table holds the mirrored view, so the sum is turned back to field
        // coordinates.
        if (!isRed) expected.x = -expected.x;
        EXPECT_EQ(bitsOf(f.x), bitsOf(expected.x));
        EXPECT_EQ(bitsOf(f.y), bitsOf(expected.y));
        EXPECT_NE(f.x, 0.0);
    }
}

TEST(Controller, ConditionFlagSemanticsWithGreaterEqualAndNaN) {
    // Condition A of rule 0 compares 1/2 × F[14] (own x) with 1/2 × F[22] (ball x).
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // With the flag set, a condition is a plain less-than, false for equal values and for NaN.
    // With it clear, it holds where "less or equal" fails: equal values still give false, but NaN
    // gives true, which a plain greater-than would not.
    const struct {
        double selfX, ballX;
        bool lessThan;
        bool holds;
    } cases[] = {
        {30, 50, true, true},   {30, 50, false, false}, {60, 50, true, false},
        {60, 50, false, true},  {50, 50, true, false},  {50, 50, false, false},
        {nan, 50, true, false}, {nan, 50, false, true},
    };
    for (const auto& c : cases) {
        GenotypeBuilder g;
        g.condition(conditionAOffset, 16, 14, c.lessThan, 16, 22);
        ReferenceController controller(g.bits);
        // The features must be computed before conditionAt reads them. Red is used because blue's
        // x would be mirrored, which would turn 30 against 50 into 70 against 50.
        controller.computeFeatures(body(c.selfX, 40), body(c.ballX, 50), body(80, 20), field, true);
        EXPECT_EQ(controller.conditionAt(conditionAOffset), c.holds)
            << c.selfX << (c.lessThan ? " < " : " > ") << c.ballX;
    }
}

TEST(Controller, SelfComparisonIsFalseForEitherFlag) {
    for (bool lessThan : {true, false}) {
        GenotypeBuilder g;
        // Both sides are the same feature with the same weight, so they are equal, and equality
        // satisfies neither flag.
        g.condition(conditionAOffset, -12, 3, lessThan, -12, 3);
        ReferenceController controller(g.bits);
        controller.computeFeatures(body(30, 40), body(50, 50), body(80, 20), field, true);
        EXPECT_FALSE(controller.conditionAt(conditionAOffset));
    }
}

TEST(Controller, RuleFiresOnlyForItsOutcomeAndAddsInOrder) {
    // Rule 2: A = own x > ball x (flag clear), B never (0 > 0 is false).
    const int b = 2 * ruleBits;
    for (const char* outcome : {"0100", "1000"}) {
        GenotypeBuilder g;
        g.weight(b, true, 24)
            .condition(b + conditionAOffset, 16, 14, false, 16, 22)
            .at(b + outcomeOffset, outcome)
            .action(2, 0, 8, 7)
            .action(2, 1, -4, 0)
            .action(2, 2, 31, 12);
        GenotypeController c(g.bits);
        const Body self = body(60, 40, 0.5, -0.25), ball = body(51.5, 47.25, 1.75, 3);
        const Vec2 f = decideOnce(c, self, ball, body(80, 20), true);
        // Own x 60 is beyond ball x 51.5, so the pair (true, false) selects bit 1: "0100" fires,
        // while "1000" would need both conditions false.
        const bool fires = outcome[1] == '1';  // A true, B false
        if (!fires) {
            EXPECT_EQ(f.x, 0.0);
            EXPECT_EQ(f.y, 0.0);
            continue;
        }
        const double wR = -24.0 / 32;
        // Entry 7 is (51.5 - 60, 47.25 - 40) = (-8.5, 7.25), entry 0 the fixed unit x, and entry
        // 12 the ball's velocity (1.75, 3).
        const Vec2 d7 = difference(ball.position, self.position), d0{1, 0}, d12 = ball.velocity;
        Vec2 e;
        // The terms follow the order of the actions. The first adds -8.5 × 0.25 × -0.75 = 1.59375
        // to x.
        e.x = ((d7.x * (8.0 / 32)) * wR) + e.x;
        e.y = ((d7.y * (8.0 / 32)) * wR) + e.y;
        e.x = ((d0.x * (-4.0 / 32)) * wR) + e.x;
        e.y = ((d0.y * (-4.0 / 32)) * wR) + e.y;
        e.x = ((d12.x * (31.0 / 32)) * wR) + e.x;
        e.y = ((d12.y * (31.0 / 32)) * wR) + e.y;
        EXPECT_EQ(bitsOf(f.x), bitsOf(e.x));
        EXPECT_EQ(bitsOf(f.y), bitsOf(e.y));
    }
}

TEST(Controller, ZeroRuleWeightFiresButAddsZeros) {
    GenotypeBuilder g{chaserGenotype()};
    g.weight(0, true, 0);  // -0 rule weight
    GenotypeController c(g.bits);
    const Vec2 f = decideOnce(c, body(30, 40), body(50, 50), body(80, 20), true);
    // These compare values and not bits, so a zero of either sign passes.
    EXPECT_EQ(f.x, 0.0);
    EXPECT_EQ(f.y, 0.0);
}

TEST(Controller, BlueForceIsMirroredBackInXOnly) {
    GenotypeController red(chaserGenotype());
    GenotypeController blue(chaserGenotype());
    const Vec2 fr = decideOnce(red, body(40, 30), body(50, 50), body(80, 20), true);
    // Blue at the mirror image sees the same picture and so pushes the mirrored way.
    const Vec2 fb = decideOnce(blue, body(60, 30), body(50, 50), body(20, 20), false);
    // Entry 7 is (10, 20); both weights are 31/32.
    EXPECT_EQ(fr.x, 9.384765625);
    // The factor is 31/32 × 31/32 = 961/1024, so the force is 10 and 20 times 0.9384765625. Both
    // products are exact in binary, which allows comparing with decimal literals.
    EXPECT_EQ(fr.y, 18.76953125);
    EXPECT_EQ(bitsOf(fb.x), bitsOf(-fr.x));
    EXPECT_EQ(bitsOf(fb.y), bitsOf(fr.y));
}

TEST(Controller, DecodedRulesAgreeWithTheBitDecoders) {
    Random random;
    for (std::uint32_t second = 1; second < 40; ++second) {
        GenotypeController c("random", random, CalendarClock::fixed(second));
        for (int r = 0; r < ruleCount; ++r) {
            const int b = ruleBits * r;
            const DecodedRule& rule = c.rules()[r];
            ASSERT_EQ(bitsOf(rule.weight), bitsOf(weightAt(c.genotype(), b)));
            ASSERT_EQ(rule.a.featureA, featureCodeAt(c.genotype(), b + conditionAOffset + featureAOffset));
            ASSERT_EQ(rule.b.featureB, featureCodeAt(c.genotype(), b + conditionBOffset + featureBOffset));
            ASSERT_EQ(bitsOf(rule.b.weightA), bitsOf(weightAt(c.genotype(), b + conditionBOffset)));
            ASSERT_EQ(rule.a.lessThan, c.genotype()[b + conditionAOffset + comparisonFlagOffset] == 1);
            for (int o = 0; o < 4; ++o) {
                // The masks turn o back into its pair: o & 1 is A and o & 2 is B, so o = 2 asks
                // for A false and B true.
                ASSERT_EQ(rule.outcome[o], outcomeBit(c.genotype(), o & 1, o & 2, b + outcomeOffset));
            }
            for (int k = 0; k < actionCount; ++k) {
                const int a = b + firstActionOffset + actionBits * k;
                ASSERT_EQ(bitsOf(rule.actions[k].weight), bitsOf(weightAt(c.genotype(), a)));
                ASSERT_EQ(rule.actions[k].direction, directionCodeAt(c.genotype(), a + directionCodeOffset));
            }
        }
    }
}

TEST(Controller, EqualArgumentsGiveEqualForces) {
    Random random;
    GenotypeController c("random", random, CalendarClock::fixed(77));
    const Body self = body(33.3, 44.4, 1, -1), ball = body(50, 50, 2, 2), opp = body(70, 10, 0, 3);
    const Vec2 first = decideOnce(c, self, ball, opp, false);
    // A decision for other bodies and the other side comes in between, so anything it left behind
    // in the controller would change the repeated one.
    decideOnce(c, body(1, 2, 3, 4), body(5, 6, 7, 8), body(9, 10, 11, 12), true);
    const Vec2 again = decideOnce(c, self, ball, opp, false);
    EXPECT_EQ(bitsOf(first.x), bitsOf(again.x));
    EXPECT_EQ(bitsOf(first.y), bitsOf(again.y));
}
