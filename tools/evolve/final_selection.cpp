/*
 * Picks the player a finished run hands on, by replaying champions and elites of every lineage
 * against a common set of opponents. planSelection lists candidates, opponents and match jobs; the
 * caller plays the jobs, and concludeSelection turns the outcomes into scores and a choice, which
 * chosenGenotype maps back to a genotype in the state. Outcomes carry no labels, so they must
 * arrive in job order, and both sides take the number of clocks from clocksAgainst to stay in
 * step. Clocks and random opponents derive from the run's seed, so planning the same state again
 * gives the same matches.
 */
#include "tools/evolve/final_selection.hpp"

#include <algorithm>
#include <tuple>

#include "match/match_clocks.hpp"
#include "match/random_streams.hpp"
#include "tools/evolve/breeding.hpp"
#include "tools/evolve/lineages.hpp"
#include "tools/evolve/refinement.hpp"

namespace evoball {

namespace {

// The generation of pick i of `count` spread evenly over the second half of
// a run of `done` generations.
std::int64_t secondHalfGeneration(std::int64_t i, std::int64_t count, std::int64_t done) {
    const std::int64_t half = done / 2;
    // Takes the middle of slice i when the second half is cut into `count` equal slices: with done
    // = 100 and count = 5 the picks are 55, 65, 75, 85 and 95. The result stays below `done` for i
    // < count, and picks don't repeat while count is at most done - half. `count` must not be 0.
    return half + (2 * i + 1) * (done - half) / (2 * count);
}

}  // namespace

// Depends on the seed and match number alone, so all candidates meet a given opponent on the same
// clocks and their scores compare like for like.
std::uint32_t selectionClockSecond(std::uint64_t seed, std::int64_t match) {
    return evoball::tallyClockSecond(evoball::mix64(seed, run_stream::selectionClocks),
                                     static_cast<std::uint64_t>(match));
}

// Builds `players` as candidates first, then opponents, so opponent o sits at index candidates +
// o. Each lineage must hold at least as many champions as this state has finished generations.
SelectionPlan planSelection(const EvolutionState& state) {
    SelectionPlan plan;
    const std::int64_t done = state.generationsDone();
    const std::int64_t half = done - done / 2;
    const auto addCandidate = [&](const Genotype& g, std::int64_t lineage, std::int64_t generation,
                                  std::int64_t elite) {
        // A genotype already listed keeps its first record. The search covers candidates alone
        // because no opponent has been added yet.
        if (std::find(plan.players.begin(), plan.players.end(), g) != plan.players.end()) return;
        SelectionRecord record;
        record.lineage = lineage;
        record.generation = generation;
        record.elite = elite;
        plan.candidates.push_back(record);
        plan.players.push_back(g);
    };
    for (std::int64_t k = 0; k < lineageCount(state); ++k) {
        const EvolutionState& l = lineageState(state, k);
        for (std::int64_t g = done - 1; g >= 0 && g >= done - selectionCandidateChampions; --g) {
            addCandidate(l.hallOfFame[static_cast<std::size_t>(g)], k, g, -1);
        }
        // Capping at the length of the second half keeps the picks distinct, and with no finished
        // generation the loop doesn't run, so nothing is divided by zero.
        const std::int64_t spreadCandidates = std::min(selectionSpreadCandidates, half);
        for (std::int64_t i = 0; i < spreadCandidates; ++i) {
            const std::int64_t g = secondHalfGeneration(i, spreadCandidates, done);
            addCandidate(l.hallOfFame[static_cast<std::size_t>(g)], k, g, -1);
        }
        for (std::int64_t e = 0; e < eliteCount && e < static_cast<std::int64_t>(l.population.size()); ++e) {
            addCandidate(l.population[static_cast<std::size_t>(e)], k, -1, e);
        }
    }

    // The opponents: the players from outside every lineage (the bundled
    // evolved players and --pool's), then each lineage's champions spread
    // over its second half, then the plain players.
    const std::size_t candidates = plan.players.size();
    for (const Genotype& g : builtInPoolPlayers()) plan.players.push_back(g);
    for (const PanelMember& member : state.pool) plan.players.push_back(member.genotype);
    const std::int64_t spread = std::min(selectionOpponentChampions, half);
    for (std::int64_t k = 0; k < lineageCount(state); ++k) {
        const EvolutionState& l = lineageState(state, k);
        for (std::int64_t i = 0; i < spread; ++i) {
            plan.players.push_back(l.hallOfFame[static_cast<std::size_t>(secondHalfGeneration(i, spread, done))]);
        }
    }
    // The plain players must come last, sparring partners before random ones: the indices below
    // and concludeSelection find them by counting back from the end.
    for (const Genotype& partner : state.sparring) plan.players.push_back(partner);
    for (const Genotype& stranger : selectionRandomPlayers(state.options.seed)) plan.players.push_back(stranger);
    plan.opponents = plan.players.size() - candidates;
    plan.plainOpponents = state.sparring.size() + static_cast<std::size_t>(selectionRandomOpponents);
    // The first sparring partner's index: with 40 opponents, 4 of them partners and 6 random, it
    // is 30. Without partners it is one past the last opponent, which no index matches.
    plan.stillOpponent = state.sparring.empty() ? plan.opponents : plan.opponents - plan.plainOpponents;

    const std::int64_t budget =
        state.options.population * state.options.matches * done * lineageCount(state) / selectionBudgetShare;
    const auto pairings = static_cast<std::int64_t>(candidates * plan.opponents) * 2;
    // The division rounds down: 10 candidates and 20 opponents make 400 pairings over both sides,
    // so a budget of 2000 gives 5 matches each, while 300 gives 0 and is raised to 1. The still
    // opponent's additional clocks come on top of this budget.
    plan.matchesEach = std::max<std::int64_t>(1, budget / pairings);

    const std::int64_t steps = state.options.steps;
    for (std::size_t player = 0; player < candidates; ++player) {
        for (std::size_t opponent = 0; opponent < plan.opponents; ++opponent) {
            for (std::int64_t m = 0; m < clocksAgainst(plan, opponent); ++m) {
                const std::uint32_t clock = selectionClockSecond(state.options.seed, m);
                const std::size_t seat = candidates + opponent;
                // The candidate plays red first, then blue on the same clock; concludeSelection
                // reads the pairs in this order.
                plan.jobs.push_back(evoball::MatchJob{player, seat, clock, steps});
                plan.jobs.push_back(evoball::MatchJob{seat, player, clock, steps});
            }
        }
    }
    return plan;
}

std::int64_t clocksAgainst(const SelectionPlan& plan, std::size_t opponent) {
    return opponent == plan.stillOpponent ? selectionStillClockFactor * plan.matchesEach : plan.matchesEach;
}

std::vector<Genotype> selectionRandomPlayers(std::uint64_t seed) {
    std::vector<Genotype> players(static_cast<std::size_t>(selectionRandomOpponents));
    // A stream of its own, so these draws depend on nothing but the seed.
    BreedingRandom random(evoball::mix64(seed, run_stream::selectionOpponents));
    for (Genotype& g : players) g = randomGenotype(random);
    return players;
}

FinalSelection concludeSelection(const SelectionPlan& plan,
                                 const std::vector<evoball::MatchOutcome>& outcomes,
                                 std::int64_t generations) {
    FinalSelection selection;
    selection.generations = generations;
    selection.opponents = static_cast<std::int64_t>(plan.opponents);
    selection.matchesEach = plan.matchesEach;
    selection.candidates = plan.candidates;
    std::size_t at = 0;
    for (SelectionRecord& candidate : selection.candidates) {
        double sum = 0.0;
        // Both minima start at 1, the highest possible share, so the first opponent measured
        // replaces them.
        candidate.worst = 1.0;
        candidate.plainWins = 1.0;
        for (std::size_t o = 0; o < plan.opponents; ++o) {
            MatchTally tally;
            for (std::int64_t m = 0; m < clocksAgainst(plan, o); ++m) {
                const evoball::MatchOutcome& asRed = outcomes[at++];
                const evoball::MatchOutcome& asBlue = outcomes[at++];
                tally.add(asRed.redGoals, asRed.blueGoals);
                tally.add(asBlue.blueGoals, asBlue.redGoals);
            }
            // Each opponent adds one score whatever its number of clocks, so the still opponent
            // weighs no more than another in the mean, though `total` counts all its matches.
            sum += tally.score();
            candidate.worst = std::min(candidate.worst, tally.score());
            if (o >= plan.opponents - plan.plainOpponents) {
                const double won = static_cast<double>(tally.wins) / static_cast<double>(tally.matches());
                candidate.plainWins = std::min(candidate.plainWins, won);
                if (o == plan.stillOpponent) candidate.stillWins = won;
            }
            candidate.total.add(tally);
        }
        candidate.score = sum / static_cast<double>(plan.opponents);
    }
    // Compared in order; an equal rank keeps the earlier candidate.
    const auto rank = [](const SelectionRecord& r) {
        // Wins over plain players count up to the floor: were it 0.9, shares of 0.92 and 0.95
        // would tie and the score would decide, while 0.85 would lose to both. Without sparring
        // partners stillWins is 0 for every candidate, so the first key ties.
        return std::tuple(r.stillWins >= selectionStillFloor, std::min(r.plainWins, selectionPlainFloor),
                          r.score, r.worst);
    };
    std::size_t best = 0;
    for (std::size_t c = 1; c < selection.candidates.size(); ++c) {
        if (rank(selection.candidates[c]) > rank(selection.candidates[best])) best = c;
    }
    selection.chosen = static_cast<std::int64_t>(best);
    return selection;
}

// Needs a selection already made, and the population it was made from still in place, since an
// elite is stored as an index. The reference points into `state`.
const Genotype& chosenGenotype(const EvolutionState& state) {
    const SelectionRecord& chosen =
        state.selection.candidates[static_cast<std::size_t>(state.selection.chosen)];
    const EvolutionState& l = lineageState(state, chosen.lineage);
    if (chosen.elite >= 0) return l.population[static_cast<std::size_t>(chosen.elite)];
    return l.hallOfFame[static_cast<std::size_t>(chosen.generation)];
}

}  // namespace evoball
