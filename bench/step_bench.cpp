// Throughput of the simulation's hot path, reported as steps (or decisions)
// per second of one core.
#include <benchmark/benchmark.h>

#include <memory>

#include "controller/genotype_controller.hpp"
#include "sim/frame.hpp"
#include "tests/test_support.hpp"

#ifndef EVOBALL_BENCH_DATA
#error "EVOBALL_BENCH_DATA must name the folder of the benchmark genotypes"
#endif

namespace {

std::unique_ptr<GenotypeController> loadController(const char* name, Random& random) {
    const std::string path = std::string(EVOBALL_BENCH_DATA) + "/" + name;
    return std::make_unique<GenotypeController>(path.c_str(), random, CalendarClock::fixed(1));
}

// Plays frames the way the viewer does, goals and kick-offs included.
void playFrames(benchmark::State& state, MatchState& match) {
    FrameCounters counters;
    for (auto _ : state) {
        benchmark::DoNotOptimize(advanceFrame(match, counters));
    }
    state.counters["steps/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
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
    MatchState match(loadController("golden-red.txt", random),
                     loadController("golden-blue.txt", random), random, CalendarClock::fixed(777));
    match.kickOff();
    playFrames(state, match);
}
BENCHMARK(StepTwoGenotypes);

void DecideGenotype(benchmark::State& state) {
    Random random;
    auto controller = loadController("golden-red.txt", random);
    const Body self{{60, 45}, {1.5, -2}, 1}, ball{{50.5, 52}, {-3, 1}, 0.5};
    const Body opponent{{20, 55}, {4, 0.25}, 1};
    Vec2 force;
    for (auto _ : state) {
        controller->decide(force, self, ball, opponent, Vec2{100, 100}, true);
        benchmark::DoNotOptimize(force);
    }
    state.counters["decisions/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(DecideGenotype);

}  // namespace
