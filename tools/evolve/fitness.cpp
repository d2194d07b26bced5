#include "tools/evolve/fitness.hpp"

#include "tools/evolve/schedule.hpp"

std::vector<Evaluation> evaluate(const std::vector<MatchOutcome>& outcomes,
                                 std::int64_t individuals, std::int64_t matchesEach,
                                 std::int64_t steps) {
    std::vector<Evaluation> evaluations(static_cast<std::size_t>(individuals));
    const double stepsEach = static_cast<double>(matchesEach) * static_cast<double>(steps);
    for (std::int64_t i = 0; i < individuals; ++i) {
        Evaluation& e = evaluations[static_cast<std::size_t>(i)];
        double progress = 0.0;
        for (std::int64_t k = 0; k < matchesEach; ++k) {
            const MatchOutcome& o = outcomes[static_cast<std::size_t>(i * matchesEach + k)];
            const bool red = playsRed(k);
            e.goalsFor += red ? o.redGoals : o.blueGoals;
            e.goalsAgainst += red ? o.blueGoals : o.redGoals;
            progress += red ? o.redProgress : o.blueProgress;
        }
        e.meanProgress = progress / stepsEach;
        e.fitness = static_cast<double>(e.goalsFor - e.goalsAgainst) + tieBreakScale * e.meanProgress;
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
