#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "controller/genotype.hpp"
#include "farm/chunk_players.hpp"
#include "farm/match_job.hpp"
#include "farm/match_wire.hpp"
#include "farm/mpi_session.hpp"
#include "match/match_play.hpp"

namespace evoball {

class Outbox;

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
    // as soon as the genotypes have left for the other ranks (they are
    // copied, and only those some job plays travel). Throws
    // std::out_of_range, before anything is played, if a job names an index
    // outside the table.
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
    bool inPlay = false;  // between start() and finish()

    // The batch in play, written by start() before its hand-out begins.
    std::uint64_t batch = 0;
    std::vector<Genotype> table;  // the genotypes the jobs play, renumbered
    std::vector<MatchJob> jobs;
    std::vector<MatchOutcome> outcomes;
    std::atomic<std::size_t> remoteDone{0};
    std::atomic<bool> abandon{false};

    // Handing out the batch, by whichever thread holds handoutMutex: the
    // one in finish(), or a match thread of this rank after each match,
    // which is running when the other may be waiting for a core. Every MPI
    // call is made under this lock, one at a time.
    std::mutex handoutMutex;
    bool handingOut = false;          // the batch has started and is not over
    std::size_t next = 0;             // the first job not handed out
    int ranksToTell = 0;              // ranks not yet told that nothing more is left
    std::size_t chunksOut = 0;        // chunks handed to other ranks and not yet back
    std::vector<std::size_t> threads;  // each rank's threads as far as known, 0 if not yet
    std::unique_ptr<Outbox> outbox;    // the chunks and batches on their way

    // Declared last, so its threads, which call back into the farm, stop
    // before anything else of it goes.
    ChunkPlayers local;

    // Sends the batch to the other ranks with their first chunks; under
    // handoutMutex.
    void sendBatch();
    // One round of handing out and collecting; under handoutMutex. Sets
    // busy if anything happened; ends the hand-out when the batch is over.
    void handOut(bool& busy);
    void handOutFromPlayer();
    // Hands out until the batch is over, reporting as finish() does.
    void playOut(const std::function<void(std::size_t)>& onProgress, double interval);
    MatchChunk claim(std::size_t asking);
    void answer(int rank, std::size_t asking);
};

// The whole life of a rank other than 0: plays what rank 0 hands out until
// it says stop. Returns the exit status, 0.
int serveMatches(const MpiSession& session);

}  // namespace evoball
