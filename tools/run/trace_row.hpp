#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "sim/match_state.hpp"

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

// Bytes that one row can take at most: a 20-digit step, a one-digit result,
// sixteen doubles of at most 24 characters each ("-2.2250738585072014e-308"),
// seventeen commas and the newline come to 423.
inline constexpr std::size_t traceRowCapacity = 512;

// Writes the row of one step into out, which has room for traceRowCapacity
// bytes: the step count, the step's result and the positions, velocities and
// control forces of the match, every double as "%.17g" prints it so that it
// reads back to the same bits. Returns the row's length, newline included,
// without a terminating zero.
std::size_t formatTraceRow(char* out, std::uint64_t step, StepResult result,
                           const MatchState& match);
