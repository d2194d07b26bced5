#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace evoball::python {

// Threads kept for the life of a batch of environments, each given the same
// fixed block of the items at every call: run(count, work) calls
// work(first, last) on `threads` blocks that cover 0 .. count - 1 (the
// caller's thread plays the first) and returns when all are done. An item's
// result depends on the item alone, so the thread count changes nothing.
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
    std::condition_variable started;   // workers wait here for the next round
    std::condition_variable finished;  // run() waits here for the round's end
    std::size_t round = 0;             // grows by one per run()
    std::size_t busy = 0;              // workers still on the current round
    bool ending = false;
    std::size_t items = 0;
    const std::function<void(std::size_t, std::size_t)>* job = nullptr;

    void block(int b, std::size_t count) const;
    void serve(int b);
};

}  // namespace evoball::python
