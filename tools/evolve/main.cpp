// evoball-evolve: breeds genotypes by co-evolution, on all cores and
// reproducibly; see the README section "evoball-evolve".
#include <CLI/CLI.hpp>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <exception>
#include <map>
#include <string>
#include <thread>
#include <unistd.h>

#include "tools/evolve/breeding.hpp"
#include "tools/evolve/decimal_option.hpp"
#include "tools/evolve/generation.hpp"
#include "tools/evolve/parallel_matches.hpp"
#include "tools/evolve/progress.hpp"
#include "tools/evolve/run_files.hpp"
#include "tools/evolve/run_folder.hpp"
#include "tools/evolve/run_options.hpp"
#include "tools/evolve/schedule.hpp"
#ifdef EVOBALL_MPI
#include "tools/common/mpi_match_farm.hpp"
#endif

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

#ifdef EVOBALL_MPI
// The plans as a table of the genotypes they play and jobs indexing it.
void startOnRanks(MatchFarm& farm, const std::vector<MatchPlan>& plans, std::int64_t steps) {
    std::vector<Genotype> table;
    std::map<const Genotype*, std::uint32_t> index;
    const auto indexOf = [&](const Genotype* g) {
        const auto [at, added] = index.emplace(g, static_cast<std::uint32_t>(table.size()));
        if (added) table.push_back(*g);
        return at->second;
    };
    std::vector<MatchJob> jobs;
    for (const MatchPlan& p : plans) {
        jobs.push_back(MatchJob{indexOf(p.red), indexOf(p.blue), p.clockSecond, steps});
    }
    farm.start(table, jobs);
}
#endif

int defaultJobs() {
    const unsigned cores = std::thread::hardware_concurrency();
    return cores == 0 ? 1 : static_cast<int>(std::min<unsigned>(cores, INT_MAX));
}

}  // namespace

int main(int argc, char** argv) {
#ifdef EVOBALL_MPI
    // Under mpirun every rank but 0 only plays matches.
    MpiSession mpi(argc, argv);
    if (!mpi.leads()) return serveMatches(mpi);
#endif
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
        const int localJobs = static_cast<int>(std::min<std::int64_t>(jobs, matchesPerGeneration));
#ifdef EVOBALL_MPI
        // Other ranks use --jobs threads if it was given, else their own cores.
        MatchFarm pool(mpi, localJobs, app.count("--jobs") > 0 ? localJobs : 0);
#else
        MatchPool pool(localJobs);
#endif
        // A generation's checkpoint and the result files it implies are
        // written while the next generation plays, so the cores never wait
        // for the disk. The next generation only reads the state they are
        // written from. A stop before the checkpoint is on disk loses that
        // generation, which is the one in progress until it is saved, and
        // the start of the next.
        bool savePending = false;
        while (state.generationsDone() < generations) {
            const std::int64_t g = state.generationsDone();
            const std::vector<MatchPlan> plans = planGeneration(state);
#ifdef EVOBALL_MPI
            startOnRanks(pool, plans, options.steps);
#else
            pool.start(plans, options.steps);
#endif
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
