// Frames per second of one thread playing K independent matches frame by
// frame in alternation, against the same K matches played one after the
// other. The engine is the one EVOBALL_DECISIONS names (compiled by
// default). Prints, per K, the best of `trials` rounds of each way, the
// two ways timed in turns.
//
//   taskset -c 14 build/bench/interleave_bench [frames] [trials]
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_genotypes.hpp"
#include "bench/thread_seconds.hpp"
#include "match/match_play.hpp"
#include "sim/frame.hpp"

using namespace evoball;

namespace {

struct Played {
    Random random;
    MatchState match;
    FrameCounters counters;
    double red = 0.0, blue = 0.0;

    Played(const Genotype& r, const Genotype& b)
        : match(std::make_unique<GenotypeController>(r), std::make_unique<GenotypeController>(b),
                random, CalendarClock::fixed(777)) {
        match.kickOff();
    }
    void frame() {
        advanceFrame(match, counters);
        const double x = match.ball.position.x;
        red += ballProgress(x, 100.0, true);
        blue += ballProgress(x, 100.0, false);
    }
};

std::vector<std::unique_ptr<Played>> matches(const std::vector<Genotype>& g, std::size_t k) {
    std::vector<std::unique_ptr<Played>> made;
    for (std::size_t i = 0; i < k; ++i) {
        made.push_back(std::make_unique<Played>(g[(2 * i) % g.size()], g[(2 * i + 1) % g.size()]));
    }
    return made;
}

double sum(const std::vector<std::unique_ptr<Played>>& m) {
    double s = 0.0;
    for (const auto& p : m) s += p->red + p->blue + p->counters.leftGoals;
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    const long frames = argc > 1 ? std::atol(argv[1]) : 400000;
    const int trials = argc > 2 ? std::atoi(argv[2]) : 7;
    // Champions of a default run against each other, two random genotypes,
    // a champion against the bundled red, two more random ones.
    const std::vector<Genotype> g = {
        loadBenchGenotype("bench/genotypes/default-run-1000.txt"),
        loadBenchGenotype("bench/genotypes/default-run-1999.txt"),
        loadBenchGenotype("genotypes/panel/random-1000001.txt"),
        loadBenchGenotype("genotypes/panel/random-1000002.txt"),
        loadBenchGenotype("bench/genotypes/default-run-1999.txt"),
        loadBenchGenotype("genotypes/red.txt"),
        loadBenchGenotype("genotypes/panel/random-1000003.txt"),
        loadBenchGenotype("genotypes/blue.txt"),
    };
    const char* engine = std::getenv("EVOBALL_DECISIONS");
    std::printf("engine %s, %ld frames a match\n", engine ? engine : "(default)", frames);
    for (std::size_t k : {2u, 3u, 4u}) {
        double bestApart = 1e300, bestTogether = 1e300, check = 0.0;
        for (int t = 0; t < trials; ++t) {
            {
                auto m = matches(g, k);
                const double start = threadSeconds();
                for (auto& p : m) {
                    for (long f = 0; f < frames; ++f) p->frame();
                }
                const double took = threadSeconds() - start;
                if (took < bestApart) bestApart = took;
                check = sum(m);
            }
            {
                auto m = matches(g, k);
                const double start = threadSeconds();
                for (long f = 0; f < frames; ++f) {
                    for (auto& p : m) p->frame();
                }
                const double took = threadSeconds() - start;
                if (took < bestTogether) bestTogether = took;
                if (sum(m) != check) {
                    std::fprintf(stderr, "interleaved matches differ\n");
                    return 1;
                }
            }
        }
        const double all = static_cast<double>(frames) * static_cast<double>(k);
        std::printf("K=%zu  one after another %.3f Mframes/s  alternating %.3f Mframes/s  ratio %.3f\n",
                    k, all / bestApart * 1e-6, all / bestTogether * 1e-6, bestApart / bestTogether);
    }
    return 0;
}
