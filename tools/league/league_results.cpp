#include "tools/league/league_results.hpp"

#include <algorithm>

namespace evoball {

void PairResults::add(std::int64_t redGoals, std::int64_t blueGoals) {
    goalsFor += redGoals;
    goalsAgainst += blueGoals;
    if (redGoals > blueGoals)
        ++wins;
    else if (redGoals < blueGoals)
        ++losses;
    else
        ++draws;
}

double HeadToHead::score() const {
    const std::int64_t n = matches();
    if (n == 0) return 0.5;
    return (static_cast<double>(wins) + 0.5 * static_cast<double>(draws)) / static_cast<double>(n);
}

HeadToHead LeagueResults::headToHead(std::size_t player, std::size_t opponent) const {
    const PairResults& red = at(player, opponent);
    const PairResults& blue = at(opponent, player);
    return {red.wins + blue.losses, red.draws + blue.draws, red.losses + blue.wins};
}

HeadToHead LeagueResults::total(std::size_t player) const {
    HeadToHead sum;
    for (std::size_t o = 0; o < players; ++o) {
        if (o == player) continue;
        const HeadToHead h = headToHead(player, o);
        sum.wins += h.wins;
        sum.draws += h.draws;
        sum.losses += h.losses;
    }
    return sum;
}

ScoreTable LeagueResults::scores() const {
    ScoreTable table(players);
    for (std::size_t red = 0; red < players; ++red)
        for (std::size_t blue = 0; blue < players; ++blue) {
            if (red == blue) continue;
            const PairResults& p = at(red, blue);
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
