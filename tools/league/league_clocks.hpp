#pragma once

#include <cstddef>
#include <cstdint>

#include "match/match_clocks.hpp"
#include "match/mix64.hpp"
#include "match/random_streams.hpp"

namespace evoball {

// The number of the pair of players at positions i < j of the league:
// j (j − 1) / 2 + i, so (0, 1) is 0, (0, 2) is 1, (1, 2) is 2, (0, 3) is 3,
// and so on. It does not depend on how many players follow, so a player
// added at the end leaves every earlier pair's matches as they were.
inline std::uint64_t pairNumber(std::size_t i, std::size_t j) {
    return static_cast<std::uint64_t>(j) * (j - 1) / 2 + i;
}

// The clock second of match m (m < 2^32) of pair q in a league with clock
// seed X: the tally's clock of match q · 2^32 + m under the same seed. Both
// colours of the pair share it, as in a tally. Pair 0, the first two
// players, thus plays exactly the matches of `evoball-tally` with
// --clock-seed X, and pair q those of a tally whose matches are numbered
// from q · 2^32. Changing it changes every league's results.
inline std::uint32_t leagueClockSecond(std::uint64_t clockSeed, std::uint64_t pair,
                                       std::uint64_t match) {
    return tallyClockSecond(clockSeed, (pair << 32) | match);
}

// The clock second at which the k-th "random" of a league's command line
// (k = 0, 1, …) draws its genotype: the low 32 bits of
// mix64(mix64(X, 2^64 − 1), k). A league is then the same every time its
// command line is, and two "random" players differ, where drawing at the
// real time would make two of them in the same second equal.
inline std::uint32_t randomPlayerClockSecond(std::uint64_t clockSeed, std::uint64_t k) {
    return static_cast<std::uint32_t>(mix64(mix64(clockSeed, league_stream::randomPlayers), k));
}

}  // namespace evoball
