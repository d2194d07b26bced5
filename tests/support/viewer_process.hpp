#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace evoball {

// A temporary run folder: the viewer looks for its genotype files in
// C:/Morvalden/ below its working folder. Removed with everything in it
// when the object goes.
class RunFolder {
public:
    // Throws std::runtime_error when no temporary folder can be made.
    RunFolder();
    ~RunFolder();
    RunFolder(const RunFolder&) = delete;
    RunFolder& operator=(const RunFolder&) = delete;

    const std::filesystem::path& path() const { return root; }

    // Copies a genotype file to C:/Morvalden/<name> (RedGenotype.txt or
    // BlueGenotype.txt).
    void addGenotype(const std::filesystem::path& source, const std::string& name) const;

    // The whole content of a file in the folder, empty if there is none.
    std::string read(const std::string& name) const;

private:
    std::filesystem::path root;
};

// The real evoball binary (or another windowed program of evoball) running
// in a run folder on an X display, its invocation path as argv[0] (and so as
// the viewer's window title), the given arguments after it and the given
// variables added to its environment, standard output and error captured in
// stdout.txt and stderr.txt of the folder. Killed when the object goes if it
// is still running.
class ViewerProcess {
public:
    ViewerProcess(const std::string& binary, const RunFolder& folder, const std::string& display,
                  const std::vector<std::string>& arguments = {},
                  const std::vector<std::pair<std::string, std::string>>& environment = {});
    ~ViewerProcess();
    ViewerProcess(const ViewerProcess&) = delete;
    ViewerProcess& operator=(const ViewerProcess&) = delete;

    bool running();
    // The wait status once the process has ended within the timeout.
    std::optional<int> waitForExit(std::chrono::milliseconds timeout);

private:
    pid_t pid = -1;
    std::optional<int> status;
};

}  // namespace evoball
