#pragma once

#include <chrono>
#include <mutex>
#include <thread>

// How the threads that play matches wait for each other: first by watching
// for the event a few milliseconds, giving the core away in between, and
// only then by sleeping. Waking a sleeping thread can take a large part of a
// millisecond on a busy machine, about a match's time.
namespace evoball {

// How long a thread watches for its event before it sleeps. Longer than the
// usual gap between two batches of a run (the slowest matches of one batch
// and the bookkeeping before the next), short enough that a pool left idle
// soon stops taking turns on the cores.
inline constexpr auto watchFor = std::chrono::milliseconds(3);

// Whether `happened` came true within watchFor, asking often and giving the
// core to any other thread that wants it in between.
template <typename Event>
bool watch(const Event& happened) {
    const auto until = std::chrono::steady_clock::now() + watchFor;
    for (;;) {
        for (int i = 0; i < 64; ++i) {
            if (happened()) return true;
            std::this_thread::yield();
        }
        if (std::chrono::steady_clock::now() >= until) return happened();
    }
}

// The mutex, taken without sleeping: when a batch starts or ends, every
// worker takes it for a moment at about the same time, and a thread that
// sleeps on it waits for the ones before it to wake up in turn.
inline std::unique_lock<std::mutex> take(std::mutex& mutex) {
    while (!mutex.try_lock()) std::this_thread::yield();
    return std::unique_lock<std::mutex>(mutex, std::adopt_lock);
}

}  // namespace evoball
