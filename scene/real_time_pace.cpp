/*
 * Works out the steps owed from an anchor, a moment paired with the step count at that moment,
 * rather than by adding up time per call. due reads the anchor without moving it. The setters
 * store their value and then move the anchor, so time already gone is not counted at the new
 * speed.
 */
#include "scene/real_time_pace.hpp"

#include <cmath>

#include "sim/frame.hpp"

namespace evoball {

namespace {

// One step of frameTimeStep (0.03 s) at speed 1.
constexpr double stepNanoseconds = 30000000.0;
static_assert(stepNanoseconds == frameTimeStep * 1e9);

}  // namespace

RealTimePace::RealTimePace(double speed, bool paused, Clock::time_point now)
    : speed_(speed), paused_(paused), anchorTime(now) {}

std::uint64_t RealTimePace::due(Clock::time_point now, std::uint64_t stepsTaken) const {
    if (paused_ || speed_ == 0.0) return 0;
    // In whole nanoseconds, so that a step falls due exactly on its moment:
    // 300 ms are 10 steps, where 0.3 / 0.03 in doubles is 9.999999999999998.
    const double nanoseconds = static_cast<double>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(now - anchorTime).count());
    const double steps = std::floor(nanoseconds * speed_ / stepNanoseconds);
    // Also catches a moment before the anchor, whose negative count must not reach the unsigned
    // cast.
    if (!(steps > 0.0)) return 0;
    const auto reached = anchorSteps + static_cast<std::uint64_t>(steps);
    // Unsigned subtraction would wrap for a caller already ahead. Anchored at step 100, 300 ms at
    // speed 2 reach 120, so 15 are due after 105.
    return reached > stepsTaken ? reached - stepsTaken : 0;
}

void RealTimePace::rebase(Clock::time_point now, std::uint64_t stepsTaken) {
    anchorTime = now;
    anchorSteps = stepsTaken;
}

void RealTimePace::setPaused(bool paused, Clock::time_point now, std::uint64_t stepsTaken) {
    paused_ = paused;
    rebase(now, stepsTaken);
}

void RealTimePace::faster(Clock::time_point now, std::uint64_t stepsTaken) {
    if (speed_ != 0.0 && speed_ * 2.0 <= fastest) speed_ *= 2.0;
    rebase(now, stepsTaken);
}

void RealTimePace::slower(Clock::time_point now, std::uint64_t stepsTaken) {
    if (speed_ == 0.0) {
        speed_ = fastest;
    } else if (speed_ / 2.0 >= slowest) {
        speed_ /= 2.0;
    }
    rebase(now, stepsTaken);
}

void RealTimePace::setSpeed(double speed, Clock::time_point now, std::uint64_t stepsTaken) {
    speed_ = speed;
    rebase(now, stepsTaken);
}

}  // namespace evoball
