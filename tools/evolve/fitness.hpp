#pragma once

#include <cstdint>
#include <vector>

#include "match/match_play.hpp"
#include "match/match_tally.hpp"
#include "tools/evolve/schedule.hpp"

namespace evoball {

using evoball::MatchOutcome;

// The factor on an individual's mean ball progress (in [−1/2, 1/2]) that
// makes its tie-break: at most 0.04 either way, so the whole tie-break spans
// less than half a point in one of five matches and only orders players
// with equal results. Changing it changes every run's results.
inline constexpr double tieBreakScale = 0.08;

// One individual's result over the matches that count for it in a
// generation: its own M, and every match another member chose it for.
struct Evaluation {
    std::int64_t matches = 0;
    MatchTally tally;
    std::int64_t goalsFor = 0;
    std::int64_t goalsAgainst = 0;
    double meanProgress = 0.0;  // mean ball progress over all its steps, own view
    // The mean points per match (win 1, draw 1/2, loss 0) plus
    // tieBreakScale × meanProgress. Points rather than goals: a match with a
    // fixed clock replays its first rally, so its goal count is the number
    // of times that rally fits in the match, and one quick goal would
    // outweigh several slow wins.
    double fitness = 0.0;
};

// Evaluates `individuals` individuals from the outcomes of a generation's
// matches of `steps` frames, laid out as planGeneration lays them out, in
// plan order. Sums run in match order, so the result does not depend on
// which thread played which match.
std::vector<Evaluation> evaluate(const std::vector<MatchOutcome>& outcomes,
                                 const std::vector<MatchSeats>& seats, std::int64_t individuals,
                                 std::int64_t steps);

// The matches each of `individuals` members sits in, in plan order.
std::vector<std::vector<std::size_t>> matchesOfMembers(const std::vector<MatchSeats>& seats,
                                                       std::int64_t individuals);

// One member's evaluation from its matches (in plan order), as evaluate
// makes it; only those matches' outcomes are read.
Evaluation evaluateMember(std::int64_t member, const std::vector<std::size_t>& matches,
                          const std::vector<MatchOutcome>& outcomes, const std::vector<MatchSeats>& seats,
                          std::int64_t steps);

// Whether an evaluation's matches were all won.
inline bool wonAll(const Evaluation& e) { return e.tally.draws == 0 && e.tally.losses == 0; }

// The members, in ascending order, that won every match counting for them
// among the first `matches` of a generation's outcomes and seats: its own
// matches, before any extra one.
std::vector<std::int64_t> sweepersOf(const std::vector<MatchOutcome>& outcomes,
                                     const std::vector<MatchSeats>& seats, std::size_t matches,
                                     std::int64_t individuals, std::int64_t steps);

// Index of the best evaluation: the highest fitness, the lowest index among
// equals.
std::size_t championIndex(const std::vector<Evaluation>& evaluations);

}  // namespace evoball
