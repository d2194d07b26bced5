#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <limits>
#include <span>
#include <vector>

#include "controller/genotype.hpp"
#include "farm/match_job.hpp"
#include "farm/match_stream.hpp"
#include "farm/mpi_match_farm.hpp"
#include "farm/mpi_session.hpp"

namespace evoball {

// The matches of a stream played on every rank of an MPI session, rank 0's
// threads included: what is published while nothing plays leaves at once as
// one batch of the farm (mpi_match_farm.hpp), what is added meanwhile as the
// next batch once that one is in. Waiting for results waits for the batch
// in play. A batch played through it is one batch of the farm.
class RankStream final : public MatchStream {
public:
    // Plays on `localJobs` threads on rank 0 and on `remoteJobs` threads on
    // every other rank (0: as many as the cores that rank may run on).
    RankStream(const MpiSession& session, int localJobs, int remoteJobs);
    ~RankStream() override;

    void add(std::span<const Genotype> table, const MatchJob& job, std::uint64_t tag) override;
    void publish() override;
    // Waits for the batch in play, whatever `until` says.
    bool waitForResults(Clock::time_point until) override;
    bool takeBack(Played& played) override;
    std::size_t outstanding() const override {
        return waiting.size() + inPlay.size() + ended.size();
    }
    std::size_t capacity() const override { return std::numeric_limits<std::size_t>::max(); }
    void stop() override;

private:
    struct Waiting {
        const Genotype* table;
        MatchJob job;
        std::uint64_t tag;
    };
    MatchFarm farm;
    std::vector<Waiting> waiting;      // added, not yet in a batch of the farm
    std::vector<std::uint64_t> inPlay;  // the tags of the farm's batch, in its job order
    std::deque<Played> ended;           // not yet taken back
};

}  // namespace evoball
