// The league's CSV files and table, from a small table worked by hand.
#include "tools/league/league_report.hpp"

#include <gtest/gtest.h>

#include <sstream>

namespace evoball {
namespace {

TEST(LeagueReport, CsvFieldQuotesOnlyWhatNeedsIt) {
    const struct {
        const char* text;
        const char* field;
    } cases[] = {
        {"generation-0200", "generation-0200"},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\nlines", "\"two\nlines\""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(csvField(c.text), c.field) << c.text;
}

// Two players: a beat b 3-1-0 with goals 5:1 as red, and b, as red, won 1,
// drew 1 and lost 2 against a, goals 2:4.
struct TwoPlayers : testing::Test {
    std::vector<PlayerSource> players{{"a", "a.txt", 0, "/a.txt"}, {"b,2", "b.txt", 0, "/b.txt"}};
    LeagueResults results{2};
    void SetUp() override {
        results.at(0, 1) = {{3, 1, 0}, 5, 1};
        results.at(1, 0) = {{1, 1, 2}, 2, 4};
    }
};

TEST_F(TwoPlayers, MatchesCsv) {
    EXPECT_EQ(matchesCsv(players, results),
              "red,blue,wins,draws,losses,goals_for,goals_against\n"
              "a,\"b,2\",3,1,0,5,1\n"
              "\"b,2\",a,1,1,2,2,4\n");
}

TEST_F(TwoPlayers, RatingsCsvAndWorstOpponent) {
    // a: 5 wins, 2 draws, 1 loss = 6 of 8 points, 75 %.
    const std::vector<Rating> ratings = {{95.25, 40.0, 17.0, 173.5}, {-95.25, 40.0, -173.5, -17.0}};
    const std::vector<Standing> table = standings(results, ratings);
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table[0].player, 0u);
    EXPECT_EQ(table[0].worstOpponent, 1u);
    EXPECT_EQ(table[0].worstScore, 0.75);
    EXPECT_EQ(table[1].worstScore, 0.25);
    EXPECT_EQ(ratingsCsv(players, table),
              "rank,name,rating,low,high,score_pct,wins,draws,losses,worst_opponent,"
              "worst_score_pct,same_bits_as\n"
              "1,a,95.2,17.0,173.5,75.0,5,2,1,\"b,2\",75.0,\n"
              "2,\"b,2\",-95.2,-173.5,-17.0,25.0,1,2,5,a,25.0,\n");
    EXPECT_EQ(ratingsText(players, table).find("note"), std::string::npos);
}

// Players with the same bits are named in ratings.csv and in a note after
// the table, each set once, and keep their own rows.
TEST(LeagueReport, SameBitsAreNoted) {
    std::vector<PlayerSource> players{
        {"a", "a.txt", 0, "/a.txt"}, {"b", "b.txt", 0, "/b.txt"}, {"c,1", "c.txt", 0, "/c.txt"},
        {"d", "d.txt", 0, "/d.txt"}, {"e", "e.txt", 0, "/e.txt"}};
    std::vector<Genotype> bits(5, Genotype{});
    bits[1][0] = bits[4][0] = 1;
    bits[3][1] = 1;
    markSameBits(players, bits);
    LeagueResults results(5);
    const std::vector<Rating> ratings = {
        {50, 1, 49, 51}, {40, 1, 39, 41}, {30, 1, 29, 31}, {20, 1, 19, 21}, {10, 1, 9, 11}};
    const std::vector<Standing> table = standings(results, ratings);
    std::vector<std::string> sameColumn;
    std::istringstream rows(ratingsCsv(players, table));
    for (std::string row; std::getline(rows, row);) sameColumn.push_back(row.substr(row.rfind(',') + 1));
    EXPECT_EQ(sameColumn, (std::vector<std::string>{"same_bits_as", "a", "b", "a", "", "b"}));
    const std::string text = ratingsText(players, table);
    EXPECT_NE(text.find("\nnote: a and c,1 have the same bits; each is rated as a player of its own\n"
                        "note: b and e have the same bits; each is rated as a player of its own\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.substr(text.size() - 4), "own\n");
}

TEST_F(TwoPlayers, DominanceCsv) {
    const std::vector<DominantStrategy> dominant = {{1, 1, 0.0}, {0, 1, 0.1875}};
    EXPECT_EQ(dominanceCsv(players, results, dominant),
              "level,name,position,hardest,wins,draws,losses,p_value\n"
              "1,\"b,2\",2,,,,,\n"
              "2,a,1,\"b,2\",5,2,1,0.188\n");
}

// The standings sort by rating; a player's worst opponent is the one it
// scored least against, the earlier among equals.
TEST(LeagueReport, StandingsOrderAndWorstOpponent) {
    LeagueResults results(3);
    results.at(0, 1) = {{2, 0, 0}, 2, 0};
    results.at(0, 2) = {{1, 0, 1}, 1, 1};
    results.at(1, 2) = {{0, 0, 2}, 0, 2};
    results.at(2, 1) = {{1, 0, 1}, 1, 1};
    const std::vector<Rating> ratings = {{10.0, 1, 0, 0}, {-20.0, 1, 0, 0}, {10.0, 1, 0, 0}};
    const std::vector<Standing> table = standings(results, ratings);
    EXPECT_EQ(table[0].player, 0u);  // equal to player 2, but earlier
    EXPECT_EQ(table[1].player, 2u);
    EXPECT_EQ(table[2].player, 1u);
    EXPECT_EQ(table[0].worstOpponent, 2u);  // 1 of 2 against 2, all against 1
    EXPECT_EQ(table[0].worstScore, 0.5);
    EXPECT_EQ(table[2].worstOpponent, 0u);  // 0 of 2 against 0, 1 of 4 against 2
    EXPECT_EQ(table[2].worstScore, 0.0);
}

}  // namespace
}  // namespace evoball
