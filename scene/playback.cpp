#include "scene/playback.hpp"

#include <utility>

#include "sim/frame.hpp"

namespace evoball {

namespace {

// The frame's size and radii come from the match; a trace does not hold them
// and is always of the game's own field.
void takeGeometry(SceneFrame& frame, const MatchState& match) {
    frame.fieldSize = match.fieldSize;
    frame.ballRadius = match.ballRadius;
    frame.playerRadius = match.playerRadius;
}

// The trail behind the ball of the state that follows `previous`: a goal
// state is followed by a kick-off, which starts a new trail.
void extendTrail(BallTrail& trail, const TraceRow& previous) {
    if (previous.result != static_cast<int>(StepResult::playOn)) {
        trail.clear();
    } else {
        trail.push(previous.ballPosition);
    }
}

// The goals up to and including a row, counted into the frame.
void countGoals(SceneFrame& frame, const TraceRow& row) {
    if (row.result == static_cast<int>(StepResult::leftGoal)) ++frame.redGoals;
    if (row.result == static_cast<int>(StepResult::rightGoal)) ++frame.blueGoals;
}

}  // namespace

LivePlayback::LivePlayback(std::unique_ptr<Random> ownGenerator, std::unique_ptr<Controller> red,
                           std::unique_ptr<Controller> blue, CalendarClock clock)
    : generator(std::move(ownGenerator)),
      match(std::move(red), std::move(blue), *generator, clock) {
    takeGeometry(shown, match);
    match.kickOff();
    showKickOff();
}

void LivePlayback::showKickOff() {
    counters = FrameCounters{};
    shown.state = traceRowOf(match, 0, StepResult::playOn);
    shown.redGoals = shown.blueGoals = 0;
    shown.trail.clear();
}

bool LivePlayback::advance() {
    extendTrail(shown.trail, shown.state);
    const std::uint64_t step = shown.state.step + 1;
    advanceFrame(match, counters, [&](const MatchState& stepped, StepResult result) {
        shown.state = traceRowOf(stepped, step, result);
    });
    shown.redGoals = counters.leftGoals;
    shown.blueGoals = counters.rightGoals;
    return true;
}

void LivePlayback::restart() {
    // A ticking clock starts again from its first second: the same match.
    match.clock.framesCounted = 0;
    match.kickOff();
    showKickOff();
}

ReplayPlayback::ReplayPlayback(std::vector<TraceRow> traceRows) : rows(std::move(traceRows)) {
    SceneFrame counted;
    for (const TraceRow& row : rows) {
        countGoals(counted, row);
        redGoalsUpTo.push_back(counted.redGoals);
        blueGoalsUpTo.push_back(counted.blueGoals);
    }
    show(0);
}

void ReplayPlayback::show(std::size_t row) {
    index = row;
    shown.state = rows[row];
    shown.redGoals = redGoalsUpTo[row];
    shown.blueGoals = blueGoalsUpTo[row];
    // The trail is rebuilt from the rows, so stepping back shows the same
    // picture as arriving there forwards.
    shown.trail.clear();
    std::size_t first = row;
    while (first > 0 && row - first < BallTrail::capacity &&
           rows[first - 1].result == static_cast<int>(StepResult::playOn)) {
        --first;
    }
    for (std::size_t i = first; i < row; ++i) shown.trail.push(rows[i].ballPosition);
}

bool ReplayPlayback::advance() {
    if (index + 1 >= rows.size()) return false;
    show(index + 1);
    return true;
}

bool ReplayPlayback::retreat() {
    if (index == 0) return false;
    show(index - 1);
    return true;
}

StreamedReplay::StreamedReplay(const std::string& tracePath) : reader(tracePath) {
    if (!reader.next(shown.state)) {
        problem_ = reader.problem();
        return;
    }
    countGoals(shown, shown.state);
}

bool StreamedReplay::advance() {
    TraceRow row;
    if (!reader.next(row)) {
        problem_ = reader.problem();
        return false;
    }
    // The trail as ReplayPlayback rebuilds it: the rows since the latest
    // goal, up to the trail's capacity.
    extendTrail(shown.trail, shown.state);
    shown.state = row;
    countGoals(shown, row);
    return true;
}

}  // namespace evoball
