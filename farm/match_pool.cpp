#include "farm/match_pool.hpp"

#include <algorithm>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>

#include "farm/thread_waiting.hpp"
#include "match/lane_play.hpp"

namespace evoball {

// How the threads hand each other work without a lost wake-up: a thread
// about to sleep sets its flag (or count) and then looks once more at what
// it waits for; the thread that makes it true first writes it and then
// looks at the flag. All of them are sequentially consistent, so at least
// one of the two sees the other's write, and the sleeper either does not
// sleep or is woken under the mutex it sleeps with.

MatchPool::MatchPool(int threads, std::size_t capacity) : MatchPool(threads, playMatchUnlessStopped, capacity) {
    lanes = lanesEnabled() && laneCount() > 1;
}

MatchPool::MatchPool(int threads, MatchPlayer player, std::size_t capacity)
    : threadLimit(threads < 1 ? 1 : static_cast<std::size_t>(threads)),
      slots(capacity < 1 ? 1 : capacity),
      play(std::move(player)),
      cells(new Cell[slots]),
      entries(new Entry[slots]) {
    for (std::size_t k = 0; k < slots; ++k) cells[k].freeFor.store(k, std::memory_order_relaxed);
}

MatchPool::~MatchPool() {
    abandoning.store(true);
    stop();
}

std::size_t MatchPool::laneWidth() const { return lanes ? laneCount() : 1; }

void MatchPool::stop() {
    {
        const std::unique_lock<std::mutex> lock = take(mutex);
        stopping.store(true);
    }
    workReady.notify_all();
    for (std::thread& w : workers) w.join();
    workers.clear();
}

void MatchPool::addWorkers(std::size_t wanted) {
    const std::size_t target = std::min(wanted, threadLimit);
    while (workers.size() < target) {
        try {
            workers.emplace_back([this] { work(); });
        } catch (const std::system_error& error) {
            throw std::runtime_error("cannot start worker thread " + std::to_string(workers.size() + 1) +
                                     " of " + std::to_string(target) + ": " +
                                     std::strerror(error.code().value()));
        }
    }
}

MatchPool::Cell& MatchPool::claimCell(std::span<const Genotype> table, std::size_t count,
                                      std::uint64_t firstTag) {
    Cell& cell = cells[addedRuns % slots];
    // The worker that took the cell's last run copies it out at once.
    while (cell.freeFor.load() != addedRuns) std::this_thread::yield();
    cell.table = table.data();
    cell.count = count;
    cell.firstTag = firstTag;
    cell.run = nullptr;
    ++addedRuns;
    added += count;
    return cell;
}

void MatchPool::add(std::span<const Genotype> table, const MatchJob& job, std::uint64_t tag) {
    checkJob(table, job);
    claimCell(table, 1, tag).job = job;
}

void MatchPool::addRun(std::span<const Genotype> table, std::span<const MatchJob> run,
                       std::uint64_t firstTag) {
    if (run.size() < 2 || !lanes) return MatchStream::addRun(table, run, firstTag);
    for (const MatchJob& job : run) checkJob(table, job);
    Cell& cell = claimCell(table, run.size(), firstTag);
    cell.job = run[0];
    cell.run = run.data();
}

void MatchPool::publish() {
    // The workers first: if the system refuses one, nothing of this
    // publish is played and the caller's table may go.
    addWorkers(addedRuns - runsEnded.load());
    if (published.load(std::memory_order_relaxed) == addedRuns) return;
    published.store(addedRuns);
    if (sleepingWorkers.load() > 0) {
        const std::unique_lock<std::mutex> lock = take(mutex);
        workReady.notify_all();
    }
}

bool MatchPool::callerNeeded() const {
    const std::size_t back = endedCount.load() - taken.load();
    return back > 0 && (begun.load() >= published.load() || back >= (slots + 1) / 2);
}

bool MatchPool::waitForResults(Clock::time_point until) {
    std::unique_lock<std::mutex> lock = take(mutex);
    callerWaits.store(true);
    const bool needed = callerWake.wait_until(lock, until, [&] { return callerNeeded(); });
    callerWaits.store(false);
    return needed;
}

bool MatchPool::takeBack(Played& played) {
    const std::size_t t = taken.load(std::memory_order_relaxed);
    if (endedCount.load() == t) return false;
    // Counted and about to be written by its worker.
    const Entry& entry = entries[t % slots];
    while (entry.number.load() != t + 1) std::this_thread::yield();
    played = entry.played;
    taken.store(t + 1);
    return true;
}

void MatchPool::work() {
    const auto workWaiting = [&] { return stopping.load() || begun.load() < published.load(); };
    // A worker wakes the caller when it runs out of matches with outcomes
    // waiting to be taken back (the caller may then add more), and when
    // half the pool's outcomes wait.
    const auto wakeCallerIfNeeded = [&] {
        if (callerWaits.load() && callerNeeded()) {
            const std::unique_lock<std::mutex> lock = take(mutex);
            callerWake.notify_all();
        }
    };
    // The destructor's request: a match in play ends within a tenth of a
    // second of it, and its outcome is dropped.
    const std::function<bool()> abandoned = [this] { return abandoning.load(); };
    std::vector<std::uint32_t> seconds;
    std::vector<MatchOutcome> outcomes;
    for (;;) {
        std::size_t k = begun.load();
        if (k >= published.load()) {
            wakeCallerIfNeeded();
            if (!watch(workWaiting)) {
                std::unique_lock<std::mutex> lock = take(mutex);
                ++sleepingWorkers;
                workReady.wait(lock, workWaiting);
                --sleepingWorkers;
            }
            if (stopping.load()) return;
            continue;
        }
        if (stopping.load()) return;
        if (!begun.compare_exchange_weak(k, k + 1)) continue;
        Cell& cell = cells[k % slots];
        const Genotype* table = cell.table;
        const MatchJob job = cell.job;
        const MatchJob* run = cell.run;
        const std::size_t count = cell.count;
        const std::uint64_t firstTag = cell.firstTag;
        cell.freeFor.store(k + slots);
        if (run == nullptr) {
            const std::optional<MatchOutcome> outcome =
                play(table[job.red], table[job.blue], job.clockSecond, job.steps, abandoned);
            if (!outcome) return;
            outcomes.assign(1, *outcome);
        } else {
            seconds.resize(count);
            for (std::size_t i = 0; i < count; ++i) seconds[i] = run[i].clockSecond;
            outcomes.resize(count);
            if (!playPairOnLanes(table[job.red], table[job.blue], seconds, job.steps, outcomes, &abandoned)) {
                return;
            }
        }
        // Counted before its outcomes can be taken back, so a caller that
        // took them all sees every run ended.
        runsEnded.fetch_add(1);
        const std::size_t e = endedCount.fetch_add(count);
        for (std::size_t i = 0; i < count; ++i) {
            Entry& entry = entries[(e + i) % slots];
            entry.played = Played{firstTag + i, outcomes[i]};
            entry.number.store(e + i + 1);
        }
        wakeCallerIfNeeded();
        if (afterMatch) afterMatch();
    }
}

std::vector<MatchOutcome> playMatches(std::span<const Genotype> table,
                                      const std::vector<MatchJob>& jobs, int threads) {
    MatchPool pool(threads);
    pool.start(table, jobs);
    return pool.finish(nullptr, 0.0);
}

}  // namespace evoball
