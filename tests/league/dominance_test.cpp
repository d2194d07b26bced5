// The sign test against exact binomial sums, and the dominance tournament
// on a table built to hold each kind of player.
#include "tools/league/dominance.hpp"

#include <gtest/gtest.h>

#include <cstdint>

namespace evoball {
namespace {

// P(X ≥ wins) for X binomial(wins + losses, 1/2), summed in exact integers:
// C(n, k) fits 64 bits for n ≤ 60.
double exactTail(std::int64_t wins, std::int64_t losses) {
    const std::int64_t n = wins + losses;
    std::uint64_t binomial = 1, tail = 0;  // binomial = C(n, k)
    for (std::int64_t k = 0; k <= n; ++k) {
        if (k >= wins) tail += binomial;
        binomial = binomial * static_cast<std::uint64_t>(n - k) / static_cast<std::uint64_t>(k + 1);
    }
    return static_cast<double>(tail) / static_cast<double>(std::uint64_t{1} << n);
}

TEST(SignTest, MatchesExactBinomialTails) {
    const struct {
        std::int64_t wins, losses;
    } cases[] = {{1, 0},   {5, 0},   {9, 1},   {7, 3},   {3, 7},
                 {10, 10}, {30, 10}, {45, 15}, {20, 40}, {0, 12}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.wins << " wins, " << c.losses << " losses");
        const double expected = exactTail(c.wins, c.losses);
        EXPECT_NEAR(signTestPValue(c.wins, c.losses), expected, 1e-12 * expected);
    }
    EXPECT_EQ(signTestPValue(0, 0), 1.0);
}

// For n beyond any exact sum: P(X ≥ w) + P(X ≥ n − w + 1) = 1.
TEST(SignTest, LargeTablesStayCalibrated) {
    for (std::int64_t wins : {900, 1000, 1040, 1100}) {
        const std::int64_t n = 2000;
        EXPECT_NEAR(signTestPValue(wins, n - wins) + signTestPValue(n - wins + 1, wins - 1), 1.0,
                    1e-11)
            << wins;
    }
}

// Sets player's results against opponent over both colours.
void setHeadToHead(LeagueResults& results, std::size_t player, std::size_t opponent,
                   std::int64_t wins, std::int64_t draws, std::int64_t losses) {
    PairResults& red = results.at(player, opponent);
    PairResults& blue = results.at(opponent, player);
    red = {{wins / 2, draws / 2, losses / 2}, 0, 0};
    blue = {{losses - losses / 2, draws - draws / 2, wins - wins / 2}, 0, 0};
}

TEST(DominanceTournament, ConstructedTable) {
    // Player 0 is dominant by being first. Player 1 beats it clearly.
    // Player 2 beats 1 but loses to 0 (a cycle). Player 3 beats 0 clearly
    // but 1 only 7:3 (p = 176/1024, not significant). Player 4 draws a lot
    // but beats both clearly: 30:2 against 0, 12 wins 26 draws 2 losses
    // against 1 (p = 106/16384). Player 5 beats 0 and 1 but not 4.
    LeagueResults results(6);
    for (std::size_t i = 0; i < 6; ++i)
        for (std::size_t j = i + 1; j < 6; ++j) setHeadToHead(results, i, j, 10, 20, 10);
    setHeadToHead(results, 1, 0, 30, 6, 4);
    setHeadToHead(results, 2, 1, 30, 6, 4);
    setHeadToHead(results, 2, 0, 4, 6, 30);
    setHeadToHead(results, 3, 0, 35, 5, 0);
    setHeadToHead(results, 3, 1, 7, 30, 3);
    setHeadToHead(results, 4, 0, 30, 8, 2);
    setHeadToHead(results, 4, 1, 12, 26, 2);
    setHeadToHead(results, 5, 0, 40, 0, 0);
    setHeadToHead(results, 5, 1, 40, 0, 0);
    setHeadToHead(results, 5, 4, 20, 0, 20);

    const std::vector<DominantStrategy> dominant = dominanceTournament(results);
    ASSERT_EQ(dominant.size(), 3u);
    EXPECT_EQ(dominant[0].player, 0u);
    EXPECT_EQ(dominant[1].player, 1u);
    EXPECT_EQ(dominant[1].hardest, 0u);
    EXPECT_EQ(dominant[2].player, 4u);
    EXPECT_EQ(dominant[2].hardest, 1u);
    EXPECT_NEAR(dominant[2].pValue, exactTail(12, 2), 1e-12);
    EXPECT_NEAR(dominant[1].pValue, exactTail(30, 4), 1e-15);
}

// A margin just inside and just outside 95 %: 15 of 20 decisive matches has
// p = 0.0207, 14 of 20 has p = 0.0577.
TEST(DominanceTournament, SignificanceEdge) {
    for (const auto& [wins, dominates] : {std::pair{15, true}, std::pair{14, false}}) {
        LeagueResults results(2);
        setHeadToHead(results, 1, 0, wins, 10, 20 - wins);
        EXPECT_EQ(dominanceTournament(results).size(), dominates ? 2u : 1u) << wins;
    }
}

}  // namespace
}  // namespace evoball
