#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "controller/genotype.hpp"
#include "farm/match_job.hpp"
#include "farm/match_stream.hpp"
#include "match/match_play.hpp"

// Matches played on this process's threads, as a stream or in batches
// (match_stream.hpp). Every tool that plays matches on one process
// (evolution, tallies, leagues, the Python module, each MPI rank) goes
// through here.
//
//   std::vector<Genotype> table = {a, b};
//   std::vector<MatchJob> jobs = {{0, 1, clock, 3000}, {1, 0, clock, 3000}};
//   std::vector<MatchOutcome> outcomes = playMatches(table, jobs, 8);
namespace evoball {

// Worker threads that take the next published run of matches from a shared
// counter and write its outcomes into a ring the caller takes them back
// from; they share nothing else that changes. Threads are started when
// published work first needs them, never more than the pool's limit nor
// more than runs wait, and then wait for more, so a batch costs no thread
// start-up. A worker out of work first watches for more a few milliseconds,
// yielding the core meanwhile, and only then sleeps (thread_waiting.hpp).
//
// A run of more than one match of one pair is played on SIMD lanes
// (lane_play.hpp) unless lanesEnabled() says no: the same outcomes, bit for
// bit, as playing each match alone.
class MatchPool final : public MatchStream {
public:
    // Matches the pool holds at once unless told otherwise: with 112 bytes
    // a match, under 2 MiB.
    static constexpr std::size_t defaultCapacity = 16384;

    // At most `threads` workers (at least one) for at most `capacity`
    // matches added and not yet taken back, each played by
    // playMatchUnlessStopped, or by lanes for runs of one pair.
    explicit MatchPool(int threads, std::size_t capacity = defaultCapacity);
    // Each match played by `play`, one at a time (never on lanes).
    MatchPool(int threads, MatchPlayer play, std::size_t capacity = defaultCapacity);
    // Stops the workers; matches not yet begun are dropped, and the
    // matches in play stop within a tenth of a second of their play (see
    // playMatchUnlessStopped), their outcomes dropped too.
    ~MatchPool() override;
    MatchPool(const MatchPool&) = delete;
    MatchPool& operator=(const MatchPool&) = delete;

    void add(std::span<const Genotype> table, const MatchJob& job, std::uint64_t tag) override;
    void addRun(std::span<const Genotype> table, std::span<const MatchJob> run,
                std::uint64_t firstTag) override;
    // Starts the workers the runs need first; throws std::runtime_error
    // ("cannot start worker thread 5 of 64: Resource temporarily
    // unavailable") if the system refuses one, before anything of this
    // publish is played, after which the pool can only be destroyed.
    void publish() override;
    // Wakes the caller when a worker has found nothing left to play, or half
    // the pool holds outcomes not taken back: while every worker has a
    // match to play, the caller is not woken for each one that ends, so it
    // takes no core from them.
    bool waitForResults(Clock::time_point until) override;
    // In the order the matches ended.
    bool takeBack(Played& played) override;
    std::size_t outstanding() const override {
        return added - taken.load(std::memory_order_relaxed);
    }
    std::size_t capacity() const override { return slots; }
    // Lets the matches in play end, their outcomes to be taken back, and
    // stops the workers.
    void stop() override;

    // Worker threads running now.
    std::size_t threadCount() const { return workers.size(); }

    // Has each worker call `hook` after each run it played, outside every
    // lock of the pool: the MPI farm's chance to hand out work from a thread
    // that is surely running. Only before anything is published.
    void afterEachMatch(std::function<void()> hook) { afterMatch = std::move(hook); }

protected:
    std::size_t laneWidth() const override;
    std::size_t batchThreads() const override { return threadLimit; }

private:
    // A queued run, and the number of the run it may hold next: run k goes
    // into cell k % slots once the worker that took run k − slots from it
    // has copied it out.
    struct Cell {
        std::atomic<std::size_t> freeFor{0};
        const Genotype* table = nullptr;
        MatchJob job;                     // a run of one
        const MatchJob* run = nullptr;    // a longer run, in the caller's keeping
        std::size_t count = 0;
        std::uint64_t firstTag = 0;
    };
    // The e-th outcome to come in sits in entry e % slots, with number
    // e + 1 once written. The entry is written again only for outcome
    // e + slots, which belongs to a match added after outcome e was taken
    // back.
    struct Entry {
        std::atomic<std::size_t> number{0};
        Played played;
    };
    std::size_t threadLimit;
    std::size_t slots;
    MatchPlayer play;
    std::function<void()> afterMatch;
    bool lanes = false;  // whether runs of one pair are played on lanes
    std::unique_ptr<Cell[]> cells;
    std::unique_ptr<Entry[]> entries;

    std::size_t added = 0;      // matches queued, written by the caller only
    std::size_t addedRuns = 0;  // runs queued, written by the caller only
    std::atomic<std::size_t> taken{0};      // outcomes taken back, written by the caller only
    std::atomic<std::size_t> published{0};  // runs the workers may begin
    std::atomic<std::size_t> begun{0};      // runs a worker has claimed
    std::atomic<std::size_t> runsEnded{0};
    std::atomic<std::size_t> endedCount{0};  // outcomes counted in
    std::atomic<bool> stopping{false};
    std::atomic<bool> abandoning{false};  // the matches in play stop too

    std::mutex mutex;
    std::condition_variable workReady;   // idle workers sleep here
    std::condition_variable callerWake;  // the caller sleeps here
    std::atomic<int> sleepingWorkers{0};
    std::atomic<bool> callerWaits{false};
    std::vector<std::thread> workers;

    Cell& claimCell(std::span<const Genotype> table, std::size_t count, std::uint64_t firstTag);
    void addWorkers(std::size_t wanted);
    void work();
    bool callerNeeded() const;
};

// Plays every job on at most `threads` threads and returns the outcomes in
// job order; throws as MatchStream::start and MatchPool::publish do.
std::vector<MatchOutcome> playMatches(std::span<const Genotype> table,
                                      const std::vector<MatchJob>& jobs, int threads);

}  // namespace evoball
