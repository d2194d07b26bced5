#pragma once

#include <sys/types.h>

#include <string>

// What a program undoes when an ending signal (SIGINT, SIGTERM, SIGHUP)
// stops it: the files it registered are removed and the child processes it
// registered are killed (SIGKILL) and waited for, then the signal ends the
// program as it would have without this (status 128 + the signal number
// from a shell). A signal the program was started with ignored (as "nohup"
// or "cmd &" in a script do) stays ignored and undoes nothing.
//
// A signal handler may neither allocate nor lock, so what is registered
// lives in fixed slots: a program holds at most 16 files and 4 children at
// once this way; what does not fit is not undone (a file then goes with the
// clean-up of stale temporary files, atomic_file.hpp).
namespace evoball {

class EndingSignalUndo {
public:
    EndingSignalUndo() = default;
    EndingSignalUndo(const EndingSignalUndo&) = delete;
    EndingSignalUndo& operator=(const EndingSignalUndo&) = delete;
    EndingSignalUndo(EndingSignalUndo&& other) noexcept;
    EndingSignalUndo& operator=(EndingSignalUndo&& other) noexcept;
    // Forgets what it registered (nothing is removed or killed).
    ~EndingSignalUndo();

    // Registers path to be removed, or child to be killed and waited for,
    // if an ending signal comes before release(). Replaces what this object
    // held.
    void removeFile(const std::string& path);
    void killChild(pid_t child);

    // Forgets it: the file stays and the child runs on if a signal comes.
    void release();

private:
    int fileSlot = -1;   // -1: none
    int childSlot = -1;  // -1: none
};

}  // namespace evoball
