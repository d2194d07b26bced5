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
// Champions spread over the second half of the run that compete as well:
// a run's strength rises and falls, and its strongest player is as often
// hundreds of generations before the end as among the last.
inline constexpr std::int64_t selectionSpreadCandidates = 40;
// Champions spread over the run's second half that every candidate meets,
// beside the sparring partners. Champions of the first half, which every
// candidate beats, told the candidates apart by little more than noise.
inline constexpr std::int64_t selectionOpponentChampions = 16;
// Random genotypes every candidate meets as well, fixed by the seed and
// none of them a sparring partner: a strong player beats play it has never
// met, and some champions lose or draw against such players one match in
// five.
inline constexpr std::int64_t selectionRandomOpponents = 8;
// The share of its matches a candidate must win against each plain
// opponent (the sparring partners and the random genotypes) to be taken
// before any candidate that does not; below it, the nearer the better. A champion's mean score over the
// opponents hides a player that cannot score against one that stands still
// (it loses little against the champions while drawing every match against
// the all-zero genotype); such a player is no one's best. Nine in ten
// leaves room for the odd kick-off that even a strong player cannot turn
// into a goal; raising it towards 1 lets a single unlucky start rule out
// the strongest candidate, lowering it lets the broken ones back in.
inline constexpr double selectionPlainFloor = 0.9;
// The selection's matches as a share of the run's evolution matches:
// 1/selectionBudgetShare (a tenth).
inline constexpr std::int64_t selectionBudgetShare = 10;

// The selection to be played for a state whose generations are all done,
// G of them, with H = floor(G/2).
// Candidates: the latest selectionCandidateChampions champions, latest
// first, then selectionSpreadCandidates champions at generations
// H + floor((2i + 1)·(G − H) / (2·count)), then the final population's
// elites, each genotype once.
// Opponents: selectionOpponentChampions champions at the same kind of
// generations (with their own count), then the sparring partners, then
// selectionRandomOpponents random genotypes (see selectionRandomPlayers).
// Every candidate meets each opponent on the same matchesEach clocks, as
// red and as blue, so the candidates are compared on equal terms.
struct SelectionPlan {
    std::vector<SelectionRecord> candidates;  // their generation and elite fields
    // The candidates' genotypes (indices 0 to C − 1), then the opponents'.
    std::vector<Genotype> players;
    std::size_t opponents = 0;
    // The last plainOpponents opponents are the plain ones: the sparring
    // partners and the random genotypes.
    std::size_t plainOpponents = 0;
    std::int64_t matchesEach = 0;
    // By candidate, opponent and clock, red before blue.
    std::vector<evoball::MatchJob> jobs;
};
SelectionPlan planSelection(const EvolutionState& state);

// The selection's random opponents of a run with this seed: each bit a fair
// coin of the evolution's generator on a stream of their own.
std::vector<Genotype> selectionRandomPlayers(std::uint64_t seed);

// The clock second of selection match m against any opponent:
// evoball-tally's clock for m with the clock seed mix64(seed, selectionKey),
// a stream that no generation's key reaches.
std::uint32_t selectionClockSecond(std::uint64_t seed, std::int64_t match);

// Scores the candidates from the outcomes in plan order and chooses the
// best: the highest plain wins up to selectionPlainFloor (so all that reach
// it are equal), then the highest mean score over the opponents, then the
// highest worst score, then the earlier candidate.
FinalSelection concludeSelection(const SelectionPlan& plan,
                                 const std::vector<evoball::MatchOutcome>& outcomes,
                                 std::int64_t generations);

// The genotype chosen for best.txt.
const Genotype& chosenGenotype(const EvolutionState& state);

}  // namespace evoball
