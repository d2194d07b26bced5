// Live and replayed playback show exactly the states that the frame
// function gives, with the score and the ball's trail that go with them.
#include "scene/playback.hpp"

#include <gtest/gtest.h>

#include <memory>

#include "tests/support/played_match.hpp"
#include "tests/support/scratch_folder.hpp"
#include "tests/support/test_support.hpp"

using namespace evoball;

namespace {

// The reference needs one row more than this, since row 0 is the state before any step. The run
// must also be long enough to hold a goal, which the first test checks.
constexpr std::uint64_t frames = 3000;

// Builds a live match from the fixture players with the clock held at one second, so that it can
// be compared row by row with the rows of playedRows.
std::unique_ptr<LivePlayback> livePlayback() {
    auto random = std::make_unique<Random>();
    const CalendarClock clock = CalendarClock::fixed(fixtureSecond);
    auto red = std::make_unique<GenotypeController>(fixtureRed, *random, clock);
    auto blue = std::make_unique<GenotypeController>(fixtureBlue, *random, clock);
    // Moving the unique_ptr hands over ownership but leaves the Random where it is, so the
    // reference given to both controllers still names a living object.
    return std::make_unique<LivePlayback>(std::move(random), std::move(red), std::move(blue),
                                          clock);
}

// Compares bit patterns, so even a difference in the last place fails. Points at or beyond count
// are ignored.
bool sameTrail(const BallTrail& a, const BallTrail& b) {
    if (a.count != b.count) return false;
    for (std::size_t i = 0; i < a.count; ++i) {
        if (bitsOf(a.points[i].x) != bitsOf(b.points[i].x) ||
            bitsOf(a.points[i].y) != bitsOf(b.points[i].y)) {
            return false;
        }
    }
    return true;
}

}  // namespace

TEST(Playback, LiveAndReplayShowTheFrameFunctionsStatesWithScoreAndTrail) {
    const std::vector<TraceRow> reference = playedRows(frames);
    auto live = livePlayback();
    ReplayPlayback replay(reference);
    // Declared before the streamed replay, so the folder object is destroyed after the reader of
    // its file.
    const ScratchFolder folder;
    StreamedReplay streamed(folder.write("t.csv", traceText(reference)));
    ASSERT_EQ(streamed.problem(), "");
    std::int64_t red = 0, blue = 0;
    std::size_t sinceKickOff = 0;  // rows since the latest kick-off row
    bool sawGoal = false;
    // Row 0 is checked before any advance, so 3000 advances cover 3001 rows.
    for (std::uint64_t i = 0; i <= frames; ++i) {
        if (i > 0) {
            ASSERT_TRUE(live->advance());
            ASSERT_TRUE(replay.advance());
            ASSERT_TRUE(streamed.advance()) << streamed.problem();
        }
        const TraceRow& expected = reference[i];
        // The comparison adds 1 or 0. Counting comes before the frames are checked, so a goal must
        // already show in the score on its own row.
        red += expected.result == static_cast<int>(StepResult::leftGoal);
        blue += expected.result == static_cast<int>(StepResult::rightGoal);
        for (const Playback* p : {static_cast<const Playback*>(live.get()),
                                  static_cast<const Playback*>(&replay),
                                  static_cast<const Playback*>(&streamed)}) {
            const SceneFrame& f = p->frame();
            ASSERT_EQ(rowText(f.state), rowText(expected)) << "step " << i;
            ASSERT_EQ(f.redGoals, red);
            ASSERT_EQ(f.blueGoals, blue);
            // The trail holds the positions since the kick-off, at most capacity.
            const std::size_t length = std::min(sinceKickOff, BallTrail::capacity);
            ASSERT_EQ(f.trail.count, length) << "step " << i;
            if (length > 0) {
                // The newest point is the previous row's ball, not the current one. With five rows
                // since the kick-off and room for them, row 5 has points[4] from row 4 and
                // points[0] from row 0.
                ASSERT_EQ(bitsOf(f.trail.points[length - 1].x),
                          bitsOf(reference[i - 1].ballPosition.x));
                ASSERT_EQ(bitsOf(f.trail.points[0].y),
                          bitsOf(reference[i - length].ballPosition.y));
            }
        }
        // The checks above look only at the trail's two ends; this one covers the points between.
        ASSERT_TRUE(sameTrail(live->frame().trail, replay.frame().trail)) << "step " << i;
        ASSERT_TRUE(sameTrail(streamed.frame().trail, replay.frame().trail)) << "step " << i;
        // Updated after the checks, because the row of a goal still carries its rally's trail. The
        // row after it is the kick-off row, with an empty one.
        sinceKickOff = expected.result != 0 ? 0 : sinceKickOff + 1;
        sawGoal = sawGoal || expected.result != 0;
    }
    EXPECT_TRUE(sawGoal) << "the fixture should hold a goal";
    EXPECT_FALSE(replay.advance()) << "a replay ends at its last row";
    EXPECT_EQ(replay.frame().state.step, frames);
    EXPECT_FALSE(streamed.advance());
    EXPECT_EQ(streamed.problem(), "") << "the end of a trace is no problem";
    EXPECT_EQ(streamed.frame().state.step, frames);
    EXPECT_FALSE(live->retreat()) << "a live match does not step back";
}

TEST(Playback, StepsBackToTheSamePicturesAndRestarts) {
    const std::vector<TraceRow> reference = playedRows(frames);
    ReplayPlayback forward(reference);
    ReplayPlayback back(reference);
    while (back.advance()) {
    }
    // The first frame is stored before any advance, so seen[i] is row i.
    std::vector<SceneFrame> seen{forward.frame()};
    while (forward.advance()) seen.push_back(forward.frame());
    // The test comes before the decrement, so the body runs from the last index down to 0 without
    // using a wrapped value.
    for (std::size_t i = seen.size(); i-- > 0;) {
        ASSERT_EQ(rowText(back.frame().state), rowText(seen[i].state));
        ASSERT_TRUE(sameTrail(back.frame().trail, seen[i].trail)) << "step " << i;
        ASSERT_EQ(back.frame().redGoals, seen[i].redGoals);
        ASSERT_EQ(back.frame().blueGoals, seen[i].blueGoals);
        // Moves to row i - 1 for the next pass; at row 0 there is nothing earlier and it must
        // return false.
        ASSERT_EQ(back.retreat(), i > 0);
    }
    forward.restart();
    EXPECT_EQ(rowText(forward.frame().state), rowText(reference[0]));

    auto live = livePlayback();
    for (int i = 0; i < 500; ++i) live->advance();
    live->restart();
    // With its clock fixed, the restarted match is the same match again.
    EXPECT_EQ(rowText(live->frame().state), rowText(reference[0]));
    // A score kept from the first 500 steps would show here.
    EXPECT_EQ(live->frame().redGoals + live->frame().blueGoals, 0);
    for (std::uint64_t i = 1; i <= 200; ++i) {
        live->advance();
        ASSERT_EQ(rowText(live->frame().state), rowText(reference[i]));
    }
}

TEST(Playback, AStreamedReplayEndsAtARowThatIsNotOneAndSaysWhy) {
    const std::vector<TraceRow> reference = playedRows(3);
    const ScratchFolder folder;
    StreamedReplay streamed(folder.write("t.csv", traceText(reference) + "4,0\n"));
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(streamed.advance()) << streamed.problem();
    EXPECT_FALSE(streamed.advance());
    EXPECT_EQ(streamed.problem(), folder / "t.csv" + ": line 6: 2 columns where a trace row has 18");
    EXPECT_EQ(rowText(streamed.frame().state), rowText(reference[3])) << "nothing changes";

    // With a header alone the problem is known from construction, before any advance.
    const StreamedReplay none(folder.write("empty.csv", traceHeader));
    EXPECT_EQ(none.problem(), folder / "empty.csv" + ": the trace has no rows");
}
