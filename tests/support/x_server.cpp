/*
 * Starts Xvfb as a child and learns its display number through a pipe. The constructor sets either
 * displayName or failure, and the destructor stops the child whenever one was started, even if it
 * never reported a display. The helper at the end runs xdotool against such a display.
 */
#include "tests/support/x_server.hpp"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/scratch_folder.hpp"
#include "tests/support/tool_process.hpp"

namespace evoball {

XServer::XServer(std::chrono::milliseconds timeout) {
    int fds[2];
    if (pipe(fds) != 0) {
        failure = "cannot create a pipe for Xvfb";
        return;
    }
    ToolInvocation call;
    // -noreset keeps the server from resetting when its last client disconnects.
    call.arguments = {"-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x1280x24", "-nolisten",
                      "tcp", "-noreset"};
    call.output = StandardOutput::discarded;
    const int readEnd = fds[0];
    call.inChild = [readEnd] { return close(readEnd) == 0; };
    pid = startProgram("/usr/bin/Xvfb", call, "", "/dev/null");
    // While the parent held a write end, read would not see the end of the pipe if the server died
    // early.
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        failure = "cannot fork for Xvfb";
        return;
    }
    // Xvfb writes its display number once it is ready for clients.
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (number.empty() || number.back() != '\n') {
        // Recomputed for each byte, so the timeout bounds the whole wait; a negative value would
        // make poll wait forever.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd ready{fds[0], POLLIN, 0};
        if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) <= 0) break;
        char c;
        if (read(fds[0], &c, 1) != 1) break;
        number += c;
    }
    close(fds[0]);
    // Digits without the newline may be a cut-off number, so they count as a failure.
    if (number.empty() || number.back() != '\n') {
        failure = "Xvfb did not report a display within the timeout";
        return;
    }
    // "3\n" becomes ":3".
    number.pop_back();
    displayName = ":" + number;
}

XServer::~XServer() {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    int status;
    waitpid(pid, &status, 0);
}

bool xdotool(const std::string& display, const std::string& arguments) {
    std::vector<std::string> words = {"DISPLAY=" + display, "/usr/bin/xdotool"};
    for (const std::string& word : splitArguments(arguments)) words.push_back(word);
    const ScratchFolder scratch;
    return runProgram("/usr/bin/env", words, scratch.path().string()).status == 0;
}

}  // namespace evoball
