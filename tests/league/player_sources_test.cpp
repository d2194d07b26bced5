// What SOURCE arguments stand for: files, folders in name order with
// --every, "random", one player per file however it is named.
#include "tools/league/player_sources.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/scratch_folder.hpp"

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

// Two different files of the same name are told apart by their paths.
TEST_F(PlayerSources, SharedNamesBecomePaths) {
    const std::vector<PlayerSource> players =
        expand({at("hof/g-0001.txt"), at("other/g-0001.txt"), at("hof/g-0002.txt")}, 1);
    EXPECT_EQ(namesOf(players),
              (std::vector<std::string>{at("hof/g-0001.txt"), at("other/g-0001.txt"), "g-0002"}));
}

}  // namespace
}  // namespace evoball
