// cycle_census: how often an evaluation match without a goal comes back to a
// state it has been in, bit for bit. From there on it repeats (genotype
// controllers keep nothing between decisions and the clock is fixed), so the
// rest of such a match could be fast-forwarded. A measurement, not a test.
//
//   cycle_census HALL_OF_FAME_FOLDER [GENERATIONS_APART] [STEPS]
//
// Plays what late generations of evoball-evolve play: each sampled champion
// (every GENERATIONS_APART-th generation, default 100) as red and as blue
// against the 8 champions before it, on hashed clocks, STEPS frames (default
// 3000); and, for generation 0, pairs of random genotypes. For each group it
// prints the matches, those without a goal, those of them that repeat a
// state, the frame of the first repeat and the cycle length, and the share of
// all frames the evolver plays that fast-forwarding would save.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "controller/genotype_controller.hpp"
#include "sim/frame.hpp"
#include "match/mix64.hpp"

namespace evoball {

namespace {

using State = std::array<std::uint64_t, 12>;

State stateOf(const MatchState& match) {
    State state;
    int i = 0;
    for (const Body* body : {&match.ball, &match.red, &match.blue}) {
        for (const double value :
             {body->position.x, body->position.y, body->velocity.x, body->velocity.y}) {
            std::memcpy(&state[i++], &value, sizeof value);
        }
    }
    return state;
}

struct StateHash {
    std::size_t operator()(const State& state) const {
        std::uint64_t h = 0;
        for (const std::uint64_t word : state) h = evoball::mix64(h, word);
        return h;
    }
};

struct MatchCensus {
    bool goal = false;
    std::int64_t framesPlayed = 0;  // what the evolver plays: up to the first goal, or all
    std::int64_t firstRepeat = -1;  // frame whose state was seen before; -1: none
    std::int64_t period = 0;
};

MatchCensus census(const Genotype& red, const Genotype& blue, std::uint32_t clock,
                   std::int64_t steps) {
    Random random;
    MatchState match(std::make_unique<GenotypeController>(red),
                     std::make_unique<GenotypeController>(blue), random,
                     CalendarClock::fixed(clock));
    match.kickOff();
    FrameCounters counters;
    std::unordered_map<State, std::int64_t, StateHash> seen;
    seen.reserve(static_cast<std::size_t>(steps) + 1);
    seen.emplace(stateOf(match), 0);
    MatchCensus result;
    for (std::int64_t frame = 1; frame <= steps; ++frame) {
        if (advanceFrame(match, counters) != StepResult::playOn) {
            result.goal = true;
            result.framesPlayed = frame;
            return result;
        }
        if (result.firstRepeat < 0) {
            const auto [at, isNew] = seen.emplace(stateOf(match), frame);
            if (!isNew) {
                result.firstRepeat = frame;
                result.period = frame - at->second;
            }
        }
    }
    result.framesPlayed = steps;
    return result;
}

void report(const char* group, const std::vector<MatchCensus>& matches, std::int64_t steps) {
    std::int64_t goalless = 0, repeating = 0, fixedPoints = 0, played = 0, saved = 0;
    std::vector<std::int64_t> firsts, periods;
    for (const MatchCensus& m : matches) {
        played += m.framesPlayed;
        if (m.goal) continue;
        ++goalless;
        if (m.firstRepeat < 0) continue;
        ++repeating;
        if (m.period == 1) ++fixedPoints;
        firsts.push_back(m.firstRepeat);
        periods.push_back(m.period);
        saved += steps - m.firstRepeat;
    }
    const auto median = [](std::vector<std::int64_t> v) -> std::int64_t {
        if (v.empty()) return -1;
        std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
        return v[v.size() / 2];
    };
    std::printf(
        "%s: %zu matches, %lld without a goal, %lld of them repeat a state "
        "(%lld a fixed point); first repeat at frame %lld (median), cycle %lld "
        "(median, longest %lld); fast-forwarding saves %.2f %% of the %lld frames "
        "played\n",
        group, matches.size(), static_cast<long long>(goalless), static_cast<long long>(repeating),
        static_cast<long long>(fixedPoints), static_cast<long long>(median(firsts)),
        static_cast<long long>(median(periods)),
        static_cast<long long>(periods.empty() ? -1
                                               : *std::max_element(periods.begin(), periods.end())),
        played > 0 ? 100.0 * static_cast<double>(saved) / static_cast<double>(played) : 0.0,
        static_cast<long long>(played));
}

}  // namespace

}  // namespace evoball

using namespace evoball;

int main(int argc, char** argv) {
    if (argc < 2 || argc > 4) {
        std::fprintf(stderr,
                     "usage: cycle_census HALL_OF_FAME_FOLDER [GENERATIONS_APART] [STEPS]\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    const int apart = argc > 2 ? std::max(1, std::atoi(argv[2])) : 100;
    const std::int64_t steps = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3000;
    std::vector<Genotype> champions;
    Random random;
    for (int g = 0;; ++g) {
        char name[64];
        std::snprintf(name, sizeof name, "generation-%04d.txt", g);
        const std::filesystem::path path = folder / name;
        if (!std::filesystem::exists(path)) break;
        champions.push_back(
            GenotypeController(path.c_str(), random, CalendarClock::fixed(1)).genotype());
    }
    if (champions.size() < 9) {
        std::fprintf(stderr, "cycle_census: fewer than 9 champions in %s\n", folder.c_str());
        return 1;
    }
    std::vector<MatchCensus> late;
    for (std::size_t g = 8; g < champions.size(); g += static_cast<std::size_t>(apart)) {
        for (std::size_t back = 1; back <= 8; ++back) {
            const std::uint32_t clock = static_cast<std::uint32_t>(evoball::mix64(g, back));
            late.push_back(census(champions[g], champions[g - back], clock, steps));
            late.push_back(census(champions[g - back], champions[g], clock ^ 1u, steps));
        }
    }
    report("champions against the 8 before them", late, steps);

    std::vector<MatchCensus> first;
    std::uint64_t draw = 0;
    for (int m = 0; m < 1000; ++m) {
        Genotype pair[2];
        for (Genotype& bits : pair) {
            for (auto& bit : bits) bit = (evoball::mix64(draw++) >> 17) & 1;
        }
        first.push_back(
            census(pair[0], pair[1], static_cast<std::uint32_t>(evoball::mix64(m)), steps));
    }
    report("random genotypes", first, steps);
    return 0;
}
