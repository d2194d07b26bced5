#include "farm/match_stream.hpp"

#include <algorithm>
#include <map>
#include <tuple>
#include <utility>

namespace evoball {

void MatchStream::addRun(std::span<const Genotype> table, std::span<const MatchJob> run,
                         std::uint64_t firstTag) {
    for (std::size_t i = 0; i < run.size(); ++i) add(table, run[i], firstTag + i);
}

void MatchStream::start(std::span<const Genotype> table, std::vector<MatchJob> jobs) {
    for (const MatchJob& job : jobs) checkJob(table, job);
    batchTable = table;
    planRuns(std::move(jobs));
    nextRun = 0;
    addBatchRuns();
}

void MatchStream::planRuns(std::vector<MatchJob> jobs) {
    const std::size_t total = jobs.size();
    order.resize(total);
    for (std::size_t i = 0; i < total; ++i) order[i] = i;
    runs.assign(1, 0);
    laneMatches = 0;
    const std::size_t width = laneWidth();
    if (width > 1) {
        // The jobs of each pair and length together, in job order within
        // it; the pairs in the order of their first job.
        const auto key = [&](std::size_t i) { return std::tuple(jobs[i].red, jobs[i].blue, jobs[i].steps); };
        std::map<std::tuple<std::size_t, std::size_t, std::int64_t>, std::size_t> first;
        std::vector<std::size_t> group(total);  // the first job of each job's pair
        for (std::size_t i = 0; i < total; ++i) group[i] = first.try_emplace(key(i), i).first->second;
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return group[a] < group[b]; });
        // Runs of whole multiples of the lanes, about one per thread for a
        // pair with many clocks, and short enough that the stream holds two
        // for every thread, so none waits while the caller takes outcomes
        // back. A group too small to fill half the lanes is played one match
        // at a time, which is then faster.
        const std::size_t threads = std::max<std::size_t>(1, batchThreads());
        const std::size_t longest =
            std::min(capacity(), std::max(width, capacity() / (2 * threads) / width * width));
        std::size_t begin = 0;
        while (begin < total) {
            std::size_t end = begin + 1;
            while (end < total && group[order[end]] == group[order[begin]]) ++end;
            const std::size_t perThread = (end - begin + threads - 1) / threads;
            const std::size_t size =
                std::min(longest, width * std::max<std::size_t>(1, (perThread + width - 1) / width));
            for (std::size_t at = begin; at < end;) {
                const std::size_t left = end - at;
                const std::size_t run = 2 * left >= width ? std::min(size, left) : 1;
                if (run > 1) laneMatches += run;
                at += run;
                runs.push_back(at);
            }
            begin = end;
        }
    } else {
        for (std::size_t i = 0; i < total; ++i) runs.push_back(i + 1);
    }
    sorted.resize(total);
    for (std::size_t k = 0; k < total; ++k) sorted[k] = jobs[order[k]];
}

void MatchStream::addBatchRuns() {
    const std::span<const MatchJob> all(sorted);
    while (nextRun + 1 < runs.size()) {
        const std::size_t begin = runs[nextRun];
        const std::size_t count = runs[nextRun + 1] - begin;
        if (outstanding() + count > capacity()) break;
        addRun(batchTable, all.subspan(begin, count), begin);
        ++nextRun;
    }
    publish();
}

std::vector<MatchOutcome> MatchStream::finish(const std::function<void(std::size_t)>& onProgress,
                                              double interval) {
    const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(interval));
    const auto far = Clock::now() + std::chrono::hours(24 * 365);
    auto showAt = onProgress ? Clock::now() + period : far;
    std::vector<MatchOutcome> results(sorted.size());
    std::size_t done = 0;
    batchProgress = onProgress;
    batchInterval = interval;
    Played played;
    while (done < sorted.size()) {
        batchDone = done;
        waitForResults(showAt);
        while (takeBack(played)) {
            results[order[played.tag]] = played.outcome;
            ++done;
        }
        addBatchRuns();
        if (onProgress && Clock::now() >= showAt) {
            onProgress(done);
            showAt = Clock::now() + period;
        }
    }
    batchProgress = nullptr;
    sorted.clear();
    order.clear();
    runs.assign(1, 0);
    nextRun = 0;
    return results;
}

}  // namespace evoball
