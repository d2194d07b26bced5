#include "sim/match_state.hpp"

#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "sim/forces.hpp"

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
};

// The constants a match starts with, known to the compiler.
struct StartConstants {
    static constexpr double ballMass() { return MatchState::startBallMass; }
    static constexpr double redMass() { return MatchState::startPlayerMass; }
    static constexpr double blueMass() { return MatchState::startPlayerMass; }
    static constexpr double ballRadius() { return MatchState::startBallRadius; }
    static constexpr double playerRadius() { return MatchState::startPlayerRadius; }
    static constexpr double maxForce() { return MatchState::startMaxForce; }
    static constexpr double damping() { return MatchState::startDamping; }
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

// Whether a contact push may be other than 0: whether a squared centre
// distance, dx × dx + dy × dy as contactPush computes it, is below its
// noContactFrom threshold (or either is a not-a-number). With SSE2 the
// three are computed two lanes at a time with one branch; without, the
// answer is always yes.
bool mayTouch(const MatchState& match, double playersApart, double ballApart) {
#if defined(__SSE2__)
    const __m128d red = _mm_loadu_pd(&match.red.position.x);
    const __m128d blue = _mm_loadu_pd(&match.blue.position.x);
    const __m128d ball = _mm_loadu_pd(&match.ball.position.x);
    const __m128d redFromBlue = _mm_sub_pd(red, blue);
    const __m128d redFromBall = _mm_sub_pd(red, ball);
    const __m128d blueFromBall = _mm_sub_pd(blue, ball);
    const __m128d first = _mm_mul_pd(redFromBlue, redFromBlue);
    const __m128d second = _mm_mul_pd(redFromBall, redFromBall);
    const __m128d third = _mm_mul_pd(blueFromBall, blueFromBall);
    // (red from blue, red from ball), then blue from ball twice: x² + y².
    const __m128d squared = _mm_add_pd(_mm_unpacklo_pd(first, second), _mm_unpackhi_pd(first, second));
    const __m128d lastSquared = _mm_add_pd(_mm_unpacklo_pd(third, third), _mm_unpackhi_pd(third, third));
    const __m128d apart = _mm_and_pd(_mm_cmpge_pd(squared, _mm_set_pd(ballApart, playersApart)),
                                     _mm_cmpge_pd(lastSquared, _mm_set1_pd(ballApart)));
    return _mm_movemask_pd(apart) != 3;
#else
    (void)match;
    (void)playersApart;
    (void)ballApart;
    return true;
#endif
}

// The force the controller decides for the side, by its direct decision
// where it has one: that returns the force in a register, so that it does
// not wait in memory on the step's chain of dependent operations. Otherwise
// decide writes it into force, where it is read back; no controller decides
// no force.
inline PackedForce decisionOf(Controller* controller, const Body& self, const Body& ball,
                              const Body& opponent, const Vec2& fieldSize, bool isRed,
                              Vec2& force) {
    if (controller) {
        const DirectDecisions& direct = controller->direct();
        if (const DirectDecide decide = isRed ? direct.red : direct.blue) {
            return decide(&self, &ball, &opponent, direct.scratch, &fieldSize);
        }
        controller->decide(force, self, ball, opponent, fieldSize, isRed);
        return PackedForce{force.x, force.y};
    }
    return PackedForce{0.0, 0.0};
}

// Stores both components at once.
inline void storeForce(Vec2& force, PackedForce packed) {
    static_assert(sizeof force == sizeof packed);
    std::memcpy(static_cast<void*>(&force), &packed, sizeof force);
}

}  // namespace

template <class Constants>
StepResult MatchState::stepWith(const Constants& constants, double dt) {
    // Red's force waits in its field while blue decides.
    storeForce(redForce,
               decisionOf(redController.get(), red, ball, blue, fieldSize, true, redForce));
    const PackedForce blueDecided =
        decisionOf(blueController.get(), blue, ball, red, fieldSize, false, blueForce);
    Vec2 blueDecision{blueDecided[0], blueDecided[1]};
    // Blue's decision reads no force, so red's force may be normalised after
    // it: the same bits, and the two normalisations overlap instead of red's
    // square root and divisions holding up blue's decision.
    normaliseForce(redForce, constants.maxForce());
    normaliseForce(blueDecision, constants.maxForce());
    blueForce = blueDecision;

    const double w = fieldSize.x;
    const double h = fieldSize.y;
    const double ballRadius = constants.ballRadius();
    const double playerRadius = constants.playerRadius();
    if (ball.position.x < ballRadius) return StepResult::leftGoal;
    if (w - ballRadius < ball.position.x) return StepResult::rightGoal;

    const double k = constants.maxForce();
    const double ballWallY = wallForce(ball.position.y, ballRadius, h, k);
    const double redWallX = wallForce(red.position.x, playerRadius, w, k);
    const double redWallY = wallForce(red.position.y, playerRadius, h, k);
    const double blueWallX = wallForce(blue.position.x, playerRadius, w, k);
    const double blueWallY = wallForce(blue.position.y, playerRadius, h, k);

    // Pushes from the positions at the start of the step; red.position −
    // blue.position squares to the same bits as blue.position − red.position.
    const double playerSum = playerRadius + playerRadius;
    const double ballSum = ballRadius + playerRadius;
    const double playersApart = noContactFrom(playerSum);
    const double ballApart = noContactFrom(ballSum);
    Vec2 bluePushOnRed, ballPushOnRed, ballPushOnBlue;
    if (mayTouch(*this, playersApart, ballApart)) {
        const Vec2 redFromBlue = difference(red.position, blue.position);
        bluePushOnRed = contactPush(redFromBlue.x, redFromBlue.y, playerSum, playersApart);
        const Vec2 redFromBall = difference(red.position, ball.position);
        ballPushOnRed = contactPush(redFromBall.x, redFromBall.y, ballSum, ballApart);
        const Vec2 blueFromBall = difference(blue.position, ball.position);
        ballPushOnBlue = contactPush(blueFromBall.x, blueFromBall.y, ballSum, ballApart);
    }

    // Each component's total force. The grouping of every sum is part of the
    // game, like the order of the terms in the Euler update: regrouping one
    // changes the last bits of a velocity and, over a match, the whole trace.
    const double ballTotalX = -(ballPushOnBlue.x + ballPushOnRed.x);
    const double ballTotalY = ballWallY - (ballPushOnBlue.y + ballPushOnRed.y);
    const double redTotalX = ((ballPushOnRed.x + bluePushOnRed.x) + redWallX) + redForce.x;
    const double redTotalY = ((ballPushOnRed.y + redForce.y) + bluePushOnRed.y) + redWallY;
    const double blueTotalX = ((ballPushOnBlue.x + blueForce.x) - bluePushOnRed.x) + blueWallX;
    const double blueTotalY = blueWallY + ((ballPushOnBlue.y + blueForce.y) - bluePushOnRed.y);

    const double c = constants.damping();
    ball.velocity.x = eulerVelocity(ballTotalX, ball.velocity.x, c, constants.ballMass(), dt);
    ball.velocity.y = eulerVelocity(ballTotalY, ball.velocity.y, c, constants.ballMass(), dt);
    red.velocity.x = eulerVelocity(redTotalX, red.velocity.x, c, constants.redMass(), dt);
    red.velocity.y = eulerVelocity(redTotalY, red.velocity.y, c, constants.redMass(), dt);
    blue.velocity.x = eulerVelocity(blueTotalX, blue.velocity.x, c, constants.blueMass(), dt);
    blue.velocity.y = eulerVelocity(blueTotalY, blue.velocity.y, c, constants.blueMass(), dt);

    // Semi-implicit: each position moves with the velocity just computed.
    ball.position.x = ball.velocity.x * dt + ball.position.x;
    ball.position.y = ball.velocity.y * dt + ball.position.y;
    red.position.x = red.velocity.x * dt + red.position.x;
    red.position.y = red.velocity.y * dt + red.position.y;
    blue.position.x = blue.velocity.x * dt + blue.position.x;
    blue.position.y = blue.velocity.y * dt + blue.position.y;
    return StepResult::playOn;
}

bool MatchState::holdsStartConstants() const { return startConstantsHeld(*this); }

StepResult MatchState::stepMatch(double dt) {
    if (startConstantsHeld(*this)) return stepMatchHoldingStartConstants(dt);
    return stepWith(FieldConstants{*this}, dt);
}

StepResult MatchState::stepMatchHoldingStartConstants(double dt) {
    return stepWith(StartConstants{}, dt);
}

StepResult MatchState::stepMatchReadingFields(double dt) {
    return stepWith(FieldConstants{*this}, dt);
}

}  // namespace evoball
