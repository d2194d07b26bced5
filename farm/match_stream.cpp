#include "farm/match_stream.hpp"

#include <cstring>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>

#include "farm/thread_waiting.hpp"

namespace evoball {

namespace {
const std::function<bool()> neverStop = [] { return false; };
}  // namespace

// How the threads hand each other work without a lost wake-up: a thread
// about to sleep sets its flag (or count) and then looks once more at what
// it waits for; the thread that makes it true first writes it and then
// looks at the flag. All four are sequentially consistent, so at least one
// of the two sees the other's write, and the sleeper either does not sleep
// or is woken under the mutex it sleeps with.

MatchStream::MatchStream(int threads, std::size_t capacity, MatchPlayer player)
    : slots(capacity < 1 ? 1 : capacity),
      play(std::move(player)),
      cells(new Cell[slots]),
      entries(new Entry[slots]) {
    for (std::size_t k = 0; k < slots; ++k) cells[k].freeFor.store(k, std::memory_order_relaxed);
    const std::size_t wanted = threads < 1 ? 1 : static_cast<std::size_t>(threads);
    while (workers.size() < wanted) {
        try {
            workers.emplace_back([this] { work(); });
        } catch (const std::system_error& error) {
            stop();
            throw std::runtime_error("cannot start worker thread " + std::to_string(workers.size() + 1) +
                                     " of " + std::to_string(wanted) + ": " +
                                     std::strerror(error.code().value()));
        }
    }
}

MatchStream::~MatchStream() { stop(); }

void MatchStream::stop() {
    {
        const std::unique_lock<std::mutex> lock = take(mutex);
        stopping.store(true);
    }
    workReady.notify_all();
    for (std::thread& w : workers) w.join();
    workers.clear();
}

void MatchStream::add(const Job& job) {
    Cell& cell = cells[added % slots];
    // The worker that took the cell's last match copies it out at once.
    while (cell.freeFor.load() != added) std::this_thread::yield();
    cell.job = job;
    ++added;
}

void MatchStream::publish() {
    if (published.load(std::memory_order_relaxed) == added) return;
    published.store(added);
    if (sleepingWorkers.load() > 0) {
        const std::unique_lock<std::mutex> lock = take(mutex);
        workReady.notify_all();
    }
}

bool MatchStream::callerNeeded() const {
    const std::size_t back = endedCount.load() - taken.load();
    return back > 0 && (begun.load() >= published.load() || back >= (slots + 1) / 2);
}

bool MatchStream::waitForResults(Clock::time_point until) {
    std::unique_lock<std::mutex> lock = take(mutex);
    callerWaits.store(true);
    const bool needed = callerWake.wait_until(lock, until, [&] { return callerNeeded(); });
    callerWaits.store(false);
    return needed;
}

bool MatchStream::takeBack(Played& played) {
    const std::size_t t = taken.load(std::memory_order_relaxed);
    if (endedCount.load() == t) return false;
    // Counted and about to be written by its worker.
    const Entry& entry = entries[t % slots];
    while (entry.number.load() != t + 1) std::this_thread::yield();
    played = entry.played;
    taken.store(t + 1);
    return true;
}

void MatchStream::work() {
    const auto workWaiting = [&] {
        return stopping.load() || begun.load() < published.load();
    };
    // A worker wakes the caller when it runs out of matches with outcomes
    // waiting to be taken back (the caller may then add more), and when
    // half the stream's outcomes wait.
    const auto wakeCallerIfNeeded = [&] {
        if (callerWaits.load() && callerNeeded()) {
            const std::unique_lock<std::mutex> lock = take(mutex);
            callerWake.notify_all();
        }
    };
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
        const Job job = cell.job;
        cell.freeFor.store(k + slots);
        // A match begun is played to its end: stop() drops only what waits.
        const MatchOutcome outcome = *play(*job.red, *job.blue, job.clockSecond, job.steps, neverStop);
        const std::size_t e = endedCount.fetch_add(1);
        Entry& entry = entries[e % slots];
        entry.played = Played{job.tag, outcome};
        entry.number.store(e + 1);
        wakeCallerIfNeeded();
    }
}

void MatchStream::start(std::span<const Genotype> table, std::vector<MatchJob> batch) {
    for (const MatchJob& job : batch) {
        if (job.red >= table.size() || job.blue >= table.size()) {
            throw std::out_of_range("a match names genotype " + std::to_string(std::max(job.red, job.blue)) +
                                    " of a table of " + std::to_string(table.size()));
        }
    }
    batchTable = table;
    batchJobs = std::move(batch);
    batchAdded = 0;
    addBatchJobs();
}

void MatchStream::addBatchJobs() {
    while (batchAdded < batchJobs.size() && outstanding() < slots) {
        const MatchJob& job = batchJobs[batchAdded];
        add(Job{&batchTable[job.red], &batchTable[job.blue], job.clockSecond, job.steps, batchAdded});
        ++batchAdded;
    }
    publish();
}

std::vector<MatchOutcome> MatchStream::finish(const std::function<void(std::size_t)>& onProgress,
                                              double interval) {
    const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(interval));
    const auto far = Clock::now() + std::chrono::hours(24 * 365);
    auto showAt = onProgress ? Clock::now() + period : far;
    std::vector<MatchOutcome> results(batchJobs.size());
    std::size_t done = 0;
    Played played;
    while (done < batchJobs.size()) {
        waitForResults(showAt);
        while (takeBack(played)) {
            results[played.tag] = played.outcome;
            ++done;
        }
        addBatchJobs();
        if (onProgress && Clock::now() >= showAt) {
            onProgress(done);
            showAt = Clock::now() + period;
        }
    }
    batchJobs.clear();
    return results;
}

}  // namespace evoball
