// Throughput of the simulation's hot path, reported as steps (or decisions)
// per second of one core.
#include <benchmark/benchmark.h>

#include <time.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/bench_genotypes.hpp"
#include "bench/thread_seconds.hpp"
#include "controller/reference_controller.hpp"
#include "controller/genotype_controller.hpp"
#include "sim/frame.hpp"
#include "tests/support/test_support.hpp"

using namespace evoball;

namespace {

// Plays frames the way the viewer does, goals and kick-offs included.
void playFrames(benchmark::State& state, MatchState& match) {
    FrameCounters counters;
    for (auto _ : state) {
        benchmark::DoNotOptimize(advanceFrame(match, counters));
    }
    state.counters["steps/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

template <class SideController, class... Engine>
MatchState matchOf(const Genotype& red, const Genotype& blue, Random& random, Engine... engine) {
    MatchState match(std::make_unique<SideController>(red, engine...),
                     std::make_unique<SideController>(blue, engine...), random,
                     CalendarClock::fixed(777));
    match.kickOff();
    return match;
}

void StepFixedForces(benchmark::State& state) {
    Random random;
    MatchState match(std::make_unique<FixedForceController>(Vec2{-3, 1}),
                     std::make_unique<FixedForceController>(Vec2{2, -0.5}), random,
                     CalendarClock::fixed(777));
    match.kickOff();
    playFrames(state, match);
}
BENCHMARK(StepFixedForces);

void StepTwoGenotypes(benchmark::State& state) {
    Random random;
    MatchState match = matchOf<GenotypeController>(loadBenchGenotype("tests/data/golden-red.txt"),
                                                   loadBenchGenotype("tests/data/golden-blue.txt"),
                                                   random);
    playFrames(state, match);
}
BENCHMARK(StepTwoGenotypes);

// Frames of one block, played by each controller in turn, so that both
// rates are measured under the same load of a shared machine.
constexpr int blockFrames = 2000;

// Processor seconds of blockFrames frames of the match.
double blockSeconds(MatchState& match, FrameCounters& counters) {
    const double start = threadSeconds();
    for (int frame = 0; frame < blockFrames; ++frame) {
        benchmark::DoNotOptimize(advanceFrame(match, counters));
    }
    return threadSeconds() - start;
}

// The genotype controller, with compiled decisions and with its plan
// interpreted, against the plain one (all 128 features, every rule from the
// bits) on the same pair and clock, in alternating blocks.
void StepPlannedAgainstPlain(benchmark::State& state, const char* redPath, const char* bluePath) {
    const Genotype red = loadBenchGenotype(redPath), blue = loadBenchGenotype(bluePath);
    Random compiledRandom, plannedRandom, plainRandom;
    MatchState compiled =
        matchOf<GenotypeController>(red, blue, compiledRandom, DecisionEngine::compiled);
    MatchState planned =
        matchOf<GenotypeController>(red, blue, plannedRandom, DecisionEngine::interpreted);
    MatchState plain = matchOf<ReferenceController>(red, blue, plainRandom);
    if (!static_cast<GenotypeController&>(*compiled.redController).decidesCompiled()) {
        state.SkipWithError("decisions cannot be compiled in this build");
        return;
    }
    FrameCounters counters;
    double compiledTime = 0.0, plannedTime = 0.0, plainTime = 0.0;
    for (auto _ : state) {
        compiledTime += blockSeconds(compiled, counters);
        plannedTime += blockSeconds(planned, counters);
        plainTime += blockSeconds(plain, counters);
    }
    const double frames = static_cast<double>(state.iterations()) * blockFrames;
    const double compiledRate = frames / compiledTime;
    const double plannedRate = frames / plannedTime;
    const double plainRate = frames / plainTime;
    state.counters["compiled steps/s"] = compiledRate;
    state.counters["interpreted steps/s"] = plannedRate;
    state.counters["plain steps/s"] = plainRate;
    state.counters["compiled/plain"] = compiledRate / plainRate;
    state.counters["interpreted/plain"] = plannedRate / plainRate;
}
// The bundled pair; two champions of a default evoball-evolve run (seed 1),
// the hall of fame's generations 1000 and 1999; two random genotypes.
BENCHMARK_CAPTURE(StepPlannedAgainstPlain, bundled, "genotypes/red.txt", "genotypes/blue.txt");
BENCHMARK_CAPTURE(StepPlannedAgainstPlain, champions, "bench/genotypes/default-run-1000.txt",
                  "bench/genotypes/default-run-1999.txt");
BENCHMARK_CAPTURE(StepPlannedAgainstPlain, random, "genotypes/panel/random-1000001.txt",
                  "genotypes/panel/random-1000002.txt");

void DecideGenotype(benchmark::State& state) {
    GenotypeController controller(loadBenchGenotype("tests/data/golden-red.txt"));
    const Body self{{60, 45}, {1.5, -2}, 1}, ball{{50.5, 52}, {-3, 1}, 0.5};
    const Body opponent{{20, 55}, {4, 0.25}, 1};
    Vec2 force;
    for (auto _ : state) {
        controller.decide(force, self, ball, opponent, Vec2{100, 100}, true);
        benchmark::DoNotOptimize(force);
    }
    state.counters["decisions/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(DecideGenotype);

}  // namespace

// Compiling one genotype's decision (both sides), without the cache, over
// a cycle of random genotypes; and a look-up of a cached one.
std::vector<Genotype> randomGenotypes(int count) {
    Random random;
    random.seed(12345);
    std::vector<Genotype> genotypes(static_cast<std::size_t>(count));
    for (Genotype& bits : genotypes) {
        for (auto& bit : bits) bit = random.uniform() < 0.5 ? 1 : 0;
    }
    return genotypes;
}

void CompileDecision(benchmark::State& state) {
    std::vector<DecisionPlan> plans;
    for (const Genotype& bits : randomGenotypes(256)) {
        plans.push_back(GenotypeController(bits, DecisionEngine::interpreted).plan());
    }
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(compileDecision(plans[i++ % plans.size()]));
    }
    state.counters["compilations/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(CompileDecision);

// A controller made from a genotype as a match makes it: decoded, planned
// and its compiled decision found in the cache (or interpreted).
void MakeController(benchmark::State& state, DecisionEngine engine) {
    const std::vector<Genotype> genotypes = randomGenotypes(256);
    for (const Genotype& bits : genotypes) GenotypeController warm(bits, engine);
    std::size_t i = 0;
    for (auto _ : state) {
        GenotypeController controller(genotypes[i++ % genotypes.size()], engine);
        benchmark::DoNotOptimize(controller);
    }
}
BENCHMARK_CAPTURE(MakeController, compiled, DecisionEngine::compiled);
BENCHMARK_CAPTURE(MakeController, interpreted, DecisionEngine::interpreted);
