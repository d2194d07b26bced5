#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

#include "controller/genotype.hpp"
#include "farm/match_wire.hpp"
#include "match/match_play.hpp"

namespace evoball {

// Chunks a process keeps in hand, counting the one it is starting matches
// of: with 1 it would ask for the next only when its last match starts and
// then wait for the answer, which on a loaded machine, where a woken thread
// may wait milliseconds for a core, costs more than short matches take.
inline constexpr std::size_t chunksAhead = 2;

// A run of consecutive matches of a batch, handed to one process to play.
struct MatchChunk {
    std::size_t first = 0;               // batch index of its first match
    std::vector<MatchJob> jobs;          // the matches, in batch order
    std::vector<MatchOutcome> outcomes;  // one per job once the chunk is finished
};

// The threads of one process that play the chunks given to it, one match at
// a time, the next unstarted match of the oldest chunk first. Each outcome
// depends on its job alone, so who plays which match changes nothing.
// The members may be called from any thread.
class ChunkPlayers {
public:
    // afterMatch, if set, is called by a thread after each match it
    // played, outside every lock of this object: the feeder's chance to
    // hand out and collect work from a thread that is surely running.
    explicit ChunkPlayers(int threads, std::function<void()> afterMatch = {});
    // Lets the matches in play end and drops the rest.
    ~ChunkPlayers();
    ChunkPlayers(const ChunkPlayers&) = delete;
    ChunkPlayers& operator=(const ChunkPlayers&) = delete;

    int threads() const { return static_cast<int>(workers.size()); }

    // The genotypes the jobs of the next chunks refer to, by index. Only
    // while idle().
    void setTable(std::vector<Genotype> table);
    void add(MatchChunk chunk);
    // Chunks held with a match not yet started. Asking for more whenever
    // this is below chunksAhead keeps a whole chunk in hand while another
    // plays, so the threads go on playing while the next one travels.
    std::size_t chunksWaiting() const;
    // Removes and returns the chunks all of whose matches are played.
    std::vector<MatchChunk> takeFinished();
    // Whether no chunk is held, in play or finished.
    bool idle() const;
    // Matches played since the last setTable.
    std::size_t played() const;

    // A number that grows whenever a chunk has its last match started or
    // is finished: the moments its feeder has something to do.
    std::size_t changes() const;
    // Waits until changes() is no longer `seen`, or for `longest`.
    void waitForChange(std::size_t seen, std::chrono::microseconds longest) const;

private:
    struct Held {
        MatchChunk chunk;
        std::size_t started = 0;  // jobs claimed by a thread
        std::size_t done = 0;     // jobs whose outcome is in
    };

    std::function<void()> afterMatch;
    std::vector<std::thread> workers;
    mutable std::mutex mutex;
    std::condition_variable workReady;  // threads wait here for a match or the end
    mutable std::condition_variable changed;  // the feeder waits here for a change

    // Guarded by mutex. The table changes only while no chunk is held, so a
    // thread that claimed a match reads it unguarded.
    std::vector<Genotype> table;
    std::list<Held> held;  // oldest first; a list, so a claimed chunk stays put
    std::size_t waiting = 0;    // matches not yet started
    std::size_t waitingChunks = 0;  // chunks with a match not yet started
    std::size_t playedCount = 0;
    std::size_t changeCount = 0;
    bool stopping = false;

    void work();
};

}  // namespace evoball
