// The README's examples, run as written. A fenced block whose info string is
// "console" is a transcript: each line that starts with "$ " is a command
// (continued on the next line while it ends with a backslash), and the
// lines after it, up to the next command or the end of the block, are what
// it prints on standard output and standard error together. A line "..."
// stands for any number of lines. Every command must succeed (status 0).
// Commands run with bash, one after another in README order, in a scratch
// copy of the repository without .git and what .gitignore names at the top
// (builds, run folders, traces: what a user's own runs of these commands
// leave behind), whose build/ links to the build under test: they read the
// repository as written and write only into the copy, never over a file of
// the working tree (a user's own watching.gif or league-bundled/).
#include <gtest/gtest.h>

#include <fnmatch.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/scratch_folder.hpp"
#include "tests/support/tool_process.hpp"

using namespace evoball;

namespace fs = std::filesystem;

namespace {

struct Example {
    int line = 0;                    // README line of the command
    std::string command;
    std::vector<std::string> output;  // expected lines, "..." for any
};

constexpr const char* wildcard = "...";

std::vector<Example> examplesIn(const std::string& readme) {
    std::vector<Example> examples;
    std::istringstream in(readme);
    bool inTranscript = false;
    bool continuing = false;
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        if (!inTranscript) {
            inTranscript = line == "```console";
            continue;
        }
        if (line == "```") {
            inTranscript = false;
            continuing = false;
            continue;
        }
        if (continuing) {
            examples.back().command += "\n" + line;
        } else if (line.rfind("$ ", 0) == 0) {
            examples.push_back({number, line.substr(2), {}});
        } else if (!examples.empty()) {
            examples.back().output.push_back(line);
            continue;
        } else {
            ADD_FAILURE() << "README line " << number << ": output before the first command";
            continue;
        }
        continuing = !line.empty() && line.back() == '\\';
    }
    EXPECT_FALSE(inTranscript) << "README: a transcript block is not closed";
    return examples;
}

// Whether the printed lines match the expected ones, "..." matching any run.
bool matches(const std::vector<std::string>& expected, std::size_t e, const std::vector<std::string>& got,
             std::size_t g) {
    if (e == expected.size()) return g == got.size();
    if (expected[e] == wildcard) {
        for (std::size_t skip = g; skip <= got.size(); ++skip) {
            if (matches(expected, e + 1, got, skip)) return true;
        }
        return false;
    }
    return g < got.size() && expected[e] == got[g] && matches(expected, e + 1, got, g + 1);
}

// The top-level names that .gitignore excludes ("/build*/", "/trace.csv"),
// as fnmatch patterns.
std::vector<std::string> ignoredAtTop(const std::string& gitignore) {
    std::vector<std::string> patterns;
    std::istringstream in(gitignore);
    for (std::string line; std::getline(in, line);) {
        if (line.size() < 2 || line[0] != '/') continue;
        std::string pattern = line.substr(1);
        if (pattern.back() == '/') pattern.pop_back();
        if (pattern.find('/') == std::string::npos) patterns.push_back(pattern);
    }
    return patterns;
}

// Copies the repository at source to copy, without .git and the top-level
// names .gitignore excludes, and links copy/build to the build.
void copyRepository(const fs::path& source, const fs::path& copy, const fs::path& build) {
    fs::create_directory(copy);
    const std::vector<std::string> ignored = ignoredAtTop(readWholeFile(source / ".gitignore"));
    for (const auto& entry : fs::directory_iterator(source)) {
        const std::string name = entry.path().filename().string();
        const bool skipped = name == ".git" || std::any_of(ignored.begin(), ignored.end(), [&](const std::string& p) {
                                 return fnmatch(p.c_str(), name.c_str(), 0) == 0;
                             });
        if (!skipped) {
            fs::copy(entry.path(), copy / name, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        }
    }
    fs::create_directory_symlink(build, copy / "build");
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace

TEST(Readme, EveryTranscriptRunsAsWritten) {
    const fs::path source = EVOBALL_SOURCE_DIR;
    const std::vector<Example> examples = examplesIn(readWholeFile((source / "README.md").string()));
    ASSERT_GE(examples.size(), 5u) << "the README shows fewer examples than expected";

    ScratchFolder scratch;
    const fs::path root = scratch.path() / "evoball";
    copyRepository(source, root, EVOBALL_BUILD_DIR);
    fs::create_directory(scratch.path() / "capture");

    for (const Example& example : examples) {
        SCOPED_TRACE("README line " + std::to_string(example.line) + ": " + example.command);
        const ToolResult r = runProgram(
            "/bin/bash", {{"-o", "pipefail", "-c", "{ " + example.command + "\n} 2>&1"}, root.string(), std::nullopt,
                          StandardOutput::captured, ""},
            (scratch.path() / "capture").string());
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        const std::vector<std::string> got = linesOf(r.out);
        if (!matches(example.output, 0, got, 0)) {
            std::string expected;
            for (const std::string& line : example.output) expected += line + "\n";
            ADD_FAILURE() << "expected:\n" << expected << "printed:\n" << r.out;
        }
    }
}

// What the commands write lands in the copy: files and folders of the
// working tree that the README's commands also write stay as they were, and
// what .gitignore names is left out.
TEST(Readme, CommandsWriteIntoACopyOfTheWorkingTree) {
    ScratchFolder scratch;
    const fs::path tree = scratch.path() / "tree";
    fs::create_directories(tree / "league-bundled");
    fs::create_directories(tree / "build-old");
    std::ofstream(tree / ".gitignore") << "/build*/\n/trace.csv\n";
    std::ofstream(tree / "watching.gif") << "a user's recording";
    std::ofstream(tree / "league-bundled" / "ratings.csv") << "a user's league";
    std::ofstream(tree / "trace.csv") << "a user's trace";
    fs::create_directory(scratch.path() / "build");
    const fs::path copy = scratch.path() / "copy";
    copyRepository(tree, copy, scratch.path() / "build");

    const ToolResult r = runProgram("/bin/bash",
                                    {{"-c", "echo new > watching.gif && echo new > league-bundled/ratings.csv"},
                                     copy.string(), std::nullopt, StandardOutput::captured, ""},
                                    scratch.path().string());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readWholeFile(tree / "watching.gif"), "a user's recording");
    EXPECT_EQ(readWholeFile(tree / "league-bundled" / "ratings.csv"), "a user's league");
    EXPECT_EQ(readWholeFile(copy / "watching.gif"), "new\n");
    EXPECT_FALSE(fs::exists(copy / "build-old"));
    EXPECT_FALSE(fs::exists(copy / "trace.csv"));
    EXPECT_TRUE(fs::is_symlink(copy / "build"));
}
