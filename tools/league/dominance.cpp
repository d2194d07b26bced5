/*
 * Picks out the players that beat every dominant strategy before them. The tournament walks the
 * players once in index order and puts each head-to-head record through the sign test, so a
 * player's entry depends only on those ahead of it.
 */
#include "tools/league/dominance.hpp"

#include <cmath>

namespace evoball {

double signTestPValue(std::int64_t wins, std::int64_t losses) {
    const std::int64_t n = wins + losses;
    // With no wins the sum would cover every outcome, which is exactly 1.
    if (n == 0 || wins == 0) return 1.0;
    // Sum of C(n, k) / 2^n for k = wins … n, in logarithms (2^−n underflows
    // beyond n = 1074), scaled by the largest term: the one nearest n / 2.
    const double dn = static_cast<double>(n);
    const auto logTerm = [&](std::int64_t k) {
        const double dk = static_cast<double>(k);
        return std::lgamma(dn + 1.0) - std::lgamma(dk + 1.0) - std::lgamma(dn - dk + 1.0) -
               dn * std::log(2.0);
    };
    // With 8 wins and 2 losses the largest term is k = 8, and the sum is (45 + 10 + 1) / 1024,
    // about 0.055, just short of significant; 9 to 1 gives about 0.011.
    const std::int64_t first = wins > n / 2 ? wins : n / 2;
    const double top = logTerm(first);
    double sum = 0.0;
    for (std::int64_t k = wins; k <= n; ++k) sum += std::exp(logTerm(k) - top);
    const double p = std::exp(top + std::log(sum));
    // Rounding in the logarithms can carry the sum slightly past 1.
    return p > 1.0 ? 1.0 : p;
}

std::vector<DominantStrategy> dominanceTournament(const LeagueResults& results) {
    std::vector<DominantStrategy> dominant;
    for (std::size_t c = 0; c < results.players; ++c) {
        if (dominant.empty()) {
            dominant.push_back({c, c, 0.0});
            continue;
        }
        DominantStrategy candidate{c, dominant.front().player, 0.0};
        bool beatsAll = true;
        for (const DominantStrategy& d : dominant) {
            const MatchTally h = results.headToHead(c, d.player);
            const double p = signTestPValue(h.wins, h.losses);
            if (p > dominanceSignificance) {
                beatsAll = false;
                break;
            }
            // Strictly greater, so the earlier of two equal margins stays the hardest.
            if (p > candidate.pValue) {
                candidate.hardest = d.player;
                candidate.pValue = p;
            }
        }
        if (beatsAll) dominant.push_back(candidate);
    }
    return dominant;
}

}  // namespace evoball
