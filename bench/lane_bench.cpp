// Lane-steps per second of one pair's matches played on SIMD lanes, at each
// instruction set the processor runs, against the same matches played one
// at a time with compiled decisions and with the plain controller, in
// alternating blocks timed in the thread's processor time.
#include <benchmark/benchmark.h>

#include <time.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_genotypes.hpp"
#include "bench/thread_seconds.hpp"
#include "controller/reference_controller.hpp"
#include "controller/genotype_controller.hpp"
#include "sim/frame.hpp"
#include "match/lane_play.hpp"
#include "match/mix64.hpp"

using namespace evoball;

namespace {

// Frames of every match of a block, and the clocks of one block's matches.
constexpr std::int64_t matchFrames = 2000;
constexpr std::uint32_t blockMatches = 32;

// Processor seconds of the block's matches, one at a time, every frame played.
template <class SideController, class... Engine>
double oneAtATime(const Genotype& red, const Genotype& blue, const std::vector<std::uint32_t>& clocks,
                  Engine... engine) {
    const double start = threadSeconds();
    for (const std::uint32_t second : clocks) {
        Random random;
        MatchState match(std::make_unique<SideController>(red, engine...),
                         std::make_unique<SideController>(blue, engine...), random,
                         CalendarClock::fixed(second));
        match.kickOff();
        FrameCounters counters;
        for (std::int64_t f = 0; f < matchFrames; ++f) benchmark::DoNotOptimize(advanceFrame(match, counters));
    }
    return threadSeconds() - start;
}

// The same matches on lanes, every frame played (no rally replayed).
double onLanes(const Genotype& red, const Genotype& blue, const std::vector<std::uint32_t>& clocks) {
    std::vector<MatchOutcome> outcomes(clocks.size());
    const double start = threadSeconds();
    playPairOnLanes(red, blue, clocks, matchFrames, outcomes, nullptr, 0);
    benchmark::DoNotOptimize(outcomes.data());
    return threadSeconds() - start;
}

void LanesOfOnePair(benchmark::State& state, const char* redPath, const char* bluePath) {
    const Genotype red = loadBenchGenotype(redPath), blue = loadBenchGenotype(bluePath);
    std::vector<std::uint32_t> clocks;
    for (std::uint32_t m = 0; m < blockMatches; ++m) clocks.push_back(static_cast<std::uint32_t>(mix64(1, m)));
    const std::vector<LaneTarget> targets = laneTargets();
    std::map<std::string, double> laneTime;
    double compiledTime = 0.0, plainTime = 0.0;
    for (auto _ : state) {
        for (const LaneTarget& target : targets) {
            useLaneTarget(target.bit);
            laneTime[target.name] += onLanes(red, blue, clocks);
        }
        useLaneTarget(0);
        compiledTime += oneAtATime<GenotypeController>(red, blue, clocks, DecisionEngine::compiled);
        plainTime += oneAtATime<ReferenceController>(red, blue, clocks);
    }
    const double steps = static_cast<double>(state.iterations()) * blockMatches * matchFrames;
    const double plainRate = steps / plainTime;
    state.counters["compiled M/s"] = steps / compiledTime * 1e-6;
    state.counters["plain M/s"] = plainRate * 1e-6;
    for (const auto& [name, seconds] : laneTime) {
        state.counters[name + " M/s"] = steps / seconds * 1e-6;
        state.counters[name + "/plain"] = steps / seconds / plainRate;
    }
}
BENCHMARK_CAPTURE(LanesOfOnePair, bundled, "genotypes/red.txt", "genotypes/blue.txt")->Iterations(3);
BENCHMARK_CAPTURE(LanesOfOnePair, champions, "bench/genotypes/default-run-1000.txt",
                  "bench/genotypes/default-run-1999.txt")->Iterations(3);
BENCHMARK_CAPTURE(LanesOfOnePair, random, "genotypes/panel/random-1000001.txt",
                  "genotypes/panel/random-1000002.txt")->Iterations(3);

}  // namespace
