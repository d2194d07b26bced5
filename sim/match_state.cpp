#include "sim/match_state.hpp"

#include <utility>

#include "sim/forces.hpp"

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
    blue.position.x = random->uniform() * w * 0.1 + 10 - w * 0.05;
    blue.position.y = random->uniform() * h * 0.1 + 50 - h * 0.05;
    red.position.x = random->uniform() * w * 0.1 + 90 - w * 0.05;
    red.position.y = random->uniform() * h * 0.1 + 50 - h * 0.05;
    ball.position.set(0.5 * w, 0.5 * h);
    ball.velocity.zero();
    red.velocity.zero();
    blue.velocity.zero();
    redForce.zero();
    blueForce.zero();
}

StepResult MatchState::stepMatch(double dt) {
    if (redController) {
        redController->decide(redForce, red, ball, blue, fieldSize, true);
    } else {
        redForce.zero();
    }
    normaliseForce(redForce, maxForce);
    if (blueController) {
        blueController->decide(blueForce, blue, ball, red, fieldSize, false);
    } else {
        blueForce.zero();
    }
    normaliseForce(blueForce, maxForce);

    const double w = fieldSize.x;
    const double h = fieldSize.y;
    if (ball.position.x < ballRadius) return StepResult::leftGoal;
    if (w - ballRadius < ball.position.x) return StepResult::rightGoal;

    const double k = maxForce;
    const double ballWallY = wallForce(ball.position.y, ballRadius, h, k);
    const double redWallX = wallForce(red.position.x, playerRadius, w, k);
    const double redWallY = wallForce(red.position.y, playerRadius, h, k);
    const double blueWallX = wallForce(blue.position.x, playerRadius, w, k);
    const double blueWallY = wallForce(blue.position.y, playerRadius, h, k);

    const Vec2 players = difference(blue.position, red.position);
    const Vec2 pushRedByBlue =
        contactPush(red.position.x - blue.position.x, red.position.y - blue.position.y,
                    contactRatio(players.x, players.y, playerRadius + playerRadius));
    const Vec2 redFromBall = difference(red.position, ball.position);
    const Vec2 pushRedByBall =
        contactPush(redFromBall.x, redFromBall.y,
                    contactRatio(redFromBall.x, redFromBall.y, ballRadius + playerRadius));
    const Vec2 blueFromBall = difference(blue.position, ball.position);
    const Vec2 pushBlueByBall =
        contactPush(blueFromBall.x, blueFromBall.y,
                    contactRatio(blueFromBall.x, blueFromBall.y, ballRadius + playerRadius));

    const double c = damping;
    const Vec2& pbr = pushRedByBall;
    const Vec2& pbu = pushBlueByBall;
    const Vec2& pru = pushRedByBlue;
    const Vec2& fr = redForce;
    const Vec2& fu = blueForce;

    Vec2& bv = ball.velocity;
    bv.x = ((-(pbu.x + pbr.x) - c * bv.x) / ball.mass) * dt + bv.x;
    bv.y = ((ballWallY - (pbu.y + pbr.y) - c * bv.y) / ball.mass) * dt + bv.y;
    Vec2& rv = red.velocity;
    rv.x = (((((pbr.x + pru.x) + redWallX) + fr.x) - c * rv.x) / red.mass) * dt + rv.x;
    rv.y = (((((pbr.y + fr.y) + pru.y) + redWallY) - c * rv.y) / red.mass) * dt + rv.y;
    Vec2& uv = blue.velocity;
    uv.x = (((((pbu.x + fu.x) - pru.x) + blueWallX) - c * uv.x) / blue.mass) * dt + uv.x;
    uv.y = (((blueWallY + ((pbu.y + fu.y) - pru.y)) - c * uv.y) / blue.mass) * dt + uv.y;

    ball.position.x = bv.x * dt + ball.position.x;
    ball.position.y = bv.y * dt + ball.position.y;
    red.position.x = rv.x * dt + red.position.x;
    red.position.y = rv.y * dt + red.position.y;
    blue.position.x = uv.x * dt + blue.position.x;
    blue.position.y = uv.y * dt + blue.position.y;
    return StepResult::playOn;
}
