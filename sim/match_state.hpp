#pragma once

#include <memory>

#include "sim/body.hpp"
#include "sim/calendar_clock.hpp"
#include "sim/controller.hpp"
#include "sim/random.hpp"
#include "sim/vec2.hpp"

namespace evoball {

// Result of stepMatch(). The numbers are those a trace row records.
enum class StepResult : int {
    playOn = 0,     // the bodies have moved
    rightGoal = 1,  // the ball is over the right edge; nothing has moved
    leftGoal = 2,   // the ball is over the left edge; nothing has moved
};

// The whole game world: ball, players, field, physical constants, the
// control forces of the latest step and the two controllers. Other code reads
// and writes the fields directly.
//
// The values a match starts with are the game's constants. Every one of them
// enters the arithmetic of every step: changing any changes every trace, the
// golden hashes of the tests, and how every saved or evolved genotype plays.
struct MatchState {
    // The constants a match starts with, for the fields below.
    static constexpr double startBallMass = 0.5;
    static constexpr double startPlayerMass = 1.0;
    static constexpr double startBallRadius = 2.0;
    static constexpr double startPlayerRadius = 2.0;
    static constexpr double startMaxForce = 10.0;
    static constexpr double startDamping = 0.5;

    // The ball. Mass 0.5 (mass units): under the same damping it loses speed
    // twice as fast as a player and is pushed twice as far by a contact.
    Body ball{{}, {}, startBallMass};
    // Red's and blue's controllers; empty means that side decides no force.
    std::unique_ptr<Controller> redController;
    std::unique_ptr<Controller> blueController;
    // The players, mass 1.0 each.
    Body red{{}, {}, startPlayerMass};
    Body blue{{}, {}, startPlayerMass};
    // Width (x) and height (y) in field units. The goal lines are x = 0 and
    // x = width; the kick-off places spread by a tenth of each around fixed
    // points, so a much smaller field puts the players outside it.
    Vec2 fieldSize{100.0, 100.0};
    // Radius of the ball, field units: the goal test, the ball's wall in y
    // and its contacts with the players.
    double ballRadius = startBallRadius;
    // Radius of each player, field units: walls and contacts.
    double playerRadius = startPlayerRadius;
    // Magnitude of every non-zero control force, in force units, and the
    // coefficient of the wall forces. With damping 0.5 a player's top speed
    // is 10 / 0.5 = 20 field units per second.
    double maxForce = startMaxForce;
    // Linear damping, force units per field unit per second of speed; the
    // only friction in the game.
    double damping = startDamping;
    // The control forces of the latest step, normalised to 0 or maxForce;
    // (0, 0) after a kick-off.
    Vec2 redForce;
    Vec2 blueForce;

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
    //
    // While the masses, radii, maxForce and damping hold the values a match
    // starts with, the step is compiled with those values as constants (the
    // same operations on the same values, some of them folded exactly by the
    // compiler: divisions by 1 and by 0.5, the contact ranges).
    StepResult stepMatch(double dt);
    // The same step, reading every constant from its field whatever it holds
    // (stepMatch takes it when a constant has been changed). The same bits.
    StepResult stepMatchReadingFields(double dt);
    // Whether the masses, radii, maxForce and damping hold the values a
    // match starts with.
    bool holdsStartConstants() const;
    // stepMatch of a match that holds them (holdsStartConstants()), without
    // asking again: for a run of steps that the caller checked once and
    // between which nothing changes a constant.
    StepResult stepMatchHoldingStartConstants(double dt);
    // stepMatchHoldingStartConstants(frameTimeStep) (sim/frame.hpp), with the
    // frame's time step known to the compiler as well: the same bits.
    StepResult stepFrameHoldingStartConstants();

private:
    template <class Constants, class TimeStep>
    StepResult stepWith(const Constants& constants, TimeStep timeStep);
    // The steps with the start constants compiled for AVX as well, taken
    // where the processor has it (sim/match_state.cpp): the same operations,
    // their VEX forms.
    StepResult stepFrameWithAvx();
    StepResult stepMatchWithAvx(double dt);
    StepResult stepFrameWithSse2();
    StepResult stepMatchWithSse2(double dt);
};

}  // namespace evoball
