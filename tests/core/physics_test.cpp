/*
 * Checks one step of a match: asking the controllers, normalising their forces, testing for a
 * goal, then wall forces, contact pushes, damping and motion. Small cases compare the helper
 * functions and single steps with numbers worked out by hand. The larger ones run the same
 * situation through several forms of the step, reading constants from the fields or holding the
 * start values, and require equal bits. Matches that are compared get the same clock second and
 * the same bodies, so a difference can come from the step alone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <utility>
#include <vector>
#include <string>

#include "sim/forces.hpp"
#include "sim/frame.hpp"
#include "tests/support/test_support.hpp"

using namespace evoball;

namespace {

// A threshold that no squared distance reaches: every contact ratio is computed.
const double computeEveryRatio = std::numeric_limits<double>::quiet_NaN();

struct NormaliseCase {
    Vec2 in;
    Vec2 out;
};

// A quiet match with the players parked far from the ball and from each other.
MatchState parkedMatch(Random& random) {
    // Distances of 20 from the nearest edges and more than 40 between bodies leave no wall or
    // contact force, so a test adds just the one it is about.
    MatchState match = quietMatch(random);
    match.red.position.set(80, 80);
    match.blue.position.set(20, 20);
    return match;
}

// A controller whose force is made from every argument of a decision (the
// side's bodies in their places, the field and the side), through decide or,
// made with direct, through direct decisions that count their calls in
// their scratch.
class ArgumentEcho : public Controller {
public:
    // The pointer to calls refers to this very object, so an echo made with direct must stay where
    // it was built; a copy or a moved object would go on counting in the old one. The matches hold
    // it through a unique_ptr, which keeps its address.
    explicit ArgumentEcho(bool direct) {
        if (direct) directDecisions = DirectDecisions{&echoRed, &echoBlue, calls};
    }
    void decide(Vec2& force, const Body& self, const Body& ball, const Body& opponent,
                Vec2 fieldSize, bool isRed) override {
        const PackedForce f = echo(self, ball, opponent, fieldSize, isRed);
        force.set(f[0], f[1]);
    }
    // A double because the scratch handed to direct decisions is an array of doubles. It stays 0
    // when the step goes through decide.
    double directCalls() const { return calls[0]; }

private:
    double calls[1] = {0.0};

    // Both ways of deciding end here, so their forces can differ only through the arguments they
    // were given. Position, velocity, field and side all enter: bodies passed in the wrong order
    // or the wrong side change the result.
    static PackedForce echo(const Body& self, const Body& ball, const Body& opponent,
                            const Vec2& field, bool isRed) {
        return PackedForce{(self.position.x - ball.position.y) * 0.25 + field.x * 0.01,
                           opponent.velocity.y - self.velocity.x + field.y * 0.03 +
                               (isRed ? 1.0 : -2.0)};
    }
    // The signature has no argument for the side; which of the two functions is called says it.
    static PackedForce echoRed(const Body* self, const Body* ball, const Body* opponent,
                               double* scratch, const Vec2* field) {
        ++scratch[0];
        return echo(*self, *ball, *opponent, *field, true);
    }
    static PackedForce echoBlue(const Body* self, const Body* ball, const Body* opponent,
                                double* scratch, const Vec2* field) {
        ++scratch[0];
        return echo(*self, *ball, *opponent, *field, false);
    }
};

}  // namespace

// The step calls a controller's direct decisions, where it has them, with
// the side's bodies and the field, and plays as through decide.
TEST(Physics, TheStepCallsDirectDecisionsWithTheSidesBodies) {
    // Two generators, so that neither match can disturb the other's draws. The clocks show the
    // same second, which gives both the same kick-off.
    Random first, second;
    MatchState direct(std::make_unique<ArgumentEcho>(true), std::make_unique<ArgumentEcho>(true),
                      first, CalendarClock::fixed(11));
    MatchState decided(std::make_unique<ArgumentEcho>(false),
                       std::make_unique<ArgumentEcho>(false), second, CalendarClock::fixed(11));
    for (MatchState* match : {&direct, &decided}) {
        // Set before the kick-off, which places the bodies by the field's size. The sides are
        // unequal so that a swapped width and height would show in the forces.
        match->fieldSize.set(90, 70);
        match->kickOff();
    }
    for (int step = 0; step < 200; ++step) {
        ASSERT_EQ(direct.stepMatch(0.03), decided.stepMatch(0.03)) << step;
        ASSERT_EQ(motionBits(direct), motionBits(decided)) << step;
        ASSERT_EQ(bitsOf(direct.redForce.x), bitsOf(decided.redForce.x)) << step;
        ASSERT_EQ(bitsOf(direct.blueForce.y), bitsOf(decided.blueForce.y)) << step;
    }
    // One call per side and step. It also proves that the first match really took the direct way,
    // for decide counts nothing and equal motion alone would not tell.
    for (const Controller* side : {direct.redController.get(), direct.blueController.get()}) {
        EXPECT_EQ(static_cast<const ArgumentEcho*>(side)->directCalls(), 200.0);
    }
}

// (3, 4) has length 5 and becomes (3 / 5 x 10, 4 / 5 x 10) = (6, 8); a force shorter than the
// maximum is lengthened in the same way. Zero has no direction and stays zero.
TEST(Physics, NormalisationGivesMagnitudeMaxForceOrLeavesZero) {
    const NormaliseCase cases[] = {
        {{3, 4}, {6, 8}}, {{0.3, 0.4}, {6, 8}}, {{0, -0.5}, {0, -10}}, {{0, 0}, {0, 0}}};
    for (const auto& c : cases) {
        Vec2 force = c.in;
        normaliseForce(force, 10.0);
        EXPECT_EQ(force.x, c.out.x) << c.in.x << "," << c.in.y;
        EXPECT_EQ(force.y, c.out.y) << c.in.x << "," << c.in.y;
    }
    Vec2 zero;
    normaliseForce(zero, 10.0);
    EXPECT_EQ(bitsOf(zero.x), bitsOf(0.0));
}

// Every pair of red's and blue's forces, zeros of either sign, tiny, huge,
// infinite and not-a-number components among them, comes out of the step
// (with the start constants, the fields' and the frame's) with the bits of
// each force normalised alone: s = x × x + y × y, then (x / √s) × 10 and
// (y / √s) × 10, or the force itself where s is 0.
TEST(Physics, StepNormalisesEachForceAlone) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Some of these leave the normal range when squared: 1e-310 squared is 0, so that force stays
    // as it is, while 1e300 squared is infinite, so both its components become 0. An infinite
    // component gives infinity / infinity, which is not a number.
    const Vec2 forces[] = {{0, 0},      {-0.0, 0},      {0, -0.0}, {3, 4},  {1e-310, 0},
                           {0, -2},     {1e300, 1e300}, {inf, 1},  {nan, 0}, {-0.5, 1e-200},
                           {1, 2},      {0.1, 0.2},     {-1.7, 0.4}, {7e-3, 1.1}};
    const auto alone = [](Vec2 f) {
        const double s = f.x * f.x + f.y * f.y;
        // Without this case a zero force would become 0 / 0, and the sign of its zeros would be
        // lost.
        if (s == 0.0) return f;
        const double length = std::sqrt(s);
        return Vec2{(f.x / length) * 10.0, (f.y / length) * 10.0};
    };
    for (const Vec2 red : forces) {
        for (const Vec2 blue : forces) {
            for (int way = 0; way < 3; ++way) {
                Random random;
                MatchState match(std::make_unique<FixedForceController>(red),
                                 std::make_unique<FixedForceController>(blue), random,
                                 CalendarClock::fixed(7));
                // The clock shows the same second every time, so every pair of forces starts from
                // the same places.
                match.kickOff();
                if (way == 0) match.stepMatch(frameTimeStep);
                if (way == 1) match.stepMatchReadingFields(frameTimeStep);
                if (way == 2) match.stepFrameHoldingStartConstants();
                const Vec2 redAlone = alone(red), blueAlone = alone(blue);
                // Bits are needed here for more than exactness: a not-a-number is unequal to
                // itself, and EXPECT_EQ on the doubles would fail even where the results agree.
                EXPECT_EQ(bitsOf(match.redForce.x), bitsOf(redAlone.x)) << way;
                EXPECT_EQ(bitsOf(match.redForce.y), bitsOf(redAlone.y)) << way;
                EXPECT_EQ(bitsOf(match.blueForce.x), bitsOf(blueAlone.x)) << way;
                EXPECT_EQ(bitsOf(match.blueForce.y), bitsOf(blueAlone.y)) << way;
            }
        }
    }
}

TEST(Physics, StepNormalisesBothControllersForces) {
    Random random;
    MatchState match(std::make_unique<FixedForceController>(Vec2{3, 4}),
                     std::make_unique<FixedForceController>(Vec2{0, -0.5}), random,
                     CalendarClock::fixed(7));
    match.kickOff();
    ASSERT_EQ(match.stepMatch(0.03), StepResult::playOn);
    EXPECT_EQ(match.redForce.x, 6.0);
    EXPECT_EQ(match.redForce.y, 8.0);
    EXPECT_EQ(match.blueForce.x, 0.0);
    EXPECT_EQ(match.blueForce.y, -10.0);
}

// The lines lie one ball radius inside the field, at 2 and 98. A ball exactly on one of them plays
// on; the next double beyond it is a goal, and so is a place far outside.
TEST(Physics, GoalLinesAreStrictAndLeftIsTestedFirst) {
    struct Case {
        double ballX;
        StepResult result;
    };
    const double justBelow2 = std::nextafter(2.0, 0.0);
    const double justAbove98 = std::nextafter(98.0, 100.0);
    const Case cases[] = {{2.0, StepResult::playOn},       {justBelow2, StepResult::leftGoal},
                          {98.0, StepResult::playOn},      {justAbove98, StepResult::rightGoal},
                          {-50.0, StepResult::leftGoal},   {150.0, StepResult::rightGoal}};
    // Also with red against a wall, which takes the step the full way.
    for (const auto& c : cases) {
        for (const bool redAtWall : {false, true}) {
            Random random;
            MatchState match(std::make_unique<FixedForceController>(Vec2{1, 0}),
                             std::make_unique<FixedForceController>(Vec2{0, 2}), random,
                             CalendarClock::fixed(3));
            match.kickOff();
            match.ball.position.set(c.ballX, 50);
            match.ball.velocity.set(-1, 0.5);
            if (redAtWall) match.red.position.set(70, 99);
            const auto before = motionBits(match);
            EXPECT_EQ(match.stepMatch(0.03), c.result) << c.ballX << redAtWall;
            // Checked for goal steps too: the controllers are asked and their forces normalised
            // even when the step then ends without moving a body.
            EXPECT_EQ(match.redForce.x, 10.0);
            EXPECT_EQ(match.blueForce.y, 10.0);
            if (c.result != StepResult::playOn) {
                EXPECT_EQ(before, motionBits(match)) << "a goal step moved something";
            }
        }
    }
}

// The force does not simply grow with depth: from 0 at distance 2 it is 32.5 at 1.5, 20 at 1 and
// 10 on the line itself, then 20 again at -1. The far edge gives the same sizes with a negative
// sign, so 99 answers to 1 and 98.5 to 1.5.
TEST(Physics, WallForcesAtTheListedDistances) {
    struct Case {
        double p;
        double force;
    };
    const Case ballY[] = {{1, 20},  {2, 0},    {1.5, 32.5}, {0, 10},
                          {-1, 20}, {99, -20}, {98.5, -32.5}, {98, 0}, {50, 0}};
    for (const auto& c : ballY) EXPECT_EQ(wallForce(c.p, 2, 100, 10), c.force) << c.p;
    EXPECT_EQ(wallForce(101, 2, 100, 10), -20.0);
}

TEST(Physics, PlayerInTheCornerGetsBothWallForces) {
    Random random;
    MatchState match = parkedMatch(random);
    // One unit from both edge lines, so 20 acts along x and along y, and the velocity is 20 x 0.03
    // on each axis. Blue is near the left line only, where 1.5 gives 32.5.
    match.red.position.set(1, 1);
    match.blue.position.set(1.5, 60);
    match.stepMatch(0.03);
    // Velocity from rest: (total force / mass) × dt, mass 1.
    EXPECT_EQ(match.red.velocity.x, (20.0 - 0.0) * 0.03);
    EXPECT_EQ(match.red.velocity.y, (20.0 - 0.0) * 0.03);
    EXPECT_EQ(match.blue.velocity.x, (32.5 - 0.0) * 0.03);
    EXPECT_EQ(match.blue.velocity.y, 0.0);
}

// Each of the five coordinates a wall acts on, alone within its radius of
// either edge line (or just outside it), takes its wall force in the step,
// also in the step of a frame and with the other player's same coordinate a
// not-a-number: the step's one test of every wall and contact lets none of
// them through.
TEST(Physics, EachWallForceActsAloneInTheStep) {
    struct Case {
        int body;  // 0 the ball, 1 red, 2 blue
        bool y;
        double p;
    };
    const Case cases[] = {{0, true, 1.5},   {0, true, 98.5},  {0, true, 2},    {0, true, 98},
                          {1, false, 1},    {1, false, 99},   {1, true, 1.999}, {1, true, 98.5},
                          {2, false, 1.5},  {2, false, 99},   {2, true, 1},    {2, true, 98.001},
                          {1, false, 2},    {2, true, 98}};
    for (const Case& c : cases) {
        for (const int variant : {0, 1, 2}) {
            const bool frame = variant == 1;
            const bool nanBeside = variant == 2;
            // Only the players have a partner here. For the ball, 3 - body would be 3, one past
            // the end of the array.
            if (nanBeside && c.body == 0) continue;
            Random random;
            MatchState match = parkedMatch(random);
            Body* bodies[] = {&match.ball, &match.red, &match.blue};
            Body& body = *bodies[c.body];
            (c.y ? body.position.y : body.position.x) = c.p;
            if (nanBeside) {
                // 3 - body turns 1 into 2 and 2 into 1. A comparison with a not-a-number is false,
                // so a test that joins both players' coordinates must still let the sound one
                // through.
                Body& otherPlayer = *bodies[3 - c.body];
                (c.y ? otherPlayer.position.y : otherPlayer.position.x) = std::nan("");
            }
            const double force = wallForce(c.p, 2, 100, 10);
            frame ? match.stepFrameHoldingStartConstants() : match.stepMatch(frameTimeStep);
            // From rest, with no control force: (wall force / mass) × dt.
            const double mass = c.body == 0 ? 0.5 : 1.0;
            // All six velocity components are looked at. The chosen one must have its wall force
            // and the other five must be exactly +0, also those of the player with the
            // not-a-number coordinate. For the ball at y = 1.5 that is 32.5 / 0.5 = 65 times the
            // time step.
            for (int b = 0; b < 3; ++b) {
                const Vec2 v = bodies[b]->velocity;
                const bool pulled = b == c.body;
                EXPECT_EQ(bitsOf(v.x), bitsOf(pulled && !c.y ? (force / mass) * frameTimeStep : 0.0))
                    << c.body << c.y << c.p << variant;
                EXPECT_EQ(bitsOf(v.y), bitsOf(pulled && c.y ? (force / mass) * frameTimeStep : 0.0))
                    << c.body << c.y << c.p << variant;
            }
        }
    }
}

// An offset of 3 with a radius sum of 4 pushes with 3 x 100 = 300, away from the other body. At a
// distance of exactly 4 there is no push, and coinciding centres, which have no direction, give 0.
TEST(Physics, ContactPushesAreHundredTimesTheOffsetInsideRange) {
    struct Case {
        Vec2 a, b;
        double radiusSum;
        Vec2 pushOnA;
    };
    const Case cases[] = {
        {{53, 50}, {50, 50}, 4, {300, 0}},  // red beside the ball
        {{54, 50}, {50, 50}, 4, {0, 0}},    // exactly touching: no push
        {{30, 30}, {33, 30}, 4, {-300, 0}}, // red beside blue
        {{30, 30}, {34, 30}, 4, {0, 0}},
        {{30, 30}, {30, 30}, 4, {0, 0}},    // coinciding centres
    };
    for (const auto& c : cases) {
        const double dx = c.a.x - c.b.x;
        const double dy = c.a.y - c.b.y;
        // Once with the ratio computed for every distance and once with the threshold that lets
        // far bodies skip it; the answers must be the same.
        for (const double noContactSquare : {computeEveryRatio, noContactFrom(c.radiusSum)}) {
            const Vec2 push = contactPush(dx, dy, c.radiusSum, noContactSquare);
            EXPECT_EQ(push.x, c.pushOnA.x) << c.a.x << " vs " << c.b.x;
            EXPECT_EQ(push.y, c.pushOnA.y);
            EXPECT_FALSE(std::isnan(push.x));
        }
    }
}

TEST(Physics, SkippingTheContactRatioIsExactAtTheBoundary) {
    // Only radius sums whose square is exact skip anything.
    EXPECT_EQ(noContactFrom(4.0), 16.0);
    // 3 + 2^-21 needs 23 significant bits, so its square needs at most 46 and fits a double's 53.
    // The sum with 2^-23 below needs 25 bits and is already refused.
    EXPECT_EQ(noContactFrom(3.0 + 0x1p-21), (3.0 + 0x1p-21) * (3.0 + 0x1p-21));
    // A refused sum gives a not-a-number threshold. No comparison with it succeeds, so the ratio
    // is computed each time and the result stays right, just without the shortcut.
    for (const double unsafe : {0.1, 3.0 + 0x1p-23, 0.0, -4.0, 0x1p600, computeEveryRatio}) {
        EXPECT_TRUE(std::isnan(noContactFrom(unsafe))) << unsafe;
    }
    const double below4 = std::nextafter(4.0, 0.0);
    const double above4 = std::nextafter(4.0, 8.0);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Offsets on, just inside and just outside the distance of touching, on
    // both axes and both signs, off the axes, and values that break the
    // arithmetic; each against the ratio computed in full.
    const Vec2 offsets[] = {{4, 0},      {-4, 0},         {0, 4},          {0, -4},
                            {below4, 0}, {0, -below4},    {above4, 0},     {2.4, 3.2},
                            {2.4, std::nextafter(3.2, 0.0)}, {0x1p-540, 0}, {0, 0},
                            {nan, 1},    {inf, 0},        {-inf, inf},     {1e200, 1e200}};
    for (const double radiusSum : {4.0, 3.0 + 0x1p-21, 0.1 + 2.0}) {
        for (const Vec2 offset : offsets) {
            // The offsets are written for a sum of 4. Scaling them by radiusSum / 4 brings them to
            // the touching distance of the other sums, while 1.0 keeps them as written.
            for (const double scale : {1.0, radiusSum / 4}) {
                const double dx = offset.x * scale, dy = offset.y * scale;
                const Vec2 skipping = contactPush(dx, dy, radiusSum, noContactFrom(radiusSum));
                const Vec2 full = contactPush(dx, dy, radiusSum, computeEveryRatio);
                const std::string where = std::to_string(dx) + ", " + std::to_string(dy);
                EXPECT_EQ(bitsOf(skipping.x), bitsOf(full.x)) << where << " / " << radiusSum;
                EXPECT_EQ(bitsOf(skipping.y), bitsOf(full.y)) << where << " / " << radiusSum;
            }
        }
    }
    // Just inside, the push is there; on the distance of touching it is not.
    const double q = below4 / 4;
    // The division and multiplication by q are left standing because each rounds, and together
    // they need not give back below4 x 100.
    EXPECT_EQ(contactPush(below4, 0, 4, noContactFrom(4)).x, ((below4 * 100) / q) * q);
    EXPECT_EQ(contactPush(4, 0, 4, noContactFrom(4)).x, 0.0);
}

// Red, 3 to the right of the ball, gets +300 and the ball -300. The velocities differ in size
// because of the masses: 300 x 0.03 = 9 for red, and 300 / 0.5 x 0.03 = 18 for the ball.
TEST(Physics, ContactPushesAreEqualAndOppositeInTheStep) {
    Random random;
    MatchState match = parkedMatch(random);
    match.ball.position.set(50, 50);
    match.red.position.set(53, 50);
    match.stepMatch(0.03);
    EXPECT_EQ(match.red.velocity.x, 300.0 * 0.03);
    EXPECT_EQ(match.ball.velocity.x, (-300.0 / 0.5) * 0.03);

    MatchState players = parkedMatch(random);
    players.red.position.set(30, 30);
    players.blue.position.set(33, 30);
    players.stepMatch(0.03);
    EXPECT_EQ(players.red.velocity.x, -300.0 * 0.03);
    EXPECT_EQ(players.blue.velocity.x, 300.0 * 0.03);

    MatchState blueAndBall = parkedMatch(random);
    blueAndBall.ball.position.set(50, 50);
    // The offset lies along y this time, blue 3 below the ball in y, so blue is pushed towards
    // smaller y and the ball towards larger.
    blueAndBall.blue.position.set(50, 47);
    blueAndBall.stepMatch(0.03);
    EXPECT_EQ(blueAndBall.blue.velocity.y, -300.0 * 0.03);
    EXPECT_EQ(blueAndBall.ball.velocity.y, (300.0 / 0.5) * 0.03);
    EXPECT_EQ(blueAndBall.red.velocity.x, 0.0);

    MatchState coinciding = parkedMatch(random);
    coinciding.red.position.set(30, 30);
    coinciding.blue.position.set(30, 30);
    coinciding.stepMatch(0.03);
    EXPECT_EQ(coinciding.red.velocity.x, 0.0);
    EXPECT_EQ(coinciding.blue.velocity.y, 0.0);
}

// Damping is a force of -0.5 x velocity and is divided by the mass. The ball loses 0.5 / 0.5 x
// 0.03 = 0.03 of its speed of 1, and a player of mass 1 loses 0.015.
TEST(Physics, DampingOfALoneBallAndALonePlayer) {
    Random random;
    MatchState match = parkedMatch(random);
    match.ball.velocity.set(1, 0);
    match.red.velocity.set(1, 0);
    const double ballX = match.ball.position.x;
    const double redX = match.red.position.x;
    ASSERT_EQ(match.stepMatch(0.03), StepResult::playOn);
    EXPECT_EQ(match.ball.velocity.x, 0.97);
    EXPECT_EQ(match.ball.velocity.y, 0.0);
    // The position moves by the new velocity, 0.97, not by the 1 the step began with. The order of
    // the terms follows the step, as the comparison is exact.
    EXPECT_EQ(match.ball.position.x, 0.03 * 0.97 + ballX);
    EXPECT_EQ(match.red.velocity.x, 1 - 0.03 * 0.5);
    EXPECT_EQ(match.red.position.x, 0.03 * (1 - 0.03 * 0.5) + redX);
}

// Damping first slows the ball from -10 to -9.7, which carries it from 2.01 to about 1.72. The
// goal test comes before the motion, so this step still plays on and the next one reports the
// goal.
TEST(Physics, ABallCarriedOverTheLineScoresOnTheNextStep) {
    Random random;
    MatchState match = parkedMatch(random);
    match.ball.position.set(2.01, 50);
    match.ball.velocity.set(-10, 0);
    EXPECT_EQ(match.stepMatch(0.03), StepResult::playOn);
    EXPECT_LT(match.ball.position.x, 2.0);
    EXPECT_EQ(match.stepMatch(0.03), StepResult::leftGoal);
}

TEST(Physics, EmptyControllersGiveNoForce) {
    Random random;
    MatchState match = parkedMatch(random);
    // Leftovers from before, one of them not a number. The step must replace them with +0 and not
    // normalise or keep them, or a side without a controller would go on pushing.
    match.redForce.set(5, 5);
    match.blueForce.set(std::numeric_limits<double>::quiet_NaN(), 1);
    match.stepMatch(0.03);
    EXPECT_EQ(bitsOf(match.redForce.x), bitsOf(0.0));
    EXPECT_EQ(bitsOf(match.blueForce.x), bitsOf(0.0));
    EXPECT_EQ(bitsOf(match.blueForce.y), bitsOf(0.0));
}

// The step with the start constants folded in by the compiler gives the bits
// of the step that reads every constant from its field, over crowded
// situations where walls, contacts and goals all happen: bodies near the
// corners, the edges and one another, any velocity, any control force
// (zeros of either sign, tiny, huge and not-a-number ones among them).
TEST(Physics, StepWithStartConstantsGivesTheStepReadingTheFields) {
    Random random;
    // A fixed seed gives the same 20000 situations on every run, so an index printed by a failure
    // can be found again.
    random.seed(2718);
    // For uniform values from 0 to 1 this spreads over half of spread to either side: near(2, 9)
    // lies between -2.5 and 6.5, on both sides of the goal line and the edge.
    const auto near = [&](double centre, double spread) {
        return centre + (random.uniform() - 0.5) * spread;
    };
    const double answers[] = {0.0, -0.0, 1e-310, -3e300, std::numeric_limits<double>::quiet_NaN(),
                              1.0, -0.25};
    int contacts = 0, walls = 0, goals = 0;
    for (int i = 0; i < 20000; ++i) {
        const double spots[][2] = {{2, 2}, {98, 98}, {2, 98}, {50, 50}, {1.5, 50}, {98.5, 30}};
        const auto spot = spots[i % 6];
        Vec2 answer[2];
        for (Vec2& a : answer) {
            // About one force in five is taken from the special values. i % 7 and (i / 7) % 7 run
            // through all 49 pairs of them in 49 rounds.
            const bool special = random.uniform() < 0.2;
            a.x = special ? answers[i % 7] : near(0, 20);
            a.y = special ? answers[(i / 7) % 7] : near(0, 20);
        }
        Random first, second, third;
        MatchState folded(std::make_unique<FixedForceController>(answer[0]),
                          std::make_unique<FixedForceController>(answer[1]), first,
                          CalendarClock::fixed(3));
        MatchState reading(std::make_unique<FixedForceController>(answer[0]),
                           std::make_unique<FixedForceController>(answer[1]), second,
                           CalendarClock::fixed(3));
        MatchState holding(std::make_unique<FixedForceController>(answer[0]),
                           std::make_unique<FixedForceController>(answer[1]), third,
                           CalendarClock::fixed(3));
        Random fourth;
        MatchState framed(std::make_unique<FixedForceController>(answer[0]),
                          std::make_unique<FixedForceController>(answer[1]), fourth,
                          CalendarClock::fixed(3));
        Body bodies[3];
        for (Body& body : bodies) {
            body.position.set(near(spot[0], 9), near(spot[1], 9));
            body.velocity.set(near(0, 60), near(0, 60));
        }
        // Only positions and velocities are copied. The masses stay those of a newly made match,
        // as the steps that hold the start constants need.
        for (MatchState* match : {&folded, &reading, &holding, &framed}) {
            match->ball.position = bodies[0].position;
            match->ball.velocity = bodies[0].velocity;
            match->red.position = bodies[1].position;
            match->red.velocity = bodies[1].velocity;
            match->blue.position = bodies[2].position;
            match->blue.velocity = bodies[2].velocity;
        }
        // The condition for calling the holding step, which works with the start values instead of
        // reading the fields.
        ASSERT_TRUE(holding.holdsStartConstants());
        const StepResult result = folded.stepMatch(0.03);
        ASSERT_EQ(result, reading.stepMatchReadingFields(0.03)) << i;
        ASSERT_EQ(result, holding.stepMatchHoldingStartConstants(0.03)) << i;
        // This step takes no time step of its own, so the comparison with the others holds only
        // while a frame lasts 0.03.
        ASSERT_EQ(result, framed.stepFrameHoldingStartConstants()) << i;
        ASSERT_EQ(motionBits(folded), motionBits(reading)) << i;
        ASSERT_EQ(motionBits(holding), motionBits(reading)) << i;
        ASSERT_EQ(motionBits(framed), motionBits(reading)) << i;
        for (const auto& [a, b] : {std::pair{folded.redForce, reading.redForce},
                                   std::pair{folded.blueForce, reading.blueForce},
                                   std::pair{holding.redForce, reading.redForce},
                                   std::pair{holding.blueForce, reading.blueForce},
                                   std::pair{framed.redForce, reading.redForce},
                                   std::pair{framed.blueForce, reading.blueForce}}) {
            ASSERT_EQ(bitsOf(a.x), bitsOf(b.x)) << i;
            ASSERT_EQ(bitsOf(a.y), bitsOf(b.y)) << i;
        }
        goals += result != StepResult::playOn;
        const auto apart = [](const Body& p, const Body& q) {
            return std::hypot(p.position.x - q.position.x, p.position.y - q.position.y);
        };
        // Counted from the starting places, not from the matches, which have moved by now.
        // Contacts between ball and blue are left out, so this is a lower bound.
        contacts += apart(bodies[0], bodies[1]) < 4 || apart(bodies[1], bodies[2]) < 4;
        walls += bodies[1].position.x < 2 || bodies[1].position.y > 98;
    }
    // The situations reach every part of the step.
    EXPECT_GT(contacts, 5000);
    EXPECT_GT(walls, 2000);
    EXPECT_GT(goals, 500);
}

// Each constant, changed alone, is read from its field: the step gives the
// bits of the step reading every field, and not those of the start values,
// in a match where every constant counts (contacts, walls and forces).
TEST(Physics, EachChangedConstantIsReadFromItsField) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Just one of the two member pointers is set in each row; the other is null and tells the loop
    // below which kind of change to make.
    struct Change {
        const char* name;
        double MatchState::*constant;
        Body MatchState::*body;  // or the body whose mass changes
        double value;
    };
    const Change changes[] = {
        {"ball mass", nullptr, &MatchState::ball, 0.75},
        {"red mass", nullptr, &MatchState::red, 1.5},
        {"blue mass", nullptr, &MatchState::blue, nan},
        {"ball radius", &MatchState::ballRadius, nullptr, 1.0},
        {"player radius", &MatchState::playerRadius, nullptr, 1.0},
        {"maxForce", &MatchState::maxForce, nullptr, 12.0},
        {"damping", &MatchState::damping, nullptr, -0.0},
    };
    const auto crowded = [](Random& random) {
        MatchState match(std::make_unique<FixedForceController>(Vec2{3, 4}),
                         std::make_unique<FixedForceController>(Vec2{-1, 0.5}), random,
                         CalendarClock::fixed(7));
        // The ball is 1.5 from the line at y = 100 and about 3.16 from red, and blue is 1.5 from x
        // = 0. With the start radii of 2 all of these act. A ball radius of 1 removes the ball's
        // wall force and, with a sum of 3, the contact; a player radius of 1 removes the contact
        // and blue's wall force.
        match.ball.position.set(50, 98.5);
        match.red.position.set(51, 95.5);
        match.blue.position.set(1.5, 20);
        match.ball.velocity.set(3, -1);
        match.red.velocity.set(-2, 0.5);
        match.blue.velocity.set(1, 4);
        return match;
    };
    Random startRandom;
    MatchState start = crowded(startRandom);
    EXPECT_TRUE(start.holdsStartConstants());
    // One step with the start values, the result that every changed match below must differ from.
    start.stepMatch(0.03);
    for (const Change& change : changes) {
        Random first, second;
        MatchState stepped = crowded(first);
        MatchState reading = crowded(second);
        for (MatchState* match : {&stepped, &reading}) {
            if (change.constant) {
                match->*change.constant = change.value;
            } else {
                (match->*change.body).mass = change.value;
            }
        }
        // Holds for the mass that is not a number as well: the check has to treat it as changed
        // although no ordinary comparison finds it above or below the start value.
        EXPECT_FALSE(stepped.holdsStartConstants()) << change.name;
        stepped.stepMatch(0.03);
        reading.stepMatchReadingFields(0.03);
        EXPECT_EQ(motionBits(stepped), motionBits(reading)) << change.name;
        // Shows that the constant counts in this scene. Without it, a step that ignored the change
        // could agree with a scene in which the change has no effect.
        EXPECT_NE(motionBits(stepped), motionBits(start)) << change.name;
    }
}

// A changed constant is read from its field.
TEST(Physics, AChangedConstantIsReadFromItsField) {
    Random random;
    MatchState standard = parkedMatch(random);
    MatchState heavier = parkedMatch(random);
    standard.ball.velocity.set(3, -1);
    heavier.ball.velocity.set(3, -1);
    heavier.ball.mass = 0.75;
    standard.stepMatch(0.03);
    heavier.stepMatch(0.03);
    // The damping force is -0.5 x 3 = -1.5. Divided by 0.5 and times 0.03 it takes 0.09 from the
    // velocity, leaving about 2.91; divided by 0.75 it takes 0.06, leaving about 2.94.
    EXPECT_EQ(bitsOf(standard.ball.velocity.x), bitsOf(((0.0 - 0.5 * 3) / 0.5) * 0.03 + 3));
    EXPECT_EQ(bitsOf(heavier.ball.velocity.x), bitsOf(((0.0 - 0.5 * 3) / 0.75) * 0.03 + 3));
}

// Multiplying by exactReciprocal(m) gives the bits of dividing by m wherever
// it is not 0; it is 0 for every other divisor.
TEST(Physics, ExactReciprocalMultipliesToTheQuotientsBits) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double powers[] = {1.0, 0.5, 4.0, -2.0, 0x1p-1022, 0x1p1023, 0x1p-1021, 0x1p1022};
    // None of these has a usable reciprocal: 1 / 3 has to be rounded, and 1 / 2^-1074 is too large
    // for a double. Zero, the infinities and not-a-number have none at all.
    const double others[] = {3.0, 0.75, 1e-310, 0x1p-1074, 0.0, -0.0, inf, -inf, nan, 1.0000000000000002};
    for (const double m : others) EXPECT_EQ(exactReciprocal(m), 0.0) << m;
    EXPECT_EQ(exactReciprocal(0x1p1023), 0.0);  // 2^-1023 is subnormal
    Random random;
    random.seed(99);
    // The ends of the number range: zeros of both signs, infinities, subnormals whose quotient may
    // have to be rounded, and the largest double, where the product can overflow.
    std::vector<double> xs = {0.0, -0.0, inf, -inf, nan, 0x1p-1074, -0x1p-1073, 0x1.8p-1070,
                              0x1.fffffffffffffp1023, 3e-308, -2.5e-308, 1.0};
    for (int i = 0; i < 20000; ++i) {
        const double m = (random.uniform() - 0.5) * 8;
        // Exponents from -1075 to 1025, so that ldexp also yields subnormals, zeros and
        // infinities, not just ordinary values.
        const int e = static_cast<int>(random.uniform() * 2100) - 1075;
        xs.push_back(std::ldexp(m, e));
    }
    int tested = 0;
    for (const double m : powers) {
        const double r = exactReciprocal(m);
        // 0 means that the caller has to divide, so there is no product to compare. Of the eight
        // powers this happens for 2^1023, which leaves the seven expected below.
        if (r == 0.0) continue;
        ++tested;
        for (const double x : xs) ASSERT_EQ(bitsOf(x * r), bitsOf(x / m)) << x << " / " << m;
    }
    // Keeps the test from passing with nothing compared, as it would if exactReciprocal returned 0
    // for every divisor.
    EXPECT_EQ(tested, 7);
}
