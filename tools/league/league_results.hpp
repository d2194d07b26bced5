#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "match/match_tally.hpp"
#include "tools/league/bradley_terry.hpp"

namespace evoball {

// The matches of one ordered pair, red against blue, counted for red.
struct PairResults {
    MatchTally tally;
    std::int64_t goalsFor = 0;      // goals red scored
    std::int64_t goalsAgainst = 0;  // goals blue scored

    void add(std::int64_t redGoals, std::int64_t blueGoals);
};

// Every ordered pair's results in a league of `players` players.
struct LeagueResults {
    std::size_t players = 0;
    std::vector<PairResults> pairs;  // pairs[red · players + blue]; the diagonal stays empty

    explicit LeagueResults(std::size_t count) : players(count), pairs(count * count) {}

    PairResults& at(std::size_t red, std::size_t blue) { return pairs[red * players + blue]; }
    const PairResults& at(std::size_t red, std::size_t blue) const {
        return pairs[red * players + blue];
    }

    // Player's results against opponent as red and as blue together.
    MatchTally headToHead(std::size_t player, std::size_t opponent) const;
    // Player's results against everyone.
    MatchTally total(std::size_t player) const;
    // The table the ratings are fitted to.
    ScoreTable scores() const;
};

// A player's line of the league table.
struct Standing {
    std::size_t player = 0;  // index in the league's player order
    Rating rating;
    MatchTally total;
    // The opponent it scored least against (the earlier one among equals),
    // and that score in [0, 1].
    std::size_t worstOpponent = 0;
    double worstScore = 0.0;
};

// The standings sorted by rating, highest first; equal ratings keep the
// league's player order.
std::vector<Standing> standings(const LeagueResults& results, const std::vector<Rating>& ratings);

}  // namespace evoball
