#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "controller/genotype.hpp"
#include "match/match_play.hpp"
#include "farm/match_pool.hpp"
#ifdef EVOBALL_MPI
#include "farm/cores.hpp"
#include "farm/mpi_match_farm.hpp"
#include "farm/mpi_session.hpp"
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
//       pool.start(table, jobs);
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

// A MatchPool over every rank: the same calls, the same outcomes. In a
// session of one it is a MatchPool.
class RankedMatchPool {
public:
    // `threads` on this process; on other ranks as many too if
    // `threadsGiven`, else as many as the cores each may run on, and on
    // rank 0 then no more than its own.
    RankedMatchPool([[maybe_unused]] const MatchRanks& ranks, int threads,
                    [[maybe_unused]] bool threadsGiven) {
#ifdef EVOBALL_MPI
        if (ranks.session.size() > 1) {
            const int here = threadsGiven ? threads : std::min(threads, coresAvailable());
            farm = std::make_unique<MatchFarm>(ranks.session, here, threadsGiven ? threads : 0);
            return;
        }
#endif
        pool = std::make_unique<MatchPool>(threads);
    }

    // As MatchPool::start: the table must stay unchanged until finish()
    // returns or the pool is destroyed.
    void start(std::span<const Genotype> table, std::vector<MatchJob> jobs) {
#ifdef EVOBALL_MPI
        if (farm) return farm->start(table, std::move(jobs));
#endif
        pool->start(table, std::move(jobs));
    }
    std::vector<MatchOutcome> finish(const std::function<void(std::size_t)>& onProgress,
                                     double interval) {
#ifdef EVOBALL_MPI
        if (farm) return farm->finish(onProgress, interval);
#endif
        return pool->finish(onProgress, interval);
    }

    // Whether other ranks play too; if not, a tool may play its matches on
    // this process's threads by other means.
    bool overRanks() const {
#ifdef EVOBALL_MPI
        return farm != nullptr;
#else
        return false;
#endif
    }

private:
    std::unique_ptr<MatchPool> pool;  // in a session of one
#ifdef EVOBALL_MPI
    std::unique_ptr<MatchFarm> farm;  // on several ranks
#endif
};

}  // namespace evoball
