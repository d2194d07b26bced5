#pragma once

#include <cstdint>
#include <vector>

#include "tools/common/match_play.hpp"

using evoball::MatchOutcome;

// The factor on an individual's mean ball progress (in [−1/2, 1/2]) that
// makes its tie-break: at most 0.45 either way, so the whole tie-break spans
// less than one goal and never outweighs a difference in goals.
inline constexpr double tieBreakScale = 0.9;

// One individual's result over its matches of a generation.
struct Evaluation {
    std::int64_t goalsFor = 0;
    std::int64_t goalsAgainst = 0;
    double meanProgress = 0.0;  // mean ball progress over all its steps, own view
    double fitness = 0.0;       // goalsFor − goalsAgainst + tieBreakScale × meanProgress
};

// Evaluates `individuals` individuals that played matchesEach matches of
// `steps` frames, laid out as planGeneration lays them out, from the
// outcomes in plan order. Sums run in match order, so the result does not
// depend on which thread played which match.
std::vector<Evaluation> evaluate(const std::vector<MatchOutcome>& outcomes,
                                 std::int64_t individuals, std::int64_t matchesEach,
                                 std::int64_t steps);

// Index of the best evaluation: the highest fitness, the lowest index among
// equals.
std::size_t championIndex(const std::vector<Evaluation>& evaluations);
