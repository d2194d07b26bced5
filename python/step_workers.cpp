#include "python/step_workers.hpp"

namespace evoball::python {

StepWorkers::StepWorkers(int threads) {
    for (int b = 1; b < threads; ++b) workers.emplace_back([this, b] { serve(b); });
}

StepWorkers::~StepWorkers() {
    {
        std::lock_guard lock(mutex);
        ending = true;
    }
    started.notify_all();
    for (std::thread& worker : workers) worker.join();
}

void StepWorkers::block(int b, std::size_t count) const {
    const auto n = static_cast<std::size_t>(threads());
    const std::size_t first = count * static_cast<std::size_t>(b) / n;
    const std::size_t last = count * static_cast<std::size_t>(b + 1) / n;
    if (first < last) (*job)(first, last);
}

void StepWorkers::serve(int b) {
    std::size_t seen = 0;
    for (;;) {
        std::size_t count = 0;
        {
            std::unique_lock lock(mutex);
            started.wait(lock, [&] { return ending || round != seen; });
            if (ending) return;
            seen = round;
            count = items;
        }
        block(b, count);
        {
            std::lock_guard lock(mutex);
            --busy;
        }
        finished.notify_one();
    }
}

void StepWorkers::run(std::size_t count,
                      const std::function<void(std::size_t, std::size_t)>& work) {
    {
        std::lock_guard lock(mutex);
        job = &work;
        items = count;
        busy = workers.size();
        ++round;
    }
    started.notify_all();
    block(0, count);
    std::unique_lock lock(mutex);
    finished.wait(lock, [&] { return busy == 0; });
}

}  // namespace evoball::python
