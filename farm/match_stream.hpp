#pragma once

#include <atomic>
#include <chrono>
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
#include "match/match_play.hpp"
#include "farm/match_pool.hpp"

// Matches played on all cores as a stream rather than in batches: the
// caller adds matches while earlier ones play and takes each outcome back
// as soon as it is in, in the order they end. The evolution uses it to
// start the next generation's matches while the last of this one's play,
// so the cores never wait for a generation's slowest match.
//
//   MatchStream stream(8, 1024);
//   stream.add({&a, &b, clock, 3000, 0});
//   stream.add({&b, &a, clock, 3000, 1});
//   stream.publish();
//   MatchStream::Played played;
//   while (stream.outstanding() > 0) {
//       stream.waitForResults(far);
//       while (stream.takeBack(played)) ...;  // played.tag says which
//   }
namespace evoball {

class MatchStream {
public:
    // One match: both genotypes, which must stay in place until its outcome
    // is taken back, its clock and frames, and a tag of the caller's.
    struct Job {
        const Genotype* red = nullptr;
        const Genotype* blue = nullptr;
        std::uint32_t clockSecond = 0;
        std::int64_t steps = 0;
        std::uint64_t tag = 0;
    };
    struct Played {
        std::uint64_t tag = 0;
        MatchOutcome outcome;
    };
    using Clock = std::chrono::steady_clock;

    // Starts `threads` workers (at least one) for at most `capacity` matches
    // added and not yet taken back, each played by `play`. Throws std::runtime_error ("cannot start
    // worker thread 5 of 64: Resource temporarily unavailable") if the
    // system refuses a thread.
    MatchStream(int threads, std::size_t capacity, MatchPlayer play = playMatchUnlessStopped);
    // Stops the workers once the matches they are playing end; matches not
    // yet begun are dropped.
    ~MatchStream();
    MatchStream(const MatchStream&) = delete;
    MatchStream& operator=(const MatchStream&) = delete;

    // Stops the workers once the matches they are playing end; nothing more
    // is played. Call it before anything an outstanding match reads goes.
    void stop();

    // Queues a match; the workers see it at the next publish(). Requires
    // outstanding() < capacity().
    void add(const Job& job);
    // Hands every queued match to the workers.
    void publish();

    // Sleeps until outcomes are there to take back and the caller is
    // needed: a worker has found nothing left to play, or half the stream
    // holds outcomes not taken back; or until `until`. While every worker
    // has a match to play, the caller is not woken for each one that ends,
    // so it takes no core from them. False if woken by the time.
    bool waitForResults(Clock::time_point until);
    // Takes back the outcome of a match that ended, in the order they
    // ended, without waiting; false if none is there.
    bool takeBack(Played& played);

    // Matches added and not yet taken back.
    std::size_t outstanding() const { return added - taken.load(std::memory_order_relaxed); }
    std::size_t capacity() const { return slots; }
    std::size_t threadCount() const { return workers.size(); }

    // A batch played through the stream, as MatchPool::start and finish do
    // it: the outcomes of every job in job order. The table must stay
    // unchanged until finish() returns; no other match may be outstanding.
    void start(std::span<const Genotype> table, std::vector<MatchJob> jobs);
    std::vector<MatchOutcome> finish(const std::function<void(std::size_t)>& onProgress, double interval);

private:
    // A queued match, and the number of the match it may hold next: match k
    // goes into cell k % slots once the worker that took match k − slots
    // from it has copied it out.
    struct Cell {
        std::atomic<std::size_t> freeFor{0};
        Job job;
    };
    // The e-th outcome to come in sits in entry e % slots, with number e + 1
    // once written. The entry is written again only for outcome e + slots,
    // which belongs to a match added after outcome e was taken back.
    struct Entry {
        std::atomic<std::size_t> number{0};
        Played played;
    };
    std::size_t slots;
    MatchPlayer play;
    std::unique_ptr<Cell[]> cells;
    std::unique_ptr<Entry[]> entries;

    std::size_t added = 0;   // matches queued, written by the caller only
    std::atomic<std::size_t> taken{0};  // outcomes taken back, written by the caller only
    std::atomic<std::size_t> published{0};  // matches the workers may begin
    std::atomic<std::size_t> begun{0};      // matches a worker has claimed
    std::atomic<std::size_t> endedCount{0};
    std::atomic<bool> stopping{false};

    std::mutex mutex;
    std::condition_variable workReady;  // idle workers sleep here
    std::condition_variable callerWake; // the caller sleeps here
    std::atomic<int> sleepingWorkers{0};
    std::atomic<bool> callerWaits{false};
    std::vector<std::thread> workers;

    // The batch of start() and finish().
    std::span<const Genotype> batchTable;
    std::vector<MatchJob> batchJobs;
    std::size_t batchAdded = 0;

    void work();
    bool callerNeeded() const;
    void addBatchJobs();
};

}  // namespace evoball
