#include "tools/evolve/fitness.hpp"

namespace evoball {

std::vector<Evaluation> evaluate(const std::vector<MatchOutcome>& outcomes,
                                 const std::vector<MatchSeats>& seats, std::int64_t individuals,
                                 std::int64_t steps) {
    std::vector<Evaluation> evaluations(static_cast<std::size_t>(individuals));
    std::vector<double> progress(evaluations.size(), 0.0);
    for (std::size_t match = 0; match < outcomes.size(); ++match) {
        const MatchOutcome& o = outcomes[match];
        const auto count = [&](std::int64_t member, std::int64_t scored, std::int64_t conceded,
                               double ownProgress) {
            if (member == noMember) return;
            Evaluation& e = evaluations[static_cast<std::size_t>(member)];
            ++e.matches;
            e.tally.add(scored, conceded);
            e.goalsFor += scored;
            e.goalsAgainst += conceded;
            progress[static_cast<std::size_t>(member)] += ownProgress;
        };
        count(seats[match].red, o.redGoals, o.blueGoals, o.redProgress);
        count(seats[match].blue, o.blueGoals, o.redGoals, o.blueProgress);
    }
    for (std::size_t i = 0; i < evaluations.size(); ++i) {
        Evaluation& e = evaluations[i];
        if (e.matches == 0) continue;
        const double stepsPlayed = static_cast<double>(e.matches) * static_cast<double>(steps);
        e.meanProgress = progress[i] / stepsPlayed;
        e.fitness = e.tally.score() + tieBreakScale * e.meanProgress;
    }
    return evaluations;
}

std::size_t championIndex(const std::vector<Evaluation>& evaluations) {
    std::size_t best = 0;
    for (std::size_t i = 1; i < evaluations.size(); ++i) {
        if (evaluations[i].fitness > evaluations[best].fitness) best = i;
    }
    return best;
}

}  // namespace evoball
