/*
 * Makes a throwaway folder and runs a program in it as a child process. The folder has to outlive
 * the process, which works there and has its output files there. What the calls on a process share
 * is its pid and its wait status: running() is the one place that stores the status, and both the
 * timed wait and the destructor go through it.
 */
#include "tests/support/viewer_process.hpp"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "tests/support/tool_process.hpp"
#include "tests/support/whole_file.hpp"

namespace evoball {

namespace fs = std::filesystem;

RunFolder::RunFolder() {
    // mkdtemp replaces the six X's in place, so the buffer must be writable and root is taken from
    // it only afterwards.
    std::string pattern = (fs::temp_directory_path() / "evoball-viewer-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot create a temporary folder in " +
                                 fs::temp_directory_path().string());
    }
    root = pattern;
}

RunFolder::~RunFolder() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    if (!root.empty()) fs::remove_all(root, ignored);
}

void RunFolder::addGenotype(const fs::path& source, const std::string& name) const {
    const fs::path folder = root / "C:" / "Morvalden";
    fs::create_directories(folder);
    fs::copy_file(source, folder / name, fs::copy_options::overwrite_existing);
}

std::string RunFolder::read(const std::string& name) const { return readWholeFile(root / name); }

ViewerProcess::ViewerProcess(const std::string& binary, const RunFolder& folder,
                             const std::string& display, const std::vector<std::string>& arguments,
                             const std::vector<std::pair<std::string, std::string>>& environment) {
    ToolInvocation call;
    call.arguments = arguments;
    call.directory = folder.path().string();
    // Mesa and GLUT keep allocations until the process ends; under the
    // address sanitizer those are not the viewer's leaks.
    std::string asan = "detect_leaks=0";
    if (const char* given = getenv("ASAN_OPTIONS")) asan = std::string(given) + ":" + asan;
    call.environment = {{"DISPLAY", display}, {"ASAN_OPTIONS", asan}};
    call.environment.insert(call.environment.end(), environment.begin(), environment.end());
    pid = startProgram(binary, call, (folder.path() / "stdout.txt").string(),
                       (folder.path() / "stderr.txt").string());
}

ViewerProcess::~ViewerProcess() {
    // running() has by now reaped a process that ended; its pid may belong to another process, so
    // it must not be signalled.
    if (!running()) return;
    kill(pid, SIGKILL);
    int ignored;
    waitpid(pid, &ignored, 0);
}

bool ViewerProcess::running() {
    // waitpid takes -1 as "any child", so a pid that was never set must not reach it; a stored
    // status means the child is already reaped.
    if (pid <= 0 || status) return false;
    int result;
    if (waitpid(pid, &result, WNOHANG) == pid) {
        status = result;
        return false;
    }
    return true;
}

std::optional<int> ViewerProcess::waitForExit(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (running() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // One last look, for a process that ended during the final sleep.
    running();
    return status;
}

}  // namespace evoball
