#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "sim/match_state.hpp"

namespace evoball {

// First line of every trace, newline included.
inline constexpr char traceHeader[] =
    "step,result,ball_x,ball_y,ball_vx,ball_vy,red_x,red_y,red_vx,red_vy,"
    "blue_x,blue_y,blue_vx,blue_vy,red_fx,red_fy,blue_fx,blue_fy\n";

// Doubles in one row after the step and the result: positions, velocities and
// control forces.
inline constexpr int traceValueCount = 16;

// The doubles of one row in the header's column order: ball, red and blue
// (position x, y, velocity x, y each), then red's and blue's control force.
std::array<double, traceValueCount> traceValues(const MatchState& match);

// Puts the doubles of a row, in the same order, back into the match's bodies
// and control forces. Masses, field and controllers stay as they are.
void setTraceValues(MatchState& match, const std::array<double, traceValueCount>& values);

// One row of a trace, as the trace holds it: the match as a step left it
// (before the kick-off that follows a goal).
struct TraceRow {
    std::uint64_t step = 0;  // frames played; 0 is the state after the first kick-off
    int result = 0;          // the step's StepResult as a number: 0, 1 or 2
    Vec2 ballPosition, ballVelocity;
    Vec2 redPosition, redVelocity;
    Vec2 bluePosition, blueVelocity;
    Vec2 redForce, blueForce;
};

// The doubles of a row in the header's column order, as places in it
// (pointers to const for a const row).
template <class Row>
auto traceRowValues(Row& row) {
    return std::array{&row.ballPosition.x, &row.ballPosition.y, &row.ballVelocity.x,
                      &row.ballVelocity.y, &row.redPosition.x,  &row.redPosition.y,
                      &row.redVelocity.x,  &row.redVelocity.y,  &row.bluePosition.x,
                      &row.bluePosition.y, &row.blueVelocity.x, &row.blueVelocity.y,
                      &row.redForce.x,     &row.redForce.y,     &row.blueForce.x,
                      &row.blueForce.y};
}

// The row of the match as it stands, the step's number and result given.
TraceRow traceRowOf(const MatchState& match, std::uint64_t step, StepResult result);

// Bytes that one row can take at most: a 20-digit step, a one-digit result,
// sixteen doubles of at most 24 characters each ("-2.2250738585072014e-308"),
// seventeen commas and the newline come to 423.
inline constexpr std::size_t traceRowCapacity = 512;

// Writes one row into out, which has room for traceRowCapacity bytes: the
// step count, the step's result and the positions, velocities and control
// forces, every double as "%.17g" prints it so that it reads back to the same
// bits. Returns the row's length, newline included, without a terminating
// zero.
std::size_t formatTraceRow(char* out, const TraceRow& row);
// Writes value as "%.17g" prints it into [first, last), which has room for
// 24 characters, and returns the end of the text (no terminating zero).
char* formatTraceDouble(char* first, char* last, double value);
// The same row for the match as it stands.
std::size_t formatTraceRow(char* out, std::uint64_t step, StepResult result,
                           const MatchState& match);

}  // namespace evoball
