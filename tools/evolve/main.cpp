// evoball-evolve: breeds genotypes by co-evolution, on all cores and
// reproducibly; see the README section "Breeding genotypes".
#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <unistd.h>

#include "cli/command_line.hpp"
#include "farm/cores.hpp"
#include "cli/exit_status.hpp"
#include "files/folder_lock.hpp"
#include "files/gnuplot.hpp"
#include "cli/guarded_main.hpp"
#include "farm/match_ranks.hpp"
#include "farm/match_stream.hpp"
#include "files/picture_drawing.hpp"
#include "tools/evolve/breeding.hpp"
#include "tools/evolve/final_selection.hpp"
#include "tools/evolve/generation.hpp"
#include "tools/evolve/lineages.hpp"
#include "tools/evolve/overlapped_generations.hpp"
#include "tools/evolve/panel.hpp"
#include "tools/evolve/progress.hpp"
#include "tools/evolve/progress_plot.hpp"
#include "tools/evolve/refinement.hpp"
#include "tools/evolve/run_files.hpp"
#include "tools/evolve/run_folder.hpp"
#include "tools/evolve/run_options.hpp"
#include "tools/evolve/schedule.hpp"
#include "tools/evolve/sparring.hpp"

namespace evoball {

namespace {

constexpr const char* program = "evoball-evolve";

// Generations of a run unless --generations says otherwise. Co-evolution
// from random genotypes is slow to find sound play, and the champions'
// strength flattens later in a run (docs/evolution.md has the measurements
// behind the number); more lineages, not more generations, is where a
// larger budget pays best.
constexpr std::int64_t defaultGenerations = 1333;

// Seconds between live progress updates while a generation plays.
constexpr double progressInterval = 0.25;

// Time between two writes of the checkpoint and the result files: a run
// stopped at any moment loses at most about this much play. Shorter makes
// log.csv follow the run more closely and costs a write per interval.
constexpr std::chrono::milliseconds saveInterval{1000};
// A write that takes long (a run of very many generations) waits this many
// times its own duration before the next, so writing never takes more than
// about 1/saveSlowdown of the main thread and the workers never wait for it.
constexpr int saveSlowdown = 50;

// A result file or the checkpoint could not be written; the message names it.
struct FileTrouble : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Says what drawing progress.png came to: false with the reason in error if
// gnuplot failed; without gnuplot, one line says the picture was skipped.
bool reportDrawing(evoball::PlotResult result, const std::string& folder) {
    if (result == evoball::PlotResult::skipped) evoball::reportPicturesSkipped(program, folder, progressScriptName);
    return result != evoball::PlotResult::failed;
}

// The generation that best.txt came from once the final selection is made:
// a champion's own, or the last one for an elite of the final population.
std::optional<std::int64_t> bestGeneration(const EvolutionState& state) {
    const FinalSelection& s = state.selection;
    if (s.generations != state.generationsTotal || s.candidates.empty()) return std::nullopt;
    const SelectionRecord& c = s.candidates[static_cast<std::size_t>(s.chosen)];
    if (c.lineage != 0) return std::nullopt;  // the picture shows lineage 0
    return c.elite >= 0 ? s.generations - 1 : c.generation;
}

evoball::PlotResult drawProgressPicture(const std::string& folder, const EvolutionState& state,
                                        std::string& error) {
    return drawPictureWhole(folder, "progress.png", progressScriptName,
                            progressScript(bestGeneration(state)), error);
}

// Draws progress.png and says what came of it, as reportDrawing.
bool drawProgress(const std::string& folder, const EvolutionState& state, std::string& error) {
    return reportDrawing(drawProgressPicture(folder, state, error), folder);
}

// What the command line asks for, beyond the run's own options.
struct EvolveCommand {
    RunOptions options;
    OptionsGiven given;
    std::int64_t generations = defaultGenerations;
    bool generationsGiven = false;
    std::int64_t jobs = coresAvailable();
    bool jobsGiven = false;
    std::string out = "evolved";
    std::string panelFolder;  // read only if panelGiven; else the built-in panel
    bool panelGiven = false;
    std::string poolFolder;   // read only if poolGiven; else no extra pool members
    bool poolGiven = false;
    bool noLeague = false;    // the pool without the built-in league
    bool resume = false;
};

// Reads the command line into command; a status to end with when it was
// --help, --version or a usage error.
std::optional<int> readCommandLine(int argc, char** argv, EvolveCommand& command) {
    RunOptions& options = command.options;
    ToolCommandLine line(program, "Co-evolves evoball genotypes and writes the champions to a folder.");
    const auto bound = [](std::int64_t most) { return static_cast<std::uint64_t>(most); };
    CLI::Option* population = line.wholeNumber("--population", options.population, 4,
                                               bound(maximumPopulation), "Individuals per generation");
    CLI::Option* generations = line.wholeNumber(
        "--generations", command.generations, 1, bound(maximumGenerations),
        "Generations to run in all; with --resume, the run's own unless given, and more extend it");
    CLI::Option* matches =
        line.wholeNumber("--matches", options.matches, 1, bound(maximumMatches),
                         "Matches per individual per generation, half as red, half as blue");
    CLI::Option* steps = line.wholeNumber("--steps", options.steps, 1, bound(maximumSteps), "Frames per match");
    CLI::Option* mutation = line.real(
        "--mutation", options.mutation, 0.0, 1.0,
        "Probability of flipping each bit of a bred genotype, about two bits per genotype", "P");
    CLI::Option* seed = line.wholeNumber("--seed", options.seed, 0, UINT64_MAX, "Seed of every random choice");
    CLI::Option* panelEvery =
        line.wholeNumber("--panel-every", options.panelEvery, 1, bound(maximumGenerations),
                         "Generations between measurements of the champion against the panel");
    CLI::Option* refineShare = line.real(
        "--refine-share", options.refineShare, 0.0, maximumRefineShare,
        "The final local search's matches as a share of the generations' matches; 0: none", "S");
    CLI::Option* lineages = line.wholeNumber(
        "--lineages", options.lineages, 1, bound(maximumLineages),
        "Lineages bred side by side, each its own population; they meet only in the final selection "
        "and refinement", "L");
    CLI::Option* sweepMatches = line.wholeNumber(
        "--sweep-matches", options.sweepMatches, 0, bound(maximumSweepMatches),
        "Extra matches, against champions spread over the run so far, for every member of a generation "
        "after the first that won all its matches; 0: none", "N");
    CLI::Option* pool = line.text("--pool", command.poolFolder, "FOLDER",
              "Folder of genotype files (NAME.txt) that the final local search "
              "plays beside its built-in pool (default: none)");
    line.flag("--no-league", command.noLeague,
              "Leave the built-in league (genotypes/league/) out of the players that the final "
              "selection and local search meet");
    CLI::Option* panel = line.text("--panel", command.panelFolder, "FOLDER",
              "Folder of the panel's genotype files (default: the built-in "
              "panel, genotypes/panel/)");
    const CLI::Option* jobs =
        line.wholeNumber("--jobs", command.jobs, 1, static_cast<std::uint64_t>(INT_MAX),
                         "Worker threads (default: the number of cores)", "N", false);
    line.text("--out", command.out, "FOLDER", "Output folder");
    line.flag("--resume", command.resume,
              "Continue the run in the output folder from its checkpoint, with its options");
    if (const std::optional<int> status = line.parse(argc, argv)) return status;

    const std::string invalid = invalidOption(options);
    if (!invalid.empty()) return line.usageError(invalid);
    command.given.population = population->count() > 0;
    command.given.matches = matches->count() > 0;
    command.given.steps = steps->count() > 0;
    command.given.mutation = mutation->count() > 0;
    command.given.seed = seed->count() > 0;
    command.given.panelEvery = panelEvery->count() > 0;
    command.given.refineShare = refineShare->count() > 0;
    command.given.lineages = lineages->count() > 0;
    command.given.sweepMatches = sweepMatches->count() > 0;
    command.generationsGiven = generations->count() > 0;
    command.jobsGiven = jobs->count() > 0;
    command.panelGiven = panel->count() > 0;
    command.poolGiven = pool->count() > 0;
    return std::nullopt;
}

// The panel and the pool's members from outside the run that the command
// line names: the league unless --no-league, then --pool's players.
struct RunPlayers {
    std::vector<PanelMember> panel = builtInPanel();
    std::vector<PanelMember> pool;
};

bool loadPlayers(const EvolveCommand& command, RunPlayers& players, std::string& error) {
    if (command.panelGiven && !loadPanel(command.panelFolder, players.panel, error)) return false;
    if (!command.noLeague) players.pool = builtInLeague();
    std::vector<PanelMember> extra;
    if (command.poolGiven && !loadPanel(command.poolFolder, extra, error, "pool")) return false;
    players.pool.insert(players.pool.end(), extra.begin(), extra.end());
    return true;
}

// Takes up the run in command.out from its checkpoint: refused if the
// command line asks for another run than the one there.
bool resumeRun(EvolveCommand& command, const RunPlayers& players, FolderLock& lock, EvolutionState& state,
               std::string& error) {
    const std::string& out = command.out;
    if (!loadCheckpoint(out, lock, state, error)) return false;
    const std::string difference = optionDifference(state.options, command.options, command.given);
    if (!difference.empty()) {
        error = "cannot resume: the run in " + out + " was made with " + difference +
                "; leave the option out or give the run's value";
        return false;
    }
    const std::string bred = breedingDifference(state.breeding, BreedingConstants{});
    if (!bred.empty()) {
        error = "cannot resume: the run in " + out + " was bred with " + bred +
                "; resume it with the evoball-evolve that began it, or start a new run";
        return false;
    }
    if (command.panelGiven && !samePanel(state.panel, players.panel)) {
        error = "cannot resume: --panel " + command.panelFolder + " holds other players than the run's panel";
        return false;
    }
    // A run keeps the pool it began with; a pool named again must be the
    // same. A run begun before the league or with --no-league plays without it.
    if ((command.poolGiven || command.noLeague) && !samePanel(state.pool, players.pool)) {
        error = command.poolGiven
                    ? "cannot resume: --pool " + command.poolFolder + " holds other players than the run's pool" +
                          (command.noLeague ? "" : " beside the league (give --no-league for a run begun without it)")
                    : "cannot resume: the run in " + out +
                          " plays the league or the players of a --pool; resume it without --no-league";
        return false;
    }
    if (!command.generationsGiven) command.generations = state.generationsTotal;
    std::int64_t finished = state.generationsDone();
    for (const EvolutionState& l : state.otherLineages) finished = std::max(finished, l.generationsDone());
    if (finished > command.generations) {
        error = "cannot resume: the run in " + out + " has already finished " + std::to_string(finished) +
                " generations, more than --generations " + std::to_string(command.generations);
        return false;
    }
    command.options = state.options;
    state.sparring = sparringPartners(command.options.seed);
    for (std::int64_t k = 0; k < lineageCount(state); ++k) {
        EvolutionState& l = lineageState(state, k);
        l.generationsTotal = command.generations;
        fitToLength(l, command.generations);
    }
    // Records the run's length as now asked for before anything else is
    // written or played, so that a run extended (or shortened) and stopped
    // at once resumes to the new length, not to a finished old one. Then
    // restores every file from the checkpoint, in case the run stopped
    // between writing them.
    return writeCheckpoint(out, state, error) && writeResults(out, state, 0, error) &&
           (state.generationsDone() == 0 || drawProgress(out, state, error));
}

// Begins a new run in command.out, its first checkpoint written.
bool startRun(const EvolveCommand& command, const RunPlayers& players, FolderLock& lock, EvolutionState& state,
              std::string& error) {
    if (!prepareNewRunFolder(command.out, lock, error)) return false;
    state.options = command.options;
    state.generationsTotal = command.generations;
    state.panel = players.panel;
    state.pool = players.pool;
    state.population = randomPopulation(command.options.population, command.options.seed);
    state.sparring = sparringPartners(command.options.seed);
    addLineages(state);
    return writeCheckpoint(command.out, state, error);
}

// The checkpoint and the result files it implies, written while the next
// matches play, so the cores never wait for the disk; the matches only read
// the state they are written from. They are written when saveInterval has
// passed since the last write (and at the end), not after every batch: each
// write remakes the whole log and hall of fame, and after a few thousand
// generations that took longer than a generation plays. A stop loses the
// play since the last write.
class RunSaver {
public:
    RunSaver(const std::string& out, const EvolutionState& state)
        : out(out), state(state), savedFrom(generationsDoneByAll(state)) {}

    // Something new in the state waits to be written.
    void changed() { pending = true; }

    // Writes now if anything waits; false with the reason in error.
    bool save(std::string& error) {
        if (!pending) return true;
        if (!(writeCheckpoint(out, state, error) && writeResults(out, state, savedFrom, error))) return false;
        savedFrom = generationsDoneByAll(state);
        pending = false;
        return true;
    }

    // Writes if anything waits and saveInterval has passed.
    bool saveIfDue(std::string& error) {
        const auto now = std::chrono::steady_clock::now();
        if (!pending || now < saveAt) return true;
        const bool written = save(error);
        const auto took = std::chrono::steady_clock::now() - now;
        saveAt = now + std::max<std::chrono::steady_clock::duration>(saveInterval, took * saveSlowdown);
        return written;
    }

private:
    const std::string& out;
    const EvolutionState& state;
    std::int64_t savedFrom;
    bool pending = false;
    std::chrono::steady_clock::time_point saveAt = std::chrono::steady_clock::now() + saveInterval;
};

// Plays what the run has left: the generations, the final selection and the
// refinement, then draws progress.png; false with the reason in error.
bool playRun(EvolutionState& state, std::int64_t generations, RankedMatchPool& pool, RunSaver& saver,
             Progress& progress, const std::string& out, std::string& error) {
    const auto written = [&](bool ok) {
        if (!ok) {
            progress.close();
            throw FileTrouble(error);
        }
    };
    const auto play = [&](const std::vector<Genotype>& players, const std::vector<MatchJob>& jobs,
                          std::int64_t generation) {
        pool.start(players, jobs);
        const bool saved = saver.saveIfDue(error);
        const auto onProgress = [&](std::size_t done) { progress.playing(generation, done); };
        std::vector<MatchOutcome> outcomes = pool.finish(onProgress, progressInterval);
        written(saved);
        saver.changed();
        return outcomes;
    };

    GenerationHooks hooks;
    hooks.interval = progressInterval;
    hooks.playing = [&](std::int64_t generation, std::size_t done) { progress.playing(generation, done); };
    hooks.ended = [&](std::int64_t lineage, const GenerationRecord& record) {
        if (lineage == 0) progress.finished(record);
        saver.changed();
        written(saver.saveIfDue(error));
    };
    const std::size_t rowsBefore = state.panelRecords.size();
    playGenerations(state, generations, pool.stream(), hooks);
    // A panel row played after the last generation is in the state too.
    if (state.panelRecords.size() != rowsBefore) saver.changed();

    if (state.selection.generations != generations) {
        const SelectionPlan selection = planSelection(state);
        if (!saver.save(error)) return false;
        state.selection = concludeSelection(selection, play(selection.players, selection.jobs, generations - 1),
                                            generations);
    }
    // Planned once the selection is made (a run resumed from a checkpoint of
    // an older version has a selection and no refinement).
    if (state.refinement.rounds == 0) {
        state.refinement.player = chosenGenotype(state);
        state.refinement.rounds = refineRoundsFor(state, refinePool(state));
    }
    progress.close();
    progress.selected(state.selection, state.refinement.rounds > 0);
    if (static_cast<std::int64_t>(state.refinement.records.size()) < state.refinement.rounds) {
        refine(
            state,
            [&](const std::vector<Genotype>& players, const std::vector<MatchJob>& jobs) {
                return play(players, jobs, generations - 1);
            },
            [&](const RefineRecord& record) {
                progress.refining(record, state.refinement.rounds);
                saver.changed();
            });
        progress.close();
    }
    progress.refined(state.refinement);
    // Drawn after the selection, which it marks, and before the final files
    // replace the ones it reads.
    std::string drawingError;
    const bool drawn = drawProgress(out, state, drawingError);
    if (!saver.save(error)) return false;
    if (!drawn) error = drawingError;
    return drawn;
}

}  // namespace

}  // namespace evoball

using namespace evoball;

static int evolveMain(int argc, char** argv) {
    // Under mpirun, every rank but 0 only plays matches.
    MatchRanks ranks(argc, argv);
    if (!ranks.leads()) return ranks.serve();

    EvolveCommand command;
    if (const std::optional<int> status = readCommandLine(argc, argv, command)) return *status;
    RunPlayers players;
    std::string error;
    if (!loadPlayers(command, players, error)) return failWith(program, error);

    try {
        EvolutionState state;
        FolderLock lock;
        const bool opened = command.resume ? resumeRun(command, players, lock, state, error)
                                           : startRun(command, players, lock, state, error);
        if (!opened) return failWith(program, error);

        const std::int64_t matchesPerGeneration = command.options.population * command.options.matches;
        Progress progress(stderr, isatty(fileno(stderr)) != 0, state.generationsDone(), command.generations,
                          matchesPerGeneration);
        // One generation runs into the next on the stream of matches, on
        // this process or over every rank.
        RankedMatchPool pool(ranks, static_cast<int>(std::min<std::int64_t>(command.jobs, matchesPerGeneration)),
                             command.jobsGiven, overlapCapacity(state));
        RunSaver saver(command.out, state);
        if (!playRun(state, command.generations, pool, saver, progress, command.out, error)) {
            return failWith(program, error);
        }
    } catch (const FileTrouble& e) {
        return failWith(program, e.what());
    } catch (const std::bad_alloc&) {
        throw;  // "out of memory", from guardedMain
    } catch (const std::exception& e) {
        return failWith(program, std::string("stopped: ") + e.what());
    }
    return exitDone;
}

int main(int argc, char** argv) { return guardedMain(program, evolveMain, argc, argv); }
