#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "controller/genotype.hpp"
#include "match/match_play.hpp"
#include "farm/match_pool.hpp"
#include "farm/match_stream.hpp"
#ifdef EVOBALL_MPI
#include "farm/cores.hpp"
#include "farm/mpi_session.hpp"
#include "farm/rank_stream.hpp"
#endif

// The processes that play a tool's matches: this one's threads or, in a
// build with EVOBALL_MPI started under mpirun, every rank's. A tool that
// plays batches of matches begins and plays them thus:
//
//   int main(int argc, char** argv) {
//       evoball::MatchRanks ranks(argc, argv);
//       if (!ranks.leads()) return ranks.serve();  // other ranks stop here
//       ...
//       evoball::RankedMatchPool pool(ranks, threads, threadsOption->count() > 0);
//       pool.start(table, jobs);            // a batch, or pool.stream().add(...)
//       ... pool.finish(onProgress, interval) ...
//
// Only rank 0 goes on with the tool: it alone reads and writes files,
// prints and takes locks.
namespace evoball {

class MatchRanks {
public:
    MatchRanks([[maybe_unused]] int& argc, [[maybe_unused]] char**& argv)
#ifdef EVOBALL_MPI
        : session(argc, argv)
#endif
    {
    }

    // Whether this process runs the tool: rank 0, or the only process.
    bool leads() const {
#ifdef EVOBALL_MPI
        return session.leads();
#else
        return true;
#endif
    }

    // The whole life of a process that does not lead: plays what rank 0
    // hands it until the tool ends. Returns the exit status.
    int serve() {
#ifdef EVOBALL_MPI
        return serveMatches(session);
#else
        return 0;
#endif
    }

#ifdef EVOBALL_MPI
    MpiSession session;
#endif
};

// The stream a tool plays its matches on: a MatchPool of this process's
// threads, or in a session of several ranks a RankStream over all of them.
// The same calls, the same outcomes.
class RankedMatchPool {
public:
    // `threads` on this process; on other ranks as many too if
    // `threadsGiven`, else as many as the cores each may run on, and on
    // rank 0 then no more than its own. `capacity`: the matches this
    // process's pool holds at once (the ranks' stream holds any number).
    RankedMatchPool([[maybe_unused]] const MatchRanks& ranks, int threads,
                    [[maybe_unused]] bool threadsGiven,
                    std::size_t capacity = MatchPool::defaultCapacity) {
#ifdef EVOBALL_MPI
        if (ranks.session.size() > 1) {
            const int here = threadsGiven ? threads : std::min(threads, coresAvailable());
            played = std::make_unique<RankStream>(ranks.session, here, threadsGiven ? threads : 0);
            return;
        }
#endif
        played = std::make_unique<MatchPool>(threads, capacity);
    }

    MatchStream& stream() { return *played; }

    // A batch, as MatchStream::start and finish: the table must stay
    // unchanged until finish() returns or the pool is destroyed.
    void start(std::span<const Genotype> table, std::vector<MatchJob> jobs) {
        played->start(table, std::move(jobs));
    }
    std::vector<MatchOutcome> finish(const std::function<void(std::size_t)>& onProgress,
                                     double interval) {
        return played->finish(onProgress, interval);
    }

private:
    std::unique_ptr<MatchStream> played;
};

}  // namespace evoball
