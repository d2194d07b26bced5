#include "tools/common/match_pool.hpp"

#include <chrono>
#include <cstring>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>

#include "tools/common/thread_waiting.hpp"

namespace evoball {

MatchPool::MatchPool(int threads, MatchPlayer player)
    : threadLimit(threads < 1 ? 1 : static_cast<std::size_t>(threads)), play(std::move(player)) {}

MatchPool::~MatchPool() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
        closing.store(true);
        nextJob.store(jobs.size());  // no worker claims another match
    }
    batchReady.notify_all();
    for (std::thread& w : workers) w.join();
}

void MatchPool::addWorkers(std::size_t wanted) {
    const std::size_t target = std::min(wanted, threadLimit);
    while (workers.size() < target) {
        try {
            // A new worker has seen every batch so far: it joins the next one.
            workers.emplace_back([this, seen = batch] { work(seen); });
        } catch (const std::system_error& error) {
            throw std::runtime_error("cannot start worker thread " + std::to_string(workers.size() + 1) +
                                     " of " + std::to_string(target) + ": " +
                                     std::strerror(error.code().value()));
        }
    }
}

void MatchPool::start(std::span<const Genotype> batchTable, std::vector<MatchJob> batchJobs) {
    for (const MatchJob& job : batchJobs) {
        if (job.red >= batchTable.size() || job.blue >= batchTable.size()) {
            throw std::out_of_range("a match names genotype " + std::to_string(std::max(job.red, job.blue)) +
                                    " of a table of " + std::to_string(batchTable.size()));
        }
    }
    addWorkers(batchJobs.size());
    {
        const std::unique_lock<std::mutex> lock = take(mutex);
        table = batchTable;
        jobs = std::move(batchJobs);
        outcomes.assign(jobs.size(), MatchOutcome{});
        nextJob.store(0);
        done.store(0);
        ++batch;
        inPlay = true;
        published.store(batch);
    }
    batchReady.notify_all();
}

std::vector<MatchOutcome> MatchPool::finish(const std::function<void(std::size_t)>& onProgress,
                                            double interval) {
    const auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(interval));
    // Finished when every outcome is in and no worker is still inside the
    // batch, so none can touch the next batch's counter or jobs.
    const std::size_t total = jobs.size();
    const auto finished = [&] { return done.load() == total && active.load() == 0; };
    const auto handedOut = [&] { return nextJob.load() >= total; };
    // Once the last job is handed out, the batch ends within a match or so:
    // this thread watches for that instead of sleeping through it (a worker
    // wakes it when it finds nothing left to claim).
    bool watched = false;
    const auto wake = [&] { return finished() || (!watched && handedOut()); };
    auto showAt = std::chrono::steady_clock::now() + period;
    std::unique_lock<std::mutex> lock = take(mutex);
    for (;;) {
        if (!watched && handedOut()) {
            watched = true;
            lock.unlock();
            const bool ended = watch(finished);
            lock.lock();
            if (ended) break;
        }
        if (onProgress) {
            batchDone.wait_until(lock, showAt, wake);
        } else {
            batchDone.wait(lock, wake);
        }
        if (finished()) break;
        if (onProgress && std::chrono::steady_clock::now() >= showAt) {
            onProgress(done.load());
            showAt = std::chrono::steady_clock::now() + period;
        }
    }
    inPlay = false;
    return std::move(outcomes);
}

void MatchPool::work(std::size_t seen) {
    for (;;) {
        // Between batches a worker first watches for the next one.
        watch([&] { return closing.load() || published.load() != seen; });
        {
            std::unique_lock<std::mutex> lock = take(mutex);
            batchReady.wait(lock, [&] { return stopping || batch != seen; });
            if (stopping) return;
            seen = batch;
            if (!inPlay) continue;  // woke only after the batch was finished
            ++active;
        }
        const std::size_t total = jobs.size();
        // The destructor's request: a match in play ends within a tenth of
        // a second of it, and its outcome is dropped.
        const std::function<bool()> shuttingDown = [this] { return closing.load(); };
        for (;;) {
            const std::size_t i = nextJob.fetch_add(1);
            if (i >= total) {
                if (i == total) {
                    // The first to find nothing left tells finish(), which
                    // then watches for the last matches to end.
                    const std::unique_lock<std::mutex> lock = take(mutex);
                    batchDone.notify_one();
                }
                break;
            }
            const MatchJob& job = jobs[i];
            const std::optional<MatchOutcome> outcome =
                play(table[job.red], table[job.blue], job.clockSecond, job.steps, shuttingDown);
            if (!outcome) break;
            outcomes[i] = *outcome;
            done.fetch_add(1);
        }
        const std::unique_lock<std::mutex> lock = take(mutex);
        if (--active == 0) batchDone.notify_one();
    }
}

std::vector<MatchOutcome> playMatches(std::span<const Genotype> table,
                                      const std::vector<MatchJob>& jobs, int threads) {
    MatchPool pool(threads);
    pool.start(table, jobs);
    return pool.finish(nullptr, 0.0);
}

}  // namespace evoball
