/*
 * Counts the cores open to this process, asking the scheduler before the standard library.
 */
#include "farm/cores.hpp"

#include <sched.h>

#include <algorithm>
#include <climits>
#include <thread>

namespace evoball {

int coresAvailable() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
    const unsigned cores = std::thread::hardware_concurrency();
    // The library may report 0 when it cannot tell.
    return cores == 0 ? 1 : static_cast<int>(std::min<unsigned>(cores, INT_MAX));
}

}  // namespace evoball
