/*
 * Checks the direction table and the feature vector that computeFeatures fills for one side of a
 * match. The tests go through perceive, which returns both tables together, and compare them with
 * worked examples, with definitions written out here, and with each other: blue's view against
 * red's view of the mirrored bodies. The indices are written as numbers, so the tests also fix the
 * layout, and a feature that moves to another place fails here.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "perception/feature_vector.hpp"
#include "tests/support/test_support.hpp"

using namespace evoball;

namespace {

// The size perceive uses by default and the one mirrored reads, so mirrored bodies belong to this
// field and not to another size passed to perceive.
const Vec2 field{100, 100};

Body body(double x, double y, double vx = 0, double vy = 0, double mass = 1) {
    return Body{{x, y}, {vx, vy}, mass};
}

// A body at x = 12.3 goes to 100 - 12.3, and its x velocity changes sign; y, the y velocity and
// the mass stay.
Body mirrored(Body b) {
    b.position.x = field.x - b.position.x;
    b.velocity.x = -b.velocity.x;
    return b;
}

struct Perception {
    DirectionTable d{};
    FeatureVector f{};
};

Perception perceive(Body self, Body ball, Body opponent, bool isRed, Vec2 size = field) {
    Perception p;
    computeFeatures(p.f, p.d, self, ball, opponent, size, isRed);
    return p;
}

// Situations with awkward values: fractions that round, bodies off the field.
struct Situation {
    Body self, ball, opponent;
};
// The tests pick these by index. The first is at rest with whole coordinates, so that mirroring it
// is exact; the other two have fractions and velocities, and the last has self and opponent
// outside the field.
const Situation situations[] = {
    {body(40, 50), body(50, 50), body(90, 50)},
    {body(12.3, 45.6, 1.1, -2.7), body(50.01, 49.9, -0.3, 0.7), body(87.7, 51.3, -3.3, 0.1)},
    {body(-3.1, 101.5, 19.99, 0.333), body(1.0 / 3, 2.0 / 3, 7.7, -7.7), body(99.9, -0.5, 0, 1e-9)},
};

}  // namespace

// Red at x = 10 and blue at x = 90 must see the same picture, since blue's x is mirrored to 100 -
// 90 = 10. For both, entry 4 is 10 - 50 = -40 and entry 7 is 50 - 10 = 40.
TEST(Directions, FixedEntriesAndTheWorkedExample) {
    const Perception red = perceive(body(10, 50), body(50, 50), body(90, 50), true);
    const Perception blue = perceive(body(90, 50), body(50, 50), body(10, 50), false);
    for (const Perception* p : {&red, &blue}) {
        EXPECT_EQ(p->d[0].x, 1.0);
        EXPECT_EQ(p->d[0].y, 0.0);
        EXPECT_EQ(p->d[1].x, 0.0);
        EXPECT_EQ(p->d[1].y, 1.0);
        EXPECT_EQ(p->d[2].x, 1.0);
        EXPECT_EQ(p->d[2].y, 1.0);
        EXPECT_EQ(p->d[3].x, 1.0);
        EXPECT_EQ(p->d[3].y, -1.0);
        EXPECT_EQ(p->d[4].x, -40.0);
        EXPECT_EQ(p->d[4].y, 0.0);
        EXPECT_EQ(p->d[7].x, 40.0);
        EXPECT_EQ(p->d[7].y, 0.0);
    }
    // Standing on the centre gives a zero vector in entry 4, not an error or a made-up direction.
    const Perception centred = perceive(body(50, 50), body(20, 30), body(70, 80), true);
    EXPECT_EQ(centred.d[4].x, 0.0);
    EXPECT_EQ(centred.d[4].y, 0.0);
}

TEST(Directions, EntriesFollowTheirDefinitions) {
    // Seen as red, so the expected vectors can be taken from the bodies without mirroring.
    const Situation& s = situations[1];
    const Perception p = perceive(s.self, s.ball, s.opponent, true);
    const Vec2 c{50, 50};
    const Vec2 expected[16] = {
        {1, 0}, {0, 1}, {1, 1}, {1, -1},
        difference(s.self.position, c), difference(c, s.opponent.position),
        difference(c, s.ball.position), difference(s.ball.position, s.self.position),
        difference(s.ball.position, s.opponent.position),
        difference(s.self.position, s.opponent.position), s.self.velocity, s.opponent.velocity,
        s.ball.velocity, difference(s.self.velocity, s.ball.velocity),
        difference(s.self.velocity, s.opponent.velocity),
        difference(s.opponent.velocity, s.ball.velocity)};
    for (int k = 0; k < 16; ++k) {
        EXPECT_EQ(bitsOf(p.d[k].x), bitsOf(expected[k].x)) << "entry " << k;
        EXPECT_EQ(bitsOf(p.d[k].y), bitsOf(expected[k].y)) << "entry " << k;
    }
}

TEST(Perception, BlueSeesExactlyTheMirrorImageMatch) {
    for (const Situation& s : situations) {
        const Perception blue = perceive(s.self, s.ball, s.opponent, false);
        // The test mirrors the bodies itself and asks for red's view. Bits agree only if the
        // perception mirrors by the same width - x before it takes any difference; negating
        // finished results could round differently.
        const Perception asRed =
            perceive(mirrored(s.self), mirrored(s.ball), mirrored(s.opponent), true);
        for (int k = 0; k < directionCount; ++k) {
            EXPECT_EQ(bitsOf(blue.d[k].x), bitsOf(asRed.d[k].x)) << "entry " << k;
            EXPECT_EQ(bitsOf(blue.d[k].y), bitsOf(asRed.d[k].y)) << "entry " << k;
        }
        for (int i = 0; i < featureCount; ++i) {
            EXPECT_EQ(bitsOf(blue.f[i]), bitsOf(asRed.f[i])) << "feature " << i;
        }
    }
}

TEST(Perception, MirroringFlipsXComponentsAndSwapsEdgeDistances) {
    const Situation& s = situations[0];
    const Perception red = perceive(s.self, s.ball, s.opponent, true);
    const Perception blue = perceive(s.self, s.ball, s.opponent, false);
    // The x and y components alternate from 89 to 112, x at the odd indices. The comparison is of
    // numbers, so the zeros of bodies at rest may differ in sign.
    for (int i = 89; i <= 111; i += 2) EXPECT_EQ(blue.f[i], -red.f[i]) << i;
    for (int i = 90; i <= 112; i += 2) EXPECT_EQ(blue.f[i], red.f[i]) << i;
    // Pairs of x and width - x. With self at 40, red has 40 and 60 in features 14 and 15, and blue
    // has 60 and 40.
    for (int i : {14, 18, 22}) {
        EXPECT_EQ(blue.f[i], red.f[i + 1]);
        EXPECT_EQ(blue.f[i + 1], red.f[i]);
    }
    for (int i = 0; i <= 88; ++i) {
        // Leaves out 14, 15, 18, 19, 22 and 23, the x distances checked above. The y distances
        // between them, 16, 17, 20 and 21, must not change.
        if (i >= 14 && i <= 23 && i != 16 && i != 17 && i != 20 && i != 21) continue;
        EXPECT_EQ(blue.f[i], red.f[i]) << i;
    }
}

// From the centre to self is (-10, 0) and from self to the ball (10, 0): both lengths are 10, and
// their product, feature 26, is -100. The opponent is 90 - 40 = 50 away.
TEST(Features, TheWorkedExampleWithRedAtForty) {
    const Perception p = perceive(body(40, 50), body(50, 50), body(90, 50), true);
    EXPECT_EQ(p.f[0], 10.0);
    EXPECT_EQ(p.f[3], 10.0);
    EXPECT_EQ(p.f[5], 50.0);
    EXPECT_EQ(p.f[26], -100.0);
    EXPECT_EQ(p.f[14], 40.0);
    EXPECT_EQ(p.f[15], 60.0);
    EXPECT_EQ(p.f[89], -10.0);
}

TEST(Features, FieldMultiplesAndTheAlwaysZeroFeature) {
    const double expected[] = {500, 500, 300, 300, 30, 30, 10, 10, 3, 3, 1, 1, 10000, 1};
    for (const Situation& s : situations) {
        for (bool isRed : {true, false}) {
            const Perception p = perceive(s.self, s.ball, s.opponent, isRed);
            for (int i = 0; i < 14; ++i) EXPECT_EQ(p.f[113 + i], expected[i]) << 113 + i;
            EXPECT_EQ(bitsOf(p.f[127]), bitsOf(0.0));
        }
    }
    // On the square field a width swapped with a height would go unnoticed. Here feature 113 is 5
    // x 200 = 1000, feature 118 is 0.3 x 50 = 15, and width / height is 4.
    const Perception wide = perceive(body(1, 1), body(2, 2), body(3, 3), true, Vec2{200, 50});
    EXPECT_EQ(wide.f[113], 5 * 200.0);
    EXPECT_EQ(wide.f[118], 0.3 * 50.0);
    EXPECT_EQ(wide.f[125], 10000.0);
    EXPECT_EQ(wide.f[126], 4.0);
}

TEST(Features, LayoutOfLengthsEdgesDotsAndComponents) {
    const Situation& s = situations[2];
    const Perception p = perceive(s.self, s.ball, s.opponent, true);
    const DirectionTable& d = p.d;
    auto length = [](Vec2 v) { return std::sqrt(v.x * v.x + v.y * v.y); };
    // The four fixed directions have no length feature, hence the shift by 4.
    for (int i = 0; i < 12; ++i) EXPECT_EQ(bitsOf(p.f[i]), bitsOf(length(d[i + 4]))) << i;
    EXPECT_EQ(p.f[12], s.self.position.y);
    EXPECT_EQ(p.f[13], 100 - s.self.position.y);
    EXPECT_EQ(p.f[16], s.opponent.position.y);
    EXPECT_EQ(p.f[19], 100 - s.opponent.position.x);
    EXPECT_EQ(p.f[22], s.ball.position.x);
    EXPECT_EQ(p.f[23], 100 - s.ball.position.x);
    // The first and last product of most rows of the pair table, which pins the ones between. Row
    // 4 runs from 24 to 34 for partners 5 to 15; row 9 stops at partner 14, so 10 with 11 follows
    // at 74.
    const struct {
        int feature, i, j;
    } dots[] = {{24, 4, 5},   {34, 4, 15},  {35, 5, 6},   {44, 5, 15},  {45, 6, 7},
                {53, 6, 15},  {54, 7, 8},   {61, 7, 15},  {62, 8, 9},   {68, 8, 15},
                {69, 9, 10},  {73, 9, 14},  {74, 10, 11}, {78, 10, 15}, {79, 11, 12},
                {82, 11, 15}, {83, 12, 13}, {85, 12, 15}, {86, 13, 14}, {87, 13, 15},
                {88, 14, 15}};
    for (const auto& dp : dots) {
        EXPECT_EQ(bitsOf(p.f[dp.feature]), bitsOf(dot(d[dp.i], d[dp.j]))) << dp.feature;
    }
    for (int k = 4; k < 16; ++k) {
        // Entry 7, for example, has its components at 89 + 2 x 3 = 95 and 96.
        EXPECT_EQ(bitsOf(p.f[89 + 2 * (k - 4)]), bitsOf(d[k].x)) << k;
        EXPECT_EQ(bitsOf(p.f[90 + 2 * (k - 4)]), bitsOf(d[k].y)) << k;
    }
}

TEST(Features, BodiesAtRestAndMassesDoNotMatter) {
    const Perception rest = perceive(body(30, 40), body(55, 45), body(70, 60), true);
    for (int i = 6; i <= 11; ++i) EXPECT_EQ(rest.f[i], 0.0) << i;
    for (int i = 101; i <= 112; ++i) EXPECT_EQ(rest.f[i], 0.0) << i;
    // Products with at least one velocity in them, such as 29, which is entry 4 with entry 10.
    for (int i : {29, 30, 31, 32, 33, 34, 39, 48, 56, 63, 69, 73, 74, 83, 88}) {
        EXPECT_EQ(rest.f[i], 0.0) << i;
    }
    const Situation& s = situations[1];
    const Perception light = perceive(s.self, s.ball, s.opponent, true);
    // Copies that differ in mass alone, with values no match would use, so that any reading of a
    // mass would change some feature.
    Body heavySelf = s.self, heavyBall = s.ball, heavyOpponent = s.opponent;
    heavySelf.mass = 1e9;
    heavyBall.mass = -3;
    heavyOpponent.mass = 0;
    const Perception heavy = perceive(heavySelf, heavyBall, heavyOpponent, true);
    for (int i = 0; i < featureCount; ++i) EXPECT_EQ(bitsOf(light.f[i]), bitsOf(heavy.f[i]));
}

TEST(Features, SymmetricPositionGivesBothSidesTheSameFeatures) {
    const Body red = body(70, 40, -2, 1);
    // Blue stands at x = 30 with velocity (2, 1), the mirror image of red, and the ball on x = 50
    // is its own image. Each side is passed as self in its own call, with the other as opponent.
    const Body blue = mirrored(red);
    const Body ball = body(50, 63, 0, -1.5);
    const Perception r = perceive(red, ball, blue, true);
    const Perception b = perceive(blue, ball, red, false);
    // Equal as numbers: a zero x velocity mirrors to -0.
    for (int i = 0; i < featureCount; ++i) EXPECT_EQ(r.f[i], b.f[i]) << i;
}
