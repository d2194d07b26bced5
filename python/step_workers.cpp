#include "python/step_workers.hpp"

#include <algorithm>

namespace evoball::python {

namespace {

// Blocks per thread and round: enough that threads which start late still
// find work, few enough that taking one costs nothing beside its items.
constexpr std::size_t blocksPerThread = 4;
// Fewest items of a block: a handful of frames is less than a lock's cost.
constexpr std::size_t smallestBlock = 16;

}  // namespace

StepWorkers::StepWorkers(int threads) {
    for (int b = 1; b < threads; ++b) workers.emplace_back([this] { serve(); });
}

StepWorkers::~StepWorkers() {
    {
        std::lock_guard lock(mutex);
        ending = true;
    }
    started.notify_all();
    for (std::thread& worker : workers) worker.join();
}

void StepWorkers::playBlocks(std::size_t mine) {
    std::unique_lock lock(mutex);
    // A thread that wakes after its round has ended finds another round
    // number, or none left to hand out, and takes nothing.
    while (round == mine && handedOut < blocks) {
        const std::size_t first = handedOut * blockSize;
        const std::size_t last = std::min(items, first + blockSize);
        ++handedOut;
        const auto* work = job;
        lock.unlock();
        (*work)(first, last);
        lock.lock();
        if (++done == blocks) finished.notify_one();
    }
}

void StepWorkers::serve() {
    std::size_t seen = 0;
    for (;;) {
        {
            std::unique_lock lock(mutex);
            started.wait(lock, [&] { return ending || round != seen; });
            if (ending) return;
            seen = round;
        }
        playBlocks(seen);
    }
}

void StepWorkers::run(std::size_t count,
                      const std::function<void(std::size_t, std::size_t)>& work) {
    std::size_t mine = 0;
    {
        std::lock_guard lock(mutex);
        job = &work;
        items = count;
        const std::size_t wanted = static_cast<std::size_t>(threads()) * blocksPerThread;
        blockSize = std::max(smallestBlock, (count + wanted - 1) / wanted);
        blocks = (count + blockSize - 1) / blockSize;
        handedOut = 0;
        done = 0;
        mine = ++round;
    }
    if (!workers.empty() && blocks > 1) started.notify_all();
    playBlocks(mine);
    std::unique_lock lock(mutex);
    finished.wait(lock, [&] { return done == blocks; });
}

}  // namespace evoball::python
