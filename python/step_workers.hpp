#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace evoball::python {

// Threads kept for the life of a batch of environments. run(count, work)
// cuts 0 .. count - 1 into blocks and calls work(first, last) on each, the
// calling thread taking blocks too, and returns when all are done. Threads
// take the next block as they come, so a thread that the system leaves
// waiting for a core (on a busy machine) only takes fewer; an item's result
// depends on the item alone, so who plays which block changes nothing.
// Calls from one thread at a time.
class StepWorkers {
public:
    explicit StepWorkers(int threads);
    ~StepWorkers();
    StepWorkers(const StepWorkers&) = delete;
    StepWorkers& operator=(const StepWorkers&) = delete;

    int threads() const { return static_cast<int>(workers.size()) + 1; }

    void run(std::size_t count, const std::function<void(std::size_t, std::size_t)>& work);

private:
    std::vector<std::thread> workers;
    std::mutex mutex;
    std::condition_variable started;   // workers wait here for a round
    std::condition_variable finished;  // run() waits here for the round's last block
    std::size_t round = 0;             // grows by one per run()
    bool ending = false;
    // The current round: its work, items, block size, blocks handed out and done.
    const std::function<void(std::size_t, std::size_t)>* job = nullptr;
    std::size_t items = 0;
    std::size_t blockSize = 1;
    std::size_t blocks = 0;
    std::size_t handedOut = 0;
    std::size_t done = 0;

    // Plays blocks of round `mine` until none is left to hand out.
    void playBlocks(std::size_t mine);
    void serve();
};

}  // namespace evoball::python
