// evoball-tally: plays one genotype against another on both sides over many
// clocks and counts the wins, draws and losses of the first.
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/checked_output.hpp"
#include "cli/command_line.hpp"
#include "farm/cores.hpp"
#include "cli/exit_status.hpp"
#include "match/genotype_source.hpp"
#include "cli/guarded_main.hpp"
#include "match/match_clocks.hpp"
#include "farm/match_pool.hpp"
#include "match/match_tally.hpp"

namespace {

using namespace evoball;

constexpr const char* program = "evoball-tally";

// Most matches on each side: a bound that keeps a mistyped count from
// asking for the memory of billions of outcomes.
constexpr std::uint64_t mostMatches = 1'000'000;
// Most frames per match: goals are counted in 32 bits, and a match cannot
// have more goals than frames.
constexpr std::uint64_t mostSteps = INT32_MAX;
// Most worker threads.
constexpr std::uint64_t mostJobs = 1024;

// The player's results on one side, and the goals of its matches there.
struct SideResults {
    MatchTally tally;
    std::int64_t goalsFor = 0, goalsAgainst = 0;

    void add(std::int64_t scored, std::int64_t conceded) {
        goalsFor += scored;
        goalsAgainst += conceded;
        tally.add(scored, conceded);
    }
    void print(const char* side) const {
        printOutFormatted("%-8s wins %3" PRId64 "  draws %3" PRId64 "  losses %3" PRId64
                          "  goals %" PRId64 ":%" PRId64 "\n",
                          side, tally.wins, tally.draws, tally.losses, goalsFor, goalsAgainst);
    }
};

}  // namespace

static int tallyMain(int argc, char** argv) {
    std::string player, opponent;
    int matches = 50;
    std::int64_t steps = 3000;
    std::uint64_t clockSeed = 1;
    unsigned jobs = std::min<unsigned>(static_cast<unsigned>(coresAvailable()), mostJobs);

    ToolCommandLine line(program,
                         "Plays PLAYER against OPPONENT, as red and as blue, and counts PLAYER's "
                         "results. Match m of each side kicks off with the clock second "
                         "mix64(SEED, m) mod 2^32, the same on both sides.");
    line.positional("PLAYER", player, "Genotype of the player counted: a file, or random");
    line.positional("OPPONENT", opponent, "Genotype of its opponent: a file, or random");
    line.wholeNumber("--matches", matches, 1, mostMatches, "Matches on each side, each with its own clock");
    line.wholeNumber("--steps", steps, 1, mostSteps, "Frames per match");
    line.wholeNumber("--clock-seed", clockSeed, 0, UINT64_MAX, "SEED of the matches' clock seconds",
                     "SEED");
    line.wholeNumber("--jobs", jobs, 1, mostJobs,
                     "Worker threads (default: the number of cores); the counts do not depend on it",
                     "N", false);
    if (const std::optional<int> status = line.parse(argc, argv)) return *status;

    // The table: the player, then its opponent.
    std::vector<Genotype> table(2);
    Random random;
    const CalendarClock clock = CalendarClock::real();
    std::string error;
    GenotypeLoader loader(random, clock);
    if (!loader.load(player, table[0], error) || !loader.load(opponent, table[1], error)) {
        return line.failure(error);
    }

    // Jobs 2m and 2m + 1: match m with the player as red, then as blue.
    std::vector<MatchJob> matchJobs;
    matchJobs.reserve(2 * static_cast<std::size_t>(matches));
    for (int m = 0; m < matches; ++m) {
        const std::uint32_t second = tallyClockSecond(clockSeed, static_cast<std::uint64_t>(m));
        matchJobs.push_back({0, 1, second, steps});
        matchJobs.push_back({1, 0, second, steps});
    }
    // What this throws (a thread that cannot start) is reported by guardedMain.
    const std::vector<MatchOutcome> outcomes = playMatches(table, matchJobs, static_cast<int>(jobs));

    SideResults asRed, asBlue;
    for (std::size_t m = 0; m < outcomes.size(); m += 2) {
        asRed.add(outcomes[m].redGoals, outcomes[m].blueGoals);
        asBlue.add(outcomes[m + 1].blueGoals, outcomes[m + 1].redGoals);
    }
    asRed.print("as red");
    asBlue.print("as blue");
    return finishStandardOutput(program, exitDone);
}

int main(int argc, char** argv) { return evoball::guardedMain(program, tallyMain, argc, argv); }
