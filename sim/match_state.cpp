#include "sim/match_state.hpp"

#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "sim/code_choice.hpp"
#include "sim/forces.hpp"
#include "sim/frame.hpp"

namespace evoball {

namespace {

// A kick-off's start points in field units: blue's and red's on the x axis,
// both players' on the y axis. They are absolute and do not scale with the
// field: blue starts at the left-hand end of the 100 x 100 field and red at
// the right-hand end.
constexpr double blueStartX = 10.0;
constexpr double redStartX = 90.0;
constexpr double startY = 50.0;
// The width of the box of kick-off places around a start point, as a
// fraction of the field's extent, and half of it.
constexpr double kickOffSpread = 0.1;
constexpr double kickOffHalfSpread = 0.05;
// Changing any of them moves every kick-off, and so changes every trace and
// the golden hashes.

}  // namespace

MatchState::MatchState(std::unique_ptr<Controller> redSide, std::unique_ptr<Controller> blueSide,
                       Random& generator, CalendarClock calendar)
    : redController(std::move(redSide)),
      blueController(std::move(blueSide)),
      random(&generator),
      clock(calendar) {}

void MatchState::kickOff() {
    random->seed(clock.seconds());
    const double w = fieldSize.x;
    const double h = fieldSize.y;
    // Each place is evaluated left to right: u × D × spread + start − D × half.
    blue.position.x = random->uniform() * w * kickOffSpread + blueStartX - w * kickOffHalfSpread;
    blue.position.y = random->uniform() * h * kickOffSpread + startY - h * kickOffHalfSpread;
    red.position.x = random->uniform() * w * kickOffSpread + redStartX - w * kickOffHalfSpread;
    red.position.y = random->uniform() * h * kickOffSpread + startY - h * kickOffHalfSpread;
    ball.position.set(0.5 * w, 0.5 * h);
    ball.velocity.zero();
    red.velocity.zero();
    blue.velocity.zero();
    redForce.zero();
    blueForce.zero();
}

namespace {

// Pairs of equal constants, for the step's operations on both components
// at once.
struct alignas(16) ConstantPairs {
    PackedVec2 maxForces;
    PackedVec2 dampings;
    PackedVec2 ballRadii;
    PackedVec2 playerRadii;
    PackedVec2 timeSteps;  // the frame's, frameTimeStep, where the time step is
    // noContactFrom of the players' radius sum and of the ball's and a
    // player's, then of the ball's and a player's twice.
    PackedVec2 contactsApart;
    PackedVec2 ballContactsApart;
};

constexpr PackedVec2 twice(double value) { return PackedVec2{value, value}; }

// The constants of a step as the match's fields hold them.
struct FieldConstants {
    const MatchState& match;
    double ballMass() const { return match.ball.mass; }
    double redMass() const { return match.red.mass; }
    double blueMass() const { return match.blue.mass; }
    double ballRadius() const { return match.ballRadius; }
    double playerRadius() const { return match.playerRadius; }
    double maxForce() const { return match.maxForce; }
    double damping() const { return match.damping; }
    ConstantPairs pairs() const {
        const double playersApart = noContactFrom(match.playerRadius + match.playerRadius);
        const double ballApart = noContactFrom(match.ballRadius + match.playerRadius);
        return ConstantPairs{twice(match.maxForce),     twice(match.damping),
                             twice(match.ballRadius),   twice(match.playerRadius),
                             twice(frameTimeStep),      PackedVec2{playersApart, ballApart},
                             twice(ballApart)};
    }
};

constexpr double startPlayersApart =
    noContactFrom(MatchState::startPlayerRadius + MatchState::startPlayerRadius);
constexpr double startBallApart =
    noContactFrom(MatchState::startBallRadius + MatchState::startPlayerRadius);
constexpr ConstantPairs startPairs{
    twice(MatchState::startMaxForce),     twice(MatchState::startDamping),
    twice(MatchState::startBallRadius),   twice(MatchState::startPlayerRadius),
    twice(frameTimeStep),                 PackedVec2{startPlayersApart, startBallApart},
    twice(startBallApart)};

// The constants a match starts with, known to the compiler, and their pairs
// read where they lie through a pointer the compiler does not see into. A
// pair of equal constants that it sees is built from one 8-byte constant and
// a copy into the other lane, two instructions where one 16-byte load, or an
// operand in memory, does; the values are the same.
struct StartConstants {
    static constexpr double ballMass() { return MatchState::startBallMass; }
    static constexpr double redMass() { return MatchState::startPlayerMass; }
    static constexpr double blueMass() { return MatchState::startPlayerMass; }
    static constexpr double ballRadius() { return MatchState::startBallRadius; }
    static constexpr double playerRadius() { return MatchState::startPlayerRadius; }
    static constexpr double maxForce() { return MatchState::startMaxForce; }
    static constexpr double damping() { return MatchState::startDamping; }
    static const ConstantPairs& pairs() {
        const ConstantPairs* at = &startPairs;
        asm("" : "+r"(at));
        return *at;
    }
};

// The time step of a step: as given, or the frame's, whose pair lies among
// the constants' pairs.
struct GivenTimeStep {
    double dt;
    PackedVec2 pair(const ConstantPairs&) const { return twice(dt); }
};
struct FrameTimeStep {
    static PackedVec2 pair(const ConstantPairs& pairs) { return pairs.timeSteps; }
};

// Whether every constant holds its start value. The start values are
// finite and non-zero, so an equal value has the same bits. With SSE2 the
// seven comparisons are made two at a time and tested with one branch (a
// not-a-number compares unequal, as with ==).
inline bool startConstantsHeld(const MatchState& match) {
#if defined(__SSE2__)
    // The start values in the lanes they are compared in; blue's mass is
    // loaded with a zero beside it.
    alignas(16) static constexpr double masses[2] = {MatchState::startBallMass,
                                                     MatchState::startPlayerMass};
    alignas(16) static constexpr double radii[2] = {MatchState::startBallRadius,
                                                    MatchState::startPlayerRadius};
    alignas(16) static constexpr double forceAndDamping[2] = {MatchState::startMaxForce,
                                                              MatchState::startDamping};
    alignas(16) static constexpr double blueMass[2] = {MatchState::startPlayerMass, 0.0};
    const __m128d differ = _mm_or_pd(
        _mm_or_pd(_mm_cmpneq_pd(_mm_set_pd(match.red.mass, match.ball.mass), _mm_load_pd(masses)),
                  _mm_cmpneq_pd(_mm_set_pd(match.playerRadius, match.ballRadius),
                                _mm_load_pd(radii))),
        _mm_or_pd(_mm_cmpneq_pd(_mm_set_pd(match.damping, match.maxForce),
                                _mm_load_pd(forceAndDamping)),
                  _mm_cmpneq_pd(_mm_load_sd(&match.blue.mass), _mm_load_pd(blueMass))));
    return _mm_movemask_pd(differ) == 0;
#else
    return match.ball.mass == MatchState::startBallMass &&
           match.red.mass == MatchState::startPlayerMass &&
           match.blue.mass == MatchState::startPlayerMass &&
           match.ballRadius == MatchState::startBallRadius &&
           match.playerRadius == MatchState::startPlayerRadius &&
           match.maxForce == MatchState::startMaxForce &&
           match.damping == MatchState::startDamping;
#endif
}

// Whether the step may find a goal, or a wall force or a contact push other
// than 0: whether a coordinate is within its radius of an edge line
// (p < radius or extent − radius < p, the tests of wallForce and, for the
// ball's x, of the goal lines), or a squared centre distance,
// dx × dx + dy × dy as contactPush computes it, is not at least its
// noContactFrom threshold (a not-a-number included). With SSE2 every test is
// made two lanes at a time, with one branch; without, the answer is always
// yes.
//
// The players' coordinates are tested by their smaller and larger one: no
// wall acts on either when the smaller is at least the radius and the larger
// at most extent − radius. Each test is the complement of the one that holds
// inside (!(radius ≤ lower), !(upper ≤ limit)), so a not-a-number where it is
// compared says yes; where min or max passes over a not-a-number, that
// coordinate takes no wall force in any case.
inline bool mayScorePushOrPull(PackedVec2 ball, PackedVec2 red, PackedVec2 blue,
                               PackedVec2 fieldSize, const ConstantPairs& pairs) {
#if defined(__SSE2__)
    const __m128d ballRadii = pairs.ballRadii;
    const __m128d playerRadii = pairs.playerRadii;
    const __m128d lower = _mm_min_pd(red, blue);
    const __m128d upper = _mm_max_pd(red, blue);
    const __m128d nearEdge = _mm_or_pd(
        _mm_or_pd(_mm_cmpnle_pd(playerRadii, lower),
                  _mm_cmpnle_pd(upper, _mm_sub_pd(fieldSize, playerRadii))),
        _mm_or_pd(_mm_cmpnle_pd(ballRadii, ball),
                  _mm_cmpnle_pd(ball, _mm_sub_pd(fieldSize, ballRadii))));
    const __m128d redFromBlue = _mm_sub_pd(red, blue);
    const __m128d redFromBall = _mm_sub_pd(red, ball);
    const __m128d blueFromBall = _mm_sub_pd(blue, ball);
    const __m128d first = _mm_mul_pd(redFromBlue, redFromBlue);
    const __m128d second = _mm_mul_pd(redFromBall, redFromBall);
    const __m128d third = _mm_mul_pd(blueFromBall, blueFromBall);
    // (red from blue, red from ball), then blue from ball in both lanes:
    // x² + y² (and y² + x², the same).
    const __m128d squared = _mm_add_pd(_mm_unpacklo_pd(first, second), _mm_unpackhi_pd(first, second));
    const __m128d lastSquared = _mm_add_pd(third, _mm_shuffle_pd(third, third, 1));
    const __m128d mayTouch = _mm_or_pd(_mm_cmpnge_pd(squared, pairs.contactsApart),
                                       _mm_cmpnge_pd(lastSquared, pairs.ballContactsApart));
    return _mm_movemask_pd(_mm_or_pd(nearEdge, mayTouch)) != 0;
#else
    (void)ball;
    (void)red;
    (void)blue;
    (void)fieldSize;
    (void)pairs;
    return true;
#endif
}

// The decision of a side without a direct one: through decide (no
// controller decides no force), apart so that the direct call does not
// keep the controller where decide's call would take it. The match comes
// second, where the direct call's ball already lies.
[[gnu::noinline]] PackedVec2 decisionThroughDecide(bool isRed, MatchState& m) {
    Controller* const controller = (isRed ? m.redController : m.blueController).get();
    if (!controller) return PackedVec2{0.0, 0.0};
    Vec2& force = isRed ? m.redForce : m.blueForce;
    controller->decide(force, isRed ? m.red : m.blue, m.ball, isRed ? m.blue : m.red, m.fieldSize,
                       isRed);
    return packed(force);
}

// The force the side's controller decides, by its direct decision where it
// has one: that returns the force in a register, so that it does not wait in
// memory on the step's chain of dependent operations. Otherwise decide
// writes it into the side's force field, where it is read back; no
// controller decides no force. The match is reached through a pointer the
// compiler does not see into, so that the bodies' addresses are worked out
// from it for each call instead of kept in registers saved across both.
inline PackedVec2 decisionOf(MatchState& match, bool isRed) {
    MatchState* at = &match;
#if defined(__x86_64__)
    // In the register of the ball's address (the ball leads the match), so
    // that no copy makes room for the other addresses.
    asm("" : "+S"(at));
#else
    asm("" : "+r"(at));
#endif
    MatchState& m = *at;
    const Controller* const controller = (isRed ? m.redController : m.blueController).get();
    const DirectDecisions* const direct = controller ? &controller->direct() : nullptr;
    const DirectDecide decide = direct ? (isRed ? direct->red : direct->blue) : nullptr;
    if (!decide) return decisionThroughDecide(isRed, m);
    const Body& self = isRed ? m.red : m.blue;
    const Body& opponent = isRed ? m.blue : m.red;
    return decide(&self, &m.ball, &opponent, direct->scratch, &m.fieldSize);
}

// The five wall forces of a step, each wallForce of one coordinate.
struct WallForces {
    double ballY = 0.0;
    double redX = 0.0;
    double redY = 0.0;
    double blueX = 0.0;
    double blueY = 0.0;
};

// The three contact pushes of a step, from the positions at its start.
struct ContactPushes {
    Vec2 bluePushOnRed;
    Vec2 ballPushOnRed;
    Vec2 ballPushOnBlue;
};

}  // namespace

template <class Constants, class TimeStep>
[[gnu::always_inline]] inline StepResult MatchState::stepWith(const Constants& constants,
                                                             TimeStep timeStep) {
    // Red's force waits in its field while blue decides.
    store(redForce, decisionOf(*this, true));
    const PackedVec2 blueDecided = decisionOf(*this, false);
    // Blue's decision reads no force, so red's force may be normalised after
    // it: the same bits, and the two normalisations overlap instead of red's
    // square root and divisions holding up blue's decision.
    const auto& pairs = constants.pairs();
    PackedVec2 redPull = packed(redForce);
    PackedVec2 bluePull = blueDecided;
    normaliseBoth(redPull, bluePull, pairs.maxForces);
    store(redForce, redPull);
    store(blueForce, bluePull);

    // From here on nothing is called: the positions are read once, as
    // pairs, and each body is written once at the end.
    const double ballRadius = constants.ballRadius();
    const double playerRadius = constants.playerRadius();
    const PackedVec2 ballAt = packed(ball.position);
    const PackedVec2 redAt = packed(red.position);
    const PackedVec2 blueAt = packed(blue.position);

    // The totals, the Euler update and the stores, for the wall forces and
    // pushes given. Written out for each branch below, so that where they
    // are all 0 the compiler folds what adding them leaves exactly as it was
    // (0 + 0 is 0, x − 0 is x; never x + 0, which turns −0 into +0).
    const auto move = [=, this](const WallForces& walls, const ContactPushes& pushes)
                          __attribute__((always_inline)) {
        const auto [ballWallY, redWallX, redWallY, blueWallX, blueWallY] = walls;
        const auto& [bluePushOnRed, ballPushOnRed, ballPushOnBlue] = pushes;
        // Each component's total force, with the control forces as stored
        // above. The grouping of every sum is part of the game, like the
        // order of the terms in the Euler update: regrouping one changes the
        // last bits of a velocity and, over a match, the whole trace.
        const double ballTotalX = -(ballPushOnBlue.x + ballPushOnRed.x);
        const double ballTotalY = ballWallY - (ballPushOnBlue.y + ballPushOnRed.y);
        const double redTotalX = ((ballPushOnRed.x + bluePushOnRed.x) + redWallX) + redForce.x;
        const double redTotalY = ((ballPushOnRed.y + redForce.y) + bluePushOnRed.y) + redWallY;
        const double blueTotalX = ((ballPushOnBlue.x + blueForce.x) - bluePushOnRed.x) + blueWallX;
        const double blueTotalY = blueWallY + ((ballPushOnBlue.y + blueForce.y) - bluePushOnRed.y);

        const PackedVec2 c = pairs.dampings;
        const PackedVec2 dt = timeStep.pair(pairs);
        const PackedVec2 ballTotal{ballTotalX, ballTotalY};
        const PackedVec2 redTotal{redTotalX, redTotalY};
        const PackedVec2 blueTotal{blueTotalX, blueTotalY};
        const PackedVec2 ballVelocity =
            eulerVelocity(ballTotal, packed(ball.velocity), c, constants.ballMass(), dt);
        const PackedVec2 redVelocity =
            eulerVelocity(redTotal, packed(red.velocity), c, constants.redMass(), dt);
        const PackedVec2 blueVelocity =
            eulerVelocity(blueTotal, packed(blue.velocity), c, constants.blueMass(), dt);
        store(ball.velocity, ballVelocity);
        store(red.velocity, redVelocity);
        store(blue.velocity, blueVelocity);
        // Semi-implicit: each position moves with the velocity just computed,
        // p' = v' × dt + p.
        store(ball.position, ballVelocity * dt + ballAt);
        store(red.position, redVelocity * dt + redAt);
        store(blue.position, blueVelocity * dt + blueAt);
        return StepResult::playOn;
    };

    // Pushes from the positions at the start of the step; red.position −
    // blue.position squares to the same bits as blue.position − red.position.
    const double playerSum = playerRadius + playerRadius;
    const double ballSum = ballRadius + playerRadius;
    const double playersApart = noContactFrom(playerSum);
    const double ballApart = noContactFrom(ballSum);
    if (!mayScorePushOrPull(ballAt, redAt, blueAt, packed(fieldSize), pairs)) {
        return move(WallForces{}, ContactPushes{});
    }
    // A goal, or some body near an edge or another body: every wall force and
    // push in full, from the fields (which hold the same positions).
    const double w = fieldSize.x;
    if (ball.position.x < ballRadius) return StepResult::leftGoal;
    if (w - ballRadius < ball.position.x) return StepResult::rightGoal;
    const double h = fieldSize.y;
    const double k = constants.maxForce();
    WallForces walls;
    walls.ballY = wallForce(ball.position.y, ballRadius, h, k);
    walls.redX = wallForce(red.position.x, playerRadius, w, k);
    walls.redY = wallForce(red.position.y, playerRadius, h, k);
    walls.blueX = wallForce(blue.position.x, playerRadius, w, k);
    walls.blueY = wallForce(blue.position.y, playerRadius, h, k);
    const Vec2 redFromBlue = difference(red.position, blue.position);
    const Vec2 redFromBall = difference(red.position, ball.position);
    const Vec2 blueFromBall = difference(blue.position, ball.position);
    return move(walls, ContactPushes{
        contactPush(redFromBlue.x, redFromBlue.y, playerSum, playersApart),
        contactPush(redFromBall.x, redFromBall.y, ballSum, ballApart),
        contactPush(blueFromBall.x, blueFromBall.y, ballSum, ballApart)});
}

bool MatchState::holdsStartConstants() const { return startConstantsHeld(*this); }

StepResult MatchState::stepMatch(double dt) {
    if (startConstantsHeld(*this)) return stepMatchHoldingStartConstants(dt);
    return stepWith(FieldConstants{*this}, GivenTimeStep{dt});
}

// Where the build does not assume AVX, the steps with the start constants
// are compiled twice, the second time for AVX, whose three-operand forms
// need no copies of the operands kept; the processor chooses once, and the
// step is a test and a jump to either.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__AVX__)
#define EVOBALL_STEP_AVX 1
#define EVOBALL_TARGET_AVX [[gnu::target("avx")]]
#else
#define EVOBALL_STEP_AVX 0
#define EVOBALL_TARGET_AVX
#endif

EVOBALL_TARGET_AVX StepResult MatchState::stepFrameWithAvx() {
    return stepWith(StartConstants{}, FrameTimeStep{});
}

EVOBALL_TARGET_AVX StepResult MatchState::stepMatchWithAvx(double dt) {
    return stepWith(StartConstants{}, GivenTimeStep{dt});
}

[[gnu::noinline]] StepResult MatchState::stepFrameWithSse2() {
    return stepWith(StartConstants{}, FrameTimeStep{});
}

[[gnu::noinline]] StepResult MatchState::stepMatchWithSse2(double dt) {
    return stepWith(StartConstants{}, GivenTimeStep{dt});
}

namespace {
// Whether the processor (and the system) runs AVX, asked once; as compiled
// decisions, the step keeps to SSE2 where sse2CodeAsked.
const bool stepsWithAvx = [] {
#if EVOBALL_STEP_AVX
    if (sse2CodeAsked()) return false;
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx") != 0;
#else
    return false;
#endif
}();
}  // namespace

StepResult MatchState::stepMatchHoldingStartConstants(double dt) {
    return stepsWithAvx ? stepMatchWithAvx(dt) : stepMatchWithSse2(dt);
}

StepResult MatchState::stepFrameHoldingStartConstants() {
    return stepsWithAvx ? stepFrameWithAvx() : stepFrameWithSse2();
}

StepResult MatchState::stepMatchReadingFields(double dt) {
    return stepWith(FieldConstants{*this}, GivenTimeStep{dt});
}

}  // namespace evoball
