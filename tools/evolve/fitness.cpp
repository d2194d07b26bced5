/*
 * Turns a generation's match outcomes into one evaluation per member, from which the champion and
 * the members without a draw or loss are picked. Outcomes and seats are parallel, so the same
 * index must mean the same match in both. The seats are first inverted into a match list per
 * member, then each list is summed on its own.
 */
#include "tools/evolve/fitness.hpp"

namespace evoball {

std::vector<std::vector<std::size_t>> matchesOfMembers(const std::vector<MatchSeats>& seats,
                                                       std::int64_t individuals) {
    // Scanning in plan order keeps each list ascending, so the floating-point progress sums add up
    // in the same order every time. A noMember seat is skipped before it could serve as an index.
    std::vector<std::vector<std::size_t>> matches(static_cast<std::size_t>(individuals));
    for (std::size_t match = 0; match < seats.size(); ++match) {
        if (seats[match].red != noMember) matches[static_cast<std::size_t>(seats[match].red)].push_back(match);
        if (seats[match].blue != noMember) matches[static_cast<std::size_t>(seats[match].blue)].push_back(match);
    }
    return matches;
}

Evaluation evaluateMember(std::int64_t member, const std::vector<std::size_t>& matches,
                          const std::vector<MatchOutcome>& outcomes, const std::vector<MatchSeats>& seats,
                          std::int64_t steps) {
    Evaluation e;
    double progress = 0.0;
    for (std::size_t match : matches) {
        const MatchOutcome& o = outcomes[match];
        const bool red = seats[match].red == member;
        const std::int64_t scored = red ? o.redGoals : o.blueGoals;
        const std::int64_t conceded = red ? o.blueGoals : o.redGoals;
        ++e.matches;
        e.tally.add(scored, conceded);
        e.goalsFor += scored;
        e.goalsAgainst += conceded;
        progress += red ? o.redProgress : o.blueProgress;
    }
    // A member without matches keeps its zero fitness, since the division below would be 0/0 for
    // it.
    if (e.matches == 0) return e;
    const double stepsPlayed = static_cast<double>(e.matches) * static_cast<double>(steps);
    e.meanProgress = progress / stepsPlayed;
    // With 3 wins, 1 draw and 1 loss the score is 3.5/5 = 0.7; a mean progress of 0.25 adds 0.02,
    // giving 0.72.
    e.fitness = e.tally.score() + tieBreakScale * e.meanProgress;
    return e;
}

std::vector<Evaluation> evaluate(const std::vector<MatchOutcome>& outcomes,
                                 const std::vector<MatchSeats>& seats, std::int64_t individuals,
                                 std::int64_t steps) {
    const std::vector<std::vector<std::size_t>> matches = matchesOfMembers(seats, individuals);
    std::vector<Evaluation> evaluations;
    evaluations.reserve(matches.size());
    for (std::size_t i = 0; i < matches.size(); ++i) {
        evaluations.push_back(evaluateMember(static_cast<std::int64_t>(i), matches[i], outcomes, seats, steps));
    }
    return evaluations;
}

std::vector<std::int64_t> sweepersOf(const std::vector<MatchOutcome>& outcomes,
                                     const std::vector<MatchSeats>& seats, std::size_t matches,
                                     std::int64_t individuals, std::int64_t steps) {
    const auto own = static_cast<std::ptrdiff_t>(matches);
    // Both vectors are cut to the same length, and neither may be shorter than that, so a lost
    // extra match cannot cost a member its place.
    const std::vector<Evaluation> evaluations =
        evaluate(std::vector<MatchOutcome>(outcomes.begin(), outcomes.begin() + own),
                 std::vector<MatchSeats>(seats.begin(), seats.begin() + own), individuals, steps);
    std::vector<std::int64_t> sweepers;
    for (std::size_t i = 0; i < evaluations.size(); ++i) {
        if (wonAll(evaluations[i])) sweepers.push_back(static_cast<std::int64_t>(i));
    }
    return sweepers;
}

std::size_t championIndex(const std::vector<Evaluation>& evaluations) {
    std::size_t best = 0;
    for (std::size_t i = 1; i < evaluations.size(); ++i) {
        // The strict comparison leaves the earlier index in place on a tie.
        if (evaluations[i].fitness > evaluations[best].fitness) best = i;
    }
    return best;
}

}  // namespace evoball
