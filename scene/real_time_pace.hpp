#pragma once

#include <chrono>
#include <cstdint>

namespace evoball {

// How many steps are due at a moment of the monotonic clock: at speed 1, one
// step per 0.03 s of wall time, counted from the latest change of speed or of
// pause, so the pace does not drift with the frame rate. Frames that come
// slowly get several steps each; frames that come quickly get none.
class RealTimePace {
public:
    using Clock = std::chrono::steady_clock;

    // Slowest and fastest speed that halving and doubling reach; 0 (as fast
    // as possible) lies beyond the fastest.
    static constexpr double slowest = 1.0 / 64.0;
    static constexpr double fastest = 64.0;

    RealTimePace(double speed, bool paused, Clock::time_point now);

    // Steps to take now for the pace to hold, stepsTaken being the steps
    // taken since the pace was made. Never negative; always 0 while paused
    // or at speed 0 (whose steps the caller takes as time allows).
    std::uint64_t due(Clock::time_point now, std::uint64_t stepsTaken) const;

    double speed() const { return speed_; }
    bool paused() const { return paused_; }

    void setPaused(bool paused, Clock::time_point now, std::uint64_t stepsTaken);
    // Doubles the speed, up to fastest; as fast as possible stays so.
    void faster(Clock::time_point now, std::uint64_t stepsTaken);
    // Halves the speed, down to slowest; from 0 back to fastest.
    void slower(Clock::time_point now, std::uint64_t stepsTaken);
    // Sets the speed: 0 (as fast as possible) or from slowest to fastest.
    void setSpeed(double speed, Clock::time_point now, std::uint64_t stepsTaken);
    // Starts counting afresh from now: the steps that a slow frame left
    // undone are given up rather than caught up later.
    void rebase(Clock::time_point now, std::uint64_t stepsTaken);

private:
    double speed_;
    bool paused_;
    Clock::time_point anchorTime;
    std::uint64_t anchorSteps = 0;
};

}  // namespace evoball
