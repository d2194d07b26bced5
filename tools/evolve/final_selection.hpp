#pragma once

#include <cstdint>
#include <vector>

#include "farm/match_pool.hpp"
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
// What a candidate must win to be taken before one that does not, whatever
// their mean scores: a mean over all opponents hides a player that loses
// little against the champions and cannot score against a player that
// stands still, and such a player is no one's best.
// First, the share of its matches won against the all-zero genotype, which
// stands still: every one. A strong player scores against it from every
// kick-off; below 1, one kick-off in 120 that it cannot turn into a goal is
// enough to fail, and lowering it lets players through that draw against
// it one match in twenty.
inline constexpr double selectionStillFloor = 1.0;
// Then the share won against each plain opponent (the sparring partners and
// the random genotypes), counted up to nine in ten: below that, the nearer
// the better. It leaves room for the odd random genotype that happens to
// defend a kick-off; raised to 0.95, candidates far weaker against the
// champions were taken for one such opponent.
inline constexpr double selectionPlainFloor = 0.9;
// How many times as many clocks each candidate plays against the all-zero
// genotype as against any other opponent, so that the still floor is
// measured over enough kick-offs: on fewer, players that miss a tenth of
// the kick-offs against it won all their selection matches
// (docs/evolution.md, "The panel's size and the selection's clocks").
// These matches are cheap, since a candidate that scores ends them at its
// first goal. Raising it makes the floor surer and the selection longer.
inline constexpr std::int64_t selectionStillClockFactor = 4;
// The selection's matches as a share of the run's evolution matches,
// 1/selectionBudgetShare (a tenth), before the all-zero genotype's extra
// clocks: it sets matchesEach.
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
// Every candidate meets each opponent on the same matchesEach clocks, the
// all-zero genotype on selectionStillClockFactor × matchesEach, as red and
// as blue, so the candidates are compared on equal terms.
struct SelectionPlan {
    std::vector<SelectionRecord> candidates;  // their generation and elite fields
    // The candidates' genotypes (indices 0 to C − 1), then the opponents'.
    std::vector<Genotype> players;
    std::size_t opponents = 0;
    // The last plainOpponents opponents are the plain ones: the sparring
    // partners and the random genotypes. The all-zero genotype, the first
    // sparring partner, is opponent stillOpponent (opponents if there are
    // no sparring partners).
    std::size_t plainOpponents = 0;
    std::size_t stillOpponent = 0;
    std::int64_t matchesEach = 0;
    // By candidate, opponent and clock, red before blue.
    std::vector<evoball::MatchJob> jobs;
};
SelectionPlan planSelection(const EvolutionState& state);

// The clocks a candidate plays on against opponent o (0 to opponents − 1).
std::int64_t clocksAgainst(const SelectionPlan& plan, std::size_t opponent);

// The selection's random opponents of a run with this seed: each bit a fair
// coin of the evolution's generator on a stream of their own.
std::vector<Genotype> selectionRandomPlayers(std::uint64_t seed);

// The clock second of selection match m against any opponent:
// evoball-tally's clock for m with the clock seed mix64(seed, run_stream::selectionClocks),
// a stream that no generation's key reaches.
std::uint32_t selectionClockSecond(std::uint64_t seed, std::int64_t match);

// Scores the candidates from the outcomes in plan order and chooses the
// best: first one that reaches selectionStillFloor against the all-zero
// genotype, then the highest plain wins up to selectionPlainFloor (so all
// that reach it are equal), then the highest mean score over the opponents,
// then the highest worst score, then the earlier candidate.
FinalSelection concludeSelection(const SelectionPlan& plan,
                                 const std::vector<evoball::MatchOutcome>& outcomes,
                                 std::int64_t generations);

// The genotype chosen for best.txt.
const Genotype& chosenGenotype(const EvolutionState& state);

}  // namespace evoball
