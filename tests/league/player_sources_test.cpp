// What SOURCE arguments stand for: files, folders in name order with
// --every, "random", one player per file however it is named.
#include "tools/league/player_sources.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "tests/support/scratch_folder.hpp"

namespace evoball {
namespace {

namespace fs = std::filesystem;

class PlayerSources : public testing::Test {
protected:
    ScratchFolder scratch;
    const fs::path& folder = scratch.path();

    void SetUp() override {
        fs::create_directories(folder / "hof");
        // Written out of name order, with files that are not genotypes.
        for (const char* name : {"g-0003.txt", "g-0000.txt", "g-0002.txt", "g-0001.txt",
                                 "g-0004.txt", "notes.md", ".txt", "g-0005.txt.bak"})
            std::ofstream(folder / "hof" / name) << "0101\n";
        fs::create_directories(folder / "hof" / "sub.txt");
        fs::create_directories(folder / "other");
        std::ofstream(folder / "other" / "g-0001.txt") << "1\n";
    }

    std::string at(const std::string& relative) const { return (folder / relative).string(); }

    std::vector<PlayerSource> expand(const std::vector<std::string>& sources, std::uint64_t every) {
        std::vector<PlayerSource> players;
        std::string error;
        EXPECT_TRUE(expandSources(sources, every, players, error)) << error;
        return players;
    }
};

std::vector<std::string> namesOf(const std::vector<PlayerSource>& players) {
    std::vector<std::string> names;
    for (const PlayerSource& p : players) names.push_back(p.name);
    return names;
}

TEST_F(PlayerSources, FolderInNameOrderWithEvery) {
    const struct {
        std::uint64_t every;
        std::vector<std::string> names;
    } cases[] = {
        {1, {"g-0000", "g-0001", "g-0002", "g-0003", "g-0004"}},
        {2, {"g-0000", "g-0002", "g-0004"}},
        {3, {"g-0000", "g-0003"}},
        {9, {"g-0000"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(namesOf(expand({at("hof")}, c.every)), c.names) << "every " << c.every;
    }
    EXPECT_EQ(expand({at("hof")}, 2)[1].source, (folder / "hof" / "g-0002.txt").string());
}

TEST_F(PlayerSources, SameFileTwiceIsOnePlayer) {
    fs::create_symlink(folder / "hof" / "g-0002.txt", folder / "link.txt");
    const std::vector<PlayerSource> players =
        expand({at("hof/g-0002.txt"), at("hof"), at("hof/../hof/g-0000.txt"), at("link.txt")}, 1);
    EXPECT_EQ(namesOf(players),
              (std::vector<std::string>{"g-0002", "g-0000", "g-0001", "g-0003", "g-0004"}));
    EXPECT_EQ(findPlayer(players, at("link.txt")), 0u);
    EXPECT_EQ(findPlayer(players, at("hof/./g-0003.txt")), 3u);
    EXPECT_EQ(findPlayer(players, at("other/g-0001.txt")), players.size());
}

TEST_F(PlayerSources, RandomIsANewPlayerEachTime) {
    const std::vector<PlayerSource> players = expand({"random", at("hof/g-0001.txt"), "random"}, 1);
    EXPECT_EQ(namesOf(players), (std::vector<std::string>{"random-1", "g-0001", "random-2"}));
    EXPECT_EQ(players[0].randomIndex, 0u);
    EXPECT_EQ(players[2].randomIndex, 1u);
    EXPECT_TRUE(players[0].identity.empty());
}

// Players that would share a name are told apart: files by their paths as
// given, and a name still shared after that, also with a path or a random
// player's name, by a number; every name ends unique.
TEST_F(PlayerSources, SharedNamesBecomeUnique) {
    for (const char* name : {"random-1.txt", "random", "random-2", "x.txt", "x.txt.txt"})
        std::ofstream(folder / name) << "1\n";
    for (const char* sub : {"d", "e"}) {
        fs::create_directories(folder / sub);
        std::ofstream(folder / sub / "x.txt") << "1\n";
    }
    const fs::path before = fs::current_path();
    fs::current_path(folder);
    const struct {
        std::vector<std::string> sources;
        std::vector<std::string> names;
    } cases[] = {
        {{at("hof/g-0001.txt"), at("other/g-0001.txt"), at("hof/g-0002.txt")},
         {at("hof/g-0001.txt"), at("other/g-0001.txt"), "g-0002"}},
        {{"random-1.txt", "random", "./random"}, {"random-1.txt", "random-1", "random"}},
        {{"random", "./random", "random"}, {"random-1", "random", "random-2"}},
        // The path "random-2" is the second random's name.
        {{"random", "random-2", "random"}, {"random-1", "random-2", "random-2 (2)"}},
        // The path "x.txt" becomes the name of x.txt.txt, which then takes its path.
        {{"x.txt", "d/x.txt", "x.txt.txt"}, {"x.txt", "d/x.txt", "x.txt.txt"}},
        {{"x.txt.txt", "x.txt", "d"}, {"x.txt.txt", "x.txt", "d/x.txt"}},
    };
    for (const auto& c : cases) {
        std::vector<PlayerSource> players = expand(c.sources, 1);
        EXPECT_EQ(namesOf(players), c.names) << c.sources[0] << " " << c.sources[1];
        // An anchor joining at the end keeps them unique.
        players.push_back(fileSource("e/x.txt"));
        uniqueNames(players);
        const std::vector<std::string> names = namesOf(players);
        EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size())
            << testing::PrintToString(names);
    }
    fs::current_path(before);
}

// Players with the same bits are found whatever their names; each set
// points at its first player, a player alone at no one.
TEST(SameBits, EachSetPointsAtItsFirst) {
    std::vector<PlayerSource> players(5);
    std::vector<Genotype> table(5, Genotype{});
    table[1][7] = 1;
    table[3][7] = 1;
    table[4][9] = 1;
    markSameBits(players, table);
    std::vector<std::size_t> same;
    for (const PlayerSource& p : players) same.push_back(p.sameBitsAs);
    EXPECT_EQ(same, (std::vector<std::size_t>{0, 1, 0, 1, noPlayer}));
}

}  // namespace
}  // namespace evoball
