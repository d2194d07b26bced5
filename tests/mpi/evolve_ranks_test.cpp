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

#include "tests/folder_files.hpp"
#include "tests/tool_process.hpp"

namespace fs = std::filesystem;

namespace {

// The generations a run folder's checkpoint has saved, or -1 if none.
long long generationsSaved(const fs::path& folder) {
    const std::string checkpoint = readWholeFile((folder / "checkpoint").string());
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
        const std::string command = readWholeFile((entry.path() / "cmdline").string());
        if (command.find(marker) == std::string::npos || command.find("mpirun") != std::string::npos) continue;
        std::istringstream environment(readWholeFile((entry.path() / "environ").string()));
        for (std::string variable; std::getline(environment, variable, '\0');) {
            if (variable == wanted) return static_cast<pid_t>(std::stol(name));
        }
    }
    return -1;
}

struct Finished {
    int exitCode = -1;
    std::string err;
    std::size_t lines(const std::string& prefix) const {
        std::size_t count = 0;
        std::istringstream in(err);
        for (std::string line; std::getline(in, line);) count += line.rfind(prefix, 0) == 0;
        return count;
    }
};

// CTest gives these tests the environment mpirun needs here
// (tests/mpi/CMakeLists.txt).
class EvolveOnRanks : public ::testing::Test {
protected:
    ScratchFolder scratch;
    const fs::path root = scratch.path();

    // The command that starts the tool on `ranks` ranks, or in one process
    // without mpirun when ranks is 0.
    static std::string evolveOn(int ranks) {
        const std::string tool = std::string("'") + EVOBALL_EVOLVE + "'";
        if (ranks == 0) return tool;
        return std::string("'") + EVOBALL_MPIEXEC + "' --oversubscribe --bind-to none -np " +
               std::to_string(ranks) + " " + tool;
    }

    // Runs the command line, without a shell.
    Finished run(const std::string& command) const {
        std::vector<std::string> words = splitArguments(command);
        const std::string program = words.front();
        words.erase(words.begin());
        const ToolResult r = runProgram(program, words, root.string());
        Finished f;
        f.exitCode = r.status;
        f.err = r.err;
        return f;
    }
};

TEST_F(EvolveOnRanks, SameFilesOnAnyNumberOfRanks) {
    const std::string options = "--population 12 --matches 4 --steps 600 --seed 7 --generations 4";
    const Finished alone = run(evolveOn(0) + " " + options + " --jobs 3 --out " + (root / "alone").string());
    ASSERT_EQ(alone.exitCode, 0) << alone.err;
    const auto files = filesIn(root / "alone");
    // best.txt, latest.txt, checkpoint, lock, log.csv, panel.csv,
    // final-selection.csv, progress.gnuplot, progress.png and four champions.
    ASSERT_EQ(files.size(), 13u);

    struct Case {
        int ranks, jobs;
    };
    for (const Case c : {Case{1, 1}, Case{2, 2}, Case{4, 1}, Case{4, 3}}) {
        const std::string name = "ranks-" + std::to_string(c.ranks) + "-jobs-" + std::to_string(c.jobs);
        SCOPED_TRACE(name);
        const Finished f = run(evolveOn(c.ranks) + " " + options + " --jobs " + std::to_string(c.jobs) +
                               " --out " + (root / name).string());
        ASSERT_EQ(f.exitCode, 0) << f.err;
        EXPECT_EQ(filesIn(root / name), files);
        // Only rank 0 reports, one line per generation.
        EXPECT_EQ(f.lines("generation "), 4u) << f.err;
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
        const pid_t launcher = fork();
        ASSERT_GE(launcher, 0);
        if (launcher == 0) {
            execInChild(splitArguments(evolveOn(c.ranks) + " " + options +
                                       " --generations 1000000 --out '" + folder.string() + "'"),
                        (root / (name + ".err")).string());
        }
        // Wait until at least three generations are saved, then kill the rank.
        for (int wait = 0; wait < 60000 && generationsSaved(folder) < 3; ++wait) usleep(1000);
        const pid_t rank = rankProcess(folder.string(), c.killed);
        ASSERT_GT(rank, 0) << "rank " << c.killed << " not found";
        kill(rank, SIGKILL);
        int status = 0;
        waitpid(launcher, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << "mpirun did not report the lost rank";
        const long long saved = generationsSaved(folder);
        ASSERT_GE(saved, 3);

        const std::string target = " --generations " + std::to_string(saved + 2);
        const Finished resumed = run(evolveOn(c.resumeRanks) + " " + options + target + " --resume --out " +
                                     folder.string());
        ASSERT_EQ(resumed.exitCode, 0) << resumed.err;
        const fs::path whole = root / (name + "-whole");
        ASSERT_EQ(run(evolveOn(0) + " " + options + target + " --out " + whole.string()).exitCode, 0);
        auto files = filesIn(folder);
        std::erase_if(files, [](const auto& file) { return file.first.ends_with(".tmp"); });
        EXPECT_EQ(files, filesIn(whole));
    }
}

}  // namespace
