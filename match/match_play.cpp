#include "match/match_play.hpp"

#include <pthread.h>

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "controller/genotype_controller.hpp"
#include "sim/frame.hpp"

namespace evoball {

namespace {

using Rally = std::vector<FrameProgress>;

// The threads' rally buffers, one a thread, kept from match to match so that
// a match does not grow a fresh one, and freed when the thread ends. Held
// under a pthread key rather than as thread_local objects: glibc ends the
// process when it cannot record a thread_local's destructor, where a match
// that finds no memory must fail as std::bad_alloc (one line and status 1).
class ThreadRallies {
public:
    ThreadRallies() {
        if (pthread_key_create(&key, [](void* held) { delete static_cast<Rally*>(held); }) != 0) {
            throw std::bad_alloc();
        }
    }

    Rally& mine() {
        if (void* held = pthread_getspecific(key)) return *static_cast<Rally*>(held);
        auto made = std::make_unique<Rally>();
        if (pthread_setspecific(key, made.get()) != 0) throw std::bad_alloc();
        return *made.release();
    }

private:
    pthread_key_t key{};
};

// The calling thread's rally buffer. Out of line so that a match looks it up
// once: inside a shared object (the Python module) every lookup of the
// thread's own data is a call into the dynamic linker, too dear once per
// frame (docs/replay.md has the figures).
[[gnu::noinline]] Rally& threadRally() {
    static ThreadRallies rallies;  // no destructor to run: the key lives as long as the process
    return rallies.mine();
}

// The match playMatch and scoreMatch play: kicked off, its own generator
// and the clock fixed.
struct FixedClockMatch {
    Random random;
    MatchState match;

    FixedClockMatch(const Genotype& red, const Genotype& blue, std::uint32_t clockSecond)
        : match(std::make_unique<GenotypeController>(red), std::make_unique<GenotypeController>(blue),
                random, CalendarClock::fixed(clockSecond)) {
        match.kickOff();
    }
};

}  // namespace

bool replayRally(std::span<const FrameProgress> rally, StepResult firstGoal, std::int64_t s,
                 std::int64_t steps, FrameCounters& counters, MatchOutcome& outcome,
                 const std::function<bool()>* stopRequested) {
    std::int32_t& scorer =
        firstGoal == StepResult::rightGoal ? counters.rightGoals : counters.leftGoals;
    const FrameProgress* const frames = rally.data();
    const auto period = static_cast<std::int64_t>(rally.size());
    // The sums in locals, which nothing else can reach, so that each frame
    // is two additions in registers, each waiting only for the one before
    // it on the same side; the order of the additions is that of playing.
    double red = outcome.redProgress;
    double blue = outcome.blueProgress;
    std::int64_t frame = 0;  // the next frame of the rally to add
    bool stopped = false;
    while (s < steps) {
        const std::int64_t look = s + std::min(steps - s, replayedFramesBetweenLooks);
        while (s < look) {
            // Up to the rally's end or the look, whichever comes first.
            const std::int64_t end = frame + std::min(period - frame, look - s);
            s += end - frame;
            for (; frame < end; ++frame) {
                red += frames[frame].red;
                blue += frames[frame].blue;
            }
            if (frame == period) {
                wrappingIncrement(scorer);
                frame = 0;
            }
        }
        if (s < steps && stopRequested != nullptr && (*stopRequested)()) {
            stopped = true;
            break;
        }
    }
    outcome.redProgress = red;
    outcome.blueProgress = blue;
    if (stopped) return false;
    outcome.redGoals = counters.leftGoals;
    outcome.blueGoals = counters.rightGoals;
    return true;
}

namespace {

// The match of playMatch; stopRequested, when set, is asked at the looks
// that playMatchUnlessStopped describes.
std::optional<MatchOutcome> playFixedClockMatch(const Genotype& red, const Genotype& blue,
                                                std::uint32_t clockSecond, std::int64_t steps,
                                                const std::function<bool()>* stopRequested) {
    FixedClockMatch fixed(red, blue, clockSecond);
    MatchState& match = fixed.match;
    const double width = match.fieldSize.x;
    // Nothing but the frames below touches the match.
    const ConstantsCheck check = constantsCheckOnce(match);
    FrameCounters counters;
    MatchOutcome outcome;
    const auto stopped = [&] { return stopRequested != nullptr && (*stopRequested)(); };

    // With the clock fixed, every kick-off reseeds the generator with the
    // same second and draws the same places, and genotype controllers keep
    // nothing from one decision to the next: the match after a goal's
    // kick-off is the very state the match started from. So the first rally
    // repeats, frame for frame, until the match ends. It is played once and
    // its frames are then replayed in order, which adds the same progress
    // values in the same order and counts the same goals as playing on.
    // Both loops run in stretches between two looks at the stop request;
    // the stretches change nothing in the order of the additions.

    // The frame is advanceFrame's, inlined with a look that does nothing;
    // the sums are kept in locals until the rally ends (see replayRally).
    // Frame s of the rally goes into rally[s]: the buffer is sized once for
    // the longest rally the match may keep and then only written.
    std::vector<FrameProgress>& rally = threadRally();
    const auto kept =
        static_cast<std::size_t>(std::clamp<std::int64_t>(steps, 0, longestReplayedRally));
    if (rally.size() < kept) rally.resize(kept);
    FrameProgress* const frames = rally.data();
    double redSum = 0.0, blueSum = 0.0;
    StepResult firstGoal = StepResult::playOn;
    std::int64_t s = 0;
    while (s < steps && firstGoal == StepResult::playOn) {
        const std::int64_t look = s + std::min(steps - s, playedFramesBetweenLooks);
        for (; s < look; ++s) {
            const StepResult result =
                advanceFrame(match, counters, [](const MatchState&, StepResult) {}, check);
            const FrameProgress p = frameProgress(match.ball.position.x, width);
            redSum += p.red;
            blueSum += p.blue;
            if (s < longestReplayedRally) {
                frames[s] = p;
                if (result != StepResult::playOn) {
                    firstGoal = result;
                    ++s;
                    break;
                }
            }
        }
        if (firstGoal == StepResult::playOn && s < steps && stopped()) return std::nullopt;
    }
    outcome.redProgress = redSum;
    outcome.blueProgress = blueSum;
    if (firstGoal != StepResult::playOn &&
        !replayRally(std::span<const FrameProgress>(frames, static_cast<std::size_t>(s)),
                     firstGoal, s, steps, counters, outcome, stopRequested)) {
        return std::nullopt;
    }
    outcome.redGoals = counters.leftGoals;
    outcome.blueGoals = counters.rightGoals;
    return outcome;
}

}  // namespace

MatchOutcome playMatch(const Genotype& red, const Genotype& blue, std::uint32_t clockSecond,
                       std::int64_t steps) {
    return *playFixedClockMatch(red, blue, clockSecond, steps, nullptr);
}

std::optional<MatchOutcome> playMatchUnlessStopped(const Genotype& red, const Genotype& blue,
                                                   std::uint32_t clockSecond, std::int64_t steps,
                                                   const std::function<bool()>& stopRequested) {
    return playFixedClockMatch(red, blue, clockSecond, steps, &stopRequested);
}

FrameCounters scoreMatch(const Genotype& red, const Genotype& blue, std::uint32_t clockSecond,
                         std::uint64_t steps) {
    FixedClockMatch fixed(red, blue, clockSecond);
    FrameCounters counters;
    // The first rally repeats until the match ends (see playMatch): after
    // the first goal on frame p, every p-th frame is a goal of the same side
    // and no other frame is.
    for (std::uint64_t s = 0; s < steps; ++s) {
        const StepResult result = advanceFrame(fixed.match, counters);
        if (result == StepResult::playOn) continue;
        const std::uint64_t period = s + 1;
        const std::uint64_t repeats = (steps - period) / period;
        std::int32_t& scorer = result == StepResult::rightGoal ? counters.rightGoals : counters.leftGoals;
        // scorer + repeats, wrapping around 2^32 as repeated increments would.
        scorer = static_cast<std::int32_t>(static_cast<std::uint32_t>(scorer) +
                                           static_cast<std::uint32_t>(repeats));
        break;
    }
    counters.steps = static_cast<std::int32_t>(static_cast<std::uint32_t>(steps));
    return counters;
}

}  // namespace evoball
