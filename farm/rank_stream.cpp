/*
 * Matches move from waiting to inPlay, while the farm plays them as one batch, and then to ended
 * until the caller takes them back. Only publish() starts a batch, and only with inPlay empty, so
 * the farm holds one at a time. waitForResults() collects that batch and publishes the next.
 */
#include "farm/rank_stream.hpp"

#include <map>
#include <utility>

namespace evoball {

RankStream::RankStream(const MpiSession& session, int localJobs, int remoteJobs)
    : farm(session, localJobs, remoteJobs) {}

RankStream::~RankStream() = default;

void RankStream::add(std::span<const Genotype> table, const MatchJob& job, std::uint64_t tag) {
    checkJob(table, job);
    // Keeps a bare pointer, so the caller's table must stay in place until publish() has copied
    // its genotypes.
    waiting.push_back(Waiting{table.data(), job, tag});
}

void RankStream::publish() {
    if (!inPlay.empty() || waiting.empty()) return;
    // One table of the genotypes the matches play, each once.
    std::map<const Genotype*, std::size_t> index;
    std::vector<Genotype> table;
    std::vector<MatchJob> jobs;
    jobs.reserve(waiting.size());
    const auto indexOf = [&](const Genotype* genotype) {
        // Keyed by address: jobs (5, 2) and (5, 7) on one table send genotypes 5, 2, 7 and become
        // (0, 1) and (0, 2).
        const auto [at, fresh] = index.try_emplace(genotype, table.size());
        if (fresh) table.push_back(*genotype);
        return at->second;
    };
    for (const Waiting& w : waiting) {
        MatchJob job = w.job;
        job.red = indexOf(w.table + w.job.red);
        job.blue = indexOf(w.table + w.job.blue);
        jobs.push_back(job);
        inPlay.push_back(w.tag);
    }
    waiting.clear();
    farm.start(table, std::move(jobs));
}

bool RankStream::waitForResults(Clock::time_point) {
    if (ended.empty() && !inPlay.empty()) {
        const std::size_t before = batchDone;
        const std::function<void(std::size_t)> progress =
            batchProgress ? std::function<void(std::size_t)>([&](std::size_t done) { batchProgress(before + done); })
                          : nullptr;
        const std::vector<MatchOutcome> outcomes = farm.finish(progress, batchInterval);
        for (std::size_t k = 0; k < outcomes.size(); ++k) ended.push_back(Played{inPlay[k], outcomes[k]});
        // Cleared first, since publish() returns at once while inPlay holds tags.
        inPlay.clear();
        publish();
    }
    return !ended.empty();
}

bool RankStream::takeBack(Played& played) {
    if (ended.empty()) return false;
    played = ended.front();
    ended.pop_front();
    return true;
}

// Plays the current batch to its end and keeps its results for takeBack(), but drops matches still
// waiting.
void RankStream::stop() {
    if (!inPlay.empty()) {
        const std::vector<MatchOutcome> outcomes = farm.finish(nullptr, 0.0);
        for (std::size_t k = 0; k < outcomes.size(); ++k) ended.push_back(Played{inPlay[k], outcomes[k]});
        inPlay.clear();
    }
    waiting.clear();
}

}  // namespace evoball
