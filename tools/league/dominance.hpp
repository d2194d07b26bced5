#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tools/league/league_results.hpp"

namespace evoball {

// The one-sided exact sign test: the probability of `wins` or more wins
// among wins + losses decisive matches if each were a fair coin toss. Draws
// say nothing about which player is better and are left out. 1 when no
// match was decisive.
double signTestPValue(std::int64_t wins, std::int64_t losses);

// A margin is significant at 95 % when its sign-test probability is at most this.
inline constexpr double dominanceSignificance = 0.05;

// One new dominant strategy of a dominance tournament.
struct DominantStrategy {
    std::size_t player = 0;  // index in the order given
    // The earlier dominant strategy it beat by the least clear margin (the
    // largest sign-test probability, the earlier among equals), and that
    // probability; for the first dominant strategy, which beats no one,
    // hardest is its own index and pValue is 0.
    std::size_t hardest = 0;
    double pValue = 0.0;
};

// The dominance tournament over the players in their order (for a hall of
// fame, generation order): the first player is the first dominant strategy,
// and each later player is the next one when it beats every dominant
// strategy found so far by a margin significant at 95 % (sign test over the
// matches of both colours). A sequence of dominant strategies that keeps
// growing is progress that is not merely a cycle of counter-strategies.
std::vector<DominantStrategy> dominanceTournament(const LeagueResults& results);

}  // namespace evoball
