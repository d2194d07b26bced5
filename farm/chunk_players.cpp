#include "farm/chunk_players.hpp"

namespace evoball {

ChunkPlayers::ChunkPlayers(int threads, std::function<void()> hook) : afterMatch(std::move(hook)) {
    const int count = threads < 1 ? 1 : threads;
    workers.reserve(static_cast<std::size_t>(count));
    for (int t = 0; t < count; ++t) workers.emplace_back([this] { work(); });
}

ChunkPlayers::~ChunkPlayers() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
    }
    workReady.notify_all();
    for (std::thread& w : workers) w.join();
}

void ChunkPlayers::setTable(std::vector<Genotype> genotypes) {
    std::lock_guard<std::mutex> lock(mutex);
    table = std::move(genotypes);
    playedCount = 0;
}

void ChunkPlayers::add(MatchChunk chunk) {
    if (chunk.jobs.empty()) return;
    {
        std::lock_guard<std::mutex> lock(mutex);
        chunk.outcomes.assign(chunk.jobs.size(), MatchOutcome{});
        waiting += chunk.jobs.size();
        ++waitingChunks;
        held.push_back(Held{std::move(chunk)});
    }
    workReady.notify_all();
}

std::size_t ChunkPlayers::chunksWaiting() const {
    std::lock_guard<std::mutex> lock(mutex);
    return waitingChunks;
}

std::vector<MatchChunk> ChunkPlayers::takeFinished() {
    std::vector<MatchChunk> finished;
    std::lock_guard<std::mutex> lock(mutex);
    for (auto it = held.begin(); it != held.end();) {
        if (it->done == it->chunk.jobs.size()) {
            finished.push_back(std::move(it->chunk));
            it = held.erase(it);
        } else {
            ++it;
        }
    }
    return finished;
}

bool ChunkPlayers::idle() const {
    std::lock_guard<std::mutex> lock(mutex);
    return held.empty();
}

std::size_t ChunkPlayers::played() const {
    std::lock_guard<std::mutex> lock(mutex);
    return playedCount;
}

std::size_t ChunkPlayers::changes() const {
    std::lock_guard<std::mutex> lock(mutex);
    return changeCount;
}

void ChunkPlayers::waitForChange(std::size_t seen, std::chrono::microseconds longest) const {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait_for(lock, longest, [&] { return changeCount != seen; });
}

void ChunkPlayers::work() {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        workReady.wait(lock, [&] { return stopping || waiting > 0; });
        if (stopping) return;
        Held* chunk = nullptr;
        for (Held& h : held) {
            if (h.started < h.chunk.jobs.size()) {
                chunk = &h;
                break;
            }
        }
        const std::size_t i = chunk->started++;
        --waiting;
        if (chunk->started == chunk->chunk.jobs.size()) {
            --waitingChunks;
            ++changeCount;
            changed.notify_all();
        }
        const MatchJob job = chunk->chunk.jobs[i];
        lock.unlock();
        const MatchOutcome outcome =
            playMatch(table[job.red], table[job.blue], job.clockSecond, job.steps);
        lock.lock();
        chunk->chunk.outcomes[i] = outcome;
        ++playedCount;
        if (++chunk->done == chunk->chunk.jobs.size()) {
            ++changeCount;
            changed.notify_all();
        }
        if (afterMatch) {
            lock.unlock();
            afterMatch();
            lock.lock();
        }
    }
}

}  // namespace evoball
