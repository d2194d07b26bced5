#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>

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
// 1/2 on the opponent's goal line, −1/2 on the side's own. A NaN stays NaN.
// Inline, its clamps as selects rather than ifs: it is taken twice a frame.
inline double ballProgress(double x, double width, bool isRed) {
    double own = isRed ? x : width - x;
    own = own < 0.0 ? 0.0 : own;
    own = own > width ? width : own;
    return (width * 0.5 - own) / width;
}

// Plays one match between two genotype controllers, red and blue, on the
// default field: its own generator and the clock fixed at clockSecond, one
// kick-off, then `steps` frames through advanceFrame. The progress sums take
// the ball's position after each frame (the centre after a goal frame's
// kick-off). The same arguments always give the same outcome, bit for bit,
// and the outcome is exactly that of playing every frame, though a rally
// that repeats is played only once (see the definition).
MatchOutcome playMatch(const Genotype& red, const Genotype& blue, std::uint32_t clockSecond,
                       std::int64_t steps);

// Frames between two looks of playMatchUnlessStopped at its stop request,
// for frames played and for frames of a repeated rally replayed, which cost
// far less: each stretch is a fraction of a second (docs/replay.md), and
// an ending program waits no longer. The looks fall on frame counts, not on
// the clock, so where a match may stop does not depend on the machine or
// its load.
inline constexpr std::int64_t playedFramesBetweenLooks = std::int64_t{1} << 20;
inline constexpr std::int64_t replayedFramesBetweenLooks = std::int64_t{1} << 26;

// Longest first rally whose frames are kept for replaying: 2^16 frames of
// two doubles is 1 MiB. A match whose first goal comes later is simply
// played on frame by frame.
inline constexpr std::int64_t longestReplayedRally = std::int64_t{1} << 16;

// The progress of one frame for both sides (ballProgress after the frame).
struct FrameProgress {
    double red;
    double blue;
};

// Both sides' ballProgress of the ball at x.
inline FrameProgress frameProgress(double x, double width) {
    return FrameProgress{ballProgress(x, width, true), ballProgress(x, width, false)};
}

// Ends a match whose first rally was played and ended with a goal of
// firstGoal at frame s − 1 (its progress frames in `rally`, already added to
// outcome and counted in counters): with the clock fixed every kick-off
// restores the match's starting state, so the rally repeats frame for frame
// and is replayed from frame s to steps, adding the same progress values in
// the same order and counting the same goals as playing on. Asks
// stopRequested, when set, every replayedFramesBetweenLooks frames; returns
// false if that stopped it. Writes the goals into outcome.
bool replayRally(std::span<const FrameProgress> rally, StepResult firstGoal, std::int64_t s,
                 std::int64_t steps, FrameCounters& counters, MatchOutcome& outcome,
                 const std::function<bool()>* stopRequested);

// playMatch, except that after every playedFramesBetweenLooks frames played
// and every replayedFramesBetweenLooks frames replayed, counted from the
// kick-off and from the first replayed frame, it calls stopRequested(), and
// returns nothing as soon as that returns true. A match that is not stopped
// gives playMatch's outcome, bit for bit. A match of 2^40 frames that never
// scores is played frame by frame for days; this ends it within a tenth of
// a second of being asked (a thread pool's shutdown, Ctrl-C in Python).
std::optional<MatchOutcome> playMatchUnlessStopped(const Genotype& red, const Genotype& blue,
                                                   std::uint32_t clockSecond, std::int64_t steps,
                                                   const std::function<bool()>& stopRequested);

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
// It plays as playMatchUnlessStopped does, asking stopRequested now and then.
using MatchPlayer = std::function<std::optional<MatchOutcome>(
    const Genotype& red, const Genotype& blue, std::uint32_t clockSecond, std::int64_t steps,
    const std::function<bool()>& stopRequested)>;

}  // namespace evoball
