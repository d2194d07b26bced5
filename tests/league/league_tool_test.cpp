// evoball-league as a program: its counts are the documented matches (a
// two-player league is a tally), its files do not depend on --jobs, the
// all-zero player rates last, the pictures are PNG files of the stated
// sizes, and bad input gets one line and a failing status.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/scratch_folder.hpp"
#include "tests/support/stale_temporary.hpp"
#include "tests/support/tool_process.hpp"
#include "match/match_play.hpp"
#include "files/picture_drawing.hpp"
#include "tools/league/bradley_terry.hpp"
#include "tools/league/league_clocks.hpp"
#include "tools/league/league_pictures.hpp"
#include "tools/league/league_results.hpp"

namespace evoball {
namespace {

namespace fs = std::filesystem;

const std::string genotypes = EVOBALL_GENOTYPES;

// A program run in the test's own folder with its output captured.
ToolInvocation withArguments(std::vector<std::string> arguments) {
    ToolInvocation call;
    call.arguments = std::move(arguments);
    return call;
}

class LeagueTool : public testing::Test {
protected:
    ScratchFolder folder;
    const fs::path& scratch = folder.path();

    ToolResult league(std::vector<std::string> arguments) {
        return runProgram(EVOBALL_LEAGUE, withArguments(std::move(arguments)), scratch.string());
    }
    std::string out(const std::string& name) const { return (scratch / name).string(); }
};

// The rows of a CSV file without its header, split at commas (the test's
// names hold none).
std::vector<std::vector<std::string>> csvRows(const std::string& path) {
    std::istringstream in(readWholeFile(path));
    std::string line;
    std::vector<std::vector<std::string>> rows;
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::istringstream cells(line);
        std::string cell;
        while (std::getline(cells, cell, ',')) fields.push_back(cell);
        rows.push_back(fields);
    }
    return rows;
}

// "wins W draws D losses L goals F:A" of a tally line as its five numbers.
std::vector<long long> tallyNumbers(const std::string& line) {
    long long w, d, l, f, a;
    char side[16], which[16];
    EXPECT_EQ(
        std::sscanf(line.c_str(), "%15s %15s wins %lld draws %lld losses %lld goals %lld:%lld",
                    side, which, &w, &d, &l, &f, &a),
        7)
        << line;
    return {w, d, l, f, a};
}

std::vector<long long> numbersOf(const std::vector<std::string>& row) {
    std::vector<long long> numbers;
    for (std::size_t k = 2; k < row.size(); ++k) numbers.push_back(std::stoll(row[k]));
    return numbers;
}

// A two-player league plays exactly the tally's matches: the row (A, B)
// holds the tally's "as red" line, the row (B, A) its "as blue" line seen
// from B.
TEST_F(LeagueTool, TwoPlayersAreATally) {
    const std::string a = genotypes + "/red.txt", b = genotypes + "/hand-made/blue.txt";
    for (const char* seed : {"1", "77"}) {
        SCOPED_TRACE(seed);
        const ToolResult run = league(
            {a, b, "--matches", "12", "--clock-seed", seed, "--out", out("two"), "--jobs", "3"});
        ASSERT_EQ(run.status, 0) << run.err;
        const ToolResult tally = runProgram(
            EVOBALL_TALLY, withArguments({a, b, "--matches", "12", "--clock-seed", seed}),
            scratch.string());
        ASSERT_EQ(tally.status, 0) << tally.err;
        std::istringstream lines(tally.out);
        std::string asRed, asBlue;
        std::getline(lines, asRed);
        std::getline(lines, asBlue);
        const std::vector<long long> red = tallyNumbers(asRed), blue = tallyNumbers(asBlue);

        const auto rows = csvRows(out("two/matches.csv"));
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0][0], "red");
        EXPECT_EQ(rows[0][1], "blue");
        EXPECT_EQ(numbersOf(rows[0]), red);
        // B as red against A: A's losses are B's wins, A's goals B's conceded.
        EXPECT_EQ(numbersOf(rows[1]),
                  (std::vector<long long>{blue[2], blue[1], blue[0], blue[4], blue[3]}));
    }
}

// Every pair, not only the first, plays on its own clocks: a later pair's
// rows are the matches played in-process on leagueClockSecond.
TEST_F(LeagueTool, LaterPairsPlayTheirClocks) {
    const std::vector<std::string> files = {genotypes + "/red.txt", genotypes + "/blue.txt",
                                            genotypes + "/hand-made/red.txt"};
    const ToolResult run = league({files[0], files[1], files[2], "--matches", "6", "--steps",
                                   "1500", "--clock-seed", "9", "--out", out("three")});
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<Genotype> table(3);
    for (std::size_t i = 0; i < 3; ++i) {
        std::FILE* file = std::fopen(files[i].c_str(), "rb");
        ASSERT_NE(file, nullptr);
        readGenotype(file, table[i]);
        std::fclose(file);
    }
    // Rows in player order, red first: (0,1) (0,2) (1,0) (1,2) (2,0) (2,1).
    const auto rows = csvRows(out("three/matches.csv"));
    ASSERT_EQ(rows.size(), 6u);
    const std::map<std::pair<std::size_t, std::size_t>, std::size_t> rowOf = {
        {{0, 1}, 0}, {{0, 2}, 1}, {{1, 0}, 2}, {{1, 2}, 3}, {{2, 0}, 4}, {{2, 1}, 5}};
    for (const auto& [red, blue] : {std::pair<std::size_t, std::size_t>{1, 2}, {2, 1}, {2, 0}}) {
        std::vector<long long> counts(5, 0);
        const std::uint64_t pair = pairNumber(std::min(red, blue), std::max(red, blue));
        for (std::uint64_t m = 0; m < 6; ++m) {
            const MatchOutcome o =
                playMatch(table[red], table[blue], leagueClockSecond(9, pair, m), 1500);
            counts[o.redGoals > o.blueGoals ? 0 : o.redGoals == o.blueGoals ? 1 : 2] += 1;
            counts[3] += o.redGoals;
            counts[4] += o.blueGoals;
        }
        EXPECT_EQ(numbersOf(rows[rowOf.at({red, blue})]), counts) << red << " against " << blue;
    }
}

// Every file, and the table on standard output, is the same at --jobs 1 and 4.
TEST_F(LeagueTool, FilesDoNotDependOnJobs) {
    std::map<std::string, std::string> first;
    std::string firstTable;
    for (const char* jobs : {"1", "4"}) {
        const std::string dir = out(std::string("jobs-") + jobs);
        const ToolResult run =
            league({genotypes + "/panel", genotypes + "/red.txt", "random", "--matches", "4",
                    "--ciao", "--dominance", "--jobs", jobs, "--out", dir});
        ASSERT_EQ(run.status, 0) << run.err;
        std::map<std::string, std::string> files;
        for (const fs::directory_entry& entry : fs::directory_iterator(dir))
            files[entry.path().filename().string()] = readWholeFile(entry.path().string());
        if (first.empty()) {
            first = files;
            firstTable = run.out;
            continue;
        }
        EXPECT_EQ(run.out, firstTable);
        ASSERT_EQ(files.size(), first.size());
        for (const auto& [name, content] : first) EXPECT_TRUE(files[name] == content) << name;
    }
    for (const char* name : {"matches.csv", "ratings.csv", "dominance.csv", "ratings.gp",
                             "scores.gp", "ciao.gp", "ratings.png", "scores.png", "ciao.png"})
        EXPECT_EQ(first.count(name), 1u) << name;
}

// The genotype that never asks for a force stands still: every bundled
// player rates above it.
TEST_F(LeagueTool, AllZeroRatesLast) {
    const ToolResult run = league({genotypes + "/panel/zero.txt", genotypes + "/red.txt",
                                   genotypes + "/blue.txt", genotypes + "/hand-made/red.txt",
                                   genotypes + "/hand-made/blue.txt", "--out", out("z")});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto rows = csvRows(out("z/ratings.csv"));
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows.back()[0], "5");
    EXPECT_EQ(rows.back()[1], "zero");
    for (std::size_t r = 0; r + 1 < rows.size(); ++r)
        EXPECT_GT(std::stod(rows[r][2]), std::stod(rows.back()[2])) << rows[r][1];
}

// Width and height of a PNG file whose structure is sound: the signature,
// IHDR first, every chunk's CRC right, IEND last. Nothing if it is not one.
std::optional<PictureSize> pngSize(const std::string& path) {
    const std::string bytes = readWholeFile(path);
    const std::string signature = "\x89PNG\r\n\x1a\n";
    if (bytes.compare(0, signature.size(), signature) != 0) return std::nullopt;
    const auto word = [&](std::size_t at) {
        std::uint32_t v = 0;
        for (std::size_t k = 0; k < 4; ++k) v = v << 8 | static_cast<unsigned char>(bytes[at + k]);
        return v;
    };
    std::size_t at = signature.size();
    std::optional<PictureSize> size;
    std::string last;
    while (at + 12 <= bytes.size()) {
        const std::uint32_t length = word(at);
        if (at + 12 + length > bytes.size()) return std::nullopt;
        const std::string type = bytes.substr(at + 4, 4);
        const auto* chunk = reinterpret_cast<const Bytef*>(bytes.data() + at + 4);
        if (crc32(0L, chunk, 4 + length) != word(at + 8 + length)) return std::nullopt;
        if (at == signature.size()) {
            if (type != "IHDR" || length != 13) return std::nullopt;
            size = PictureSize{static_cast<int>(word(at + 8)), static_cast<int>(word(at + 12))};
        }
        last = type;
        at += 12 + length;
    }
    if (at != bytes.size() || last != "IEND") return std::nullopt;
    return size;
}

TEST_F(LeagueTool, PicturesArePngFilesOfTheirSize) {
    const ToolResult run = league({genotypes + "/panel", genotypes + "/red.txt", "--matches", "3",
                                   "--ciao", "--out", out("pictures")});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::size_t players = 7;  // the panel's six and red
    const struct {
        const char* file;
        PictureSize size;
    } cases[] = {{"ratings.png", ratingsPictureSize(players)},
                 {"scores.png", matrixPictureSize(players)},
                 {"ciao.png", matrixPictureSize(players)}};
    for (const auto& c : cases) {
        const std::optional<PictureSize> size = pngSize(out(std::string("pictures/") + c.file));
        ASSERT_TRUE(size) << c.file << " is not a sound PNG file";
        EXPECT_EQ(size->width, c.size.width) << c.file;
        EXPECT_EQ(size->height, c.size.height) << c.file;
    }
    EXPECT_FALSE(fs::exists(out("pictures/dominance.csv")));
}

// A score matrix of 15 to 40 players prints every score in a cell of 40
// pixels, fills at least half of its picture, and its colour scale runs
// from dark to light through neither of the sides' colours.
TEST_F(LeagueTool, ScoreMatrixStaysLegibleWithoutTheSidesColours) {
    for (const std::size_t players : {15u, 16u, 40u}) {
        const PictureSize size = matrixPictureSize(players);
        const double side = static_cast<double>(matrixCellPixels(players) * players);
        EXPECT_EQ(matrixCellPixels(players), 40) << players;
        EXPECT_GE(side * side, 0.5 * size.width * size.height) << players;
    }
    EXPECT_LT(matrixCellPixels(80) * 80, 1700);

    const ToolResult run = league({genotypes + "/benchmark", "--matches", "1", "--steps", "10",
                                   "--out", out("sixteen")});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string script = readWholeFile(out("sixteen/scores.gp"));
    EXPECT_NE(script.find("with labels textcolor rgb 'white'"), std::string::npos) << script;
    EXPECT_NE(script.find("with labels textcolor rgb 'black'"), std::string::npos) << script;
    const std::size_t palette = script.find("set palette defined (");
    ASSERT_NE(palette, std::string::npos) << script;
    std::vector<std::array<int, 3>> stops;
    for (std::size_t at = script.find("'#", palette); at < script.find('\n', palette);
         at = script.find("'#", at + 1)) {
        const int rgb = std::stoi(script.substr(at + 2, 6), nullptr, 16);
        stops.push_back({rgb >> 16, rgb >> 8 & 255, rgb & 255});
    }
    ASSERT_GE(stops.size(), 2u);
    // The scene's red and blue, in 0-255.
    const std::array<std::array<int, 3>, 2> sides = {{{235, 26, 26}, {31, 82, 250}}};
    double previousLight = -1;
    for (const std::array<int, 3>& stop : stops) {
        for (const std::array<int, 3>& colour : sides) {
            double distance = 0;
            for (int k = 0; k < 3; ++k) distance += (stop[k] - colour[k]) * (stop[k] - colour[k]);
            EXPECT_GT(distance, 100.0 * 100.0) << stop[0] << "," << stop[1] << "," << stop[2];
        }
        const double light = 0.2126 * stop[0] + 0.7152 * stop[1] + 0.0722 * stop[2];
        EXPECT_GT(light, previousLight) << "the scale grows lighter from 0 % to 100 %";
        previousLight = light;
    }
}

// A league of more players than a picture shows: every player in the
// tables, the best ones in ratings.png and scores.png, the first ones in
// ciao.png, each picture saying so in its title and of the size stated.
TEST_F(LeagueTool, LargeLeagueDrawsItsBest) {
    const std::size_t players = mostPicturedPlayers + 1;
    std::vector<std::string> arguments(players, "random");
    arguments.insert(arguments.end(), {"--matches", "1", "--steps", "1", "--ciao", "--out", out("large")});
    const ToolResult run = league(arguments);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(csvRows(out("large/ratings.csv")).size(), players);
    EXPECT_EQ(csvRows(out("large/matches.csv")).size(), players * (players - 1));
    const std::string of = std::to_string(mostPicturedPlayers) + " of " + std::to_string(players);
    const struct {
        const char* name;
        PictureSize size;
        std::string note;
    } cases[] = {{"ratings", ratingsPictureSize(mostPicturedPlayers), "the best " + of},
                 {"scores", matrixPictureSize(mostPicturedPlayers), "the best " + of},
                 {"ciao", matrixPictureSize(mostPicturedPlayers), "the first " + of}};
    for (const auto& c : cases) {
        const std::optional<PictureSize> size = pngSize(out("large/" + std::string(c.name) + ".png"));
        ASSERT_TRUE(size) << c.name;
        EXPECT_EQ(size->width, c.size.width) << c.name;
        EXPECT_EQ(size->height, c.size.height) << c.name;
        EXPECT_NE(readWholeFile(out("large/" + std::string(c.name) + ".gp")).find(c.note),
                  std::string::npos)
            << c.name;
    }
}

// A league of more players than cairo has pixels for at 22 a player (1483
// and more) gets its ratings.png all the same.
TEST_F(LeagueTool, RatingsOfThousandsCanBeDrawn) {
    const std::size_t players = 4472;  // the most a league of one match per pair can have
    std::vector<PlayerSource> sources(players);
    std::vector<Standing> table(players);
    for (std::size_t i = 0; i < players; ++i) {
        sources[i].name = "player-" + std::to_string(i);
        const double elo = 1000.0 - static_cast<double>(i);
        table[i].player = i;
        table[i].rating = {elo, 20.0, elo - 40.0, elo + 40.0};
    }
    fs::create_directories(out("thousands"));
    std::string error;
    ASSERT_EQ(drawPictureWhole(out("thousands"), "ratings.png", "ratings.gp",
                               ratingsScript(sources, table), error),
              PlotResult::drawn)
        << error;
    const std::optional<PictureSize> size = pngSize(out("thousands/ratings.png"));
    ASSERT_TRUE(size);
    EXPECT_EQ(size->height, ratingsPictureSize(players).height);
    EXPECT_LE(size->height, largestPictureSide);
}

// The path of a program that a shell would run, or "" if none is on PATH.
std::string onPath(const std::string& program) {
    std::istringstream folders(std::getenv("PATH") ? std::getenv("PATH") : "");
    for (std::string folder; std::getline(folders, folder, ':');)
        if (!folder.empty() && access((folder + "/" + program).c_str(), X_OK) == 0)
            return folder + "/" + program;
    return "";
}

// A picture that gnuplot cannot draw costs neither the tables nor the other
// pictures: the table is printed, the earlier league's picture of that name
// is gone, its script stays, and one line names it, with status 1.
TEST_F(LeagueTool, PictureThatFailsLeavesTheTables) {
    const std::string gnuplot = onPath("gnuplot");
    ASSERT_FALSE(gnuplot.empty());
    fs::create_directories(scratch / "bin");
    std::ofstream(scratch / "bin" / "gnuplot")
        << "#!/bin/sh\ncase \"$1\" in ratings*) echo 'cannot draw this' >&2; exit 1;; esac\nexec "
        << gnuplot << " \"$@\"\n";
    fs::permissions(scratch / "bin" / "gnuplot", fs::perms::owner_all);
    const std::vector<std::string> arguments = {genotypes + "/red.txt", genotypes + "/blue.txt",
                                                "--matches", "2", "--out", out("failing")};
    ASSERT_EQ(league(arguments).status, 0);
    ASSERT_TRUE(fs::exists(out("failing/ratings.png")));

    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", ((scratch / "bin").string() + ":" + path).c_str(), 1);
    const ToolResult run = league(arguments);
    setenv("PATH", path.c_str(), 1);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("95 % interval"), std::string::npos) << run.out;
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 3);
    for (const char* name : {"matches.csv", "ratings.csv", "ratings.gp", "scores.gp"})
        EXPECT_TRUE(fs::exists(out(std::string("failing/") + name))) << name;
    EXPECT_TRUE(pngSize(out("failing/scores.png")));
    EXPECT_FALSE(fs::exists(out("failing/ratings.png")));
    const std::size_t lastLine = run.err.rfind('\n', run.err.size() - 2);
    const std::string last = run.err.substr(lastLine == std::string::npos ? 0 : lastLine + 1);
    EXPECT_EQ(last.rfind("evoball-league: cannot draw " + out("failing/ratings.png") + ": ", 0), 0u)
        << run.err;
    EXPECT_EQ(last.find("scores"), std::string::npos) << last;
}

// Without gnuplot on the path the CSV files and scripts are still written,
// and one line says the pictures were skipped.
TEST_F(LeagueTool, WithoutGnuplotPicturesAreSkipped) {
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    fs::create_directories(scratch / "empty-bin");
    setenv("PATH", (scratch / "empty-bin").c_str(), 1);
    const ToolResult run = league({genotypes + "/red.txt", genotypes + "/blue.txt", "--matches",
                                   "2", "--dominance", "--out", out("plain")});
    setenv("PATH", path.c_str(), 1);
    ASSERT_EQ(run.status, 0) << run.err;
    for (const char* name :
         {"matches.csv", "ratings.csv", "dominance.csv", "ratings.gp", "scores.gp", "ciao.gp"})
        EXPECT_TRUE(fs::exists(out(std::string("plain/") + name))) << name;
    for (const char* name : {"ratings.png", "scores.png", "ciao.png"})
        EXPECT_FALSE(fs::exists(out(std::string("plain/") + name))) << name;
    std::size_t skippedLines = 0;
    std::istringstream lines(run.err);
    for (std::string line; std::getline(lines, line);)
        if (line.find("skipped") != std::string::npos) ++skippedLines;
    EXPECT_EQ(skippedLines, 1u) << run.err;
}

// A league in the folder of an earlier one leaves none of the earlier
// one's files that it does not write itself.
TEST_F(LeagueTool, LeftoversOfAnEarlierLeagueGo) {
    const std::vector<std::string> pair = {genotypes + "/red.txt", genotypes + "/blue.txt",
                                           "--matches", "2", "--out", out("again")};
    std::vector<std::string> first = pair;
    first.push_back("--dominance");
    ASSERT_EQ(league(first).status, 0);
    for (const char* name : {"dominance.csv", "ciao.gp", "ciao.png", "ratings.png", "scores.png"})
        ASSERT_TRUE(fs::exists(out(std::string("again/") + name))) << name;

    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", "/nonexistent", 1);
    const ToolResult run = league(pair);
    setenv("PATH", path.c_str(), 1);
    ASSERT_EQ(run.status, 0) << run.err;
    for (const char* name : {"dominance.csv", "ciao.gp", "ciao.png", "ratings.png", "scores.png"})
        EXPECT_FALSE(fs::exists(out(std::string("again/") + name))) << name;
    for (const char* name : {"matches.csv", "ratings.csv", "ratings.gp", "scores.gp"})
        EXPECT_TRUE(fs::exists(out(std::string("again/") + name))) << name;
}

// A picture is drawn under a temporary name and renamed: none is left
// behind, and one that a killed league left goes with the next league.
TEST_F(LeagueTool, PicturesAppearWhole) {
    fs::create_directories(out("whole"));
    const std::string leftover = leaveStaleTemporary(out("whole/ratings.png"), "half a picture");
    ASSERT_TRUE(fs::exists(leftover)) << leftover;

    const ToolResult run = league({genotypes + "/red.txt", genotypes + "/blue.txt", "--matches",
                                   "2", "--ciao", "--out", out("whole")});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_FALSE(fs::exists(leftover));
    for (const fs::directory_entry& entry : fs::directory_iterator(out("whole")))
        EXPECT_EQ(entry.path().filename().string().find(".partial-"), std::string::npos)
            << entry.path();
    EXPECT_TRUE(pngSize(out("whole/ciao.png")));

    // A new picture has the permissions of any new file the tools write,
    // and a picture drawn again keeps those it had.
    const auto permissions = [&](const char* name) {
        return fs::status(out(std::string("whole/") + name)).permissions();
    };
    EXPECT_EQ(permissions("ratings.png"), permissions("matches.csv"));
    EXPECT_EQ(permissions("ciao.png"), permissions("matches.csv"));
    fs::permissions(out("whole/scores.png"), fs::perms::owner_read | fs::perms::owner_write |
                                                 fs::perms::group_read);
    ASSERT_EQ(league({genotypes + "/red.txt", genotypes + "/blue.txt", "--matches", "2", "--out",
                      out("whole")})
                  .status,
              0);
    EXPECT_EQ(permissions("scores.png"),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// The table on standard output lists the players by rating with their
// intervals and worst opponents, the same rows as ratings.csv.
TEST_F(LeagueTool, TableMatchesRatingsCsv) {
    const ToolResult run = league({genotypes + "/red.txt", genotypes + "/panel/zero.txt",
                                   genotypes + "/hand-made/red.txt", "--matches", "5", "--anchor",
                                   genotypes + "/panel/zero.txt", "--out", out("t")});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto rows = csvRows(out("t/ratings.csv"));
    std::istringstream lines(run.out);
    std::string line;
    std::getline(lines, line);
    EXPECT_NE(line.find("95 % interval"), std::string::npos) << line;
    for (const auto& row : rows) {
        ASSERT_TRUE(std::getline(lines, line));
        std::istringstream words(line);
        std::string rank, name, rating;
        words >> rank >> name >> rating;
        EXPECT_EQ(rank, row[0]);
        EXPECT_EQ(name, row[1]);
        EXPECT_EQ(rating, row[2]);
        EXPECT_NE(line.find("["), std::string::npos);
        EXPECT_NE(line.find(row[9] + " (" + row[10] + " %)"), std::string::npos) << line;
        if (row[1] == "zero") {
            EXPECT_EQ(row[2], "0.0");  // the anchor
            EXPECT_EQ(row[3], "0.0");
            EXPECT_EQ(row[4], "0.0");
        }
    }
    EXPECT_FALSE(std::getline(lines, line)) << line;

    // The ratings are the solver's on the counts of matches.csv, players
    // numbered in the order of their rows.
    std::map<std::string, std::size_t> index;
    const auto matchRows = csvRows(out("t/matches.csv"));
    for (const auto& row : matchRows) index.emplace(row[0], index.size());
    ASSERT_EQ(index.size(), 3u);
    LeagueResults results(3);
    for (const auto& row : matchRows) {
        const std::vector<long long> n = numbersOf(row);
        results.at(index.at(row[0]), index.at(row[1])) = {{n[0], n[1], n[2]}, n[3], n[4]};
    }
    const std::vector<Rating> ratings =
        rateBradleyTerry(results.scores(), leaguePriorDraws, index.at("zero"));
    for (const auto& row : rows) {
        char expected[32];
        std::snprintf(expected, sizeof expected, "%.1f", ratings[index.at(row[1])].elo);
        EXPECT_EQ(row[2], expected) << row[1];
    }
}

// An anchor that is not among the SOURCEs joins the league, at 0.
TEST_F(LeagueTool, AnchorJoinsThePlayers) {
    const ToolResult run =
        league({genotypes + "/red.txt", genotypes + "/blue.txt", "--matches", "3", "--anchor",
                genotypes + "/panel/zero.txt", "--out", out("j")});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto rows = csvRows(out("j/ratings.csv"));
    ASSERT_EQ(rows.size(), 3u);
    const auto zero = std::find_if(
        rows.begin(), rows.end(), [](const std::vector<std::string>& r) { return r[1] == "zero"; });
    ASSERT_NE(zero, rows.end());
    EXPECT_EQ((*zero)[2], "0.0");
    EXPECT_EQ(csvRows(out("j/matches.csv")).size(), 6u);
}

// The command line of a user who names files like the league names its
// random players: every player keeps a name of its own in every file, and
// two files with one genotype are two players that the table points out.
TEST_F(LeagueTool, NamesStayUniqueAndSameBitsAreNoted) {
    const std::string red = readWholeFile(genotypes + "/red.txt");
    std::ofstream(out("random-1.txt")) << red;
    std::ofstream(out("random")) << red;
    ToolInvocation call = withArguments(
        {"random-1.txt", "random", "./random", "--matches", "1", "--steps", "10", "--out", "n"});
    call.directory = scratch.string();
    const ToolResult run = runProgram(EVOBALL_LEAGUE, call, scratch.string());
    ASSERT_EQ(run.status, 0) << run.err;
    std::set<std::pair<std::string, std::string>> pairs;
    for (const auto& row : csvRows(out("n/matches.csv"))) pairs.emplace(row[0], row[1]);
    EXPECT_EQ(pairs.size(), 6u);
    std::map<std::string, std::string> sameBits;
    for (const auto& row : csvRows(out("n/ratings.csv")))
        sameBits[row[1]] = row.size() > 11 ? row[11] : "";
    EXPECT_EQ(sameBits, (std::map<std::string, std::string>{
                            {"random-1.txt", "random-1.txt"}, {"random-1", ""}, {"random", "random-1.txt"}}));
    EXPECT_NE(run.out.find("\nnote: random-1.txt and random have the same bits"), std::string::npos)
        << run.out;
}

// Memory that runs out after the matches (the tables and files of a league
// of many players and short matches take more than its matches did) ends
// the league with one line and status 1, not an abort. The largest
// address-space limit that the league does not finish under, found by
// halving, is one it only exceeds with its last allocations.
TEST_F(LeagueTool, OutOfMemoryAfterTheMatchesIsOneLine) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer needs more address space than any limit leaves, and "
                    "ends the program itself when memory runs out";
#endif
    fs::create_directories(scratch / "empty-bin");
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (scratch / "empty-bin").c_str(), 1);
    ToolInvocation call = withArguments({"--matches", "1", "--steps", "1", "--jobs", "1", "--out", out("oom")});
    call.arguments.insert(call.arguments.begin(), 60, "random");
    rlim_t fails = 1 << 20, finishes = rlim_t{1} << 30;
    call.addressSpaceLimit = finishes;
    ASSERT_EQ(runProgram(EVOBALL_LEAGUE, call, scratch.string()).status, 0);
    ToolResult failed;
    while (finishes - fails > 32 * 1024) {
        call.addressSpaceLimit = fails + (finishes - fails) / 2;
        const ToolResult run = runProgram(EVOBALL_LEAGUE, call, scratch.string());
        if (run.status == 0) {
            finishes = *call.addressSpaceLimit;
        } else {
            fails = *call.addressSpaceLimit;
            failed = run;
        }
    }
    setenv("PATH", path.c_str(), 1);
    SCOPED_TRACE("failing at " + std::to_string(fails) + " bytes, finishing at " +
                 std::to_string(finishes));
    EXPECT_EQ(failed.status, 1) << failed.err;
    const std::size_t lastLine = failed.err.rfind('\n', failed.err.size() - 2);
    EXPECT_EQ(failed.err.substr(lastLine == std::string::npos ? 0 : lastLine + 1),
              "evoball-league: out of memory\n")
        << failed.err;
}

// Bad command lines end with status 2, things that cannot be done with 1;
// either way one line names the problem (and a usage error adds the hint),
// and a refused command line writes nothing.
TEST_F(LeagueTool, BadInput) {
    std::ofstream(out("a-file")) << "x";
    const std::string red = genotypes + "/red.txt";
    const struct {
        std::vector<std::string> arguments;
        int status;
        const char* says;
    } cases[] = {
        {{}, 2, "SOURCE"},
        {{red}, 2, "at least two players"},
        {{red, red}, 2, "at least two players"},
        {{red, "random", "--matches", "0"}, 2, "--matches"},
        {{red, "random", "--matches", "-3"}, 2, "--matches"},
        {{red, "random", "--steps", "1e3"}, 2, "--steps"},
        {{red, "random", "--every", "0"}, 2, "--every"},
        {{red, "random", "--clock-seed", "0x10"}, 2, "--clock-seed"},
        {{red, "random", "--jobs", "0"}, 2, "--jobs"},
        {{red, "random", "--anchor", "random"}, 2, "--anchor"},
        {{red, "random", "--anchor", genotypes}, 2, "--anchor"},
        {{red, "random", "--out="}, 2, "--out"},
        {{red, ""}, 2, "SOURCE"},
        {{red, "random", "random", "random", "random", "random", "--matches", "700000"},
         2,
         "more than 20000000 matches"},
        {{red, "random", "--colour"}, 2, "--colour"},
        {{red, out("missing.txt")}, 1, "missing.txt"},
        {{red, "random", "--anchor", out("missing.txt")}, 1, "missing.txt"},
        {{red, "random", "--out", out("a-file")}, 1, "a-file"},
        {{red, "random", "--out", out("a-file/sub")}, 1, "a-file"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments = c.arguments;
        const bool givesOut =
            std::any_of(arguments.begin(), arguments.end(),
                        [](const std::string& a) { return a.rfind("--out", 0) == 0; });
        if (!givesOut) arguments.insert(arguments.end(), {"--out", out("refused")});
        std::string shown;
        for (const std::string& a : arguments) shown += " '" + a + "'";
        SCOPED_TRACE(shown);
        const ToolResult run = league(arguments);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_TRUE(run.out.empty()) << run.out;
        const std::size_t lines =
            static_cast<std::size_t>(std::count(run.err.begin(), run.err.end(), '\n'));
        EXPECT_EQ(lines, c.status == 2 ? 2u : 1u) << run.err;
        EXPECT_EQ(run.err.rfind("evoball-league: ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        EXPECT_FALSE(fs::exists(out("refused"))) << "a refused league wrote its folder";
    }
}

}  // namespace
}  // namespace evoball
