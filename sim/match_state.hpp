#pragma once

#include <memory>

#include "sim/body.hpp"
#include "sim/calendar_clock.hpp"
#include "sim/controller.hpp"
#include "sim/random.hpp"
#include "sim/vec2.hpp"

// Result of stepMatch(). The numbers are those a trace row records.
enum class StepResult : int {
    playOn = 0,     // the bodies have moved
    rightGoal = 1,  // the ball is over the right edge; nothing has moved
    leftGoal = 2,   // the ball is over the left edge; nothing has moved
};

// The whole game world: ball, players, field, physical constants, the
// control forces of the latest step and the two controllers. Other code reads
// and writes the fields directly.
struct MatchState {
    Body ball{{}, {}, 0.5};  // mass 0.5: the ball reacts twice as fast as a player
    std::unique_ptr<Controller> redController;
    std::unique_ptr<Controller> blueController;
    Body red{{}, {}, 1.0};
    Body blue{{}, {}, 1.0};
    Vec2 fieldSize{100.0, 100.0};  // width, height in field units
    double ballRadius = 2.0;       // field units
    double playerRadius = 2.0;     // field units, both players
    // Magnitude of every non-zero control force, and the coefficient of the
    // wall forces. With damping 0.5 a player's top speed is 10 / 0.5 = 20.
    double maxForce = 10.0;
    double damping = 0.5;  // linear damping coefficient, force per unit speed
    Vec2 redForce;         // red's control force of the latest step, normalised
    Vec2 blueForce;        // blue's, likewise

    // The generator and clock that kick-offs use. The viewer's match uses the
    // process-wide generator and the real clock; a headless match brings its
    // own, so many matches can run at once and reproducibly.
    Random* random;
    CalendarClock clock;

    // A match steered by the given controllers (an empty one means no force
    // for that side), kicking off with the given generator and clock.
    MatchState(std::unique_ptr<Controller> redSide, std::unique_ptr<Controller> blueSide,
               Random& generator, CalendarClock calendar);

    // Reseeds the generator from the clock, places the players at random
    // within a tenth of the field around their start points and the ball at
    // the centre, and clears every velocity and control force.
    void kickOff();

    // Advances the match by dt simulation seconds: asks red then blue for a
    // force, scales each non-zero force to maxForce, reports a goal without
    // moving anything, or applies walls, contacts and damping and moves the
    // bodies by one semi-implicit Euler step.
    StepResult stepMatch(double dt);
};
