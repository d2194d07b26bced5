#include "tools/evolve/final_selection.hpp"

#include <algorithm>

#include "tools/evolve/breeding.hpp"
#include "tools/evolve/breeding_random.hpp"

namespace {

// Key of the selection's clocks, beside the generations' keys mix64(seed, g).
constexpr std::uint64_t selectionKey = ~std::uint64_t{1};

}  // namespace

std::uint32_t selectionClockSecond(std::uint64_t seed, std::int64_t match) {
    return static_cast<std::uint32_t>(
        mix64(mix64(mix64(seed, selectionKey)), static_cast<std::uint64_t>(match)));
}

SelectionPlan planSelection(const EvolutionState& state) {
    SelectionPlan plan;
    const std::int64_t done = state.generationsDone();
    const auto addCandidate = [&](const Genotype& g, std::int64_t generation, std::int64_t elite) {
        for (const Genotype* p : plan.players) {
            if (*p == g) return;
        }
        SelectionRecord record;
        record.generation = generation;
        record.elite = elite;
        plan.candidates.push_back(record);
        plan.players.push_back(&g);
    };
    for (std::int64_t g = done - 1; g >= 0 && g >= done - selectionCandidateChampions; --g) {
        addCandidate(state.hallOfFame[static_cast<std::size_t>(g)], g, -1);
    }
    for (std::int64_t e = 0; e < eliteCount && e < static_cast<std::int64_t>(state.population.size()); ++e) {
        addCandidate(state.population[static_cast<std::size_t>(e)], -1, e);
    }

    const std::int64_t spread = std::min(selectionOpponentChampions, done);
    for (std::int64_t i = 0; i < spread; ++i) {
        plan.opponents.push_back(&state.hallOfFame[static_cast<std::size_t>((2 * i + 1) * done / (2 * spread))]);
    }
    for (const Genotype& partner : state.sparring) plan.opponents.push_back(&partner);

    const std::int64_t budget =
        state.options.population * state.options.matches * done / selectionBudgetShare;
    const std::int64_t pairings = static_cast<std::int64_t>(plan.players.size() * plan.opponents.size()) * 2;
    plan.matchesEach = std::max<std::int64_t>(1, budget / pairings);

    plan.plans.reserve(static_cast<std::size_t>(pairings * plan.matchesEach));
    for (const Genotype* player : plan.players) {
        for (const Genotype* opponent : plan.opponents) {
            for (std::int64_t m = 0; m < plan.matchesEach; ++m) {
                const std::uint32_t clock = selectionClockSecond(state.options.seed, m);
                plan.plans.push_back(MatchPlan{player, opponent, clock});
                plan.plans.push_back(MatchPlan{opponent, player, clock});
            }
        }
    }
    return plan;
}

FinalSelection concludeSelection(const SelectionPlan& plan, const std::vector<MatchOutcome>& outcomes,
                                 std::int64_t generations) {
    FinalSelection selection;
    selection.generations = generations;
    selection.opponents = static_cast<std::int64_t>(plan.opponents.size());
    selection.matchesEach = plan.matchesEach;
    selection.candidates = plan.candidates;
    std::size_t at = 0;
    for (SelectionRecord& candidate : selection.candidates) {
        double sum = 0.0;
        candidate.worst = 1.0;
        for (std::size_t o = 0; o < plan.opponents.size(); ++o) {
            MatchTally tally;
            for (std::int64_t m = 0; m < plan.matchesEach; ++m) {
                const MatchOutcome& asRed = outcomes[at++];
                const MatchOutcome& asBlue = outcomes[at++];
                tally.add(asRed.redGoals, asRed.blueGoals);
                tally.add(asBlue.blueGoals, asBlue.redGoals);
            }
            sum += tally.score();
            candidate.worst = std::min(candidate.worst, tally.score());
            candidate.total.add(tally);
        }
        candidate.score = sum / static_cast<double>(plan.opponents.size());
    }
    std::size_t best = 0;
    for (std::size_t c = 1; c < selection.candidates.size(); ++c) {
        const SelectionRecord& a = selection.candidates[c];
        const SelectionRecord& b = selection.candidates[best];
        if (a.score > b.score || (a.score == b.score && a.worst > b.worst)) best = c;
    }
    selection.chosen = static_cast<std::int64_t>(best);
    return selection;
}

const Genotype& chosenGenotype(const EvolutionState& state) {
    const SelectionRecord& chosen =
        state.selection.candidates[static_cast<std::size_t>(state.selection.chosen)];
    if (chosen.elite >= 0) return state.population[static_cast<std::size_t>(chosen.elite)];
    return state.hallOfFame[static_cast<std::size_t>(chosen.generation)];
}
