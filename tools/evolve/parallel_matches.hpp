#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "tools/evolve/match_play.hpp"
#include "tools/evolve/schedule.hpp"

// Worker threads that play a generation's matches. The threads are started
// once and wait between generations, so a generation costs no thread
// start-up. Each worker takes the next unplayed plan from a shared counter
// and writes only that plan's outcome slot: the outcomes are the same for
// any number of workers, and the workers share nothing else that changes.
class MatchPool {
public:
    explicit MatchPool(int jobs);
    // Stops the workers; a batch still in play is abandoned after the
    // matches being played end.
    ~MatchPool();
    MatchPool(const MatchPool&) = delete;
    MatchPool& operator=(const MatchPool&) = delete;

    // Starts playing a copy of the plans with `steps` frames per match and
    // returns at once. The genotypes the plans point to must stay unchanged
    // until finish() returns or the pool is destroyed.
    void start(const std::vector<MatchPlan>& plans, std::int64_t steps);

    // Waits until every plan of the batch started last is played and returns
    // the outcomes in plan order. While waiting it calls
    // onProgress(matchesDone) about every `interval` seconds, if set.
    std::vector<MatchOutcome> finish(const std::function<void(std::size_t)>& onProgress,
                                     double interval);

private:
    std::vector<std::thread> workers;
    std::mutex mutex;
    std::condition_variable batchReady;  // workers wait here for a batch or the end
    std::condition_variable batchDone;   // finish() waits here for the last worker

    // The batch in play. start() writes these while no worker is inside a
    // batch; workers then only read them, apart from their outcome slots.
    std::vector<MatchPlan> plans;
    std::int64_t steps = 0;
    std::vector<MatchOutcome> outcomes;
    std::atomic<std::size_t> nextPlan{0};
    std::atomic<std::size_t> done{0};

    std::size_t batch = 0;    // number of the latest batch, guarded by mutex
    bool inPlay = false;      // whether that batch is not yet finished, guarded by mutex
    std::size_t active = 0;   // workers inside a batch, guarded by mutex
    bool stopping = false;    // guarded by mutex

    void work();
};

// Plays every plan on `jobs` threads and returns the outcomes in plan order.
std::vector<MatchOutcome> playAll(const std::vector<MatchPlan>& plans, std::int64_t steps,
                                  int jobs);
