#pragma once

#include <dirent.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace evoball {

// Processes and threads of user uid, which RLIMIT_NPROC counts.
inline int tasksOfUser(uid_t uid) {
    int count = 0;
    DIR* proc = opendir("/proc");
    if (!proc) return 0;
    while (const dirent* entry = readdir(proc)) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
        std::ifstream status(std::string("/proc/") + entry->d_name + "/status");
        unsigned long realUid = 0, threads = 0;
        bool mine = false;
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("Uid:", 0) == 0) {
                mine = std::sscanf(line.c_str(), "Uid: %lu", &realUid) == 1 && realUid == uid;
            }
            if (line.rfind("Threads:", 0) == 0) std::sscanf(line.c_str(), "Threads: %lu", &threads);
        }
        if (mine) count += static_cast<int>(threads);
    }
    closedir(proc);
    return count;
}

// In a forked child: lets this process start at most `more` further threads
// or processes. The limit does not bind a privileged user, so root first
// becomes the ordinary user nobody. False if that could not be arranged.
inline bool allowOnlyMoreThreads(int more) {
    if (geteuid() == 0 && setuid(65534) != 0) return false;
    const auto allowed = static_cast<rlim_t>(tasksOfUser(getuid()) + more);
    const rlimit limit{allowed, allowed};
    return setrlimit(RLIMIT_NPROC, &limit) == 0;
}

}  // namespace evoball
