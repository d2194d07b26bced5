#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "controller/genotype.hpp"
#include "farm/match_job.hpp"
#include "match/match_play.hpp"

// The one interface every tool asks to play matches: as a stream, adding
// matches while earlier ones play and taking each outcome back as soon as it
// is in, or as a batch, a list of matches whose outcomes come back in job
// order. A batch is a use of the stream. The outcomes never depend on how
// many threads or ranks play them, nor on which plays which match.
// MatchPool (match_pool.hpp) plays them on this process's threads,
// RankStream (rank_stream.hpp) on every rank of an MPI run, and
// RankedMatchPool (match_ranks.hpp) gives a tool the one that fits.
//
//   MatchPool pool(8);                  // a stream:
//   pool.add(table, {0, 1, clock, 3000}, 0);
//   pool.add(table, {1, 0, clock, 3000}, 1);
//   pool.publish();
//   MatchStream::Played played;
//   while (pool.outstanding() > 0) {
//       pool.waitForResults(far);
//       while (pool.takeBack(played)) ...;  // played.tag says which
//   }
//   pool.start(table, jobs);            // a batch:
//   std::vector<MatchOutcome> outcomes = pool.finish(nullptr, 0.0);
namespace evoball {

class MatchStream {
public:
    struct Played {
        std::uint64_t tag = 0;  // the caller's, given with the match
        MatchOutcome outcome;
    };
    using Clock = std::chrono::steady_clock;

    virtual ~MatchStream() = default;

    // Queues a match of table[job.red] against table[job.blue], whose
    // genotypes must stay in place until its outcome is taken back; the
    // players see it at the next publish(). Throws std::out_of_range
    // (checkJob) for an index outside the table. Requires outstanding() <
    // capacity().
    virtual void add(std::span<const Genotype> table, const MatchJob& job, std::uint64_t tag) = 0;
    // Queues a run of matches of one pair for one length, which may be
    // played on SIMD lanes (lane_play.hpp): run[i] comes back with tag
    // firstTag + i. The jobs, too, must stay in place until their outcomes
    // are taken back. Requires outstanding() + run.size() <= capacity().
    virtual void addRun(std::span<const Genotype> table, std::span<const MatchJob> run,
                        std::uint64_t firstTag);
    // Hands every queued match to the players.
    virtual void publish() = 0;
    // Sleeps until outcomes are there to take back and the caller is
    // needed, or until `until`; false if woken by the time.
    virtual bool waitForResults(Clock::time_point until) = 0;
    // Takes back the outcome of a match that ended, without waiting; false
    // if none is there.
    virtual bool takeBack(Played& played) = 0;
    // Matches added and not yet taken back, and the most there may be.
    virtual std::size_t outstanding() const = 0;
    virtual std::size_t capacity() const = 0;
    // Ends the matches in play, whose outcomes can still be taken back, and
    // plays nothing more. Call it before anything an outstanding match reads
    // goes.
    virtual void stop() = 0;

    // A batch: starts playing the jobs and returns at once. The table must
    // stay unchanged until finish() returns, and no other match may be
    // outstanding. Throws std::out_of_range, before anything is played, if
    // a job names an index outside the table.
    void start(std::span<const Genotype> table, std::vector<MatchJob> jobs);
    // Waits until every job of the batch is played and returns the outcomes
    // in job order. While waiting it calls onProgress(matchesDone) about
    // every `interval` seconds, if set.
    std::vector<MatchOutcome> finish(const std::function<void(std::size_t)>& onProgress,
                                     double interval);
    // Matches of the batch started last that were handed out to be played
    // on lanes.
    std::size_t matchesOnLanes() const { return laneMatches; }

protected:
    // How a batch is cut into runs of one pair: the SIMD lanes a run fills
    // (1: every match on its own) and the threads that share the batch.
    virtual std::size_t laneWidth() const { return 1; }
    virtual std::size_t batchThreads() const { return 1; }
    // While finish() waits: its progress report, for a stream whose wait
    // lasts the whole batch (matches of the batch done so far are given).
    std::function<void(std::size_t)> batchProgress;
    double batchInterval = 0.0;
    std::size_t batchDone = 0;

private:
    // The batch in play: the jobs in the order they are handed out, each
    // pair's together (sorted[k] is job order[k]), and the runs they make,
    // sorted[runs[u], runs[u + 1]) being run u.
    std::span<const Genotype> batchTable;
    std::vector<MatchJob> sorted;
    std::vector<std::size_t> order;
    std::vector<std::size_t> runs;
    std::size_t nextRun = 0;
    std::size_t laneMatches = 0;

    void planRuns(std::vector<MatchJob> jobs);
    void addBatchRuns();
};

}  // namespace evoball
