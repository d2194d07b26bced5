/*
 * Feeds chunks of matches to a thread pool and puts the outcomes back where they belong. Chunks
 * wait in a queue, and feed hands over their jobs as far as the pool has room. Matches may end in
 * any order, so each carries a tag from which takeFinished finds its chunk and position; it then
 * refills the pool.
 */
#include "farm/chunk_players.hpp"

#include <utility>

namespace evoball {

ChunkPlayers::ChunkPlayers(int threads, std::function<void()> afterMatch)
    : threadCount(threads < 1 ? 1 : threads),
      pool(threadCount, playMatchUnlessStopped, MatchPool::defaultCapacity) {
    pool.afterEachMatch(std::move(afterMatch));
}

void ChunkPlayers::setTable(std::vector<Genotype> genotypes) {
    table = std::move(genotypes);
    playedCount.store(0);
}

void ChunkPlayers::add(MatchChunk chunk) {
    if (chunk.jobs.empty()) return;
    chunk.outcomes.assign(chunk.jobs.size(), MatchOutcome{});
    Held h{std::move(chunk)};
    h.serial = nextSerial;
    // Tag ranges never overlap: chunks of 5 and 3 jobs get tags 0 to 4 and 5 to 7.
    nextSerial += h.chunk.jobs.size();
    held.push_back(std::move(h));
    feed();
}

void ChunkPlayers::feed() {
    for (Held& h : held) {
        while (h.added < h.chunk.jobs.size() && pool.outstanding() < pool.capacity()) {
            pool.add(table, h.chunk.jobs[h.added], h.serial + h.added);
            ++h.added;
        }
        if (h.added < h.chunk.jobs.size()) break;
    }
    pool.publish();
}

std::vector<MatchChunk> ChunkPlayers::takeFinished() {
    MatchStream::Played played;
    while (pool.takeBack(played)) {
        for (Held& h : held) {
            if (played.tag >= h.serial && played.tag < h.serial + h.chunk.jobs.size()) {
                h.chunk.outcomes[played.tag - h.serial] = played.outcome;
                ++h.done;
                break;
            }
        }
        ++playedCount;
    }
    std::vector<MatchChunk> finished;
    // Only the front is tested, so a chunk that finishes early waits for older ones and chunks
    // return in the order added.
    while (!held.empty() && held.front().done == held.front().chunk.jobs.size()) {
        finished.push_back(std::move(held.front().chunk));
        held.pop_front();
    }
    feed();
    return finished;
}

void ChunkPlayers::waitForResults(std::chrono::microseconds longest) {
    pool.waitForResults(MatchStream::Clock::now() + longest);
}

}  // namespace evoball
