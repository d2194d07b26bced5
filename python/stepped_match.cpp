/*
 * Steps one match frame by frame and keeps the values of its latest frame, plus a growing trace if
 * recording. The constructor and restart() kick off and write row 0; step() adds a row from the
 * callback it gives advanceFrame. Each path refreshes shown before keepRow, which copies it.
 */
#include "python/stepped_match.hpp"

#include <memory>

#include "controller/genotype_controller.hpp"

namespace evoball::python {

namespace {

std::unique_ptr<Controller> sideController(const Genotype* bits, GivenForce*& given) {
    if (bits != nullptr) return std::make_unique<GenotypeController>(*bits);
    auto force = std::make_unique<GivenForce>();
    // Kept as a raw pointer because the returned Controller owns the object; it is valid only
    // while that controller lives.
    given = force.get();
    return force;
}

}  // namespace

SteppedMatch::SteppedMatch(const Genotype* red, const Genotype* blue, std::uint32_t clock,
                           bool record, bool ticking)
    : match(sideController(red, givenRed), sideController(blue, givenBlue), random,
            ticking ? CalendarClock::ticking(clock) : CalendarClock::fixed(clock)),
      recording(record),
      ticking(ticking) {
    match.kickOff();
    shown = traceValues(match);
    keepRow(StepResult::playOn);
}

void SteppedMatch::restart(std::uint32_t clock) {
    match.clock = ticking ? CalendarClock::ticking(clock) : CalendarClock::fixed(clock);
    match.kickOff();
    counters = FrameCounters{};
    shown = traceValues(match);
    // Must precede keepRow, which numbers a row by the size of rows.
    rows.clear();
    keepRow(StepResult::playOn);
}

StepResult SteppedMatch::step() {
    return advanceFrame(match, counters, [this](const MatchState& stepped, StepResult result) {
        shown = traceValues(stepped);
        keepRow(result);
    });
}

// On entry rows holds whole rows only: with 18 columns, 36 doubles make this row 2.
void SteppedMatch::keepRow(StepResult result) {
    if (!recording) return;
    // The frame number as evoball-run counts it, from the kick-off's row 0;
    // the 32-bit step counter would wrap.
    rows.push_back(static_cast<double>(rows.size() / traceColumns));
    rows.push_back(static_cast<double>(static_cast<int>(result)));
    rows.insert(rows.end(), shown.begin(), shown.end());
}

// Reads the live match, not shown, so after a goal it sees the new kick-off.
Observation SteppedMatch::observe(bool isRed) const {
    const Body& self = isRed ? match.red : match.blue;
    const Body& opponent = isRed ? match.blue : match.red;
    Observation seen;
    computeFeatures(seen.features, seen.directions, self, match.ball, opponent, match.fieldSize,
                    isRed);
    seen.view = viewOf(self, match.ball, opponent, match.fieldSize.x, isRed);
    return seen;
}

}  // namespace evoball::python
