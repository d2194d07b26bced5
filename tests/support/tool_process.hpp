#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/whole_file.hpp"

namespace evoball {

// What a finished program left: its exit status (128 + the signal number if
// a signal ended it) and everything it wrote on each stream.
struct ToolResult {
    int status = -1;
    std::string out;
    std::string err;
    long peakResidentKilobytes = 0;  // the most memory it held at once (getrusage's ru_maxrss)
    bool overLimit = false;          // killed for going over ToolInvocation's limits
};

// Where a program's standard output goes.
enum class StandardOutput {
    captured,  // a file, read back into ToolResult::out
    closed,    // descriptor 1 closed before the program starts
    full,      // /dev/full: every write fails with ENOSPC
    appended,  // ToolInvocation::appendTo, opened for appending, as ">>" does
    discarded, // /dev/null
};

// How to start a program: its arguments after the program path, the folder
// to run it in, if given a limit in bytes on the size of any file it
// writes and one on its address space (what it may map and allocate in
// all, libraries included), and where its standard output goes.
struct ToolInvocation {
    std::vector<std::string> arguments;
    std::string directory;
    std::optional<rlim_t> fileSizeLimit;
    StandardOutput output = StandardOutput::captured;
    std::string appendTo;  // for StandardOutput::appended
    std::optional<rlim_t> addressSpaceLimit = std::nullopt;
    // Variables set in the program's environment, over any inherited.
    std::vector<std::pair<std::string, std::string>> environment = {};
    // Run in the child just before the program starts (after the streams,
    // the folder and the limits are set); false ends the child with 125.
    std::function<bool()> inChild = {};
};

// Limits beyond which a program under test is killed (ToolResult::overLimit).
struct ProcessLimits {
    // Resident memory in bytes, looked at every few milliseconds: a test of
    // a fault that grows without bound fails instead of taking the machine's
    // memory.
    std::optional<long> residentBytes;
    // Time it may run: a test of a fault that blocks for ever fails instead
    // of hanging.
    std::optional<std::chrono::seconds> time;
};

// Resident bytes of a running process; 0 if it cannot be read.
inline long residentBytesOf(pid_t process) {
    std::ifstream statm("/proc/" + std::to_string(process) + "/statm");
    long pages = 0, resident = 0;
    if (!(statm >> pages >> resident)) return 0;
    return resident * sysconf(_SC_PAGESIZE);
}

// Waits for child to end, killing it if it goes over the limits.
inline void awaitChild(pid_t child, const ProcessLimits& limits, ToolResult& result) {
    int waitStatus = 0;
    rusage usage{};
    const auto start = std::chrono::steady_clock::now();
    const bool watched = limits.residentBytes || limits.time;
    while (true) {
        const pid_t ended = wait4(child, &waitStatus, watched ? WNOHANG : 0, &usage);
        if (ended == child) break;
        if (ended < 0) return;
        const bool tooLong = limits.time && std::chrono::steady_clock::now() - start > *limits.time;
        if ((limits.residentBytes && residentBytesOf(child) > *limits.residentBytes) || tooLong) {
            kill(child, SIGKILL);
            result.overLimit = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    result.status = WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 128 + WTERMSIG(waitStatus);
    result.peakResidentKilobytes = usage.ru_maxrss;
}

// The words of a command line as a test writes it: separated by blanks, a
// word in single quotes taken as it stands (blanks included). No other
// character is special, and no shell ever sees the line.
inline std::vector<std::string> splitArguments(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false, quoted = false;
    for (const char c : line) {
        if (c == '\'') {
            quoted = !quoted;
            inWord = true;
        } else if (c == ' ' && !quoted) {
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) words.push_back(word);
    return words;
}

// Waits for a forked child and returns the status it ended with: its exit
// status, or 128 + the signal number if a signal ended it; -1 if it cannot
// be waited for.
inline int childStatus(pid_t child) {
    int waitStatus = 0;
    if (child < 0 || waitpid(child, &waitStatus, 0) != child) return -1;
    return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 128 + WTERMSIG(waitStatus);
}

// The one way a test starts a program, in a child process just forked:
// standard input from /dev/null, standard output as the call says (to
// outPath when captured), standard error to errPath, then the folder, the
// limits, the environment and the call's own step, and the program with
// the call's arguments. Never returns: 126 when the streams, folder or
// limits cannot be set, 127 when the program cannot be started.
[[noreturn]] inline void becomeProgram(const std::string& program, const ToolInvocation& call,
                                       const std::string& outPath, const std::string& errPath) {
    const int in = open("/dev/null", O_RDONLY);
    int out = -1;
    switch (call.output) {
        case StandardOutput::captured: out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644); break;
        case StandardOutput::closed:
        case StandardOutput::discarded: out = open("/dev/null", O_WRONLY); break;
        case StandardOutput::full: out = open("/dev/full", O_WRONLY); break;
        case StandardOutput::appended:
            out = open(call.appendTo.c_str(), O_WRONLY | O_APPEND | O_CREAT, 0644);
            break;
    }
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    for (const int fd : {in, out, err}) {
        if (fd > 2) close(fd);
    }
    if (call.output == StandardOutput::closed) close(1);
    if (!call.directory.empty() && chdir(call.directory.c_str()) != 0) _exit(126);
    if (call.fileSizeLimit) {
        const rlimit limit{*call.fileSizeLimit, *call.fileSizeLimit};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
    }
    if (call.addressSpaceLimit) {
        const rlimit limit{*call.addressSpaceLimit, *call.addressSpaceLimit};
        if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(126);
    }
    for (const auto& [name, value] : call.environment) setenv(name.c_str(), value.c_str(), 1);
    if (call.inChild && !call.inChild()) _exit(125);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : call.arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
}

// Starts program as becomeProgram does and returns the child's process
// id, or -1 when no child could be made.
inline pid_t startProgram(const std::string& program, const ToolInvocation& call,
                          const std::string& outPath, const std::string& errPath) {
    const pid_t child = fork();
    if (child == 0) becomeProgram(program, call, outPath, errPath);
    return child;
}

// Runs program to its end with no input, its standard error (and standard
// output, unless the call sends it elsewhere) captured in files inside
// scratch (a folder that exists), and returns what it left.
inline ToolResult runProgram(const std::string& program, const ToolInvocation& call,
                             const std::string& scratch, const ProcessLimits& limits = {}) {
    const std::string outPath = scratch + "/captured-stdout";
    const std::string errPath = scratch + "/captured-stderr";
    const pid_t child = startProgram(program, call, outPath, errPath);
    ToolResult result;
    if (child < 0) return result;
    awaitChild(child, limits, result);
    result.out = readWholeFile(outPath);
    result.err = readWholeFile(errPath);
    unlink(outPath.c_str());
    unlink(errPath.c_str());
    return result;
}

// For a child process just forked: standard input and output from and to
// /dev/null, standard error to errorPath, then the program that the first
// word names with the other words as its arguments. Never returns; 127 when
// the program cannot be started.
[[noreturn]] inline void execInChild(const std::vector<std::string>& words,
                                     const std::string& errorPath = "/dev/null") {
    if (words.empty()) _exit(126);
    ToolInvocation call;
    call.arguments.assign(words.begin() + 1, words.end());
    call.output = StandardOutput::discarded;
    becomeProgram(words[0], call, "", errorPath);
}

// The same for a program that only takes arguments, run in directory if one
// is given.
inline ToolResult runProgram(const std::string& program, const std::vector<std::string>& arguments,
                             const std::string& scratch, const std::string& directory = {}) {
    ToolInvocation call;
    call.arguments = arguments;
    call.directory = directory;
    return runProgram(program, call, scratch);
}

}  // namespace evoball
