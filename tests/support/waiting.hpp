#pragma once

#include <chrono>
#include <thread>

namespace evoball {

// How long a test waits for something another process or thread is to do
// (a window, a checkpoint, a file) before it gives up: far beyond what the
// slowest build takes on a machine ten times as busy as usual. Waits end as
// soon as the event comes, so only a test that fails waits this long.
inline constexpr std::chrono::minutes patience{10};

// Asks `happened` every few milliseconds until it is true or `limit` has
// passed on the monotonic clock; whether it came true.
template <typename Event>
bool waitUntil(const Event& happened, std::chrono::steady_clock::duration limit = patience) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (happened()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return happened();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

}  // namespace evoball
