#pragma once

#include <time.h>

namespace evoball {

// Seconds of processor time this thread has used: unlike the wall clock it
// does not count the time the thread waits while other processes run.
inline double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

}  // namespace evoball
