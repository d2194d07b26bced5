// evoball-evolve under mpirun: the files are those of a run in one process,
// whatever the number of ranks, and a run whose rank was killed resumes to
// the files of a run never interrupted.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/folder_files.hpp"
#include "tests/mpi/on_ranks.hpp"
#include "tests/support/scratch_folder.hpp"
#include "tests/support/waiting.hpp"

using namespace evoball;

namespace fs = std::filesystem;

namespace {

// The generations a run folder's checkpoint has saved, or -1 if none.
long long generationsSaved(const fs::path& folder) {
    const std::string checkpoint = readWholeFile(folder / "checkpoint");
    const std::string key = "\ngenerations-done ";
    const std::size_t at = checkpoint.find(key);
    return at == std::string::npos ? -1 : std::atoll(checkpoint.c_str() + at + key.size());
}

// The process of rank `rank` of the mpirun whose ranks have `marker` on
// their command line, or -1.
pid_t rankProcess(const std::string& marker, int rank) {
    const std::string wanted = "OMPI_COMM_WORLD_RANK=" + std::to_string(rank);
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string command = readWholeFile(entry.path() / "cmdline");
        if (command.find(marker) == std::string::npos || command.find("mpirun") != std::string::npos) continue;
        std::istringstream environment(readWholeFile(entry.path() / "environ"));
        for (std::string variable; std::getline(environment, variable, '\0');) {
            if (variable == wanted) return static_cast<pid_t>(std::stol(name));
        }
    }
    return -1;
}

// The number of lines of `text` that start with `prefix`.
std::size_t linesStartingWith(const std::string& text, const std::string& prefix) {
    std::size_t count = 0;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) count += line.rfind(prefix, 0) == 0;
    return count;
}

class EvolveOnRanks : public ::testing::Test {
protected:
    ScratchFolder scratch;
    const fs::path root = scratch.path();

    ToolResult evolve(int ranks, const std::string& line) const {
        return OnRanks(ranks, EVOBALL_EVOLVE, line).run(root.string());
    }
};

}  // namespace

TEST_F(EvolveOnRanks, SameFilesOnAnyNumberOfRanks) {
    const std::string options =
        "--population 12 --matches 4 --steps 600 --seed 7 --generations 4 --lineages 2";
    const ToolResult alone = evolve(0, options + " --jobs 3 --out " + (root / "alone").string());
    ASSERT_EQ(alone.status, 0) << alone.err;
    const auto files = filesIn(root / "alone");
    // best.txt, latest.txt, checkpoint, lock, log.csv, panel.csv,
    // final-selection.csv, refine.csv, progress.gnuplot, progress.png and
    // four champions; the second lineage's latest.txt, log.csv, panel.csv
    // and four champions.
    ASSERT_EQ(files.size(), 21u);

    // With extra matches for the members that won all theirs, beside a
    // run of one process too.
    const std::string sweeping =
        "--population 8 --matches 1 --steps 3000 --seed 8 --generations 4 --lineages 2 --sweep-matches 5";
    ASSERT_EQ(evolve(0, sweeping + " --jobs 3 --out " + (root / "sweep-alone").string()).status, 0);
    const auto sweepFiles = filesIn(root / "sweep-alone");
    // Some generation played extras: its extra_matches, the 15th column, is not 0.
    std::istringstream log(sweepFiles.at("log.csv"));
    std::string line;
    bool extras = false;
    std::getline(log, line);  // the header
    while (std::getline(log, line)) {
        std::size_t at = 0;
        for (int field = 0; field < 14; ++field) at = line.find(',', at) + 1;
        extras = extras || line.compare(at, 2, "0,") != 0;
    }
    EXPECT_TRUE(extras) << "no extra matches: the case shows nothing\n" << sweepFiles.at("log.csv");

    struct Case {
        int ranks, jobs;
        bool sweeping;
    };
    for (const Case c : {Case{1, 1, false}, Case{2, 2, false}, Case{4, 1, false}, Case{4, 3, false},
                         Case{3, 2, true}}) {
        const std::string name = "ranks-" + std::to_string(c.ranks) + "-jobs-" + std::to_string(c.jobs) +
                                 (c.sweeping ? "-sweeping" : "");
        SCOPED_TRACE(name);
        const ToolResult r = evolve(c.ranks, (c.sweeping ? sweeping : options) + " --jobs " +
                                                 std::to_string(c.jobs) + " --out " + (root / name).string());
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(filesIn(root / name), c.sweeping ? sweepFiles : files);
        // Only rank 0 reports, one line per generation.
        EXPECT_EQ(linesStartingWith(r.err, "generation "), 4u) << r.err;
    }
}

// Killed outright, rank 0 or another, at whatever point of a generation:
// mpirun ends the run, and resuming on any number of ranks or in one
// process ends with the files of a run never interrupted.
TEST_F(EvolveOnRanks, KilledRankThenResumeGivesTheUninterruptedFiles) {
    const std::string options = "--population 8 --matches 2 --steps 3000 --seed 11 --jobs 2";
    struct Case {
        int ranks, killed, resumeRanks;
    };
    for (const Case c : {Case{3, 1, 2}, Case{2, 0, 0}, Case{2, 1, 4}}) {
        const std::string name = "kill-" + std::to_string(c.killed) + "-of-" + std::to_string(c.ranks);
        SCOPED_TRACE(name);
        const fs::path folder = root / name;
        const OnRanks endless(c.ranks, EVOBALL_EVOLVE,
                              options + " --generations 1000000 --out " + folder.string());
        const pid_t launcher = fork();
        ASSERT_GE(launcher, 0);
        if (launcher == 0) {
            std::vector<std::string> words{endless.program};
            words.insert(words.end(), endless.arguments.begin(), endless.arguments.end());
            execInChild(words, (root / (name + ".err")).string());
        }
        // Wait until at least three generations are saved, then kill the rank.
        waitUntil([&] { return generationsSaved(folder) >= 3; });
        const pid_t rank = rankProcess(folder.string(), c.killed);
        ASSERT_GT(rank, 0) << "rank " << c.killed << " not found";
        kill(rank, SIGKILL);
        int status = 0;
        waitpid(launcher, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << "mpirun did not report the lost rank";
        const std::string report = readWholeFile(root / (name + ".err"));
        EXPECT_NE(report.find("process rank " + std::to_string(c.killed)), std::string::npos) << report;
        EXPECT_NE(report.find("signal 9"), std::string::npos) << report;
        const long long saved = generationsSaved(folder);
        ASSERT_GE(saved, 3);

        const std::string target = " --generations " + std::to_string(saved + 2);
        const ToolResult resumed = evolve(c.resumeRanks, options + target + " --resume --out " + folder.string());
        ASSERT_EQ(resumed.status, 0) << resumed.err;
        const fs::path whole = root / (name + "-whole");
        ASSERT_EQ(evolve(0, options + target + " --out " + whole.string()).status, 0);
        auto files = filesIn(folder);
        std::erase_if(files, [](const auto& file) { return file.first.ends_with(".tmp"); });
        EXPECT_EQ(files, filesIn(whole));
    }
}

// Rank 0 refusing the run, for bad options or a folder it cannot use, ends
// every rank at once with rank 0's one line and exit status.
TEST_F(EvolveOnRanks, RefusedRunEndsEveryRank) {
    const std::string file = scratch.write("a-file", "not a folder\n");
    struct Case {
        std::string arguments;
        int status;
        std::string message;
    };
    const Case cases[] = {
        {"--population 2 --out " + (root / "unused").string(), 2, "--population"},
        {"--population 8 --generations 2 --out " + file, 1, file},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const ToolResult r = evolve(3, c.arguments);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(linesStartingWith(r.err, "evoball-evolve: "), 1u) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    EXPECT_FALSE(fs::exists(root / "unused"));
}

