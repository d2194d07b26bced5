#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "farm/match_pool.hpp"
#include "tools/league/league_results.hpp"

namespace evoball {

// Every match of a round robin between `players` players (indices into the
// genotype table): for each pair in pair-number order (see pairNumber) and
// each match m below `matches`, first the lower index as red, then the
// higher, both on the pair's clock of match m (leagueClockSecond).
std::vector<MatchJob> leagueJobs(std::size_t players, std::uint64_t matches,
                                 std::uint64_t clockSeed, std::int64_t steps);

// The results of the played jobs, outcomes in job order, added up per
// ordered pair.
LeagueResults leagueResults(std::size_t players, const std::vector<MatchJob>& jobs,
                            const std::vector<MatchOutcome>& outcomes);

}  // namespace evoball
