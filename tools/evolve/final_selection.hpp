#pragma once

#include <cstdint>
#include <vector>

#include "tools/common/match_pool.hpp"
#include "tools/evolve/evolution_state.hpp"

namespace evoball {

// Champions of the last generations that compete for best.txt, with the
// elites of the final population. A generation's champion is picked from a
// handful of noisy matches, so the strongest player of a run's end is
// seldom the very last champion.
inline constexpr std::int64_t selectionCandidateChampions = 20;
// Champions spread over the whole run that every candidate meets, beside the
// sparring partners: a strong player must still beat the kinds of play the
// run has left behind.
inline constexpr std::int64_t selectionOpponentChampions = 16;
// The selection's matches as a share of the run's evolution matches:
// 1/selectionBudgetShare (a tenth).
inline constexpr std::int64_t selectionBudgetShare = 10;

// The selection to be played for a state whose generations are all done.
// Candidates: the latest selectionCandidateChampions champions, latest
// first, then the final population's elites, each genotype once.
// Opponents: selectionOpponentChampions champions at generations
// floor((2i + 1)·G / (2·count)), then the sparring partners. Every
// candidate meets each opponent on the same matchesEach clocks, as red and
// as blue, so the candidates are compared on equal terms.
struct SelectionPlan {
    std::vector<SelectionRecord> candidates;  // their generation and elite fields
    // The candidates' genotypes (indices 0 to C − 1), then the opponents'.
    std::vector<Genotype> players;
    std::size_t opponents = 0;
    std::int64_t matchesEach = 0;
    // By candidate, opponent and clock, red before blue.
    std::vector<evoball::MatchJob> jobs;
};
SelectionPlan planSelection(const EvolutionState& state);

// The clock second of selection match m against any opponent:
// evoball-tally's clock for m with the clock seed mix64(seed, selectionKey),
// a stream that no generation's key reaches.
std::uint32_t selectionClockSecond(std::uint64_t seed, std::int64_t match);

// Scores the candidates from the outcomes in plan order and chooses the
// best: the highest mean score over the opponents, then the highest worst
// score, then the earlier candidate.
FinalSelection concludeSelection(const SelectionPlan& plan,
                                 const std::vector<evoball::MatchOutcome>& outcomes,
                                 std::int64_t generations);

// The genotype chosen for best.txt.
const Genotype& chosenGenotype(const EvolutionState& state);

}  // namespace evoball
