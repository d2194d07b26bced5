#pragma once

// The golden matches: fixed scenarios whose every step is hashed. Their
// hashes pin the order of every floating-point operation of the step (any
// change of grouping, ordering or fusing changes them), and every build, the
// native ones and the page's WebAssembly, must give the same ones.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "controller/genotype_controller.hpp"
#include "sim/frame.hpp"
#include "tests/support/test_support.hpp"

namespace evoball {

// Runs towards the ball, with a fixed sideways bias, so that contacts, walls
// and goals all occur in a few thousand steps.
class ChaserController : public Controller {
public:
    explicit ChaserController(double bias) : bias(bias) {}
    void decide(Vec2& force, const Body& self, const Body& ball, const Body&, Vec2, bool) override {
        force = difference(ball.position, self.position);
        force.y = force.y + bias;
    }

private:
    double bias;
};

struct GoldenRun {
    std::uint64_t hash;
    std::int32_t steps, right, left;
};

inline GoldenRun runGolden(std::unique_ptr<Controller> red, std::unique_ptr<Controller> blue,
                           int frames, std::uint32_t second = 1234567) {
    Random random;
    MatchState match(std::move(red), std::move(blue), random, CalendarClock::fixed(second));
    match.kickOff();
    FrameCounters counters;
    StateHash everyStep;
    for (int i = 0; i < frames; ++i) {
        advanceFrame(match, counters);
        everyStep.add(match);
    }
    return {everyStep.value(), counters.steps, counters.rightGoals, counters.leftGoals};
}

// One golden match and what it must give.
struct GoldenCase {
    const char* name;
    GoldenRun expected;
    // Plays the match; dataFolder holds golden-red.txt and golden-blue.txt.
    GoldenRun (*play)(const std::string& dataFolder);
};

inline const std::array<GoldenCase, 3>& goldenCases() {
    static const std::array<GoldenCase, 3> cases{{
        {"FixedForcesForFourThousandSteps",
         {11991960887780645519ull, 4000, 0, 0},
         [](const std::string&) {
             return runGolden(std::make_unique<FixedForceController>(Vec2{-3, 1}),
                              std::make_unique<FixedForceController>(Vec2{0.5, -0.25}), 4000);
         }},
        {"ChasersWithContactsAndGoals",
         {13976503645311229713ull, 5000, 6, 0},
         [](const std::string&) {
             return runGolden(std::make_unique<ChaserController>(0.5),
                              std::make_unique<ChaserController>(-2.0), 5000);
         }},
        {"TwoGenotypeControllersThroughTheFrameFunction",
         {3017819198918368499ull, 5000, 6, 0},
         [](const std::string& data) {
             Random random;
             auto red = std::make_unique<GenotypeController>(
                 (data + "/golden-red.txt").c_str(), random, CalendarClock::fixed(777));
             auto blue = std::make_unique<GenotypeController>(
                 (data + "/golden-blue.txt").c_str(), random, CalendarClock::fixed(777));
             return runGolden(std::move(red), std::move(blue), 5000, 777);
         }},
    }};
    return cases;
}

}  // namespace evoball
