/*
 * Adds up match results per ordered pair and derives from them the totals, the input of the rating
 * fit and the sorted league table. Pairs are stored from red's side, so a view of one player has
 * to turn round the matches it played as blue; headToHead does this, and total and standings build
 * on it.
 */
#include "tools/league/league_results.hpp"

#include <algorithm>

namespace evoball {

void PairResults::add(std::int64_t redGoals, std::int64_t blueGoals) {
    goalsFor += redGoals;
    goalsAgainst += blueGoals;
    tally.add(redGoals, blueGoals);
}

MatchTally LeagueResults::headToHead(std::size_t player, std::size_t opponent) const {
    MatchTally both = at(player, opponent).tally;
    // If the opponent as red won 2 and lost 1, this adds 1 win and 2 losses for the player.
    both.add(at(opponent, player).tally.reversed());
    return both;
}

MatchTally LeagueResults::total(std::size_t player) const {
    MatchTally sum;
    for (std::size_t o = 0; o < players; ++o) {
        if (o != player) sum.add(headToHead(player, o));
    }
    return sum;
}

ScoreTable LeagueResults::scores() const {
    ScoreTable table(players);
    for (std::size_t red = 0; red < players; ++red)
        for (std::size_t blue = 0; blue < players; ++blue) {
            if (red == blue) continue;
            const MatchTally& p = at(red, blue).tally;
            table.add(red, blue, static_cast<double>(p.wins), static_cast<double>(p.draws),
                      static_cast<double>(p.losses));
        }
    return table;
}

std::vector<Standing> standings(const LeagueResults& results, const std::vector<Rating>& ratings) {
    std::vector<Standing> rows;
    for (std::size_t i = 0; i < results.players; ++i) {
        Standing s;
        s.player = i;
        s.rating = ratings[i];
        s.total = results.total(i);
        // Needed because worstScore starts at 0, which no score could fall below; the strict
        // comparison then keeps the earlier opponent among equals.
        bool first = true;
        for (std::size_t o = 0; o < results.players; ++o) {
            if (o == i) continue;
            const double score = results.headToHead(i, o).score();
            if (first || score < s.worstScore) {
                s.worstOpponent = o;
                s.worstScore = score;
                first = false;
            }
        }
        rows.push_back(s);
    }
    std::stable_sort(rows.begin(), rows.end(), [](const Standing& a, const Standing& b) {
        return a.rating.elo > b.rating.elo;
    });
    return rows;
}

}  // namespace evoball
