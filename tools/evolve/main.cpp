// evoball-evolve: breeds genotypes by co-evolution, on all cores and
// reproducibly; see the README section "evoball-evolve".
#include <algorithm>
#include <climits>
#include <cstdio>
#include <exception>
#include <string>
#include <thread>
#include <unistd.h>

#include "tools/evolve/breeding.hpp"
#include "tools/evolve/generation.hpp"
#include "tools/common/command_line.hpp"
#include "tools/common/match_ranks.hpp"
#include "tools/evolve/progress.hpp"
#include "tools/evolve/run_files.hpp"
#include "tools/evolve/run_folder.hpp"
#include "tools/evolve/run_options.hpp"
#include "tools/evolve/schedule.hpp"

namespace {

// Seconds between live progress updates while a generation plays.
constexpr double progressInterval = 0.25;

// A run that cannot start or go on: folder, checkpoint or file trouble.
int fail(const std::string& message) {
    std::fprintf(stderr, "evoball-evolve: %s\n", message.c_str());
    return 1;
}

int defaultJobs() {
    const unsigned cores = std::thread::hardware_concurrency();
    return cores == 0 ? 1 : static_cast<int>(std::min<unsigned>(cores, INT_MAX));
}

}  // namespace

int main(int argc, char** argv) {
    // Under mpirun, every rank but 0 only plays matches.
    evoball::MatchRanks ranks(argc, argv);
    if (!ranks.leads()) return ranks.serve();

    RunOptions options;
    // Co-evolution from random genotypes is slow to find sound play: after
    // 100 generations the champion loses most matches against the hand-made
    // players, after 2000 it wins most of them (about 13 s on 15 cores).
    std::int64_t generations = 2000;
    std::int64_t jobs = defaultJobs();
    std::string out = "evolved";
    bool resume = false;

    constexpr auto most = static_cast<std::uint64_t>(INT64_MAX);
    evoball::ToolCommandLine line("evoball-evolve",
                                  "Co-evolves evoball genotypes and writes the champions to a folder.");
    line.wholeNumber("--population", options.population, 4, most, "Individuals per generation");
    line.wholeNumber("--generations", generations, 1, most, "Generations to run in all");
    line.wholeNumber("--matches", options.matches, 1, most,
                     "Matches per individual per generation, half as red, half as blue");
    line.wholeNumber("--steps", options.steps, 1, most, "Frames per match");
    line.real("--mutation", options.mutation, 0.0, 1.0,
              "Probability of flipping each bit of a bred genotype, about one bit per genotype", "P");
    line.wholeNumber("--seed", options.seed, 0, UINT64_MAX, "Seed of every random choice");
    const CLI::Option* jobsOption =
        line.wholeNumber("--jobs", jobs, 1, static_cast<std::uint64_t>(INT_MAX),
                         "Worker threads (default: the number of cores)", "N", false);
    line.text("--out", out, "FOLDER", "Output folder");
    line.flag("--resume", resume, "Continue the run in the output folder from its checkpoint");
    if (const std::optional<int> status = line.parse(argc, argv)) return *status;

    const std::string invalid = invalidOption(options);
    if (!invalid.empty()) return line.usageError(invalid);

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
            // Restores every file from the checkpoint, in case the run stopped
            // between writing them.
            if (!writeResults(out, state, 0, error)) return fail(error);
        } else {
            if (!prepareNewRunFolder(out, error)) return fail(error);
            state.options = options;
            state.population = randomPopulation(options.population, options.seed);
            if (!writeCheckpoint(out, state, error)) return fail(error);
        }

        Progress progress(stderr, isatty(fileno(stderr)) != 0, state.generationsDone(), generations,
                          options.population * options.matches);
        const std::int64_t matchesPerGeneration = options.population * options.matches;
        evoball::RankedMatchPool pool(ranks,
                                      static_cast<int>(std::min<std::int64_t>(jobs, matchesPerGeneration)),
                                      jobsOption->count() > 0);
        // A generation's checkpoint and the result files it implies are
        // written while the next generation plays, so the cores never wait
        // for the disk. The next generation only reads the state they are
        // written from. A stop before the checkpoint is on disk loses that
        // generation, which is the one in progress until it is saved, and
        // the start of the next.
        bool savePending = false;
        while (state.generationsDone() < generations) {
            const std::int64_t g = state.generationsDone();
            const GenerationPlan plan = planGeneration(state);
            pool.start(plan.players, plan.jobs);
            const bool written = !savePending || (writeCheckpoint(out, state, error) &&
                                                  writeResults(out, state, g - 1, error));
            const std::vector<MatchOutcome> outcomes =
                pool.finish([&](std::size_t done) { progress.playing(g, done); }, progressInterval);
            if (!written) {
                progress.close();
                return fail(error);
            }
            const GenerationRecord& record = concludeGeneration(state, outcomes);
            savePending = true;
            progress.finished(record);
        }
        progress.close();
        if (savePending && !(writeCheckpoint(out, state, error) &&
                             writeResults(out, state, state.generationsDone() - 1, error))) {
            return fail(error);
        }
    } catch (const std::exception& e) {
        return fail(std::string("stopped: ") + e.what());
    }
    return 0;
}
