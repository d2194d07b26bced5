// The one tally: how a match counts, what a tally scores, and the same
// matches seen from the opponent.
#include "match/match_tally.hpp"

#include <gtest/gtest.h>

#include <cstdint>

#include "tests/support/test_support.hpp"

using namespace evoball;

TEST(MatchTally, CountsEachMatchByItsGoals) {
    MatchTally t;
    t.add(3, 1);
    t.add(0, 0);
    t.add(2, 2);
    t.add(0, 5);
    EXPECT_EQ(t.wins, 1);
    EXPECT_EQ(t.draws, 2);
    EXPECT_EQ(t.losses, 1);
    EXPECT_EQ(t.matches(), 4);
    const MatchTally r = t.reversed();
    EXPECT_EQ(r.wins, 1);
    EXPECT_EQ(r.draws, 2);
    EXPECT_EQ(r.losses, 1);
    MatchTally sum = t;
    sum.add(MatchTally{5, 0, 2});
    EXPECT_EQ(sum.wins, 6);
    EXPECT_EQ(sum.losses, 3);
}

// (2w + d) / 2n, bit for bit (w + d/2) / n; an empty tally scores 0.
TEST(MatchTally, ScoresAWinOneADrawAHalfAndNothingZero) {
    const struct {
        MatchTally tally;
        double score;
    } cases[] = {
        {{0, 0, 0}, 0.0},
        {{1, 0, 0}, 1.0},
        {{0, 1, 0}, 0.5},
        {{0, 0, 3}, 0.0},
        {{2, 1, 1}, 0.625},
        {{1, 1, 1}, 0.5},
        {{7, 0, 3}, 0.7},
        {{1, 0, 2}, 1.0 / 3.0},
        {{0, 1, 2}, 1.0 / 6.0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(bitsOf(c.tally.score()), bitsOf(c.score))
            << c.tally.wins << "-" << c.tally.draws << "-" << c.tally.losses;
    }
    // The league's former (w + d/2) / n gives the very same bits.
    for (std::int64_t w = 0; w < 40; ++w)
        for (std::int64_t d = 0; d < 40; ++d)
            for (std::int64_t l = 0; l < 40; ++l) {
                if (w + d + l == 0) continue;
                const double halves = (static_cast<double>(w) + 0.5 * static_cast<double>(d)) /
                                      static_cast<double>(w + d + l);
                ASSERT_EQ(bitsOf(MatchTally{w, d, l}.score()), bitsOf(halves)) << w << d << l;
            }
}
