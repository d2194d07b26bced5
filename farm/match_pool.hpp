#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "controller/genotype.hpp"
#include "match/match_play.hpp"

// Many matches played on all cores, with outcomes that do not depend on how
// many threads play them or which thread plays which match. Every tool that
// plays batches of matches (evolution, tallies, leagues, the Python module,
// the MPI ranks) goes through here.
//
//   std::vector<Genotype> table = {a, b};
//   std::vector<MatchJob> jobs = {{0, 1, clock, 3000}, {1, 0, clock, 3000}};
//   std::vector<MatchOutcome> outcomes = playMatches(table, jobs, 8);
namespace evoball {

// One match to play: the genotypes by their index in the caller's table,
// the fixed clock second that decides every kick-off, and its frames.
struct MatchJob {
    std::size_t red = 0;   // index of red's genotype in the table
    std::size_t blue = 0;  // index of blue's genotype in the table
    std::uint32_t clockSecond = 0;
    std::int64_t steps = 0;  // frames, 0 or more
};

// Worker threads that play batches of jobs. Threads are started when a
// batch first needs them, never more than the pool's limit nor more than
// the largest batch has runs of jobs (below), and then wait between batches, so a batch
// costs no thread start-up. Each worker takes the next unplayed job from a
// shared counter and writes only that job's outcome slot; the workers share
// nothing else that changes. A worker out of work, and finish() once every
// job is handed out, first watch for what they wait for a few milliseconds,
// yielding the core meanwhile, and only then sleep: waking a sleeping
// thread can take a large part of a millisecond on a busy machine, about
// a match's time, and short batches would lose that on every thread.
//
// The jobs of a batch that pit the same red against the same blue for the
// same frames are handed out in runs, and a run is played on SIMD lanes
// (lane_play.hpp) unless lanesEnabled() says no: the same outcomes, bit for
// bit, as playing each match alone.
class MatchPool {
public:
    // At most `threads` workers (at least one), each match played by
    // playMatchUnlessStopped, or by lanes for runs of one pair.
    explicit MatchPool(int threads);
    // Each match played by `play`, one at a time (never on lanes).
    MatchPool(int threads, MatchPlayer play);
    // Stops the workers; a batch still in play is abandoned, and the
    // matches in play stop within a tenth of a second of their play (see
    // playMatchUnlessStopped).
    ~MatchPool();
    MatchPool(const MatchPool&) = delete;
    MatchPool& operator=(const MatchPool&) = delete;

    // Starts playing the jobs and returns at once. The table must stay
    // unchanged until finish() returns or the pool is destroyed. Throws
    // std::out_of_range, before anything is played, if a job names an index
    // outside the table, and std::runtime_error ("cannot start worker thread
    // 5 of 64: Resource temporarily unavailable") if the system refuses a
    // thread; the pool can then only be destroyed.
    void start(std::span<const Genotype> table, std::vector<MatchJob> jobs);

    // Waits until every job of the batch started last is played and returns
    // the outcomes in job order. While waiting it calls
    // onProgress(matchesDone) about every `interval` seconds, if set.
    std::vector<MatchOutcome> finish(const std::function<void(std::size_t)>& onProgress,
                                     double interval);

    // Worker threads running now.
    std::size_t threadCount() const { return workers.size(); }
    // Matches of the batch started last that were handed out to be played
    // on lanes.
    std::size_t matchesOnLanes() const { return laneMatches; }

private:
    std::size_t threadLimit;
    MatchPlayer play;
    bool lanes = false;  // whether runs of one pair may be played on lanes
    std::vector<std::thread> workers;
    std::mutex mutex;
    std::condition_variable batchReady;  // workers wait here for a batch or the end
    std::condition_variable batchDone;   // finish() waits here for the last worker

    // The batch in play. start() writes these while no worker is inside a
    // batch; workers then only read them, apart from their outcome slots.
    std::span<const Genotype> table;
    std::vector<MatchJob> jobs;
    std::vector<MatchOutcome> outcomes;
    // What a worker takes at a time: the job indices order[runs[u], runs[u + 1])
    // make run u, all of one pair and length; a run of more than one job is
    // played on lanes.
    std::vector<std::size_t> order;
    std::vector<std::size_t> runs;
    std::size_t laneMatches = 0;
    std::atomic<std::size_t> nextJob{0};  // the next run to hand out
    std::atomic<std::size_t> done{0};

    // Copies of batch and stopping for the watching threads, which read them
    // without the mutex; written under it.
    std::atomic<std::size_t> published{0};
    std::atomic<bool> closing{false};

    std::size_t batch = 0;    // number of the latest batch, guarded by mutex
    bool inPlay = false;      // whether that batch is not yet finished, guarded by mutex
    std::atomic<std::size_t> active{0};  // workers inside a batch, changed under mutex
    bool stopping = false;    // guarded by mutex

    void addWorkers(std::size_t wanted);
    void planRuns(const std::vector<MatchJob>& batchJobs);
    bool playRun(std::size_t run, const std::function<bool()>& shuttingDown);
    void work(std::size_t seen);
};

// Plays every job on at most `threads` threads and returns the outcomes in
// job order; throws as MatchPool::start does.
std::vector<MatchOutcome> playMatches(std::span<const Genotype> table,
                                      const std::vector<MatchJob>& jobs, int threads);

}  // namespace evoball
