/*
 * Lists the league's matches as jobs and later sums their outcomes, matching the two by index
 * alone.
 */
#include "tools/league/league_schedule.hpp"

#include "tools/league/league_clocks.hpp"

namespace evoball {

std::vector<MatchJob> leagueJobs(std::size_t players, std::uint64_t matches,
                                 std::uint64_t clockSeed, std::int64_t steps) {
    std::vector<MatchJob> jobs;
    // 3 players with 2 matches make 3 * 2 * 2 = 12 jobs: 3 pairs, 2 clocks, 2 colours.
    jobs.reserve(players * (players - 1) * matches);
    // With the higher index outside, a further player only appends jobs; those among the earlier
    // players keep their places and clocks.
    for (std::size_t j = 1; j < players; ++j)
        for (std::size_t i = 0; i < j; ++i) {
            const std::uint64_t pair = pairNumber(i, j);
            for (std::uint64_t m = 0; m < matches; ++m) {
                const std::uint32_t second = leagueClockSecond(clockSeed, pair, m);
                jobs.push_back({i, j, second, steps});
                jobs.push_back({j, i, second, steps});
            }
        }
    return jobs;
}

LeagueResults leagueResults(std::size_t players, const std::vector<MatchJob>& jobs,
                            const std::vector<MatchOutcome>& outcomes) {
    LeagueResults results(players);
    for (std::size_t k = 0; k < jobs.size(); ++k)
        results.at(jobs[k].red, jobs[k].blue).add(outcomes[k].redGoals, outcomes[k].blueGoals);
    return results;
}

}  // namespace evoball
