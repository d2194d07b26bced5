#pragma once

#include <cstddef>
#include <optional>
#include <vector>

namespace evoball {

// What the players of a league scored against each other, both colours
// together. A win counts 1, a draw 1/2 (half a win and half a loss), a loss 0.
struct ScoreTable {
    std::size_t players = 0;
    // Row-major players × players: points[i·players + j] is what i scored
    // against j, games[i·players + j] the matches i and j played (symmetric).
    // The diagonal is unused and must be 0.
    std::vector<double> points;
    std::vector<double> games;

    explicit ScoreTable(std::size_t count)
        : players(count), points(count * count, 0.0), games(count * count, 0.0) {}

    // Adds one ordered pair's results, counted for `player` against `opponent`.
    void add(std::size_t player, std::size_t opponent, double wins, double draws, double losses);
};

// The rating of one player on the Elo scale, with its 95 % interval.
struct Rating {
    double elo = 0.0;
    double standardError = 0.0;  // 0 for the anchor, which is 0 by definition
    double low = 0.0;            // elo − 1.96 standard errors
    double high = 0.0;           // elo + 1.96 standard errors
};

// One Elo point: 400 Elo are a factor of 10 in the odds of winning, so the
// expected score of A against B is 1 / (1 + 10^((rB − rA) / 400)).
inline constexpr double eloPerLogOdds = 173.71779276130073;  // 400 / ln 10

// The virtual drawn matches that the league adds to every pair of players
// before rating them. They keep the rating of a player that never loses (or
// never wins) finite: without them its likelihood grows without bound as its
// rating goes to infinity. One draw against each of N − 1 opponents, beside
// the 2 × 20 real matches of a default pair, moves a rating by a few percent
// of its distance from the others; more would pull every rating together.
inline constexpr double leaguePriorDraws = 1.0;

// The 95 % two-sided quantile of the standard normal distribution.
inline constexpr double normalQuantile975 = 1.959963984540054;

// Maximum-likelihood ratings of the Bradley-Terry model,
// P(i beats j) = 1 / (1 + exp(θj − θi)), reported on the Elo scale
// (rating = θ × 400 / ln 10). `priorDraws` virtual draws are added to every
// pair of players first. With priorDraws > 0 the maximum always exists and
// is unique; with 0 it exists only when no set of players scores everything
// or nothing against all others (the caller's table must be such a one).
//
// Solved by Newton's method with step halving on the log-likelihood, which
// is concave, from all ratings 0 until a step moves no rating by more than
// 1e-10 Elo. The 95 % intervals are rating ± 1.96 standard errors from the
// observed information (the negative Hessian of the log-likelihood at the
// maximum, virtual draws included): its inverse with the anchor's row and
// column removed when an anchor is given, otherwise the same covariance of
// the ratings taken relative to their mean. Counting a draw as half a win and
// half a loss makes the intervals a little wide when there are many draws,
// since a draw's score varies less than a coin toss's.
//
// The ratings are shifted so that the anchor's is 0, or without an anchor so
// that their mean is 0. Needs at least two players.
std::vector<Rating> rateBradleyTerry(const ScoreTable& table, double priorDraws,
                                     std::optional<std::size_t> anchor);

}  // namespace evoball
