// evoball-league: plays a round robin between genotypes and rates them on
// the Elo scale, with intervals, tables and pictures.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "files/atomic_file.hpp"
#include "cli/checked_output.hpp"
#include "cli/command_line.hpp"
#include "farm/cores.hpp"
#include "cli/exit_status.hpp"
#include "match/genotype_source.hpp"
#include "cli/guarded_main.hpp"
#include "farm/match_ranks.hpp"
#include "cli/progress_line.hpp"
#include "tools/league/league_clocks.hpp"
#include "tools/league/league_pictures.hpp"
#include "tools/league/league_report.hpp"
#include "tools/league/league_schedule.hpp"
#include "files/picture_drawing.hpp"

namespace {

using namespace evoball;

constexpr const char* program = "evoball-league";

// Most matches per ordered pair: the clock numbers a pair's matches below
// 2^32, and a mistyped count should not ask for billions of outcomes.
constexpr std::uint64_t mostMatches = 1'000'000;
// Most frames per match: goals are counted in 32 bits, and a match cannot
// have more goals than frames.
constexpr std::uint64_t mostSteps = INT32_MAX;
// Most matches in one league: its plans and outcomes take about 50 bytes a
// match, a gigabyte here, and it plays for minutes on a machine of many
// cores (docs/league.md).
constexpr std::uint64_t mostLeagueMatches = 20'000'000;
// Most worker threads.
constexpr std::uint64_t mostJobs = 1024;
// Seconds between two progress reports while matches play.
constexpr double progressInterval = 0.25;

struct Options {
    std::vector<std::string> sources;
    std::uint64_t matches = 20;
    std::int64_t steps = 3000;
    std::uint64_t clockSeed = 1;
    unsigned jobs = 1;
    std::uint64_t every = 1;
    std::string out = "league";
    std::string anchor;
    bool ciao = false;
    bool dominance = false;
};

// "1:05" for 65 seconds.
std::string minutesAndSeconds(double seconds) {
    const long whole = static_cast<long>(seconds + 0.5);
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
    return text;
}

// Reports the matches played on the progress line: live on a terminal,
// otherwise one line at every tenth of the league that passes while it
// plays (none for a league over in a quarter of a second).
class LeagueProgress {
public:
    explicit LeagueProgress(std::size_t total) : total(total) {}

    void played(std::size_t done) {
        const std::string text = describe(done);
        if (line.isLive()) {
            line.update(text);
        } else if (total > 0 && done * 10 / total > tenthsShown) {
            tenthsShown = done * 10 / total;
            line.keep(text);
        }
    }
    // After the last match: on a terminal the live line shows the whole
    // league and ends; a log has had its lines.
    void finished() {
        if (!line.isLive()) return;
        line.update(describe(total));
        line.close();
    }

private:
    ProgressLine line;
    std::size_t total;
    std::size_t tenthsShown = 0;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();

    double elapsed() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    std::string describe(std::size_t done) const {
        const double seconds = elapsed();
        const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0.0;
        const double left = rate > 0 ? static_cast<double>(total - done) / rate : 0.0;
        char text[160];
        std::snprintf(text, sizeof text, "%s: %zu/%zu matches  %.0f matches/s  %s left", program,
                      done, total, rate, minutesAndSeconds(left).c_str());
        return text;
    }
};

// Reads every player's genotype: files as named, the k-th "random" at its
// league clock.
bool loadPlayers(const std::vector<PlayerSource>& players, std::uint64_t clockSeed,
                 std::vector<Genotype>& table, std::string& error) {
    table.assign(players.size(), Genotype{});
    for (std::size_t i = 0; i < players.size(); ++i) {
        Random random;
        const PlayerSource& p = players[i];
        const CalendarClock clock =
            p.identity.empty()
                ? CalendarClock::fixed(randomPlayerClockSecond(clockSeed, p.randomIndex))
                : CalendarClock::real();
        if (!loadGenotype(p.source, table[i], random, clock, error)) return false;
    }
    return true;
}

// Draws one picture; false if that could not be done for a reason other
// than gnuplot missing, which `skipped` records (and no later picture is
// tried: one line says they were skipped).
bool drawPicture(const std::string& folder, const std::string& name, const std::string& script,
                 bool& skipped, std::string& error) {
    if (skipped) return writeWholeFile(folder + "/" + name + ".gp", script, error);
    const PlotResult result = drawPictureWhole(folder, name + ".png", name + ".gp", script, error);
    if (result == PlotResult::skipped) {
        skipped = true;
        reportPicturesSkipped(program, folder, "*.gp");
    }
    return result != PlotResult::failed;
}

// After picture NAME.png could not be drawn: removes the one an earlier
// league drew, which shows other results than the new tables, and saves
// NAME.gp, so that gnuplot can draw it again once the cause is mended. Both
// are tried at best: the line that names the picture is printed anyway.
void forgetPicture(const std::string& folder, const std::string& name, const std::string& script) {
    std::error_code ignored;
    std::filesystem::remove(folder + "/" + name + ".png", ignored);
    std::string unused;
    writeWholeFile(folder + "/" + name + ".gp", script, unused);
}

// Removes the files of an earlier league in folder that this one did not
// write, so that no table or picture of other players stays beside the new
// ones: dominance.csv without --dominance, the CIAO files without --ciao or
// --dominance, and the pictures when gnuplot was missing.
bool removeLeftovers(const std::string& folder, bool dominance, bool ciao, bool picturesSkipped,
                     std::string& error) {
    std::vector<std::string> names;
    if (!dominance) names.push_back("dominance.csv");
    if (!ciao) names.insert(names.end(), {"ciao.gp", "ciao.png"});
    if (picturesSkipped) names.insert(names.end(), {"ratings.png", "scores.png", "ciao.png"});
    for (const std::string& name : names) {
        const std::string path = folder + "/" + name;
        std::error_code failed;
        std::filesystem::remove(path, failed);
        if (failed) {
            error = "cannot remove '" + path + "' of an earlier league: " + failed.message();
            return false;
        }
    }
    return true;
}

// Declares the options on line; gives the --jobs option, whose count says
// whether the thread count was given.
const CLI::Option* declareOptions(ToolCommandLine& line, Options& options) {
    line.app()
        .add_option("SOURCE", options.sources,
                    "Genotype files, folders of them, or random (at least two players in all)")
        ->required();
    line.wholeNumber("--matches", options.matches, 1, mostMatches,
                     "Matches of each ordered pair, each with its own clock");
    line.wholeNumber("--steps", options.steps, 1, mostSteps, "Frames per match");
    line.wholeNumber("--clock-seed", options.clockSeed, 0, UINT64_MAX,
                     "SEED of the matches' clock seconds (and of random players)", "SEED");
    const CLI::Option* jobsOption =
        line.wholeNumber("--jobs", options.jobs, 1, mostJobs,
                         "Worker threads (default: the number of cores); the results do not "
                         "depend on it",
                         "N", false);
    line.wholeNumber("--every", options.every, 1, UINT64_MAX,
                     "Take every K-th file of each folder SOURCE (the 1st, the K+1-th, ...)", "K");
    line.text("--out", options.out, "DIR", "Folder for the tables and pictures");
    line.genotypeSource("--anchor", options.anchor,
                        "Genotype file whose rating is 0 (it joins the players if it is not one); "
                        "otherwise the mean rating is 0");
    line.flag("--ciao", options.ciao,
              "Draw ciao.png: each player's score against every earlier one, in the order given");
    line.flag("--dominance", options.dominance,
              "Run the dominance tournament over the players in the order given: dominance.csv, "
              "and the dominant strategies marked on ciao.png");
    return jobsOption;
}

// The league's players, and the anchor's place among them.
struct Players {
    std::vector<PlayerSource> sources;
    std::optional<std::size_t> anchor;
};

// The players the SOURCEs and --anchor give, or the status to end with: a
// usage error for what the command line itself gets wrong, a failure for a
// folder that cannot be read.
std::optional<int> choosePlayers(const ToolCommandLine& line, const Options& options,
                                 Players& players) {
    for (const std::string& source : options.sources)
        if (source.empty()) return line.usageError("a SOURCE is empty");
    std::string error;
    if (!expandSources(options.sources, options.every, players.sources, error))
        return line.failure(error);
    if (!options.anchor.empty()) {
        std::error_code failed;
        if (options.anchor == "random" || std::filesystem::is_directory(options.anchor, failed))
            return line.usageError("--anchor must name one genotype file");
        const std::size_t index = findPlayer(players.sources, options.anchor);
        if (index == players.sources.size()) {
            players.sources.push_back(fileSource(options.anchor));
            uniqueNames(players.sources);
        }
        players.anchor = index;
    }
    const std::uint64_t count = players.sources.size();
    if (count < 2)
        return line.usageError("a league needs at least two players; the SOURCEs give " +
                               std::to_string(count));
    if (options.matches > mostLeagueMatches / (count * (count - 1)))
        return line.usageError(std::to_string(count) + " players with --matches " +
                               std::to_string(options.matches) + " make more than " +
                               std::to_string(mostLeagueMatches) + " matches");
    return std::nullopt;
}

bool makeFolder(const std::string& folder, std::string& error) {
    std::error_code failed;
    std::filesystem::create_directories(folder, failed);
    if (!failed && std::filesystem::is_directory(folder)) return true;
    error = "cannot make folder '" + folder + "': " +
            (failed ? failed.message() : std::string("a file is in the way"));
    return false;
}

// What a league found: every pair's results, and the tables drawn from them.
struct LeagueFindings {
    LeagueResults results;
    std::vector<Standing> standings;
    std::vector<DominantStrategy> dominant;  // empty without --dominance
};

// Plays every match of the league (on the ranks under mpirun) and rates the players.
LeagueFindings playLeague(MatchRanks& ranks, const Options& options, bool jobsGiven,
                          const Players& players, const std::vector<Genotype>& table) {
    const std::vector<MatchJob> jobs =
        leagueJobs(players.sources.size(), options.matches, options.clockSeed, options.steps);
    std::vector<MatchOutcome> outcomes;
    LeagueProgress progress(jobs.size());
    {
        // Its threads end before the ratings take the memory. What it
        // throws (a thread that cannot start) is reported by guardedMain.
        RankedMatchPool pool(ranks, static_cast<int>(options.jobs), jobsGiven);
        pool.start(table, jobs);
        outcomes = pool.finish([&](std::size_t done) { progress.played(done); }, progressInterval);
    }
    progress.finished();

    LeagueFindings found{leagueResults(players.sources.size(), jobs, outcomes), {}, {}};
    const std::vector<Rating> ratings =
        rateBradleyTerry(found.results.scores(), leaguePriorDraws, players.anchor);
    found.standings = standings(found.results, ratings);
    if (options.dominance) found.dominant = dominanceTournament(found.results);
    return found;
}

// A file of the league's folder and what it holds.
struct LeagueFile {
    const char* name;
    std::string content;
};

// matches.csv, ratings.csv and, with --dominance, dominance.csv.
bool writeTables(const Options& options, const std::vector<PlayerSource>& players,
                 const LeagueFindings& found, std::string& error) {
    std::vector<LeagueFile> files = {{"matches.csv", matchesCsv(players, found.results)},
                                     {"ratings.csv", ratingsCsv(players, found.standings)}};
    if (options.dominance)
        files.push_back({"dominance.csv", dominanceCsv(players, found.results, found.dominant)});
    for (const LeagueFile& file : files)
        if (!writeWholeFile(options.out + "/" + file.name, file.content, error)) return false;
    return true;
}

// Draws ratings.png, scores.png and, with --ciao or --dominance, ciao.png,
// each tried whatever became of the one before. Gives "" when every one
// was drawn (or skipped without gnuplot, which `skipped` records), else
// the pictures not drawn and the first reason, for the line after the
// tables.
std::string drawPictures(const Options& options, const std::vector<PlayerSource>& players,
                         const LeagueFindings& found, bool& skipped) {
    const std::string& dir = options.out;
    std::vector<LeagueFile> pictures = {
        {"ratings", ratingsScript(players, found.standings)},
        {"scores", scoresScript(players, found.results, found.standings)}};
    if (options.ciao || options.dominance)
        pictures.push_back({"ciao", ciaoScript(players, found.results, found.dominant)});
    std::string notDrawn, whyNot;
    for (const LeagueFile& picture : pictures) {
        std::string problem;
        if (drawPicture(dir, picture.name, picture.content, skipped, problem)) continue;
        notDrawn += (notDrawn.empty() ? "" : ", ") + dir + "/" + picture.name + ".png";
        if (whyNot.empty()) whyNot = problem;
        forgetPicture(dir, picture.name, picture.content);
    }
    return notDrawn.empty() ? "" : notDrawn + ": " + whyNot;
}

}  // namespace

static int leagueMain(int argc, char** argv) {
    // Under mpirun, every rank but 0 only plays matches.
    MatchRanks ranks(argc, argv);
    if (!ranks.leads()) return ranks.serve();

    // The options.
    Options options;
    options.jobs = std::min<unsigned>(static_cast<unsigned>(coresAvailable()), mostJobs);
    ToolCommandLine line(
        program,
        "Plays every ordered pair of the players SOURCE... against each other, N matches with "
        "each as red, and rates them by the Bradley-Terry model on the Elo scale with 95 % "
        "intervals. A SOURCE is a genotype file, the keyword random, or a folder, which stands "
        "for its *.txt files in name order. Writes matches.csv, ratings.csv and pictures to DIR "
        "and the table of ratings to standard output.");
    const CLI::Option* jobsOption = declareOptions(line, options);
    if (const std::optional<int> status = line.parse(argc, argv)) return *status;
    Players players;
    if (const std::optional<int> status = choosePlayers(line, options, players)) return *status;

    // The run.
    std::string error;
    std::vector<Genotype> table;
    if (!loadPlayers(players.sources, options.clockSeed, table, error)) return line.failure(error);
    markSameBits(players.sources, table);
    if (!makeFolder(options.out, error)) return line.failure(error);
    const LeagueFindings found =
        playLeague(ranks, options, jobsOption->count() > 0, players, table);

    // The files: the tables stand whatever becomes of the pictures.
    if (!writeTables(options, players.sources, found, error)) return line.failure(error);
    bool picturesSkipped = false;
    const std::string notDrawn = drawPictures(options, players.sources, found, picturesSkipped);
    if (!removeLeftovers(options.out, options.dominance, options.ciao || options.dominance,
                         picturesSkipped, error))
        return line.failure(error);
    printOut(ratingsText(players.sources, found.standings));
    const int status = finishStandardOutput(program, exitDone);
    if (!notDrawn.empty()) return line.failure("cannot draw " + notDrawn);
    return status;
}

int main(int argc, char** argv) { return evoball::guardedMain(program, leagueMain, argc, argv); }
