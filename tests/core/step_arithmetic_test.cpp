// The step's arithmetic to the last bit. Each situation below crowds the
// three bodies into a corner of a small field, so that every wall force and
// every contact push is non-zero and of the same size as the control forces.
// The set was chosen so that each regrouping of each velocity line's sum,
// each other order of the operations in the walls, pushes, contact ratios,
// normalisation and Euler update, and an explicit instead of a
// semi-implicit position update, changes at least one result bit in at
// least one situation (tests/mutation/run_mutations.py applies them). At rest
// with dt 0.25 and masses 0.5 and 1, the velocity is exactly the total force
// scaled, so every bit of each sum shows; the moving ones pin the damping and
// the update itself.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "sim/forces.hpp"
#include "tests/support/test_support.hpp"

using namespace evoball;

namespace {

struct Situation {
    const char* name;
    double ballRadius, playerRadius, maxForce, damping, dt;
    double masses[3];    // ball, red, blue
    Vec2 positions[3];   // ball, red, blue
    Vec2 velocities[3];  // ball, red, blue
    Vec2 redAnswer, blueAnswer;  // what the controllers decide, before normalisation
};

// Every situation is on a 6 x 6 field.
constexpr double side = 6.0;

const Situation situations[] = {
    {"top-right corner, at rest", 0.77, 2.3, 55.9, 0.5, 0.25, {0.5, 1.0, 1.0},
     {{4.36599, 6.1721}, {6.22591, 4.68412}, {5.90075, 6.1884}},
     {{0.0, 0.0}, {0.0, 0.0}, {0.0, 0.0}},
     {-0.823, -1.101}, {2.397, -4.165}},
    {"bottom-left corner, at rest", 0.43, 2.3, 34.2, 0.5, 0.25, {0.5, 1.0, 1.0},
     {{1.65003, 0.1097}, {0.46341, 1.60586}, {0.91752, 0.14711}},
     {{0.0, 0.0}, {0.0, 0.0}, {0.0, 0.0}},
     {4.9, -3.486}, {-4.637, -1.558}},
    {"bottom-left corner, moving, small ball", 0.57, 2.3, 71.3, 0.26, 0.03, {0.74, 1.27, 0.96},
     {{0.79379, 0.11329}, {0.80195, 0.51782}, {1.53283, 2.16088}},
     {{-9.956, 35.502}, {19.761, -5.316}, {33.812, -36.617}},
     {0.213, 1.459}, {-0.586, -4.614}},
    {"bottom-left corner, moving, light ball", 0.97, 2.3, 63.8, 0.58, 0.03, {0.41, 0.98, 1.47},
     {{1.54376, 0.51411}, {0.53109, 1.1922}, {0.31882, 1.46766}},
     {{-22.884, 27.298}, {-0.563, 6.474}, {10.833, -10.895}},
     {2.863, -1.167}, {-3.224, -1.624}},
    {"bottom-left corner, moving, heavy players", 0.86, 2.3, 72.0, 0.55, 0.03, {0.81, 1.44, 1.1},
     {{1.17562, 0.13128}, {1.72443, 1.18268}, {0.33558, 0.88548}},
     {{10.82, 4.142}, {18.237, -3.687}, {13.986, -31.218}},
     {4.724, -1.996}, {-2.337, 1.464}},
    {"bottom-left corner, moving, large ball", 1.56, 2.3, 25.9, 0.42, 0.03, {0.68, 1.24, 0.96},
     {{2.30376, 1.4081}, {0.22735, 0.38247}, {1.68181, 1.68634}},
     {{-4.571, 6.072}, {32.114, 19.625}, {-26.21, 4.057}},
     {3.309, -0.478}, {-3.743, -1.649}},
};

struct Outcome {
    Vec2 redForce, blueForce;
    Vec2 positions[3];
    Vec2 velocities[3];
};

// The step written out from its definition, one rounded operation at a
// time, with the names of the rules: W and H the field, Rb and Rp the radii,
// k the maximum force, c the damping.
Outcome fromTheRules(const Situation& s) {
    const double W = side, H = side, Rb = s.ballRadius, Rp = s.playerRadius;
    const double k = s.maxForce, c = s.damping, dt = s.dt;
    const double mb = s.masses[0], mr = s.masses[1], mu = s.masses[2];
    const Vec2 b = s.positions[0], r = s.positions[1], u = s.positions[2];

    // Normalisation: (component / sqrt(x x + y y)) k.
    const auto normalised = [k](Vec2 f) {
        const double length = std::sqrt(f.x * f.x + f.y * f.y);
        return Vec2{(f.x / length) * k, (f.y / length) * k};
    };
    const Vec2 fr = normalised(s.redAnswer);
    const Vec2 fu = normalised(s.blueAnswer);

    // Walls: (p p + 1) k inside the radius of 0, -(((p - D)(p - D) + 1) k)
    // inside the radius of D.
    const auto wall = [k](double p, double R, double D) {
        if (p < R) return (p * p + 1) * k;
        if (D - R < p) return -(((p - D) * (p - D) + 1) * k);
        return 0.0;
    };
    const double Wby = wall(b.y, Rb, H);
    const double Wrx = wall(r.x, Rp, W), Wry = wall(r.y, Rp, H);
    const double Wux = wall(u.x, Rp, W), Wuy = wall(u.y, Rp, H);

    // Pushes: (((d 100) / q) q) with q the centre distance over the radii.
    const auto pushOf = [](double dx, double dy, double q) {
        return Vec2{((dx * 100) / q) * q, ((dy * 100) / q) * q};
    };
    const double qru = std::sqrt((u.x - r.x) * (u.x - r.x) + (u.y - r.y) * (u.y - r.y)) / (Rp + Rp);
    const Vec2 Pru = pushOf(r.x - u.x, r.y - u.y, qru);
    const double qbr = std::sqrt((r.x - b.x) * (r.x - b.x) + (r.y - b.y) * (r.y - b.y)) / (Rb + Rp);
    const Vec2 Pbr = pushOf(r.x - b.x, r.y - b.y, qbr);
    const double qbu = std::sqrt((u.x - b.x) * (u.x - b.x) + (u.y - b.y) * (u.y - b.y)) / (Rb + Rp);
    const Vec2 Pbu = pushOf(u.x - b.x, u.y - b.y, qbu);

    Outcome o;
    o.redForce = fr;
    o.blueForce = fu;
    const Vec2 vb = s.velocities[0], vr = s.velocities[1], vu = s.velocities[2];
    o.velocities[0].x = ((-(Pbu.x + Pbr.x) - c * vb.x) / mb) * dt + vb.x;
    o.velocities[0].y = ((Wby - (Pbu.y + Pbr.y) - c * vb.y) / mb) * dt + vb.y;
    o.velocities[1].x = (((((Pbr.x + Pru.x) + Wrx) + fr.x) - c * vr.x) / mr) * dt + vr.x;
    o.velocities[1].y = (((((Pbr.y + fr.y) + Pru.y) + Wry) - c * vr.y) / mr) * dt + vr.y;
    o.velocities[2].x = (((((Pbu.x + fu.x) - Pru.x) + Wux) - c * vu.x) / mu) * dt + vu.x;
    o.velocities[2].y = (((Wuy + ((Pbu.y + fu.y) - Pru.y)) - c * vu.y) / mu) * dt + vu.y;
    for (int i = 0; i < 3; ++i) {
        o.positions[i].x = o.velocities[i].x * dt + s.positions[i].x;
        o.positions[i].y = o.velocities[i].y * dt + s.positions[i].y;
    }
    return o;
}

MatchState matchIn(const Situation& s, Random& random) {
    MatchState match(std::make_unique<FixedForceController>(s.redAnswer),
                     std::make_unique<FixedForceController>(s.blueAnswer), random,
                     CalendarClock::fixed(1));
    match.fieldSize.set(side, side);
    match.ballRadius = s.ballRadius;
    match.playerRadius = s.playerRadius;
    match.maxForce = s.maxForce;
    match.damping = s.damping;
    Body* bodies[3] = {&match.ball, &match.red, &match.blue};
    for (int i = 0; i < 3; ++i) {
        bodies[i]->mass = s.masses[i];
        bodies[i]->position = s.positions[i];
        bodies[i]->velocity = s.velocities[i];
    }
    return match;
}

void expectSameBits(Vec2 actual, Vec2 expected, const char* what) {
    EXPECT_EQ(bitsOf(actual.x), bitsOf(expected.x)) << what << ".x " << actual.x;
    EXPECT_EQ(bitsOf(actual.y), bitsOf(expected.y)) << what << ".y " << actual.y;
}

}  // namespace

TEST(StepArithmetic, EveryForceVelocityAndPositionToTheLastBit) {
    const char* bodyNames[3] = {"ball", "red", "blue"};
    for (const Situation& s : situations) {
        SCOPED_TRACE(s.name);
        Random random;
        MatchState match = matchIn(s, random);
        ASSERT_EQ(match.stepMatch(s.dt), StepResult::playOn);
        const Outcome expected = fromTheRules(s);
        expectSameBits(match.redForce, expected.redForce, "red force");
        expectSameBits(match.blueForce, expected.blueForce, "blue force");
        const Body* bodies[3] = {&match.ball, &match.red, &match.blue};
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(bodyNames[i]);
            expectSameBits(bodies[i]->velocity, expected.velocities[i], "velocity");
            expectSameBits(bodies[i]->position, expected.positions[i], "position");
        }
    }
}

// The contact ratio q takes the root of the sum of the two rounded squares,
// not the correctly rounded length that hypot gives; with these offsets the
// one ulp between them shows in the push ((d × 100) / q) × q.
TEST(StepArithmetic, ContactRatioIsTheRootOfTheRoundedSquaresOverTheRadii) {
    const double radiusSum = 3.27;
    const Vec2 offsets[] = {{1.62541, -1.27128}, {-1.82103, -1.20741}, {0.70355, 1.20109}};
    for (const Vec2 d : offsets) {
        const double xx = d.x * d.x;
        const double yy = d.y * d.y;
        const double q = std::sqrt(xx + yy) / radiusSum;
        const Vec2 push = contactPush(d.x, d.y, radiusSum, noContactFrom(radiusSum));
        EXPECT_EQ(bitsOf(push.x), bitsOf(((d.x * 100) / q) * q)) << d.x << ", " << d.y;
        EXPECT_EQ(bitsOf(push.y), bitsOf(((d.y * 100) / q) * q)) << d.x << ", " << d.y;
    }
}

// No product is fused with the sum it goes into. These bits come from a model
// of the step that rounds every operation on its own, computed outside this
// code; a build that lets the compiler contract a × b + c into one fused
// multiply-add (-ffp-contract=fast on a processor with FMA) changes them,
// while the reference above, compiled with the same flags, might change along.
TEST(StepArithmetic, NoProductIsFusedWithItsSum) {
    const Situation& s = situations[2];
    ASSERT_STREQ(s.name, "bottom-left corner, moving, small ball");
    Random random;
    MatchState match = matchIn(s, random);
    ASSERT_EQ(match.stepMatch(s.dt), StepResult::playOn);
    const double expected[] = {
        0x1.49990b94559bcp+3,  0x1.1a355e7f283f9p+6,  -0x1.1f7704e6bc51cp+3,
        -0x1.1aed62dbaab64p+6,  // control forces, red then blue
        -0x1.9c2afcf262c29p+3, 0x1.c1d49772ad4fdp+4,  0x1.4f172f95f441bp+4,
        -0x1.1a0522318a413p+2, 0x1.6a81a67a9e1c1p+5,  -0x1.cba979b14ce5ep+3,  // velocities
        0x1.a128e5af845acp-2,  0x1.e9d7798d2339bp-1,  0x1.6e2486409aed2p+0,
        0x1.8ae0c82effe93p-2,  0x1.723490ca615b0p+1,  0x1.baddcc2f1181fp+0,  // positions
    };
    const double actual[] = {
        match.redForce.x,       match.redForce.y,       match.blueForce.x,
        match.blueForce.y,      match.ball.velocity.x,  match.ball.velocity.y,
        match.red.velocity.x,   match.red.velocity.y,   match.blue.velocity.x,
        match.blue.velocity.y,  match.ball.position.x,  match.ball.position.y,
        match.red.position.x,   match.red.position.y,   match.blue.position.x,
        match.blue.position.y,
    };
    for (int i = 0; i < 16; ++i) EXPECT_EQ(bitsOf(actual[i]), bitsOf(expected[i])) << i;
}
