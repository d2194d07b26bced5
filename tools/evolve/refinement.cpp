/*
 * Plans and judges the rounds of a local search that varies one genotype and scores it by matches
 * against a fixed pool of opponents. refinePool gathers the opponents, the two plan functions turn
 * contestants and pool into job lists, and poolTallies and poolResult turn the outcomes back into
 * figures that betterResult ranks. No match is played here: the caller plays the jobs and hands
 * the outcomes over in job order. Random choices come from the run's seed and, within a round,
 * from its number, so a plan depends on the state and the round alone. Only concludeRefineRound
 * changes the state, by replacing the player.
 */
#include "tools/evolve/refinement.hpp"

#include <algorithm>
#include <tuple>

#include "pool_players.hpp"
#include "match/match_clocks.hpp"
#include "match/random_streams.hpp"
#include "tools/evolve/breeding.hpp"
#include "tools/evolve/final_selection.hpp"
#include "tools/evolve/lineages.hpp"

namespace evoball {

namespace {

// e^−1 to the nearest double: the probability that a Poisson(1) draw is 0.
constexpr double poissonZero = 0.36787944117144233;

// A Poisson(1) count by inversion of its distribution: the first k at which
// the sum of e^−1/j! for j ≤ k passes a uniform draw. Every operation is a
// double operation in a fixed order, so the count is the same everywhere.
std::int64_t poissonOne(BreedingRandom& random) {
    const double u = random.unit();
    double term = poissonZero;
    double sum = term;
    std::int64_t k = 0;
    // A draw of 0.5 is past e^−1 ≈ 0.368 but below 0.736, so the count is 1; a draw of 0.8 needs
    // the third term (sum ≈ 0.920) and gives 2. The bound on k ends the loop even if rounding
    // keeps the sum from passing a draw close to 1.
    while (u >= sum && k < genotypeBits) {
        ++k;
        term = term / static_cast<double>(k);
        sum = sum + term;
    }
    return k;
}

// The one place that sets how many clocks an opponent gets. poolJobs, poolMatches and poolTallies
// all ask here, and must, or the tallies would read outcomes that belong to another pairing. With
// 2 clocks the all-zero genotype gets 8, which is 16 matches per contestant.
std::int64_t clocksAgainst(const RefinePool& pool, std::size_t opponent, std::int64_t clocks) {
    return opponent == pool.stillOpponent ? refineStillClockFactor * clocks : clocks;
}

// Jobs of `contestants` players (table indices 0 onwards) against every
// pool opponent (table indices contestants onwards), on `clocks` clocks a
// side from the stream `key`: by contestant, opponent and clock, red first.
std::vector<evoball::MatchJob> poolJobs(std::size_t contestants, const RefinePool& pool, std::int64_t clocks,
                                        std::uint64_t key, std::int64_t steps) {
    std::vector<evoball::MatchJob> jobs;
    for (std::size_t player = 0; player < contestants; ++player) {
        for (std::size_t opponent = 0; opponent < pool.players.size(); ++opponent) {
            for (std::int64_t m = 0; m < clocksAgainst(pool, opponent, clocks); ++m) {
                // The clock depends on the key and m alone, not on the contestant or opponent, so
                // contestants of one batch are compared on equal clocks.
                const std::uint32_t clock = evoball::tallyClockSecond(key, static_cast<std::uint64_t>(m));
                const std::size_t seat = contestants + opponent;
                jobs.push_back(evoball::MatchJob{player, seat, clock, steps});
                jobs.push_back(evoball::MatchJob{seat, player, clock, steps});
            }
        }
    }
    return jobs;
}

// Matches one contestant plays against the whole pool on `clocks` clocks.
std::int64_t poolMatches(const RefinePool& pool, std::int64_t clocks) {
    std::int64_t matches = 0;
    for (std::size_t o = 0; o < pool.players.size(); ++o) matches += 2 * clocksAgainst(pool, o, clocks);
    return matches;
}

// Keeps the first copy in its place and drops later ones, so a genotype from two sources does not
// weigh twice in the pool's mean score.
void addOnce(std::vector<Genotype>& players, const Genotype& g) {
    if (std::find(players.begin(), players.end(), g) == players.end()) players.push_back(g);
}

}  // namespace

std::vector<Genotype> builtInPoolPlayers() {
    std::vector<Genotype> players;
    for (const char* bits : poolPlayerBits) {
        Genotype g{};
        // Any character but '1' reads as 0, and a string shorter than the genotype leaves the
        // remaining bits 0.
        for (int k = 0; k < genotypeBits && bits[k] != '\0'; ++k) g[k] = bits[k] == '1' ? 1 : 0;
        addOnce(players, g);
    }
    return players;
}

// Reads nothing of state.refinement, so a refinement that is resumed meets the same opponents in
// the same order as before the break.
RefinePool refinePool(const EvolutionState& state) {
    RefinePool pool;
    for (const Genotype& g : builtInPoolPlayers()) addOnce(pool.players, g);
    for (const PanelMember& member : state.pool) addOnce(pool.players, member.genotype);
    const std::int64_t done = state.generationsDone();
    // With no generations done this is 0, so the loop below never divides by it.
    const std::int64_t champions = std::min(refineHallOfFameOpponents, done);
    for (std::int64_t k = 0; k < lineageCount(state); ++k) {
        const EvolutionState& l = lineageState(state, k);
        for (std::int64_t i = 0; i < champions; ++i) {
            // The middle of each of `champions` equal stretches of the run: 100 generations and 8
            // champions give 6, 18, 31 and so on to 93. With fewer than 8 generations it reduces
            // to i, and each generation is taken once.
            const std::int64_t g = (2 * i + 1) * done / (2 * champions);
            addOnce(pool.players, l.hallOfFame[static_cast<std::size_t>(g)]);
        }
    }
    const Genotype zero{};
    // An all-zero genotype from the sources above would sit among the strong opponents. It is
    // taken out before plainBegin is set, then added back at the index that stillOpponent records.
    std::erase(pool.players, zero);
    pool.plainBegin = pool.players.size();
    pool.stillOpponent = pool.players.size();
    pool.players.push_back(zero);
    BreedingRandom random(evoball::mix64(state.options.seed, run_stream::refinePoolRandom));
    for (std::int64_t i = 0; i < refineRandomOpponents; ++i) pool.players.push_back(randomGenotype(random));
    return pool;
}

std::int64_t refineRoundsFor(const EvolutionState& state, const RefinePool& pool) {
    // Written as a negation so that a share that is not a number also gives no rounds.
    if (!(state.options.refineShare > 0.0)) return 0;
    const double evolution = static_cast<double>(state.options.population * state.options.matches *
                                                 state.generationsDone() * lineageCount(state));
    // The round itself, and the confirmation that most rounds play.
    const std::int64_t perRound =
        (refineChildren + 1) * poolMatches(pool, refineRoundClocks) + 2 * poolMatches(pool, refineConfirmClocks);
    // For a pool of 20 opponents, one contestant plays 19 · 4 + 16 = 92 matches in a round and 19
    // · 24 + 96 = 552 in a confirmation. A round then costs 12 · 92 + 2 · 552 = 2208 matches.
    const double rounds = state.options.refineShare * evolution / static_cast<double>(perRound);
    return std::max<std::int64_t>(1, static_cast<std::int64_t>(rounds));
}

RefineRound planRefineRound(const EvolutionState& state, const RefinePool& pool, std::int64_t round) {
    RefineRound plan;
    const Genotype& player = state.refinement.player;
    plan.players.push_back(player);
    // A fresh generator for each round, seeded from its number, so a round can be planned again
    // without replaying the draws of earlier ones.
    BreedingRandom random(evoball::mix64(evoball::mix64(state.options.seed, run_stream::refineChildren),
                                         static_cast<std::uint64_t>(round)));
    for (std::int64_t c = 0; c < refineChildren; ++c) {
        Genotype child = player;
        std::int64_t change = 0;
        if (random.chance(refineRuleSwapProbability)) {
            // A rule of a pool member other than the plain players, in the
            // same place: rules read features and directions by code, so a
            // rule means the same wherever it stands.
            const std::size_t donor = static_cast<std::size_t>(random.below(pool.plainBegin));
            const int rule = static_cast<int>(random.below(ruleCount));
            // Donor and child use the same offset, so only the ruleBits bits of this one rule can
            // change. If the donor has the same rule there, the child equals the player.
            std::copy_n(pool.players[donor].begin() + rule * ruleBits, ruleBits, child.begin() + rule * ruleBits);
            change = -(rule + 1);
        } else {
            // At least one flip and two on average. Positive values mean flips and negative ones a
            // rule, with rule 0 stored as −1, so the two kinds never share a value.
            change = 1 + poissonOne(random);
            // Positions are drawn with replacement: one drawn twice flips back, so the child may
            // differ in fewer bits than `change` says.
            for (std::int64_t f = 0; f < change; ++f) child[static_cast<int>(random.below(genotypeBits))] ^= 1;
        }
        plan.players.push_back(child);
        plan.change.push_back(change);
    }
    const std::size_t contestants = plan.players.size();
    // The pool must follow the contestants directly, since poolJobs gives opponent o the table
    // index contestants + o.
    plan.players.insert(plan.players.end(), pool.players.begin(), pool.players.end());
    plan.jobs = poolJobs(contestants, pool, refineRoundClocks,
                         evoball::mix64(evoball::mix64(state.options.seed, run_stream::refineClocks),
                                        static_cast<std::uint64_t>(round)),
                         state.options.steps);
    return plan;
}

RefineConfirmation planRefineConfirmation(const EvolutionState& state, const RefinePool& pool,
                                          std::int64_t round, const Genotype& child) {
    RefineConfirmation plan;
    plan.players.push_back(state.refinement.player);
    plan.players.push_back(child);
    plan.players.insert(plan.players.end(), pool.players.begin(), pool.players.end());
    // The clocks come from a stream key of their own, so the child is not judged again on the
    // draws that got it proposed.
    plan.jobs = poolJobs(2, pool, refineConfirmClocks,
                         evoball::mix64(evoball::mix64(state.options.seed, run_stream::refineConfirmClocks),
                                        static_cast<std::uint64_t>(round)),
                         state.options.steps);
    return plan;
}

// Walks the outcomes with the same three loops as poolJobs, so both must change together.
// `outcomes` must hold contestants × poolMatches entries for the same pool and clocks; the index
// is not checked.
std::vector<std::vector<MatchTally>> poolTallies(std::size_t contestants, const RefinePool& pool,
                                                 std::int64_t clocks,
                                                 const std::vector<evoball::MatchOutcome>& outcomes) {
    std::vector<std::vector<MatchTally>> tallies(contestants, std::vector<MatchTally>(pool.players.size()));
    std::size_t at = 0;
    for (std::size_t player = 0; player < contestants; ++player) {
        for (std::size_t o = 0; o < pool.players.size(); ++o) {
            for (std::int64_t m = 0; m < clocksAgainst(pool, o, clocks); ++m) {
                const evoball::MatchOutcome& asRed = outcomes[at++];
                const evoball::MatchOutcome& asBlue = outcomes[at++];
                tallies[player][o].add(asRed.redGoals, asRed.blueGoals);
                // In the second match of each pair the contestant played blue, so its goals come
                // first here too.
                tallies[player][o].add(asBlue.blueGoals, asBlue.redGoals);
            }
        }
    }
    return tallies;
}

PoolResult poolResult(const std::vector<MatchTally>& tallies, const RefinePool& pool) {
    PoolResult result;
    // Starts at the highest possible share so that the minimum below can only lower it.
    result.plainWins = 1.0;
    double sum = 0.0;
    for (std::size_t o = 0; o < tallies.size(); ++o) {
        const MatchTally& t = tallies[o];
        sum += t.score();
        // The all-zero genotype stands at plainBegin itself, so this skips the strong opponents
        // but not that one.
        if (o < pool.plainBegin) continue;
        const double won = static_cast<double>(t.wins) / static_cast<double>(t.matches());
        if (o == pool.stillOpponent) {
            result.stillWins = won;
        } else {
            result.plainWins = std::min(result.plainWins, won);
        }
    }
    // Each opponent counts once, however many matches it played: the all-zero genotype's extra
    // clocks sharpen its own tally without adding weight here.
    result.score = sum / static_cast<double>(tallies.size());
    return result;
}

bool betterResult(const PoolResult& a, const PoolResult& b) {
    const auto rank = [](const PoolResult& r) {
        return std::tuple(std::min(r.stillWins, selectionStillFloor), std::min(r.plainWins, selectionPlainFloor), r.score);
    };
    // Tuples compare from the left, so a later figure matters only when the earlier ones tie after
    // capping. With a plain floor of 0.9, shares of 0.95 and 0.90 tie and the mean score decides.
    return rank(a) > rank(b);
}

bool acceptsChild(const PoolResult& child, const PoolResult& player, const PoolResult& confirmedChild,
                  const PoolResult& confirmedPlayer) {
    // A child that wins 1.0 of the still matches against the player's 0.98 outranks it, yet is
    // refused if its score is 0.62 against 0.70. A tie on the confirmation's clocks does not block
    // it.
    return betterResult(child, player) && child.score >= player.score &&
           !betterResult(confirmedPlayer, confirmedChild);
}

// Index 0 is the player, so at least one child must follow it. A return of 0 means no proposal,
// which refine tests with child > 0.
std::int64_t proposedChild(const std::vector<PoolResult>& results) {
    std::size_t best = 1;
    for (std::size_t c = 2; c < results.size(); ++c) {
        if (betterResult(results[c], results[best])) best = c;
    }
    return betterResult(results[best], results[0]) ? static_cast<std::int64_t>(best) : 0;
}

RefineRecord concludeRefineRound(EvolutionState& state, const RefinePool& pool, const RefineRound& round,
                                 const std::vector<evoball::MatchOutcome>& roundOutcomes,
                                 std::int64_t proposed,
                                 const std::vector<evoball::MatchOutcome>& confirmOutcomes) {
    RefineRecord record;
    // The number of records so far is this round's number, so the caller must append the record
    // only after this call.
    record.round = static_cast<std::int64_t>(state.refinement.records.size());
    const auto roundTallies = poolTallies(round.change.size() + 1, pool, refineRoundClocks, roundOutcomes);
    record.playerScore = poolResult(roundTallies[0], pool).score;
    record.childScore = record.playerScore;
    // Without a proposal the confirmation's outcomes are never read, and the state stays as it
    // was.
    if (proposed <= 0) return record;
    const std::size_t child = static_cast<std::size_t>(proposed);
    record.child = proposed;
    record.change = round.change[child - 1];
    record.childScore = poolResult(roundTallies[child], pool).score;
    // Both rounds of clocks count: the child was picked as the best of
    // many on the first, so that round alone flatters it.
    const auto confirmTallies = poolTallies(2, pool, refineConfirmClocks, confirmOutcomes);
    // Copies, to which the confirmation's tallies are added match by match. An ordinary opponent
    // then has 4 + 24 = 28 matches, so the confirmation weighs six times the round.
    std::vector<MatchTally> player = roundTallies[0], candidate = roundTallies[child];
    for (std::size_t o = 0; o < pool.players.size(); ++o) {
        player[o].add(confirmTallies[0][o]);
        candidate[o].add(confirmTallies[1][o]);
    }
    const PoolResult playerResult = poolResult(player, pool);
    const PoolResult childResult = poolResult(candidate, pool);
    record.playerConfirmed = playerResult.score;
    record.childConfirmed = childResult.score;
    // The confirmation's clocks alone must not say the child is worse.
    const PoolResult confirmedPlayer = poolResult(confirmTallies[0], pool);
    const PoolResult confirmedChild = poolResult(confirmTallies[1], pool);
    record.accepted = acceptsChild(childResult, playerResult, confirmedChild, confirmedPlayer);
    if (record.accepted) state.refinement.player = round.players[child];
    return record;
}

}  // namespace evoball
