// evoball-tally as a program: its counts are those of the documented
// matches, and bad input gets one line and a failing status.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/genotype_builder.hpp"
#include "tests/support/scratch_folder.hpp"
#include "tests/support/tool_process.hpp"
#include "match/match_clocks.hpp"
#include "match/match_play.hpp"

namespace fs = std::filesystem;
using namespace evoball;

namespace {

struct TallyRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs the tool once in a scratch folder of its own, which lasts until the program has ended and
// its output is in the result.
TallyRun tally(const std::string& arguments) {
    const ScratchFolder scratch;
    const ToolResult r =
        runProgram(EVOBALL_TALLY, splitArguments(arguments), scratch.path().string());
    return TallyRun{r.status, r.out, r.err};
}

// A file that cannot be opened is recorded as a test failure and gives the all-zero genotype.
// EXPECT_NE is used because the ASSERT macros cannot be used in a function that returns a value.
Genotype load(const std::string& path) {
    Genotype g{};
    std::FILE* file = std::fopen(path.c_str(), "rb");
    EXPECT_NE(file, nullptr) << path;
    if (file) {
        readGenotype(file, g);
        std::fclose(file);
    }
    return g;
}

// The line the tool prints for one side, counted here from playMatch.
std::string expectedLine(const char* side, const Genotype& player, const Genotype& opponent,
                         bool asRed, int matches, long long steps, std::uint64_t clockSeed) {
    int wins = 0, draws = 0, losses = 0;
    long long scored = 0, conceded = 0;
    for (int m = 0; m < matches; ++m) {
        // The clock depends only on the seed and the match index, so match m has the same kick-off
        // clock whichever side the player takes.
        const std::uint32_t clock = tallyClockSecond(clockSeed, static_cast<std::uint64_t>(m));
        const MatchOutcome o = asRed ? playMatch(player, opponent, clock, steps)
                                     : playMatch(opponent, player, clock, steps);
        // The outcome is stored by colour; from here on it is seen from the player's side, so a
        // 2:1 for red is a loss when the player is blue.
        const int own = asRed ? o.redGoals : o.blueGoals;
        const int other = asRed ? o.blueGoals : o.redGoals;
        scored += own;
        conceded += other;
        if (own > other) ++wins;
        else if (own < other) ++losses;
        else ++draws;
    }
    // The label is padded to eight characters and the counts to three, so "as red" is followed by
    // three spaces before "wins". The tool's output is compared with this exactly, spaces
    // included.
    char line[160];
    std::snprintf(line, sizeof line, "%-8s wins %3d  draws %3d  losses %3d  goals %lld:%lld\n", side,
                  wins, draws, losses, scored, conceded);
    return line;
}

}  // namespace

TEST(TallyTool, CountsTheMatchesOfTheHashedClocksOnBothSides) {
    // A player that always runs at the ball, against a golden genotype:
    // wins, draws and losses on both sides.
    const Genotype chaser = chaserGenotype();
    // The process id keeps test processes that run at the same time from writing the same file.
    const std::string player = (fs::temp_directory_path() / ("tally-chaser-" + std::to_string(getpid()))).string();
    {
        // The inner block closes the stream, so the file is complete before load and the tool read
        // it.
        std::ofstream file(player, std::ios::binary);
        for (std::uint8_t bit : chaser) file << (bit ? '1' : '0');
    }
    const std::string opponent = std::string(EVOBALL_TEST_DATA) + "/golden-red.txt";
    // Both genotypes are read back from the files given to the tool, so the expected matches start
    // from the same input.
    const Genotype a = load(player), b = load(opponent);
    const TallyRun run = tally("'" + player + "' '" + opponent + "' --matches 12 --steps 900 --clock-seed 9");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // The whole output is compared, so the red line has to come first and nothing may follow the
    // blue one.
    const std::string expected = expectedLine("as red", a, b, true, 12, 900, 9) +
                                 expectedLine("as blue", a, b, false, 12, 900, 9);
    EXPECT_EQ(run.out, expected);
    // Another clock seed plays other kick-offs.
    EXPECT_NE(tally("'" + player + "' '" + opponent + "' --matches 12 --steps 900 --clock-seed 10").out,
              run.out);
    fs::remove(player);
}

// A missing file is one line naming it (status 1); a bad command line is
// the line naming the problem and the pointer to --help (status 2).
TEST(TallyTool, RefusesBadInput) {
    const std::string red = std::string(EVOBALL_TEST_DATA) + "/golden-red.txt";
    const std::string missing = (fs::temp_directory_path() / "no-such-genotype.txt").string();
    struct Case {
        std::string arguments;
        int exitCode;
        std::string message;
    };
    // Each case has one fault: a file that is not there, a zero or negative number, a number in
    // hexadecimal, or a lone genotype without its opponent. The message is the part of the error
    // text that tells which fault was found.
    const Case cases[] = {
        {"'" + red + "' '" + missing + "'", 1, missing},
        {"'" + red + "' '" + red + "' --matches 0", 2, "--matches"},
        {"'" + red + "' '" + red + "' --steps -5", 2, "--steps"},
        {"'" + red + "' '" + red + "' --clock-seed -1", 2, "--clock-seed"},
        {"'" + red + "' '" + red + "' --clock-seed 0x10", 2, "--clock-seed"},
        {"'" + red + "'", 2, "OPPONENT"},
    };
    for (const Case& c : cases) {
        const TallyRun run = tally(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments;
        EXPECT_EQ(run.out, "") << c.arguments;
        // The exit code doubles as the expected number of lines: one for status 1, two for status
        // 2.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), c.exitCode) << c.arguments << ": " << run.err;
        if (c.exitCode == 2) {
            // The newline in front makes the pointer start a line of its own. With two newlines in
            // all, it must be the second line, after the one that names the problem.
            EXPECT_NE(run.err.find("\nTry 'evoball-tally --help'.\n"), std::string::npos) << run.err;
        }
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.arguments << ": " << run.err;
    }
}
