#pragma once

#include <string>
#include <vector>

#include "tests/support/tool_process.hpp"

namespace evoball {

// A program started on `ranks` MPI ranks of this machine, or in one process
// without mpirun when ranks is 0: the path to execute and its arguments.
// CTest gives these tests the environment mpirun needs here
// (tests/mpi/CMakeLists.txt).
struct OnRanks {
    std::string program;
    std::vector<std::string> arguments;

    OnRanks(int ranks, const std::string& tool, const std::string& line) : program(tool) {
        arguments = splitArguments(line);
        if (ranks == 0) return;
        std::vector<std::string> launcher = {"--oversubscribe", "--bind-to", "none", "-np",
                                             std::to_string(ranks), tool};
        arguments.insert(arguments.begin(), launcher.begin(), launcher.end());
        program = EVOBALL_MPIEXEC;
    }

    ToolResult run(const std::string& scratch) const { return runProgram(program, arguments, scratch); }
};

}  // namespace evoball
