#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sim/frame.hpp"
#include "sim/match_state.hpp"
#include "scene/scene_frame.hpp"
#include "match/trace_reader.hpp"

namespace evoball {

// What is watched or recorded, one step at a time: a live match or the rows
// of a trace. frame() is the state as the latest step left it, before the
// kick-off that follows a goal, exactly what a trace row holds for that step.
class Playback {
public:
    virtual ~Playback() = default;
    const SceneFrame& frame() const { return shown; }
    // One step on; false (and nothing changes) at the end of a replay, or
    // when the next row of a trace read as it plays is not one (problem()
    // then says why).
    virtual bool advance() = 0;
    // One step back; false (and nothing changes) for a live match or at the
    // first row.
    virtual bool retreat() = 0;
    // Back to step 0: a live match kicks off anew (the same match again when
    // its clock is fixed or ticking), a replay returns to its first row.
    virtual void restart() = 0;
    // Steps there are to show in all, counting step 0; none for a live
    // match or a trace read as it plays, whose length is not known.
    virtual std::uint64_t length() const = 0;
    // Why the latest advance() gave false, when it was not the end of a
    // replay; empty otherwise.
    const std::string& problem() const { return problem_; }

protected:
    SceneFrame shown;
    std::string problem_;
};

// A live match between two controllers, advanced by the shared frame
// function, kicking off with its own generator and the given clock; the
// match is kicked off once at construction.
class LivePlayback : public Playback {
public:
    LivePlayback(std::unique_ptr<Random> generator, std::unique_ptr<Controller> red,
                 std::unique_ptr<Controller> blue, CalendarClock clock);
    bool advance() override;
    bool retreat() override { return false; }
    void restart() override;
    std::uint64_t length() const override { return 0; }

private:
    std::unique_ptr<Random> generator;  // the match points to it
    MatchState match;
    FrameCounters counters;

    void showKickOff();
};

// The rows of a trace, one per step.
class ReplayPlayback : public Playback {
public:
    explicit ReplayPlayback(std::vector<TraceRow> rows);
    bool advance() override;
    bool retreat() override;
    void restart() override { show(0); }
    std::uint64_t length() const override { return rows.size(); }

private:
    std::vector<TraceRow> rows;
    std::vector<std::int64_t> redGoalsUpTo;   // red's goals in rows 0..i
    std::vector<std::int64_t> blueGoalsUpTo;  // blue's goals in rows 0..i
    std::size_t index = 0;

    void show(std::size_t row);
};

// The rows of a trace as they are read, forwards only: one row and the
// trail behind it in memory, so a trace of any length is played in the same
// memory, and no row is read before it is shown. What ReplayPlayback shows
// at each row, it shows too. Cannot go back or restart.
class StreamedReplay : public Playback {
public:
    // Reads the first row; if there is none, problem() says why.
    explicit StreamedReplay(const std::string& tracePath);
    bool advance() override;
    bool retreat() override { return false; }
    void restart() override {}
    std::uint64_t length() const override { return 0; }

private:
    TraceReader reader;
};

}  // namespace evoball
