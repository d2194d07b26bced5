#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "files/atomic_file.hpp"

namespace evoball {

// Leaves beside path the temporary file that a program killed (SIGKILL)
// while writing content to path would leave, and returns its path; empty
// if that could not be done. Its process has ended when this returns.
inline std::string leaveStaleTemporary(const std::string& path, const std::string& content) {
    int link[2];
    if (pipe(link) != 0) return "";
    const pid_t child = fork();
    if (child == 0) {
        close(link[0]);
        AtomicFile file;
        std::string error;
        if (file.open(path, error) && file.write(content)) {
            const std::string& name = file.temporaryFile();
            if (::write(link[1], name.data(), name.size()) == static_cast<ssize_t>(name.size())) {
                raise(SIGKILL);
            }
        }
        _exit(1);
    }
    close(link[1]);
    std::string name;
    char buffer[256];
    for (ssize_t got; (got = read(link[0], buffer, sizeof buffer)) > 0;) name.append(buffer, static_cast<std::size_t>(got));
    close(link[0]);
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFSIGNALED(status)) return "";
    return name;
}

}  // namespace evoball
