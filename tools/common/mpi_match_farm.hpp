#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "controller/genotype.hpp"
#include "tools/common/chunk_players.hpp"
#include "tools/common/match_pool.hpp"
#include "tools/common/match_wire.hpp"
#include "tools/common/mpi_session.hpp"
#include "tools/common/match_play.hpp"

namespace evoball {

// Rank 0's side of playing a batch of matches on every rank of a session.
// Its own threads and the other ranks take chunks of the batch as they run
// short of work, the chunks shrinking as the batch nears its end, so ranks
// that draw long matches are not waited for. The outcomes are those of
// playMatch, job by job, whatever the number of ranks and threads.
class MatchFarm {
public:
    // Plays on `localJobs` threads on rank 0 and on `remoteJobs` threads on
    // every other rank (0: as many as the cores that rank may run on).
    MatchFarm(const MpiSession& session, int localJobs, int remoteJobs);
    // A batch still in play is abandoned once the matches being played end.
    ~MatchFarm();
    MatchFarm(const MatchFarm&) = delete;
    MatchFarm& operator=(const MatchFarm&) = delete;

    // Starts playing the jobs, whose indices refer to `table`, and returns
    // at once; the genotypes are copied, and only those some job plays
    // travel to the other ranks. Throws std::out_of_range, before anything
    // is played, if a job names an index outside the table.
    void start(std::span<const Genotype> table, std::vector<MatchJob> jobs);

    // Waits until the batch started last is played and returns the outcomes
    // in job order, calling onProgress(matchesDone) about every `interval`
    // seconds while waiting, if set.
    std::vector<MatchOutcome> finish(const std::function<void(std::size_t)>& onProgress,
                                     double interval);

    // Matches of the batch started last that other ranks played so far.
    std::size_t playedElsewhere() const { return remoteDone.load(); }

private:
    int ranks;
    int remoteJobs;
    ChunkPlayers local;
    std::thread dispatcher;  // rank 0's only caller of MPI while a batch plays

    // The batch in play, written by start() while no dispatcher runs.
    std::uint64_t batch = 0;
    std::vector<Genotype> table;  // the genotypes the jobs play, renumbered
    std::vector<MatchJob> jobs;
    std::vector<MatchOutcome> outcomes;
    std::atomic<std::size_t> remoteDone{0};
    // Threads of each rank as far as its requests told, 0 if not yet.
    std::vector<std::size_t> threads;
    std::atomic<bool> abandon{false};

    std::mutex mutex;
    std::condition_variable finished;
    bool dispatching = false;  // guarded by mutex

    void dispatch();
};

// The whole life of a rank other than 0: plays what rank 0 hands out until
// it says stop. Returns the exit status, 0.
int serveMatches(const MpiSession& session);

}  // namespace evoball
