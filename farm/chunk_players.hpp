#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <vector>

#include "controller/genotype.hpp"
#include "farm/match_job.hpp"
#include "farm/match_pool.hpp"
#include "match/match_play.hpp"

namespace evoball {

// Chunks a process keeps in hand that are not yet played through: with 1 it
// would ask for the next only when its last match ends and then wait for
// the answer, which on a loaded machine, where a woken thread may wait
// milliseconds for a core, costs more than short matches take.
inline constexpr std::size_t chunksAhead = 2;

// A run of consecutive matches of a batch, handed to one process to play.
struct MatchChunk {
    std::size_t first = 0;               // batch index of its first match
    std::vector<MatchJob> jobs;          // the matches, in batch order
    std::vector<MatchOutcome> outcomes;  // one per job once the chunk is finished
};

// The chunks given to one process, played on its threads by a MatchPool,
// the oldest chunk's matches first. Each outcome depends on its job alone,
// so who plays which match changes nothing. One thread at a time may call
// the members (the farm's hand-out lock sees to that).
class ChunkPlayers {
public:
    // afterMatch, if set, is called by a thread of the pool after each match
    // it played: the feeder's chance to hand out and collect work from a
    // thread that is surely running.
    explicit ChunkPlayers(int threads, std::function<void()> afterMatch = {});
    ChunkPlayers(const ChunkPlayers&) = delete;
    ChunkPlayers& operator=(const ChunkPlayers&) = delete;

    int threads() const { return threadCount; }

    // The genotypes the jobs of the next chunks refer to, by index. Only
    // while idle().
    void setTable(std::vector<Genotype> table);
    void add(MatchChunk chunk);
    // Chunks held and not yet played through. Asking for more whenever this
    // is below chunksAhead keeps a chunk in hand while another plays, so
    // the threads go on playing while the next one travels.
    std::size_t chunksWaiting() const { return held.size(); }
    // Removes and returns the chunks all of whose matches are played.
    std::vector<MatchChunk> takeFinished();
    bool idle() const { return held.empty(); }
    // Matches played since the last setTable; from any thread.
    std::size_t played() const { return playedCount.load(); }
    // Sleeps until outcomes wait to be taken and a thread is out of work,
    // or for `longest`.
    void waitForResults(std::chrono::microseconds longest);

private:
    struct Held {
        MatchChunk chunk;
        std::size_t serial = 0;  // the pool's tag of its first match
        std::size_t added = 0;   // jobs handed to the pool
        std::size_t done = 0;    // jobs whose outcome is in
    };
    int threadCount;
    std::vector<Genotype> table;
    std::deque<Held> held;  // oldest first
    std::size_t nextSerial = 0;
    std::atomic<std::size_t> playedCount{0};
    MatchPool pool;

    // Hands the pool what it has room for, the oldest chunk's first.
    void feed();
};

}  // namespace evoball
