// evoball-evolve: breeds genotypes by co-evolution, on all cores and
// reproducibly; see the README section "evoball-evolve".
#include <CLI/CLI.hpp>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>
#include <thread>
#include <unistd.h>

#include "tools/evolve/breeding.hpp"
#include "tools/evolve/decimal_option.hpp"
#include "tools/evolve/final_selection.hpp"
#include "tools/evolve/generation.hpp"
#include "tools/evolve/panel.hpp"
#include "tools/evolve/parallel_matches.hpp"
#include "tools/evolve/progress.hpp"
#include "tools/evolve/run_files.hpp"
#include "tools/evolve/run_folder.hpp"
#include "tools/evolve/run_options.hpp"
#include "tools/evolve/schedule.hpp"
#include "tools/evolve/sparring.hpp"

namespace {

// Seconds between live progress updates while a generation plays.
constexpr double progressInterval = 0.25;

// A run that cannot start or go on: folder, checkpoint or file trouble.
int fail(const std::string& message) {
    std::fprintf(stderr, "evoball-evolve: %s\n", message.c_str());
    return 1;
}

// A bad option or value: nothing is touched.
int usage(const std::string& message) {
    std::fprintf(stderr, "evoball-evolve: %s\n", message.c_str());
    return 2;
}

// A result file or the checkpoint could not be written; the message names it.
struct FileTrouble : std::runtime_error {
    using std::runtime_error::runtime_error;
};

int defaultJobs() {
    const unsigned cores = std::thread::hardware_concurrency();
    return cores == 0 ? 1 : static_cast<int>(std::min<unsigned>(cores, INT_MAX));
}

}  // namespace

int main(int argc, char** argv) {
    RunOptions options;
    // Co-evolution from random genotypes is slow to find sound play: after
    // 100 generations the champion loses most matches against the hand-made
    // players, after 2000 it wins most of them (about 13 s on 15 cores).
    std::int64_t generations = 2000;
    std::int64_t jobs = defaultJobs();
    std::string out = "evolved";
    bool resume = false;

    CLI::App app("Co-evolves evoball genotypes and writes the champions to a folder.",
                 "evoball-evolve");
    app.add_option("--population", options.population, "Individuals per generation (at least 4)")
        ->capture_default_str();
    app.add_option("--generations", generations, "Generations to run in all")->capture_default_str();
    app.add_option("--matches", options.matches,
                   "Matches per individual per generation, half as red, half as blue")
        ->capture_default_str();
    app.add_option("--steps", options.steps, "Frames per match")->capture_default_str();
    app.add_option("--mutation", options.mutation,
                   "Probability of flipping each bit of a bred genotype (default 1/570)");
    app.add_option("--seed", options.seed, "Seed of every random choice")
        ->check(decimalUint64())
        ->capture_default_str();
    app.add_option("--jobs", jobs, "Worker threads (default: the number of cores)");
    app.add_option("--out", out, "Output folder")->capture_default_str();
    app.add_flag("--resume", resume, "Continue the run in the output folder from its checkpoint");
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        return usage(e.what());
    }

    const std::string invalid = invalidOption(options);
    if (!invalid.empty()) return usage(invalid);
    if (generations < 1) {
        return usage("--generations must be at least 1, not " + std::to_string(generations));
    }
    if (jobs < 1) return usage("--jobs must be at least 1, not " + std::to_string(jobs));
    if (out.empty()) return usage("--out must name a folder");

    try {
        EvolutionState state;
        std::string error;
        if (resume) {
            if (!loadCheckpoint(out, options, state, error)) return fail(error);
            if (state.generationsDone() > generations) {
                return fail("cannot resume: the run in " + out + " has already finished " +
                            std::to_string(state.generationsDone()) +
                            " generations, more than --generations " + std::to_string(generations));
            }
            fitToLength(state, generations);
            // Restores every file from the checkpoint, in case the run stopped
            // between writing them.
            if (!writeResults(out, state, 0, error)) return fail(error);
        } else {
            if (!prepareNewRunFolder(out, error)) return fail(error);
            state.options = options;
            state.panel = builtInPanel();
            state.population = randomPopulation(options.population, options.seed);
            if (!writeCheckpoint(out, state, error)) return fail(error);
        }
        state.sparring = sparringPartners(state.options.seed);

        Progress progress(stderr, isatty(fileno(stderr)) != 0, state.generationsDone(), generations,
                          options.population * options.matches);
        const std::int64_t matchesPerGeneration = options.population * options.matches;
        MatchPool pool(static_cast<int>(std::min<std::int64_t>(jobs, matchesPerGeneration)));
        // A batch's checkpoint and the result files it implies are written
        // while the next batch plays, so the cores never wait for the disk.
        // The next batch only reads the state they are written from. A stop
        // before the checkpoint is on disk loses that batch, which is the
        // one in progress until it is saved, and the start of the next.
        bool savePending = false;
        std::int64_t savedFrom = state.generationsDone();
        const auto play = [&](const std::vector<MatchPlan>& plans, std::int64_t generation) {
            pool.start(plans, options.steps);
            const bool written = !savePending || (writeCheckpoint(out, state, error) &&
                                                  writeResults(out, state, savedFrom, error));
            savedFrom = state.generationsDone();
            std::vector<MatchOutcome> outcomes = pool.finish(
                [&](std::size_t done) { progress.playing(generation, done); }, progressInterval);
            if (!written) {
                progress.close();
                throw FileTrouble(error);
            }
            savePending = true;
            return outcomes;
        };
        for (;;) {
            const Batch batch = planBatch(state, generations);
            if (batch.plans.empty()) break;
            const std::vector<MatchOutcome> outcomes = play(batch.plans, state.generationsDone());
            const GenerationRecord* record = concludeBatch(state, batch, outcomes);
            if (record != nullptr) progress.finished(*record);
        }
        if (state.selection.generations != generations) {
            const SelectionPlan selection = planSelection(state);
            state.selection = concludeSelection(selection, play(selection.plans, generations - 1),
                                                generations);
        }
        progress.close();
        if (savePending && !(writeCheckpoint(out, state, error) &&
                             writeResults(out, state, savedFrom, error))) {
            return fail(error);
        }
    } catch (const FileTrouble& e) {
        return fail(e.what());
    } catch (const std::exception& e) {
        return fail(std::string("stopped: ") + e.what());
    }
    return 0;
}
