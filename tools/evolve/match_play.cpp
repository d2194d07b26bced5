/*
 * Plays one match between two genotypes for a fixed number of frames, adding up each side's ball
 * progress after every frame; the sums are not divided by the frame count.
 */
#include "tools/evolve/match_play.hpp"

#include <memory>

#include "controller/genotype_controller.hpp"
#include "sim/frame.hpp"

// Red gains as x falls, blue as it rises: at x 25 of width 100, red gets 0.25 and blue -0.25.
// Clamping keeps the result within half either way; width must not be zero.
double ballProgress(double x, double width, bool isRed) {
    double own = isRed ? x : width - x;
    if (own < 0.0) own = 0.0;
    if (own > width) own = width;
    return (width * 0.5 - own) / width;
}

MatchOutcome playMatch(const Genotype& red, const Genotype& blue, std::uint32_t clockSecond,
                       std::int64_t steps) {
    Random random;
    MatchState match(std::make_unique<GenotypeController>(red),
                     std::make_unique<GenotypeController>(blue), random,
                     CalendarClock::fixed(clockSecond));
    match.kickOff();
    const double width = match.fieldSize.x;
    std::int32_t stepCount = 0, rightGoals = 0, leftGoals = 0;
    MatchOutcome outcome;
    for (std::int64_t s = 0; s < steps; ++s) {
        advanceFrame(match, stepCount, rightGoals, leftGoals);
        const double x = match.ball.position.x;
        outcome.redProgress += ballProgress(x, width, true);
        outcome.blueProgress += ballProgress(x, width, false);
    }
    // Red's progress grows toward x = 0, so the left count is red's.
    outcome.redGoals = leftGoals;
    outcome.blueGoals = rightGoals;
    return outcome;
}
