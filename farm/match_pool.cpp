#include "farm/match_pool.hpp"

#include <algorithm>
#include <chrono>
#include <map>
#include <tuple>
#include <cstring>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>

#include "match/lane_play.hpp"
#include "farm/thread_waiting.hpp"

namespace evoball {

MatchPool::MatchPool(int threads) : MatchPool(threads, playMatchUnlessStopped) {
    lanes = lanesEnabled() && laneCount() > 1;
}

MatchPool::MatchPool(int threads, MatchPlayer player)
    : threadLimit(threads < 1 ? 1 : static_cast<std::size_t>(threads)), play(std::move(player)) {}

MatchPool::~MatchPool() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
        closing.store(true);
        nextJob.store(runs.size());  // no worker claims another match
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
    // No worker is inside a batch now: the runs may be written.
    planRuns(batchJobs);
    addWorkers(runs.size() - 1);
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

void MatchPool::planRuns(const std::vector<MatchJob>& batchJobs) {
    const std::size_t total = batchJobs.size();
    order.resize(total);
    for (std::size_t i = 0; i < total; ++i) order[i] = i;
    runs.assign(1, 0);
    laneMatches = 0;
    if (!lanes) {
        for (std::size_t i = 0; i < total; ++i) runs.push_back(i + 1);
        return;
    }
    // The jobs of each pair and length together, in job order within it;
    // the pairs in the order of their first job.
    const auto key = [&](std::size_t i) {
        const MatchJob& job = batchJobs[i];
        return std::tuple(job.red, job.blue, job.steps);
    };
    std::map<std::tuple<std::size_t, std::size_t, std::int64_t>, std::size_t> first;
    std::vector<std::size_t> group(total);  // the first job of each job's pair
    for (std::size_t i = 0; i < total; ++i) group[i] = first.try_emplace(key(i), i).first->second;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return group[a] < group[b]; });
    // Runs of whole multiples of the lanes, about one per thread for a
    // pair with many clocks. A group too small to fill half the lanes is
    // played one match at a time, which is then faster.
    const std::size_t width = laneCount();
    std::size_t begin = 0;
    while (begin < total) {
        std::size_t end = begin + 1;
        while (end < total && group[order[end]] == group[order[begin]]) ++end;
        const std::size_t group = end - begin;
        const std::size_t perThread = (group + threadLimit - 1) / threadLimit;
        const std::size_t size = width * std::max<std::size_t>(1, (perThread + width - 1) / width);
        for (std::size_t at = begin; at < end;) {
            const std::size_t left = end - at;
            const std::size_t run = 2 * left >= width ? std::min(size, left) : 1;
            if (run > 1) laneMatches += run;
            at += run;
            runs.push_back(at);
        }
        begin = end;
    }
}

bool MatchPool::playRun(std::size_t run, const std::function<bool()>& shuttingDown) {
    const std::size_t begin = runs[run];
    const std::size_t count = runs[run + 1] - begin;
    const MatchJob& job = jobs[order[begin]];
    if (count == 1) {
        const std::optional<MatchOutcome> outcome =
            play(table[job.red], table[job.blue], job.clockSecond, job.steps, shuttingDown);
        if (!outcome) return false;
        outcomes[order[begin]] = *outcome;
        done.fetch_add(1);
        return true;
    }
    std::vector<std::uint32_t> seconds(count);
    for (std::size_t k = 0; k < count; ++k) seconds[k] = jobs[order[begin + k]].clockSecond;
    std::vector<MatchOutcome> played(count);
    if (!playPairOnLanes(table[job.red], table[job.blue], seconds, job.steps, played,
                         &shuttingDown)) {
        return false;
    }
    for (std::size_t k = 0; k < count; ++k) outcomes[order[begin + k]] = played[k];
    done.fetch_add(count);
    return true;
}

std::vector<MatchOutcome> MatchPool::finish(const std::function<void(std::size_t)>& onProgress,
                                            double interval) {
    const auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(interval));
    // Finished when every outcome is in and no worker is still inside the
    // batch, so none can touch the next batch's counter or jobs.
    const std::size_t total = jobs.size();
    const auto finished = [&] { return done.load() == total && active.load() == 0; };
    const auto handedOut = [&] { return nextJob.load() >= runs.size() - 1; };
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
        const std::size_t total = runs.size() - 1;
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
            if (!playRun(i, shuttingDown)) break;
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
