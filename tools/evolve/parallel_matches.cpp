#include "tools/evolve/parallel_matches.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

std::vector<MatchOutcome> playAll(const std::vector<MatchPlan>& plans, std::int64_t steps,
                                  int jobs, const std::function<void(std::size_t)>& onProgress,
                                  double interval) {
    std::vector<MatchOutcome> outcomes(plans.size());
    std::atomic<std::size_t> nextPlan{0};
    std::atomic<std::size_t> done{0};
    std::mutex finishedMutex;
    std::condition_variable finished;

    const auto work = [&] {
        for (;;) {
            const std::size_t i = nextPlan.fetch_add(1, std::memory_order_relaxed);
            if (i >= plans.size()) return;
            const MatchPlan& p = plans[i];
            outcomes[i] = playMatch(*p.red, *p.blue, p.clockSecond, steps);
            if (done.fetch_add(1, std::memory_order_acq_rel) + 1 == plans.size()) {
                std::lock_guard<std::mutex> lock(finishedMutex);
                finished.notify_one();
            }
        }
    };

    const std::size_t threads =
        std::min<std::size_t>(static_cast<std::size_t>(std::max(jobs, 1)), plans.size());
    std::vector<std::thread> workers;
    workers.reserve(threads);
    for (std::size_t t = 0; t < threads; ++t) workers.emplace_back(work);

    if (onProgress) {
        const auto period = std::chrono::duration<double>(interval);
        std::unique_lock<std::mutex> lock(finishedMutex);
        while (!finished.wait_for(lock, period, [&] { return done.load() == plans.size(); })) {
            onProgress(done.load());
        }
    }
    for (std::thread& w : workers) w.join();
    return outcomes;
}
