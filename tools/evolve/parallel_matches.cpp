/*
 * Plays batches of matches on threads that live as long as the pool. start() publishes a batch
 * under the mutex and wakes the workers, which claim plans through an atomic counter without
 * locking, and finish() waits for the last of them and hands the outcomes over. Calls must
 * alternate, start() then finish(), because a worker inside a batch reads the plans without the
 * lock.
 */
#include "tools/evolve/parallel_matches.hpp"

#include <chrono>

MatchPool::MatchPool(int jobs) {
    const int count = jobs < 1 ? 1 : jobs;
    workers.reserve(static_cast<std::size_t>(count));
    for (int t = 0; t < count; ++t) workers.emplace_back([this] { work(); });
}

MatchPool::~MatchPool() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
        nextPlan.store(plans.size());  // no worker claims another match
    }
    batchReady.notify_all();
    for (std::thread& w : workers) w.join();
}

void MatchPool::start(const std::vector<MatchPlan>& batchPlans, std::int64_t batchSteps) {
    {
        std::lock_guard<std::mutex> lock(mutex);
        plans = batchPlans;
        steps = batchSteps;
        outcomes.assign(plans.size(), MatchOutcome{});
        nextPlan.store(0);
        done.store(0);
        // A worker compares this number with the last one it saw, so it enters each batch at most
        // once.
        ++batch;
        inPlay = true;
    }
    batchReady.notify_all();
}

// The progress callback runs with the mutex held. Workers go on claiming and playing matches
// meanwhile, but one that runs out of plans waits for the callback to return before it can leave
// the batch.
std::vector<MatchOutcome> MatchPool::finish(const std::function<void(std::size_t)>& onProgress,
                                            double interval) {
    const auto period = std::chrono::duration<double>(interval);
    // Finished when every outcome is in and no worker is still inside the
    // batch, so none can touch the next batch's counter or plans.
    std::unique_lock<std::mutex> lock(mutex);
    const std::size_t total = plans.size();
    const auto finished = [&] { return done.load() == total && active == 0; };
    for (;;) {
        if (onProgress) {
            if (batchDone.wait_for(lock, period, finished)) break;
            onProgress(done.load());
        } else {
            batchDone.wait(lock, finished);
            break;
        }
    }
    inPlay = false;
    return std::move(outcomes);
}

void MatchPool::work() {
    std::size_t seen = 0;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(mutex);
            batchReady.wait(lock, [&] { return stopping || batch != seen; });
            if (stopping) return;
            seen = batch;
            // The other workers may have played the whole batch before this one woke. Entering now
            // could have it reading plans while start() replaces them.
            if (!inPlay) continue;  // woke only after the batch was finished
            ++active;
        }
        const std::size_t total = plans.size();
        for (;;) {
            // Each worker overshoots the end once, and that claim is simply dropped.
            const std::size_t i = nextPlan.fetch_add(1);
            if (i >= total) break;
            const MatchPlan& p = plans[i];
            outcomes[i] = playMatch(*p.red, *p.blue, p.clockSecond, steps);
            done.fetch_add(1);
        }
        // Lowering the count under the mutex keeps finish() from missing the wake-up between
        // testing its condition and going to sleep.
        std::lock_guard<std::mutex> lock(mutex);
        if (--active == 0) batchDone.notify_one();
    }
}

std::vector<MatchOutcome> playAll(const std::vector<MatchPlan>& plans, std::int64_t steps,
                                  int jobs) {
    MatchPool pool(jobs);
    pool.start(plans, steps);
    return pool.finish(nullptr, 0.0);
}
