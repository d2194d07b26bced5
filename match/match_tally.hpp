#pragma once

#include <cstdint>

namespace evoball {

// Wins, draws and losses of one player over some matches, and its score: a
// win counts 1, a draw 1/2, a loss 0. The one tally of every program
// (evolution's fitness, panel and selection, the league's tables, the
// tally's counts).
struct MatchTally {
    std::int64_t wins = 0;
    std::int64_t draws = 0;
    std::int64_t losses = 0;

    // One match in which the player scored `scored` goals and conceded `conceded`.
    void add(std::int64_t scored, std::int64_t conceded) {
        if (scored > conceded) ++wins;
        else if (scored < conceded) ++losses;
        else ++draws;
    }
    void add(const MatchTally& other) {
        wins += other.wins;
        draws += other.draws;
        losses += other.losses;
    }
    std::int64_t matches() const { return wins + draws + losses; }
    // The same matches counted for the opponent.
    MatchTally reversed() const { return {losses, draws, wins}; }
    // The mean points per match in [0, 1], computed as (2w + d) / 2n so it
    // is exact for every count below 2^52 (it equals (w + d/2) / n bit for
    // bit); 0 for an empty tally, which has earned nothing.
    double score() const {
        const std::int64_t n = matches();
        return n == 0 ? 0.0 : static_cast<double>(2 * wins + draws) / static_cast<double>(2 * n);
    }
};

}  // namespace evoball
