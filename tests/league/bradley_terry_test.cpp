// The rating solver against ratings worked out by hand, and its intervals'
// coverage on tables drawn from known strengths.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "tests/support/test_support.hpp"
#include "tools/league/bradley_terry.hpp"

namespace evoball {
namespace {

// The solver stops within 1e-10 Elo of the maximum; the hand-worked values
// are exact, so they agree to about that.
constexpr double solverAccuracy = 1e-8;

// One hand-worked table: results counted for the first player of each row
// against the second, the virtual draws, an anchor, and the ratings and
// standard errors that follow in closed form.
struct HandCase {
    const char* what;
    std::size_t players;
    struct Row {
        std::size_t player, opponent;
        double wins, draws, losses;
    };
    std::vector<Row> rows;
    double priorDraws;
    std::optional<std::size_t> anchor;
    std::vector<double> elo;
    std::vector<double> standardError;
};

const double log10of3 = std::log10(3.0);
const double log10of5 = std::log10(5.0);
const double elo = eloPerLogOdds;

std::vector<HandCase> handCases() {
    return {
        // 3 of 4: p = 3/4, so the rating gap is 400 log10 3. The information
        // of the gap is 4 · 3/4 · 1/4 = 3/4; each rating is half the gap
        // from the mean, with variance (4/3) / 4.
        {"3:1 pair", 2, {{0, 1, 3, 0, 1}}, 0.0, std::nullopt,
         {200 * log10of3, -200 * log10of3},
         {std::sqrt(1.0 / 3.0) * elo, std::sqrt(1.0 / 3.0) * elo}},
        // Two draws count as one win and one loss: the same 3 points of 4.
        {"3:1 pair with draws", 2, {{0, 1, 2, 2, 0}}, 0.0, std::nullopt,
         {200 * log10of3, -200 * log10of3},
         {std::sqrt(1.0 / 3.0) * elo, std::sqrt(1.0 / 3.0) * elo}},
        // Anchored on the loser: it is 0 with no error, the winner carries
        // the gap's whole variance 4/3.
        {"3:1 pair anchored", 2, {{0, 1, 3, 0, 1}}, 0.0, std::size_t{1},
         {400 * log10of3, 0.0}, {std::sqrt(4.0 / 3.0) * elo, 0.0}},
        // One virtual draw: 3.5 of 5, p = 7/10, gap 400 log10(7/3);
        // information 5 · 7/10 · 3/10 = 21/20.
        {"3:1 pair with a virtual draw", 2, {{0, 1, 3, 0, 1}}, 1.0, std::nullopt,
         {200 * std::log10(7.0 / 3.0), -200 * std::log10(7.0 / 3.0)},
         {std::sqrt(5.0 / 21.0) * elo, std::sqrt(5.0 / 21.0) * elo}},
        // Each beats the next 3:1: every rating is 0. Each pair's
        // information is 4 · 1/4 = 1, so the information is 3I − J, whose
        // inverse on the ratings relative to their mean is (I − J/3) / 3:
        // variance 2/9.
        {"3-cycle", 3, {{0, 1, 3, 0, 1}, {1, 2, 3, 0, 1}, {2, 0, 3, 0, 1}}, 0.0, std::nullopt,
         {0.0, 0.0, 0.0}, {std::sqrt(2.0 / 9.0) * elo, std::sqrt(2.0 / 9.0) * elo,
                           std::sqrt(2.0 / 9.0) * elo}},
        // Player 0 never loses: 2:0 against each of the others, who split
        // their two matches 1:1. With one virtual draw per pair it scores
        // 2.5 of 3 against each, p = 5/6, gap ln 5; the other two are
        // equal. Mean 0 puts it at 2/3 of the gap, the others at −1/3. The information of
        // the gaps to it is 3 · 5/6 · 1/6 = 5/12 each, and 3 · 1/4 = 3/4
        // between the others. With its rating held, the others' covariance
        // is the inverse of [[7/6, −3/4], [−3/4, 7/6]]: (1/115) [[168, 108],
        // [108, 168]]. Its distance from the mean, −(θ1 + θ2)/3, has variance
        // (2 · 168 + 2 · 108) / 1035 = 8/15; the others', (2θ1 − θ2)/3, has
        // (5 · 168 − 4 · 108) / 1035 = 136/345.
        {"player that never loses", 3, {{0, 1, 2, 0, 0}, {0, 2, 2, 0, 0}, {1, 2, 1, 0, 1}}, 1.0,
         std::nullopt, {800.0 / 3.0 * log10of5, -400.0 / 3.0 * log10of5, -400.0 / 3.0 * log10of5},
         {std::sqrt(8.0 / 15.0) * elo, std::sqrt(136.0 / 345.0) * elo,
          std::sqrt(136.0 / 345.0) * elo}},
    };
}

TEST(BradleyTerry, HandWorkedTables) {
    for (const HandCase& c : handCases()) {
        SCOPED_TRACE(c.what);
        ScoreTable table(c.players);
        for (const HandCase::Row& r : c.rows)
            table.add(r.player, r.opponent, r.wins, r.draws, r.losses);
        const std::vector<Rating> ratings = rateBradleyTerry(table, c.priorDraws, c.anchor);
        ASSERT_EQ(ratings.size(), c.players);
        for (std::size_t i = 0; i < c.players; ++i) {
            EXPECT_NEAR(ratings[i].elo, c.elo[i], solverAccuracy) << "player " << i;
            EXPECT_NEAR(ratings[i].standardError, c.standardError[i], 1e-9) << "player " << i;
            const double halfWidth = normalQuantile975 * ratings[i].standardError;
            EXPECT_EQ(ratings[i].low, ratings[i].elo - halfWidth);
            EXPECT_EQ(ratings[i].high, ratings[i].elo + halfWidth);
        }
    }
}

// A player that wins every match against everyone, and one that loses every
// match, still get finite ratings, in the order of their results.
TEST(BradleyTerry, ClearSweepStaysFinite) {
    ScoreTable table(4);
    for (std::size_t o = 1; o < 4; ++o) table.add(0, o, 40, 0, 0);
    for (std::size_t o = 1; o < 3; ++o) table.add(o, 3, 40, 0, 0);
    table.add(1, 2, 25, 5, 10);
    const std::vector<Rating> ratings = rateBradleyTerry(table, leaguePriorDraws, std::nullopt);
    for (const Rating& r : ratings) {
        EXPECT_TRUE(std::isfinite(r.elo));
        EXPECT_TRUE(std::isfinite(r.low) && std::isfinite(r.high));
        EXPECT_GT(r.standardError, 0.0);
    }
    EXPECT_GT(ratings[0].elo, ratings[1].elo);
    EXPECT_GT(ratings[1].elo, ratings[2].elo);
    EXPECT_GT(ratings[2].elo, ratings[3].elo);
}

// Tables drawn from known ratings (mean 0): about 95 % of the intervals
// hold the true rating. The draws are a fixed pseudo-random sequence, so the
// count is the same on every run; the bounds allow for the binomial spread
// of 2400 intervals (±0.9 % at two standard deviations) and for the shrink
// of the virtual draws.
TEST(BradleyTerry, IntervalsCoverTrueRatings) {
    const std::vector<double> truth = {-250.0, -100.0, 0.0, 50.0, 120.0, 180.0};
    const std::size_t n = truth.size();
    constexpr int tables = 400;
    constexpr int matchesPerPair = 40;
    std::mt19937_64 bits(20261222);
    const auto unit = [&] { return static_cast<double>(bits() >> 11) * 0x1.0p-53; };
    int covered = 0, total = 0;
    for (int t = 0; t < tables; ++t) {
        ScoreTable table(n);
        for (std::size_t i = 0; i < n; ++i)
            for (std::size_t j = i + 1; j < n; ++j) {
                const double p = 1.0 / (1.0 + std::pow(10.0, (truth[j] - truth[i]) / 400.0));
                double wins = 0.0;
                for (int m = 0; m < matchesPerPair; ++m) wins += unit() < p ? 1.0 : 0.0;
                table.add(i, j, wins, 0.0, matchesPerPair - wins);
            }
        const std::vector<Rating> ratings = rateBradleyTerry(table, leaguePriorDraws, std::nullopt);
        for (std::size_t i = 0; i < n; ++i, ++total)
            if (ratings[i].low <= truth[i] && truth[i] <= ratings[i].high) ++covered;
    }
    const double coverage = static_cast<double>(covered) / total;
    EXPECT_GT(coverage, 0.925);
    EXPECT_LT(coverage, 0.975);
}

// With an anchor the anchor is 0 exactly and the others keep their gaps to it.
TEST(BradleyTerry, AnchorShiftsRatingsOnly) {
    ScoreTable table(3);
    table.add(0, 1, 12, 3, 5);
    table.add(1, 2, 9, 6, 5);
    table.add(2, 0, 4, 4, 12);
    const std::vector<Rating> centred = rateBradleyTerry(table, leaguePriorDraws, std::nullopt);
    const std::vector<Rating> anchored = rateBradleyTerry(table, leaguePriorDraws, std::size_t{2});
    EXPECT_EQ(anchored[2].elo, 0.0);
    EXPECT_EQ(anchored[2].standardError, 0.0);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(anchored[i].elo, centred[i].elo - centred[2].elo, solverAccuracy);
    double mean = 0.0;
    for (const Rating& r : centred) mean += r.elo;
    EXPECT_NEAR(mean, 0.0, 1e-9);
}

// The hash pins every rating's and standard error's bits for a fixed table
// with draws, a sweep and an anchor: a regrouped sum, a fused multiply-add
// or another iteration order in any build configuration changes it.
TEST(BradleyTerry, SameBitsInEveryBuild) {
    ScoreTable table(5);
    const struct {
        std::size_t player, opponent;
        double wins, draws, losses;
    } rows[] = {{0, 1, 14, 3, 3}, {0, 2, 9, 2, 9},  {0, 3, 20, 0, 0}, {0, 4, 7, 6, 7},
                {1, 2, 11, 1, 8}, {1, 3, 17, 2, 1}, {1, 4, 5, 10, 5}, {2, 3, 19, 0, 1},
                {2, 4, 12, 4, 4}, {3, 4, 0, 2, 18}};
    for (const auto& r : rows) table.add(r.player, r.opponent, r.wins, r.draws, r.losses);
    StateHash hash;
    const std::optional<std::size_t> anchors[] = {std::nullopt, std::size_t{3}};
    for (const std::optional<std::size_t>& anchor : anchors)
        for (const Rating& r : rateBradleyTerry(table, leaguePriorDraws, anchor)) {
            hash.add(r.elo);
            hash.add(r.standardError);
        }
    EXPECT_EQ(hash.value(), 6925871940319395372ull);
}

}  // namespace
}  // namespace evoball
