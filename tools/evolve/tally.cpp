// evoball-tally: plays one genotype against another on both sides over many
// clocks and counts the wins, draws and losses of the first.
#include <CLI/CLI.hpp>

#include <cstdint>
#include <cstdio>
#include <string>

#include "tools/evolve/breeding_random.hpp"
#include "tools/evolve/decimal_option.hpp"
#include "tools/evolve/match_play.hpp"

namespace {

// False covers both a file that cannot be opened and one that readGenotype rejects; an opened file
// is closed in either case.
bool loadGenotype(const std::string& path, Genotype& genotype) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    const bool read = readGenotype(file, genotype);
    std::fclose(file);
    return read;
}

struct Tally {
    int wins = 0, draws = 0, losses = 0;
    long long goalsFor = 0, goalsAgainst = 0;

    // Both numbers are from the counted player's view, whichever colour it had: add(3, 1) is a win
    // with goals 3:1, and equal scores, 0:0 included, are a draw.
    void add(int scored, int conceded) {
        goalsFor += scored;
        goalsAgainst += conceded;
        if (scored > conceded) ++wins;
        else if (scored < conceded) ++losses;
        else ++draws;
    }
    void print(const char* side) const {
        std::printf("%-8s wins %3d  draws %3d  losses %3d  goals %lld:%lld\n", side, wins, draws,
                    losses, goalsFor, goalsAgainst);
    }
};

}  // namespace

// Exits with 2 for a bad command line, 1 for an unreadable genotype file and 0 once both tallies
// are printed.
int main(int argc, char** argv) {
    std::string player, opponent;
    int matches = 50;
    long long steps = 3000;
    std::uint64_t clockSeed = 1;
    CLI::App app("Plays PLAYER against OPPONENT, as red and as blue, and counts PLAYER's results.",
                 "evoball-tally");
    app.add_option("player", player, "Genotype file of the player counted")->required();
    app.add_option("opponent", opponent, "Genotype file of its opponent")->required();
    app.add_option("--matches", matches, "Matches on each side, each with its own clock")
        ->capture_default_str();
    app.add_option("--steps", steps, "Frames per match")->capture_default_str();
    app.add_option("--clock-seed", clockSeed,
                   "Match m has the clock second mix64(SEED, m) mod 2^32, on both sides")
        ->check(decimalUint64())
        ->capture_default_str();
    try {
        // CallForHelp derives from ParseError, so its handler must come first; otherwise --help
        // would be reported on stderr as an error with status 2.
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        std::fprintf(stderr, "evoball-tally: %s\n", e.what());
        return 2;
    }
    // Checked before any file is opened, so a bad count is reported even when a path is wrong too.
    if (matches < 1 || steps < 1) {
        std::fprintf(stderr, "evoball-tally: --matches and --steps must be at least 1\n");
        return 2;
    }
    Genotype a{}, b{};
    for (const std::string* path : {&player, &opponent}) {
        // Compares addresses, not text: when both arguments name the same file, the first pass
        // still fills a and the second b.
        if (!loadGenotype(*path, path == &player ? a : b)) {
            std::fprintf(stderr, "evoball-tally: cannot read genotype file %s\n", path->c_str());
            return 1;
        }
    }
    Tally asRed, asBlue;
    for (int m = 0; m < matches; ++m) {
        // Hashed rather than consecutive seconds: consecutive seconds give
        // nearly the same first kick-off draw, so they would sample a narrow
        // family of starts.
        const auto clock = static_cast<std::uint32_t>(mix64(clockSeed, static_cast<std::uint64_t>(m)));
        // The first argument of playMatch is red. The return match swaps the genotypes but keeps
        // the clock, so the two tallies differ by side and not by start.
        const MatchOutcome red = playMatch(a, b, clock, steps);
        asRed.add(red.redGoals, red.blueGoals);
        const MatchOutcome blue = playMatch(b, a, clock, steps);
        // Here the counted player is blue, so the goals are passed the other way round: red 1,
        // blue 3 becomes add(3, 1), a win.
        asBlue.add(blue.blueGoals, blue.redGoals);
    }
    asRed.print("as red");
    asBlue.print("as blue");
    return 0;
}
