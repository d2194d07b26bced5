#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "controller/genotype.hpp"
#include "perception/direction_table.hpp"
#include "perception/feature_vector.hpp"
#include "sim/frame.hpp"
#include "match/trace_row.hpp"

namespace evoball::python {

// A side whose force comes from outside the match: set before each step,
// in field coordinates, and handed to the physics as a controller's answer,
// which normalises it as it normalises a genotype's.
class GivenForce : public Controller {
public:
    Vec2 next;  // the force of the next step, field coordinates; (0, 0) stands still

    void decide(Vec2& force, const Body&, const Body&, const Body&, Vec2, bool) override {
        force = next;
    }
};

// A force in a side's own view (blue sees the field mirrored left to right)
// in field coordinates: blue's x changes sign, as a genotype controller's
// answer for blue does.
inline Vec2 fieldForce(Vec2 ownView, bool isRed) {
    if (!isRed) ownView.x = -ownView.x;
    return ownView;
}

// What a side perceives before a step, exactly as its genotype controller
// would: the 16 direction entries, the 128 features, and the three bodies
// in the side's view.
struct Observation {
    DirectionTable directions;
    FeatureVector features;
    SideView view;
};

// One match as evoball-run plays it (its own generator, the clock fixed,
// one kick-off) stepped through advanceFrame; either side is a genotype
// controller or a GivenForce set before each step.
struct SteppedMatch {
    Random random;  // before match, which keeps a pointer to it
    // Before match, whose construction sets them.
    GivenForce* givenRed = nullptr;   // red's GivenForce, null for a genotype
    GivenForce* givenBlue = nullptr;  // blue's, likewise
    MatchState match;
    FrameCounters counters;  // right-edge goals are blue's, left-edge goals red's
    // The trace row of the latest frame: the match as its step left it,
    // which after a goal is the state before the kick-off that followed.
    std::array<double, traceValueCount> shown{};
    // Whether every frame's row is kept in rows (a trace of the whole match).
    bool recording = false;
    bool ticking = false;  // the clock ticks from the second given, else it stays
    // From the kick-off on, traceColumns doubles per frame: step, result
    // and the 16 values, as evoball-run --trace writes them.
    std::vector<double> rows;

    static constexpr int traceColumns = traceValueCount + 2;

    // A null genotype gives that side a GivenForce.
    // With ticking, the clock ticks from `clock` as evoball-run --clock-from's
    // does; otherwise it is fixed, as --clock.
    SteppedMatch(const Genotype* red, const Genotype* blue, std::uint32_t clock, bool record,
                 bool ticking = false);

    GivenForce* given(bool isRed) const { return isRed ? givenRed : givenBlue; }

    // Starts over: the clock fixed at `clock`, a kick-off, counters and
    // record cleared.
    void restart(std::uint32_t clock);

    // One frame; the given forces must have been set.
    StepResult step();

    Observation observe(bool isRed) const;

private:
    void keepRow(StepResult result);
};

}  // namespace evoball::python
