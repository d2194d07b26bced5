#pragma once

#include <cstdint>
#include <functional>

#include "controller/genotype.hpp"
#include "sim/frame.hpp"

namespace evoball {

// What one match of fixed length yields for both sides: the goals and the
// sums that evolution's tie-break is made of.
struct MatchOutcome {
    std::int32_t redGoals = 0;   // goals at the left edge, where red scores
    std::int32_t blueGoals = 0;  // goals at the right edge, where blue scores
    // Sums over the match's steps of the ball's progress towards the
    // opponent's goal line in each side's own view (see ballProgress).
    double redProgress = 0.0;
    double blueProgress = 0.0;
};

// How far the ball at x (field coordinates) has come towards the goal line a
// side attacks, in that side's own view: (W/2 − x′) / W with x′ = x for red,
// x′ = W − x for blue, and x′ clamped to [0, W]. Both sides attack towards
// x′ = 0 in their own view, so the value lies in [−1/2, 1/2]: 0 at the centre,
// 1/2 on the opponent's goal line, −1/2 on the side's own.
double ballProgress(double x, double width, bool isRed);

// Plays one match between two genotype controllers, red and blue, on the
// default field: its own generator and the clock fixed at clockSecond, one
// kick-off, then `steps` frames through advanceFrame. The progress sums take
// the ball's position after each frame (the centre after a goal frame's
// kick-off). The same arguments always give the same outcome, bit for bit,
// and the outcome is exactly that of playing every frame, though a rally
// that repeats is played only once (see the definition).
MatchOutcome playMatch(const Genotype& red, const Genotype& blue, std::uint32_t clockSecond,
                       std::int64_t steps);

// The frame counters after `steps` frames of the same match as playMatch
// plays, exactly as advanceFrame would leave them (32-bit, wrapping) but
// without progress sums: the first rally is played once and the goals of
// its repeats are counted, not played, so a match of 2^40 frames takes no
// longer than its first rally.
FrameCounters scoreMatch(const Genotype& red, const Genotype& blue, std::uint32_t clockSecond,
                         std::uint64_t steps);

// What plays one match for MatchPool and MatchStream: playMatch, unless a
// test gives a stand-in whose matches last as long as it decides, so that
// how the workers stop can be counted rather than timed.
using MatchPlayer = std::function<MatchOutcome(const Genotype& red, const Genotype& blue,
                                               std::uint32_t clockSecond, std::int64_t steps)>;

}  // namespace evoball
