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
    }
    batchReady.notify_all();
    for (std::thread& w : workers) w.join();
}

void MatchPool::start(const std::vector<MatchPlan>& batchPlans, std::int64_t batchSteps) {
    {
        std::lock_guard<std::mutex> lock(mutex);
        plans = &batchPlans;
        steps = batchSteps;
        outcomes.assign(batchPlans.size(), MatchOutcome{});
        nextPlan.store(0);
        done.store(0);
        ++batch;
    }
    batchReady.notify_all();
}

std::vector<MatchOutcome> MatchPool::finish(const std::function<void(std::size_t)>& onProgress,
                                            double interval) {
    const std::size_t total = plans->size();
    const auto period = std::chrono::duration<double>(interval);
    // Finished when every outcome is in and no worker is still inside the
    // batch, so none can touch the next batch's counter with this one's plans.
    const auto finished = [&] { return done.load() == total && active == 0; };
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        if (onProgress) {
            if (batchDone.wait_for(lock, period, finished)) break;
            onProgress(done.load());
        } else {
            batchDone.wait(lock, finished);
            break;
        }
    }
    plans = nullptr;
    return std::move(outcomes);
}

void MatchPool::work() {
    std::size_t seen = 0;
    for (;;) {
        const std::vector<MatchPlan>* batchPlans;
        std::int64_t batchSteps;
        {
            std::unique_lock<std::mutex> lock(mutex);
            batchReady.wait(lock, [&] { return stopping || batch != seen; });
            if (stopping) return;
            seen = batch;
            if (!plans) continue;  // woke only after the batch was finished
            batchPlans = plans;
            batchSteps = steps;
            ++active;
        }
        const std::size_t total = batchPlans->size();
        for (;;) {
            const std::size_t i = nextPlan.fetch_add(1);
            if (i >= total) break;
            const MatchPlan& p = (*batchPlans)[i];
            outcomes[i] = playMatch(*p.red, *p.blue, p.clockSecond, batchSteps);
            done.fetch_add(1);
        }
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
