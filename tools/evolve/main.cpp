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

}  // namespace

}  // namespace evoball

using namespace evoball;

static int evolveMain(int argc, char** argv) {
    // Under mpirun, every rank but 0 only plays matches.
    evoball::MatchRanks ranks(argc, argv);
    if (!ranks.leads()) return ranks.serve();

    RunOptions options;
    // Co-evolution from random genotypes is slow to find sound play: after
    // 100 generations the champion loses most matches against the hand-made
    // players, after 1333 of the default population it wins most of them
    // (about 11 s on 15 cores). The champions' strength flattens after 750
    // to 1000 generations, so the default spends the matches of 128
    // individuals for 2000 generations on a larger population instead.
    std::int64_t generations = 1333;
    std::int64_t jobs = evoball::coresAvailable();
    std::string out = "evolved";
    std::string panelFolder;
    bool resume = false;

    evoball::ToolCommandLine line(program,
                                  "Co-evolves evoball genotypes and writes the champions to a folder.");
    const auto bound = [](std::int64_t most) { return static_cast<std::uint64_t>(most); };
    CLI::Option* population = line.wholeNumber("--population", options.population, 4,
                                               bound(maximumPopulation), "Individuals per generation");
    CLI::Option* generationsOption = line.wholeNumber(
        "--generations", generations, 1, bound(maximumGenerations),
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
    CLI::Option* lineagesOption = line.wholeNumber(
        "--lineages", options.lineages, 1, bound(maximumLineages),
        "Lineages bred side by side, each its own population; they meet only in the final selection "
        "and refinement", "L");
    std::string poolFolder;
    CLI::Option* poolOption = line.text("--pool", poolFolder, "FOLDER",
                                        "Folder of genotype files (NAME.txt) that the final local search "
                                        "plays beside its built-in pool (default: none)");
    CLI::Option* panel = line.text("--panel", panelFolder, "FOLDER",
                                   "Folder of the panel's genotype files (default: the built-in "
                                   "panel, genotypes/panel/)");
    const CLI::Option* jobsOption =
        line.wholeNumber("--jobs", jobs, 1, static_cast<std::uint64_t>(INT_MAX),
                         "Worker threads (default: the number of cores)", "N", false);
    line.text("--out", out, "FOLDER", "Output folder");
    line.flag("--resume", resume,
              "Continue the run in the output folder from its checkpoint, with its options");
    if (const std::optional<int> status = line.parse(argc, argv)) return *status;

    const std::string invalid = invalidOption(options);
    if (!invalid.empty()) return line.usageError(invalid);
    OptionsGiven given;
    given.population = population->count() > 0;
    given.matches = matches->count() > 0;
    given.steps = steps->count() > 0;
    given.mutation = mutation->count() > 0;
    given.seed = seed->count() > 0;
    given.panelEvery = panelEvery->count() > 0;
    given.refineShare = refineShare->count() > 0;
    given.lineages = lineagesOption->count() > 0;

    std::vector<PanelMember> panelPlayers = builtInPanel();
    std::string error;
    if (panel->count() > 0 && !loadPanel(panelFolder, panelPlayers, error)) return failWith(program, error);
    std::vector<PanelMember> poolPlayers;
    if (poolOption->count() > 0 && !loadPanel(poolFolder, poolPlayers, error, "pool")) return failWith(program, error);

    try {
        EvolutionState state;
        evoball::FolderLock lock;
        if (resume) {
            if (!loadCheckpoint(out, lock, state, error)) return failWith(program, error);
            const std::string difference = optionDifference(state.options, options, given);
            if (!difference.empty()) {
                return failWith(program, "cannot resume: the run in " + out + " was made with " + difference +
                            "; leave the option out or give the run's value");
            }
            const std::string bred = breedingDifference(state.breeding, BreedingConstants{});
            if (!bred.empty()) {
                return failWith(program, "cannot resume: the run in " + out + " was bred with " + bred +
                            "; resume it with the evoball-evolve that began it, or start a new run");
            }
            if (panel->count() > 0 && !samePanel(state.panel, panelPlayers)) {
                return failWith(program, "cannot resume: --panel " + panelFolder +
                            " holds other players than the run's panel");
            }
            if (poolOption->count() > 0 && !samePanel(state.pool, poolPlayers)) {
                return failWith(program, "cannot resume: --pool " + poolFolder +
                            " holds other players than the run's pool");
            }
            if (generationsOption->count() == 0) generations = state.generationsTotal;
            std::int64_t finished = state.generationsDone();
            for (const EvolutionState& l : state.otherLineages) finished = std::max(finished, l.generationsDone());
            if (finished > generations) {
                return failWith(program, "cannot resume: the run in " + out + " has already finished " +
                            std::to_string(finished) +
                            " generations, more than --generations " + std::to_string(generations));
            }
            options = state.options;
            state.sparring = sparringPartners(options.seed);
            for (std::int64_t k = 0; k < lineageCount(state); ++k) {
                EvolutionState& l = lineageState(state, k);
                l.generationsTotal = generations;
                fitToLength(l, generations);
            }
            // Records the run's length as now asked for before anything else
            // is written or played, so that a run extended (or shortened) and
            // stopped at once resumes to the new length, not to a finished
            // old one. Then restores every file from the checkpoint, in case
            // the run stopped between writing them.
            if (!writeCheckpoint(out, state, error)) return failWith(program, error);
            if (!writeResults(out, state, 0, error)) return failWith(program, error);
            if (state.generationsDone() > 0 && !drawProgress(out, state, error)) return failWith(program, error);
        } else {
            if (!prepareNewRunFolder(out, lock, error)) return failWith(program, error);
            state.options = options;
            state.generationsTotal = generations;
            state.panel = panelPlayers;
            state.pool = poolPlayers;
            state.population = randomPopulation(options.population, options.seed);
            state.sparring = sparringPartners(options.seed);
            addLineages(state);
            if (!writeCheckpoint(out, state, error)) return failWith(program, error);
        }

        Progress progress(stderr, isatty(fileno(stderr)) != 0, state.generationsDone(), generations,
                          options.population * options.matches);
        const std::int64_t matchesPerGeneration = options.population * options.matches;
        // One generation runs into the next on the stream of matches, on
        // this process or over every rank.
        evoball::RankedMatchPool pool(ranks,
                                      static_cast<int>(std::min<std::int64_t>(jobs, matchesPerGeneration)),
                                      jobsOption->count() > 0, overlapCapacity(state));
        // The checkpoint and the result files it implies are written while
        // the next batch plays, so the cores never wait for the disk; the
        // batch only reads the state they are written from. They are written
        // when saveInterval has passed since the last write (and at the end),
        // not after every batch: each write remakes the whole log and hall of
        // fame, and after a few thousand generations that took longer than a
        // generation plays. A stop loses the batches since the last write.
        bool savePending = false;
        std::int64_t savedFrom = generationsDoneByAll(state);
        auto saveAt = std::chrono::steady_clock::now() + saveInterval;
        const auto save = [&] {
            if (!(writeCheckpoint(out, state, error) && writeResults(out, state, savedFrom, error))) return false;
            savedFrom = generationsDoneByAll(state);
            savePending = false;
            return true;
        };
        const auto saveIfDue = [&] {
            const auto now = std::chrono::steady_clock::now();
            if (!savePending || now < saveAt) return true;
            const bool written = save();
            const auto took = std::chrono::steady_clock::now() - now;
            saveAt = now + std::max<std::chrono::steady_clock::duration>(saveInterval, took * saveSlowdown);
            return written;
        };
        const auto play = [&](const std::vector<Genotype>& players,
                              const std::vector<evoball::MatchJob>& jobsToPlay, std::int64_t generation) {
            pool.start(players, jobsToPlay);
            const bool written = saveIfDue();
            const auto onProgress = [&](std::size_t done) { progress.playing(generation, done); };
            std::vector<MatchOutcome> outcomes = pool.finish(onProgress, progressInterval);
            if (!written) {
                progress.close();
                throw FileTrouble(error);
            }
            savePending = true;
            return outcomes;
        };
        GenerationHooks hooks;
        hooks.interval = progressInterval;
        hooks.playing = [&](std::int64_t generation, std::size_t done) { progress.playing(generation, done); };
        hooks.ended = [&](std::int64_t lineage, const GenerationRecord& record) {
            if (lineage == 0) progress.finished(record);
            savePending = true;
            if (!saveIfDue()) {
                progress.close();
                throw FileTrouble(error);
            }
        };
        const std::size_t rowsBefore = state.panelRecords.size();
        playGenerations(state, generations, pool.stream(), hooks);
        // A panel row played after the last generation is in the state too.
        if (state.panelRecords.size() != rowsBefore) savePending = true;
        // progress.png is drawn after the final selection, which it marks,
        // and before the final files replace the ones it reads.
        std::string drawingError;
        if (state.selection.generations != generations) {
            const SelectionPlan selection = planSelection(state);
            if (savePending && !save()) return failWith(program, error);
            state.selection = concludeSelection(
                selection, play(selection.players, selection.jobs, generations - 1), generations);
        }
        // Planned once the selection is made (a run resumed from a checkpoint
        // of an older version has a selection and no refinement).
        if (state.refinement.rounds == 0) {
            state.refinement.player = chosenGenotype(state);
            state.refinement.rounds = refineRoundsFor(state, refinePool(state));
        }
        progress.close();
        progress.selected(state.selection, state.refinement.rounds > 0);
        if (static_cast<std::int64_t>(state.refinement.records.size()) < state.refinement.rounds) {
            refine(
                state,
                [&](const std::vector<Genotype>& players, const std::vector<evoball::MatchJob>& jobsToPlay) {
                    return play(players, jobsToPlay, generations - 1);
                },
                [&](const RefineRecord& record) {
                    progress.refining(record, state.refinement.rounds);
                    savePending = true;
                });
            progress.close();
        }
        progress.refined(state.refinement);
        // Drawn after the selection, which it marks, and before the final
        // files replace the ones it reads.
        const bool drawn = drawProgress(out, state, drawingError);
        if (savePending && !save()) return failWith(program, error);
        if (!drawn) return failWith(program, drawingError);
    } catch (const FileTrouble& e) {
        return failWith(program, e.what());
    } catch (const std::bad_alloc&) {
        throw;  // "out of memory", from guardedMain
    } catch (const std::exception& e) {
        return failWith(program, std::string("stopped: ") + e.what());
    }
    return evoball::exitDone;
}

int main(int argc, char** argv) { return evoball::guardedMain(program, evolveMain, argc, argv); }
