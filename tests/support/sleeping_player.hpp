#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>

#include "match/match_play.hpp"

namespace evoball {

// A stand-in for playMatch for the tests of how the pool and the stream
// stop: each match sleeps `length` before it is played, and the matches
// begun are counted. A loaded machine can only make a match longer, never
// shorter, so a test that acts within a match's length of one beginning
// can count what was played instead of timing it.
class SleepingPlayer {
public:
    explicit SleepingPlayer(std::chrono::milliseconds length) : length(length) {}

    MatchPlayer player() {
        return [this](const Genotype& red, const Genotype& blue, std::uint32_t clockSecond,
                      std::int64_t steps, const std::function<bool()>& stopRequested) {
            {
                const std::lock_guard<std::mutex> lock(mutex);
                ++begun_;
            }
            changed.notify_all();
            std::this_thread::sleep_for(length);
            return playMatchUnlessStopped(red, blue, clockSecond, steps, stopRequested);
        };
    }

    // Waits, without a time limit, until `count` matches have begun.
    void waitForBegun(std::size_t count) {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return begun_ >= count; });
    }

    std::size_t begun() {
        const std::lock_guard<std::mutex> lock(mutex);
        return begun_;
    }

private:
    std::chrono::milliseconds length;
    std::mutex mutex;
    std::condition_variable changed;
    std::size_t begun_ = 0;
};

}  // namespace evoball
