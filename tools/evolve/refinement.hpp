#pragma once

#include <cstdint>
#include <vector>

#include "farm/match_pool.hpp"
#include "tools/evolve/evolution_state.hpp"

// The last stage of a run: a local search from the player the final
// selection chose, against a broad pool of opponents from outside the run's
// population. Each round the current player and refineChildren variations
// of it play the pool on the same fresh clocks; the best variation that
// beats the player there plays again beside it on refineConfirmClocks more
// clocks, and takes its place when it is still the better over both. The
// population co-evolves against itself and drifts; the pool stays fixed, so
// what the search keeps is strength against play the run never bred.
namespace evoball {

// Variations of the current player tried in each round. Eleven children
// keep twelve players per round, so a round's batch fills every core.
inline constexpr std::int64_t refineChildren = 11;
// Clocks on which the player and its children meet each pool opponent in a
// round, on each side: few, since a round only proposes; the confirmation
// decides. More makes rounds surer and fewer.
inline constexpr std::int64_t refineRoundClocks = 2;
// Clocks on which a proposed child and the player meet each opponent again,
// on each side, before the child replaces the player.
inline constexpr std::int64_t refineConfirmClocks = 12;
// How many times as many clocks every player plays against the all-zero
// genotype as against another opponent, as in the final selection, so that
// a child that stops scoring against a player standing still is noticed.
inline constexpr std::int64_t refineStillClockFactor = 4;
// Random genotypes in the pool, fixed by the seed on a stream of their own.
inline constexpr std::int64_t refineRandomOpponents = 8;
// Champions of the run's hall of fame in the pool, spread over its whole
// length.
inline constexpr std::int64_t refineHallOfFameOpponents = 8;
// Probability that a child takes one rule from a pool member instead of
// flipping bits.
inline constexpr double refineRuleSwapProbability = 0.25;

// The pool every refinement round plays, in order: the built-in players
// (the bundled evolved genotypes), the players of --pool, the run's
// champions spread over the run, the all-zero genotype, then the random
// genotypes. Each genotype once.
struct RefinePool {
    std::vector<Genotype> players;
    std::size_t stillOpponent = 0;   // index of the all-zero genotype
    std::size_t plainBegin = 0;      // the all-zero and the random genotypes are plainBegin onwards
};
RefinePool refinePool(const EvolutionState& state);

// The bundled evolved players built into the tool.
std::vector<Genotype> builtInPoolPlayers();

// The rounds a run's refinement takes: refineShare times the matches of the
// run's generations, divided by what one round plays (its confirmation
// counted), at least 1 when the share is above 0.
std::int64_t refineRoundsFor(const EvolutionState& state, const RefinePool& pool);

// One round: the current player (index 0) and its children (1 to
// refineChildren), and what changed in each child.
struct RefineRound {
    std::vector<Genotype> players;    // the player, its children, then the pool
    std::vector<std::int64_t> change; // per child: bits flipped, or −(k + 1) for rule k swapped in
    std::vector<evoball::MatchJob> jobs;
};
RefineRound planRefineRound(const EvolutionState& state, const RefinePool& pool, std::int64_t round);

// Each of the round's first `contestants` players' results against the
// pool, from the outcomes in plan order.
struct PoolResult {
    double score = 0.0;      // mean score over the pool's opponents, in [0, 1]
    double stillWins = 0.0;  // share won against the all-zero genotype
    double plainWins = 0.0;  // lowest share won against a random genotype
};

// The confirmation of the round's best child against the player, on clocks
// of their own.
struct RefineConfirmation {
    std::vector<Genotype> players;  // the player, the child, then the pool
    std::vector<evoball::MatchJob> jobs;
};
RefineConfirmation planRefineConfirmation(const EvolutionState& state, const RefinePool& pool,
                                          std::int64_t round, const Genotype& child);

// Tallies of the first `contestants` players of a batch planned by either
// plan above, per contestant and opponent.
std::vector<std::vector<MatchTally>> poolTallies(std::size_t contestants, const RefinePool& pool,
                                                 std::int64_t clocks,
                                                 const std::vector<evoball::MatchOutcome>& outcomes);
PoolResult poolResult(const std::vector<MatchTally>& tallies, const RefinePool& pool);

// Whether a is the better result: first the share won against the all-zero
// genotype, counted up to its floor (every match), then plain wins counted up
// to nine in ten, then the mean score. Below the floor the nearer the better:
// once the player has missed it on a round's clocks, a child that wins fewer
// matches against the all-zero genotype must not pass for the better because
// it scores more against the pool, or the search drifts, round by round, to
// players that draw against one standing still.
bool betterResult(const PoolResult& a, const PoolResult& b);

// Whether a proposed child takes the player's place, from both players'
// results over the round's and the confirmation's clocks together and over
// the confirmation's alone: the child outranks the player over both, the
// player does not outrank it over the confirmation's, and the child's mean
// score over both is not below the player's. The floors tell apart players
// of like strength; a child that wins the one kick-off against the all-zero
// genotype the player drew, and loses strength against the pool, is no
// better (accepted so, such children cost a run 60 points of its pool score
// in one round).
bool acceptsChild(const PoolResult& child, const PoolResult& player, const PoolResult& confirmedChild,
                  const PoolResult& confirmedPlayer);

// The round's outcome: the best child (the lower index among equals) if it
// beats the player on the round's clocks, else -1.
std::int64_t proposedChild(const std::vector<PoolResult>& results);

// Plays the whole refinement from the state's current point on, through
// `play`, which plays a batch and returns its outcomes in job order, and
// calls `roundDone` after each round (to save and report).
template <typename Play, typename RoundDone>
void refine(EvolutionState& state, Play&& play, RoundDone&& roundDone);

// Finishes one round from its outcomes: the record, and the state's player
// replaced when the child is confirmed. Needs the confirmation's outcomes
// when a child was proposed (empty otherwise).
RefineRecord concludeRefineRound(EvolutionState& state, const RefinePool& pool, const RefineRound& round,
                                 const std::vector<evoball::MatchOutcome>& roundOutcomes,
                                 std::int64_t proposed,
                                 const std::vector<evoball::MatchOutcome>& confirmOutcomes);

template <typename Play, typename RoundDone>
void refine(EvolutionState& state, Play&& play, RoundDone&& roundDone) {
    const RefinePool pool = refinePool(state);
    Refinement& r = state.refinement;
    while (static_cast<std::int64_t>(r.records.size()) < r.rounds) {
        const std::int64_t number = static_cast<std::int64_t>(r.records.size());
        const RefineRound round = planRefineRound(state, pool, number);
        const std::vector<evoball::MatchOutcome> outcomes = play(round.players, round.jobs);
        std::vector<PoolResult> results;
        for (const std::vector<MatchTally>& t :
             poolTallies(static_cast<std::size_t>(refineChildren + 1), pool, refineRoundClocks, outcomes)) {
            results.push_back(poolResult(t, pool));
        }
        const std::int64_t child = proposedChild(results);
        std::vector<evoball::MatchOutcome> confirmed;
        if (child > 0) {
            const RefineConfirmation confirmation =
                planRefineConfirmation(state, pool, number, round.players[static_cast<std::size_t>(child)]);
            confirmed = play(confirmation.players, confirmation.jobs);
        }
        r.records.push_back(concludeRefineRound(state, pool, round, outcomes, child, confirmed));
        roundDone(r.records.back());
    }
}

}  // namespace evoball
