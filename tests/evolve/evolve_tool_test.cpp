// evoball-evolve as a program: its files do not depend on --jobs, --resume
// continues exactly, and bad input is refused without touching results.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/evolve/forged_checkpoint.hpp"
#include "tests/support/folder_files.hpp"
#include "tests/support/test_support.hpp"
#include "tests/support/tool_process.hpp"
#include "tests/support/waiting.hpp"

using namespace evoball;

namespace fs = std::filesystem;

namespace {

struct ToolRun {
    int exitCode = -1;
    std::string err;
    std::vector<std::string> errLines() const {
        std::vector<std::string> lines;
        std::istringstream in(err);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
};

class EvolveTool : public ::testing::Test {
protected:
    fs::path root;

    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "evolve-test-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
    }
    void TearDown() override { fs::remove_all(root); }

    fs::path folder(const std::string& name) const { return root / name; }

    // Runs the tool with the arguments (no shell quoting needed in them).
    ToolRun evolve(const std::string& arguments) const {
        const ToolResult r = runProgram(EVOBALL_EVOLVE, splitArguments(arguments), root.string());
        ToolRun run;
        run.exitCode = r.status;
        run.err = r.err;
        return run;
    }

    // Starts the tool with the arguments without waiting; returns its pid.
    pid_t startInBackground(const std::string& arguments) const {
        const pid_t child = fork();
        if (child == 0) execInChild(splitArguments(std::string("'") + EVOBALL_EVOLVE + "' " + arguments));
        return child;
    }

    // The generations the checkpoint of a run folder has saved, or -1.
    static std::int64_t savedGenerations(const fs::path& run) {
        const std::string checkpoint = readWholeFile(run / "checkpoint");
        const std::size_t at = checkpoint.find("\ngenerations-done ");
        return at == std::string::npos ? -1 : std::atoll(checkpoint.c_str() + at + 18);
    }

    // Waits until a run has saved `count` generations, or patience runs
    // out; returns the number saved.
    static std::int64_t waitForGenerations(const fs::path& run, std::int64_t count) {
        waitUntil([&] { return savedGenerations(run) >= count; });
        return savedGenerations(run);
    }

    // A small run's options, to which --out and the rest are added.
    // The extra matches a log.csv counts in all.
    static long long extraMatchesIn(const std::string& log) {
        std::istringstream lines(log);
        std::string line;
        std::getline(lines, line);
        long long extras = 0;
        while (std::getline(lines, line)) {
            std::size_t at = 0;
            for (int field = 0; field < 14; ++field) at = line.find(',', at) + 1;
            extras += std::atoll(line.c_str() + at);
        }
        return extras;
    }
    static std::string small(int generations, int population = 8, int seed = 5) {
        return "--population " + std::to_string(population) +
               " --matches 2 --steps 300 --seed " + std::to_string(seed) +
               " --generations " + std::to_string(generations);
    }
};

}  // namespace

TEST_F(EvolveTool, SameFilesWhateverTheJobs) {
    const ToolRun one = evolve(small(3) + " --jobs 1 --out " + folder("one").string());
    const ToolRun four = evolve(small(3) + " --jobs 4 --out " + folder("four").string());
    ASSERT_EQ(one.exitCode, 0) << one.err;
    ASSERT_EQ(four.exitCode, 0) << four.err;
    const auto files = filesIn(folder("one"));
    EXPECT_EQ(files, filesIn(folder("four")));
    // With extra matches for the members that won all theirs, which come
    // at moments that vary with the threads.
    const std::string sweeping = "--population 8 --matches 1 --steps 3000 --seed 8 --generations 4 --sweep-matches 5";
    ASSERT_EQ(evolve(sweeping + " --jobs 1 --out " + folder("sweep-one").string()).exitCode, 0);
    ASSERT_EQ(evolve(sweeping + " --jobs 4 --out " + folder("sweep-four").string()).exitCode, 0);
    const auto swept = filesIn(folder("sweep-one"));
    EXPECT_EQ(swept, filesIn(folder("sweep-four")));
    EXPECT_EQ(extraMatchesIn(swept.at("log.csv")) > 0 && extraMatchesIn(swept.at("lineage-1/log.csv")) > 0, true)
        << "a lineage played no extra matches: the case shows nothing\n" << swept.at("log.csv");

    std::vector<std::string> names;
    for (const auto& [name, text] : files) names.push_back(name);
    const std::vector<std::string> expected = {
        "best.txt", "checkpoint", "final-selection.csv", "hall-of-fame/generation-0000.txt",
        "hall-of-fame/generation-0001.txt", "hall-of-fame/generation-0002.txt", "latest.txt",
        // The second lineage of the default two.
        "lineage-1/hall-of-fame/generation-0000.txt", "lineage-1/hall-of-fame/generation-0001.txt",
        "lineage-1/hall-of-fame/generation-0002.txt", "lineage-1/latest.txt", "lineage-1/log.csv",
        "lineage-1/panel.csv",
        "lock", "log.csv", "panel.csv", "progress.gnuplot", "progress.png", "refine.csv"};
    EXPECT_EQ(names, expected);
    const std::string& latest = files.at("latest.txt");
    ASSERT_EQ(latest.size(), 571u);
    EXPECT_EQ(latest.find_first_not_of("01"), 570u);
    EXPECT_EQ(latest, files.at("hall-of-fame/generation-0002.txt"));
    const std::string& log = files.at("log.csv");
    EXPECT_EQ(log.substr(0, log.find('\n')),
              "generation,best,median,mean,sd,worst,goals_for,goals_against,goalless,distinct,"
              "hamming,matches,swept,sweepers,extra_matches,swept_share");
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 4);
    // progress.png draws the goalless share and the sweeps from their columns.
    const auto column = [&](const std::string& name) {
        std::string header(1, ',');
        header.append(log, 0, log.find('\n')).push_back(',');
        std::string field(1, ',');
        field.append(name).push_back(',');
        const std::size_t at = header.find(field);
        return std::to_string(std::count(header.begin(), header.begin() + static_cast<std::ptrdiff_t>(at) + 1, ','));
    };
    const std::string& script = files.at("progress.gnuplot");
    EXPECT_NE(script.find("using 1:(100 * $" + column("goalless") + ") with lines"), std::string::npos) << script;
    EXPECT_NE(script.find("using 1:" + column("swept_share") + " with lines"), std::string::npos) << script;
    EXPECT_NE(log.find("\n2,"), std::string::npos);
    // Panel rows after generation 0 and the last; the one chosen of the
    // candidates is best.txt.
    const std::string& panel = files.at("panel.csv");
    EXPECT_EQ(std::count(panel.begin(), panel.end(), '\n'), 3);
    EXPECT_EQ(panel.rfind("generation,score,worst,goalless,hand-made-blue,hand-made-blue_wdl,", 0), 0u);
    EXPECT_NE(panel.find("\n0,"), std::string::npos);
    EXPECT_NE(panel.find("\n2,"), std::string::npos);
    // The refinement's rounds, one line each, after a header.
    const std::string& refined = files.at("refine.csv");
    EXPECT_EQ(refined.substr(0, refined.find('\n')),
              "round,child,change,player_score,child_score,player_confirmed,child_confirmed,accepted");
    EXPECT_NE(refined.find("\n0,"), std::string::npos) << refined;

    // Without the refinement, best.txt is the final selection's choice.
    const ToolRun plain = evolve(small(3) + " --refine-share 0 --out " + folder("plain").string());
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    const auto plainFiles = filesIn(folder("plain"));
    EXPECT_EQ(plainFiles.count("refine.csv"), 0u);
    EXPECT_EQ(plainFiles.at("log.csv"), files.at("log.csv"));
    const std::string& selection = plainFiles.at("final-selection.csv");
    EXPECT_EQ(selection, files.at("final-selection.csv"));
    const std::size_t chosen = selection.find(",1\n");
    ASSERT_NE(chosen, std::string::npos) << selection;
    const std::size_t line = selection.rfind('\n', chosen) + 1;
    const std::string name = selection.substr(line, selection.find(',', line) - line);
    // progress.png marks the generation best.txt came from.
    std::string bestGeneration = "2";
    if (name.rfind("generation-", 0) == 0) {
        EXPECT_EQ(plainFiles.at("best.txt"), files.at("hall-of-fame/" + name + ".txt"));
        bestGeneration = std::to_string(std::stoi(name.substr(11)));
    } else {
        EXPECT_EQ(name, "elite-1") << "elite 0 is the last champion, a candidate already";
    }
    EXPECT_NE(files.at("progress.gnuplot").find("'best.txt from generation " + bestGeneration + "'"),
              std::string::npos)
        << files.at("progress.gnuplot");

    // Not a terminal: one plain line per generation, then the selection's
    // choice and what the refinement made of it.
    const auto lines = one.errLines();
    ASSERT_EQ(lines.size(), 5u) << one.err;
    // Generations count from 0, as the files name them: 0/2, 1/2, 2/2.
    EXPECT_EQ(lines[0].rfind("generation 0/2: best ", 0), 0u) << lines[0];
    EXPECT_EQ(lines[2].rfind("generation 2/2: best ", 0), 0u) << lines[2];
    EXPECT_EQ(lines[3].rfind("refinement starts from: ", 0), 0u) << lines[3];
    EXPECT_EQ(lines[4].rfind("best.txt: refined over ", 0), 0u) << lines[4];
    EXPECT_EQ(plain.errLines().back().rfind("best.txt: ", 0), 0u) << plain.err;
}

// Lineages breed apart, each with its own files in lineage-K, and meet in
// the final selection; the files are the same at any --jobs and after a
// resume, and a resume under another --lineages is refused.
TEST_F(EvolveTool, LineagesBreedApartAndMeetInTheSelection) {
    const std::string options = small(3) + " --lineages 3";
    ASSERT_EQ(evolve(options + " --jobs 1 --out " + folder("one").string()).exitCode, 0);
    ASSERT_EQ(evolve(options + " --jobs 4 --out " + folder("four").string()).exitCode, 0);
    const auto files = filesIn(folder("one"));
    EXPECT_EQ(files, filesIn(folder("four")));
    for (const char* name : {"lineage-1/log.csv", "lineage-2/panel.csv", "lineage-2/latest.txt",
                             "lineage-1/hall-of-fame/generation-0002.txt"}) {
        EXPECT_EQ(files.count(name), 1u) << name;
    }
    EXPECT_EQ(files.count("lineage-3/log.csv"), 0u);
    EXPECT_NE(files.at("lineage-1/latest.txt"), files.at("latest.txt"));
    EXPECT_NE(files.at("lineage-2/log.csv"), files.at("lineage-1/log.csv"));
    // Lineage 0 breeds as a run of one lineage does.
    ASSERT_EQ(evolve(small(3) + " --out " + folder("single").string()).exitCode, 0);
    const auto single = filesIn(folder("single"));
    EXPECT_EQ(files.at("log.csv"), single.at("log.csv"));
    EXPECT_EQ(files.at("hall-of-fame/generation-0002.txt"), single.at("hall-of-fame/generation-0002.txt"));
    const std::string& selection = files.at("final-selection.csv");
    EXPECT_NE(selection.find("\nlineage-2/generation-0002,"), std::string::npos) << selection;
    EXPECT_NE(selection.find("\nlineage-1/"), std::string::npos) << selection;

    const std::string resumed = " --out " + folder("resumed").string();
    ASSERT_EQ(evolve(small(2) + " --lineages 3 --jobs 2" + resumed).exitCode, 0);
    const ToolRun other = evolve(small(3) + " --lineages 2 --resume" + resumed);
    EXPECT_EQ(other.exitCode, 1);
    EXPECT_NE(other.err.find("--lineages 3, not 2"), std::string::npos) << other.err;
    const ToolRun run = evolve(small(3) + " --resume" + resumed);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(filesIn(folder("resumed")), files);
}

// The files of a small run, hashed: the same in every build configuration
// (g++ and clang, -O0 to -O3 -march=native, with and without sanitizers),
// since the matches are bit-exact and every random choice is integer
// arithmetic of the tool's own.
TEST_F(EvolveTool, SameFilesWithEveryCompilerAndFlags) {
    struct Case {
        const char* options;
        std::uint64_t checkpoint, log, best, refine, panel, selection;
    };
    // Without the league a run makes the files it made before the league.
    const Case cases[] = {
        {"", 14138355849894995272ull, 13534623100197873148ull, 18325405856962743387ull, 4489092135771188403ull,
         3684974393465950515ull, 7389422596471552320ull},
        {" --no-league", 12349351374996735426ull, 13534623100197873148ull, 10696575773009245237ull,
         12182996791345292432ull, 3684974393465950515ull, 2706885171386450667ull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        const fs::path run = folder(c.options[0] == '\0' ? "league" : "no-league");
        ASSERT_EQ(evolve(small(3) + c.options + " --out " + run.string()).exitCode, 0);
        const auto files = filesIn(run);
        EXPECT_EQ(fnv1a(files.at("checkpoint")), c.checkpoint);
        EXPECT_EQ(fnv1a(files.at("log.csv")), c.log);
        EXPECT_EQ(fnv1a(files.at("best.txt")), c.best);
        EXPECT_EQ(fnv1a(files.at("refine.csv")), c.refine);
        EXPECT_EQ(fnv1a(files.at("panel.csv")), c.panel);
        EXPECT_EQ(fnv1a(files.at("final-selection.csv")), c.selection);
    }
}

TEST_F(EvolveTool, ResumeEndsWithTheFilesOfAnUninterruptedRun) {
    ASSERT_EQ(evolve(small(4) + " --jobs 2 --out " + folder("whole").string()).exitCode, 0);
    const auto whole = filesIn(folder("whole"));

    const std::string resumed = " --out " + folder("resumed").string();
    ASSERT_EQ(evolve(small(2) + " --jobs 3" + resumed).exitCode, 0);
    const ToolRun run = evolve(small(4) + " --jobs 1 --resume" + resumed);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(filesIn(folder("resumed")), whole);

    // Stopped after the checkpoint but before all other files were written,
    // or with a leftover temporary file: resuming repairs the folder.
    const std::string repaired = " --out " + folder("repaired").string();
    ASSERT_EQ(evolve(small(2) + repaired).exitCode, 0);
    fs::remove(folder("repaired") / "best.txt");
    fs::remove(folder("repaired") / "hall-of-fame/generation-0001.txt");
    std::ofstream(folder("repaired") / "log.csv") << "generation,best\n";
    std::ofstream(folder("repaired") / "checkpoint.tmp") << "half a checkpo";
    ASSERT_EQ(evolve(small(4) + " --resume" + repaired).exitCode, 0);
    auto files = filesIn(folder("repaired"));
    files.erase("checkpoint.tmp");
    EXPECT_EQ(files, whole);

    // A finished run resumed with the same --generations has nothing to do.
    const ToolRun again = evolve(small(4) + " --resume" + resumed);
    EXPECT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(filesIn(folder("resumed")), whole);
}

// A finished run extended with --generations and stopped before it plays
// (here by a latest.txt it cannot replace, right after the checkpoint):
// the checkpoint holds the new length already, so a plain --resume goes on
// to it and ends with the files of a run that long from the start.
TEST_F(EvolveTool, ExtensionStoppedBeforeItPlaysIsNotForgotten) {
    ASSERT_EQ(evolve(small(5) + " --out " + folder("whole").string()).exitCode, 0);
    const fs::path run = folder("run");
    ASSERT_EQ(evolve(small(3) + " --out " + run.string()).exitCode, 0);
    fs::remove(run / "latest.txt");
    fs::create_directory(run / "latest.txt");
    const ToolRun stopped = evolve("--generations 5 --resume --out " + run.string());
    ASSERT_EQ(stopped.exitCode, 1) << stopped.err;
    EXPECT_NE(stopped.err.find("latest.txt"), std::string::npos) << stopped.err;
    const std::string checkpoint = readWholeFile(run / "checkpoint");
    EXPECT_NE(checkpoint.find("\ngenerations 5\n"), std::string::npos) << checkpoint.substr(0, 200);
    EXPECT_EQ(savedGenerations(run), 3) << "it played before it was stopped";

    fs::remove(run / "latest.txt");
    const ToolRun resumed = evolve("--resume --out " + run.string());
    ASSERT_EQ(resumed.exitCode, 0) << resumed.err;
    EXPECT_EQ(filesIn(run), filesIn(folder("whole")));
}

// Killed outright while it plays, at whatever point of a generation or of a
// file write: resuming ends with the files of a run never interrupted, and
// the temporary file the kill left is gone.
TEST_F(EvolveTool, KilledRunResumesToTheFilesOfAnUninterruptedRun) {
    const fs::path killed = folder("killed");
    const std::string options = "--population 8 --matches 2 --steps 3000 --seed 11 --lineages 2 --sweep-matches 3";
    const pid_t child = startInBackground(options + " --generations 1000000 --jobs 2 --out '" +
                                          killed.string() + "'");
    ASSERT_GE(child, 0);
    const std::int64_t done = waitForGenerations(killed, 3);
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the run ended before it was killed";
    ASSERT_GE(done, 3) << "no checkpoint in time";

    // Resume to two generations beyond the one saved last.
    const std::int64_t saved = savedGenerations(killed);
    ASSERT_GE(saved, 3) << "the checkpoint is damaged";
    const std::string target = " --generations " + std::to_string(saved + 2);
    const ToolRun resumed = evolve(target + " --resume --out " + killed.string());
    ASSERT_EQ(resumed.exitCode, 0) << resumed.err;
    ASSERT_EQ(evolve(options + target + " --out " + folder("whole").string()).exitCode, 0);
    EXPECT_EQ(filesIn(killed), filesIn(folder("whole")));
}

// Killed while the final local search plays: resuming ends with the files
// of a run never interrupted, the refinement's rounds included.
TEST_F(EvolveTool, RunKilledWhileRefiningResumesToTheSameFiles) {
    const fs::path killed = folder("killed");
    const std::string options =
        "--population 8 --matches 2 --steps 3000 --seed 11 --generations 20 --refine-share 100";
    const pid_t child = startInBackground(options + " --jobs 2 --out '" + killed.string() + "'");
    ASSERT_GE(child, 0);
    // Waits up to a minute for a checkpoint with two rounds done.
    const auto roundsSaved = [&] {
        const std::string checkpoint = readWholeFile(killed / "checkpoint");
        const std::size_t at = checkpoint.find("\nrefinement ");
        return at == std::string::npos ? -1 : std::atoll(checkpoint.c_str() + checkpoint.find(',', at) + 1);
    };
    long long rounds = -1;
    for (int wait = 0; wait < 60000 && rounds < 2; ++wait) {
        rounds = roundsSaved();
        usleep(1000);
    }
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the run ended before it was killed";
    ASSERT_GE(rounds, 2) << "no refinement round saved after a minute";

    const ToolRun resumed = evolve("--resume --jobs 3 --out " + killed.string());
    ASSERT_EQ(resumed.exitCode, 0) << resumed.err;
    ASSERT_EQ(evolve(options + " --out " + folder("whole").string()).exitCode, 0);
    const auto files = filesIn(killed);
    EXPECT_EQ(files, filesIn(folder("whole")));
    EXPECT_GT(std::count(files.at("refine.csv").begin(), files.at("refine.csv").end(), '\n'), 3);
}

// A second run on a folder in use exits at once, naming the folder, and
// leaves the first run's files alone.
TEST_F(EvolveTool, SecondRunOnAFolderInUseIsRefused) {
    const fs::path busy = folder("busy");
    const std::string options = "--population 8 --matches 2 --steps 3000 --seed 12";
    const pid_t child = startInBackground(options + " --generations 1000000 --jobs 1 --out '" +
                                          busy.string() + "'");
    ASSERT_GE(child, 0);
    const std::int64_t done = waitForGenerations(busy, 1);
    const std::string attempts[] = {
        options + " --generations 5 --resume --out " + busy.string(),
        "--seed 13 --generations 5 --out " + busy.string(),
    };
    std::vector<ToolRun> runs;
    std::vector<double> seconds;
    for (const std::string& arguments : attempts) {
        const auto begin = std::chrono::steady_clock::now();
        runs.push_back(evolve(arguments));
        seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
    }
    const std::string checkpoint = readWholeFile(busy / "checkpoint");
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    ASSERT_GE(done, 1) << "no checkpoint in time";
    for (std::size_t a = 0; a < runs.size(); ++a) {
        EXPECT_EQ(runs[a].exitCode, 1) << attempts[a];
        const auto lines = runs[a].errLines();
        ASSERT_EQ(lines.size(), 1u) << runs[a].err;
        EXPECT_NE(lines[0].find(busy.string() + " is in use by another run"), std::string::npos)
            << lines[0];
        // Refused in moments; a run that waited for the lock would wait
        // for the first run's million generations.
        EXPECT_LT(seconds[a], 60.0) << "it waited for the lock";
    }
    EXPECT_NE(checkpoint.find("\nseed 12\n"), std::string::npos) << "the first run's checkpoint";
}

// Finished runs' checkpoints of the older versions: version 6 lacks
// --sweep-matches (read as 0, refused if given otherwise) and the log's
// sweepers (unknown, so log.csv leaves them empty) and extra matches (0);
// version 5 also the lineages (a run of one) and the log's sweeps
// (unknown, empty too); version 4 also the breeding constants, which mean this
// program's, and version 3 also the candidates' still and plain wins, so
// its final selection is played again. Resumed, every other file ends as
// today's run writes it. Versions before 5 had no refinement: their runs
// resume without one.
TEST_F(EvolveTool, ResumesTheFinishedRunsOfOlderCheckpoints) {
    // Runs of the versions before had no league in their pool.
    ASSERT_EQ(evolve(small(3) + " --lineages 1 --refine-share 0 --sweep-matches 0 --no-league --out " +
                     folder("whole").string())
                  .exitCode,
              0);
    const auto whole = filesIn(folder("whole"));
    // The log without its sweeps: the first 12 columns of each line.
    const auto withoutSweeps = [](const std::string& log) {
        std::istringstream lines(log);
        std::string line, text;
        while (std::getline(lines, line)) {
            std::size_t at = 0;
            for (int field = 0; field < 12; ++field) at = line.find(',', at) + 1;
            text += line.substr(0, at - 1) + '\n';
        }
        return text;
    };
    // The log with its sweepers unknown: column 13 empty.
    const auto sweepersUnknown = [](const std::string& log) {
        std::istringstream lines(log);
        std::string line, text;
        std::getline(lines, line);
        text = line + '\n';
        while (std::getline(lines, line)) {
            std::size_t at = 0;
            for (int field = 0; field < 13; ++field) at = line.find(',', at) + 1;
            text += line.substr(0, at) + line.substr(line.find(',', at)) + '\n';
        }
        return text;
    };
    for (const int version : {3, 4, 5, 6}) {
        SCOPED_TRACE(version);
        std::istringstream lines(whole.at("checkpoint"));
        std::string line;
        std::getline(lines, line);
        ASSERT_EQ(line, "evoball-evolve checkpoint 7");
        std::string text = "evoball-evolve checkpoint " + std::to_string(version) + "\n";
        int left = 0, candidates = 0;
        while (std::getline(lines, line)) {
            if (line.rfind("sweep-matches ", 0) == 0) continue;
            if (version < 6 && line.rfind("lineages ", 0) == 0) continue;
            if (line.rfind("record ", 0) == 0) {
                // Without the sweepers and extra matches, and before
                // version 6 the sweep.
                for (int field = 0; field < (version < 6 ? 3 : 2); ++field) line.erase(line.rfind(','));
            }
            if (version < 6 && line.rfind("candidate ", 0) == 0) line.erase(10, line.find(',') + 1 - 10);
            if (version < 5 && (line.rfind("elite-count ", 0) == 0 || line.rfind("tournament-size ", 0) == 0 ||
                                line.rfind("crossover-probability ", 0) == 0)) {
                ++left;
                continue;
            }
            if (version < 5 && (line.rfind("refine-share ", 0) == 0 || line.rfind("pool-members ", 0) == 0 ||
                                line.rfind("refinement ", 0) == 0 || line.rfind("refined ", 0) == 0)) {
                continue;
            }
            if (version == 3 && line.rfind("candidate ", 0) == 0) {
                // generation,elite,score,worst,still wins,plain wins,wins,draws,losses
                std::size_t at = 0;
                for (int field = 0; field < 4; ++field) at = line.find(',', at) + 1;
                line.erase(at, line.find(',', line.find(',', at) + 1) + 1 - at);
                ++candidates;
            }
            text += line + '\n';
        }
        ASSERT_EQ(left, version < 5 ? 3 : 0);
        ASSERT_EQ(candidates > 0, version == 3);
        const fs::path run = folder("version-" + std::to_string(version));
        fs::create_directories(run);
        for (const char* name : {"best.txt", "final-selection.csv"}) {
            std::ofstream(run / name) << "written by the older tool\n";
        }
        std::ofstream(run / "checkpoint") << resummed(text);
        const ToolRun other = evolve(small(3) + " --sweep-matches 8 --resume --out " + run.string());
        EXPECT_EQ(other.exitCode, 1);
        EXPECT_NE(other.err.find("--sweep-matches 0, not 8"), std::string::npos) << other.err;
        const ToolRun resumed = evolve(small(3) + " --resume --out " + run.string());
        ASSERT_EQ(resumed.exitCode, 0) << version << ": " << resumed.err;
        auto files = filesIn(run);
        const std::string log = files.at("log.csv");
        if (version < 6) {
            EXPECT_EQ(log.substr(log.find('\n')).find(",1,"), std::string::npos) << "no sweep is known: " << log;
            EXPECT_EQ(withoutSweeps(log), withoutSweeps(whole.at("log.csv"))) << version;
        } else {
            EXPECT_EQ(log, sweepersUnknown(whole.at("log.csv")));
        }
        // progress.png draws the sweeps, which are unknown here.
        auto expected = whole;
        for (const char* name : {"log.csv", "checkpoint", "progress.png"}) {
            files.erase(name);
            expected.erase(name);
        }
        EXPECT_EQ(files, expected) << version;
    }
}

// With --resume, options left out come from the checkpoint, options given
// must agree with it (reals by value), and --generations may extend the run.
namespace {

// A resume's outcome: done when message is "", else refused with status 1
// and one line on stderr that holds message.
void expectResumed(const ToolRun& result, const std::string& arguments, const char* message) {
    if (message[0] == '\0') {
        EXPECT_EQ(result.exitCode, 0) << arguments << ": " << result.err;
        return;
    }
    EXPECT_EQ(result.exitCode, 1) << arguments;
    const auto lines = result.errLines();
    ASSERT_EQ(lines.size(), 1u) << result.err;
    EXPECT_NE(lines[0].find(message), std::string::npos) << lines[0];
}

}  // namespace

TEST_F(EvolveTool, ResumeTakesTheRunsOptionsFromItsCheckpoint) {
    const std::string options = "--population 8 --matches 2 --steps 300 --seed 5 --mutation 0";
    ASSERT_EQ(evolve(options + " --generations 4 --out " + folder("whole").string()).exitCode, 0);
    const fs::path run = folder("run");
    ASSERT_EQ(evolve(options + " --generations 2 --out " + run.string()).exitCode, 0);
    const auto before = filesIn(run);
    struct Case {
        std::string arguments;
        const char* message;  // of the refusal, or "" when it resumes
    };
    const Case cases[] = {
        {"--matches 3", "--matches 2, not 3"},
        {"--steps 3000 --seed 5", "--steps 300, not 3000"},
        {"--mutation 0.5", "--mutation 0, not 0.5"},
        {"--panel-every 10", "--panel-every 50, not 10"},
        {"--generations 1", "already finished 2 generations"},
        {"--mutation -0 --seed 5 --generations 4", ""},
    };
    for (const Case& c : cases) {
        expectResumed(evolve(c.arguments + " --resume --out " + run.string()), c.arguments, c.message);
        if (c.message[0] != '\0') {
            EXPECT_EQ(filesIn(run), before) << c.arguments;
        }
    }
    EXPECT_EQ(filesIn(run), filesIn(folder("whole")));
    // Resumed again without any option: the run's own length, nothing to do.
    const ToolRun again = evolve("--resume --out " + run.string());
    EXPECT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(filesIn(run), filesIn(folder("whole")));
}

// Files of the user's that share a name with what older versions used as
// temporary files are never replaced; nor is anything else in the folder.
TEST_F(EvolveTool, LeavesUnrelatedFilesAlone) {
    const fs::path run = folder("run");
    fs::create_directories(run / "hall-of-fame");
    const std::map<std::string, std::string> mine = {
        {"checkpoint.tmp", "my notes\n"}, {"best.txt.tmp", "mine\n"}, {"log.csv.tmp", "a,b\n"},
        {"hall-of-fame/generation-0000.txt.tmp", "mine too\n"}};
    for (const auto& [name, text] : mine) std::ofstream(run / name) << text;
    // The hall-of-fame folder holds a file now, so it counts as a run's.
    fs::rename(run / "hall-of-fame/generation-0000.txt.tmp", run / "generation-0000.txt.tmp");
    ASSERT_EQ(evolve(small(2) + " --out " + run.string()).exitCode, 0);
    auto files = filesIn(run);
    for (const auto& [name, text] : mine) {
        const std::string at = name.rfind("hall-of-fame/", 0) == 0 ? name.substr(13) : name;
        EXPECT_EQ(files[at], text) << name;
        files.erase(at);
    }
    ASSERT_EQ(evolve(small(2) + " --out " + folder("clean").string()).exitCode, 0);
    EXPECT_EQ(files, filesIn(folder("clean")));
}

// A panel of the user's own, from a folder: its members name panel.csv's
// columns; a folder without genotype files is refused before anything runs.
TEST_F(EvolveTool, PanelFromAFolder) {
    const fs::path panel = folder("panel");
    fs::create_directories(panel);
    fs::copy_file(std::string(EVOBALL_TEST_DATA) + "/golden-red.txt", panel / "b-golden.txt");
    std::ofstream(panel / "a-still.txt") << std::string(570, '0') << "\n";
    std::ofstream(panel / "notes.md") << "not a player\n";
    const fs::path run = folder("run");
    const ToolRun made = evolve(small(2) + " --panel " + panel.string() + " --out " + run.string());
    ASSERT_EQ(made.exitCode, 0) << made.err;
    const std::string csv = readWholeFile(run / "panel.csv");
    EXPECT_EQ(csv.substr(0, csv.find('\n')),
              "generation,score,worst,goalless,a-still,a-still_wdl,b-golden,b-golden_wdl");
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 3);

    const fs::path empty = folder("empty");
    fs::create_directories(empty);
    std::ofstream(panel / "c-other.txt") << std::string(570, '1') << "\n";
    struct Case {
        std::string arguments;
        std::string message;
    };
    const Case cases[] = {
        {small(2) + " --panel " + empty.string() + " --out " + folder("none").string(), "holds no genotype file"},
        {small(2) + " --panel " + folder("missing").string() + " --out " + folder("none").string(), "cannot read the panel folder"},
        {small(3) + " --panel " + panel.string() + " --resume --out " + run.string(), "holds other players"},
        // --pool's folders are read as the panel's and named as the pool's.
        {small(2) + " --pool " + empty.string() + " --out " + folder("none").string(),
         "the pool folder " + empty.string() + " holds no genotype file"},
        {small(2) + " --pool " + folder("missing").string() + " --out " + folder("none").string(), "cannot read the pool folder"},
        {small(3) + " --pool " + panel.string() + " --resume --out " + run.string(), "holds other players than the run's pool"},
    };
    const auto before = filesIn(root);
    for (const Case& c : cases) {
        const ToolRun result = evolve(c.arguments);
        EXPECT_EQ(result.exitCode, 1) << c.arguments;
        const auto lines = result.errLines();
        ASSERT_EQ(lines.size(), 1u) << result.err;
        EXPECT_NE(lines[0].find(c.message), std::string::npos) << lines[0];
        EXPECT_EQ(filesIn(root), before) << c.arguments;
    }
}

// A checkpoint far larger than any run writes (here a sparse file of 1 TiB,
// which takes minutes to read at any speed a disk or memory has) is refused
// by its size, before it is read.
namespace {

// The line of a checkpoint that counts its pool's members.
std::string poolMembersLine(const fs::path& run) {
    std::istringstream lines(readWholeFile(run / "checkpoint"));
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("pool-members ", 0) == 0) return line;
    }
    return "";
}

}  // namespace

// A new run's pool begins with the built-in league unless --no-league leaves
// it out; a resumed run keeps the pool it began with, and a command line that
// names another is refused.
TEST_F(EvolveTool, TheLeagueJoinsThePoolUnlessLeftOut) {
    std::size_t league = 0;
    for (const auto& entry : fs::directory_iterator(std::string(EVOBALL_TEST_DATA) + "/../../genotypes/league")) {
        league += entry.path().extension() == ".txt" ? 1 : 0;
    }
    ASSERT_GE(league, 8u);
    const fs::path pool = folder("pool");
    fs::create_directories(pool);
    fs::copy_file(std::string(EVOBALL_TEST_DATA) + "/golden-red.txt", pool / "golden.txt");
    const fs::path withLeague = folder("with"), without = folder("without"), both = folder("both");
    ASSERT_EQ(evolve(small(2) + " --out " + withLeague.string()).exitCode, 0);
    ASSERT_EQ(evolve(small(2) + " --no-league --out " + without.string()).exitCode, 0);
    ASSERT_EQ(evolve(small(2) + " --pool " + pool.string() + " --out " + both.string()).exitCode, 0);
    EXPECT_EQ(poolMembersLine(withLeague), "pool-members " + std::to_string(league));
    EXPECT_EQ(poolMembersLine(without), "pool-members 0");
    EXPECT_EQ(poolMembersLine(both), "pool-members " + std::to_string(league + 1));

    struct Case {
        std::string arguments;
        fs::path run;
        const char* message;  // of the refusal, or "" when it resumes
    };
    const Case cases[] = {
        {"--no-league", withLeague, "resume it without --no-league"},
        {"--pool " + pool.string(), without, "give --no-league for a run begun without it"},
        {"--no-league --pool " + pool.string(), both, "holds other players than the run's pool"},
        {"", without, ""},
        {"--no-league", without, ""},
        {"--pool " + pool.string(), both, ""},
    };
    for (const Case& c : cases) {
        const auto before = filesIn(c.run);
        expectResumed(evolve(c.arguments + " --resume --out " + c.run.string()), c.arguments, c.message);
        EXPECT_EQ(filesIn(c.run), before) << c.arguments;
    }
}

TEST_F(EvolveTool, RefusesAnOversizedCheckpointUnread) {
    const fs::path run = folder("run");
    ASSERT_EQ(evolve(small(1) + " --out " + run.string()).exitCode, 0);
    fs::resize_file(run / "checkpoint", std::uintmax_t{1} << 40);
    const auto begin = std::chrono::steady_clock::now();
    const ToolRun result = evolve(small(2) + " --resume --out " + run.string());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("larger than any checkpoint"), std::string::npos) << result.err;
    EXPECT_LT(seconds, 60.0) << "it read the file";
}

TEST_F(EvolveTool, RefusesToResumeWithoutAGoodCheckpoint) {
    const fs::path run = folder("run");
    ASSERT_EQ(evolve(small(3) + " --out " + run.string()).exitCode, 0);
    const std::string checkpoint = readWholeFile(run / "checkpoint");
    const fs::path empty = folder("empty");
    fs::create_directory(empty);

    struct Case {
        const char* what;
        std::string damage;  // the checkpoint text to put in place, or "" to keep it
        std::string arguments;
        const char* message;
    };
    std::string flipped = checkpoint;
    const std::size_t bit = flipped.find("champion ") + 30;
    flipped[bit] = flipped[bit] == '0' ? '1' : '0';
    const std::string out = " --resume --out " + run.string();
    // The checkpoint as a run bred with another constant would have written it.
    const auto bredWith = [&](const std::string& ours, const std::string& theirs) {
        std::string text = checkpoint;
        const std::size_t at = text.find("\n" + ours + "\n");
        return at == std::string::npos ? "" : resummed(text.replace(at + 1, ours.size(), theirs));
    };
    const Case cases[] = {
        {"no checkpoint", "", small(3) + " --resume --out " + empty.string(), "no readable checkpoint"},
        {"truncated", checkpoint.substr(0, checkpoint.size() / 3), small(3) + out, "is damaged"},
        {"a changed bit", flipped, small(3) + out, "checksum"},
        {"other population", "", small(3, 9) + out, "--population 8, not 9"},
        {"other seed", "", small(3, 8, 6) + out, "--seed 5, not 6"},
        {"other mutation", "", small(3) + " --mutation 0.5" + out, "--mutation"},
        {"fewer generations", "", small(2) + out, "already finished 3 generations"},
        {"other elite count", bredWith("elite-count 2", "elite-count 3"), small(3) + out,
         "was bred with elite count 3, where this evoball-evolve has 2; resume it with the "
         "evoball-evolve that began it"},
        {"other tournament size", bredWith("tournament-size 3", "tournament-size 4"), small(3) + out,
         "was bred with tournament size 4, where this evoball-evolve has 3"},
        {"other crossover probability", bredWith("crossover-probability 0.7", "crossover-probability 0.75"),
         small(3) + out, "was bred with crossover probability 0.75, where this evoball-evolve has 0.7"},
    };
    const auto before = filesIn(root);
    for (const Case& c : cases) {
        if (!c.damage.empty()) std::ofstream(run / "checkpoint", std::ios::binary) << c.damage;
        const ToolRun result = evolve(c.arguments);
        if (!c.damage.empty()) std::ofstream(run / "checkpoint", std::ios::binary) << checkpoint;
        EXPECT_EQ(result.exitCode, 1) << c.what;
        const auto lines = result.errLines();
        ASSERT_EQ(lines.size(), 1u) << c.what << ": " << result.err;
        EXPECT_NE(lines[0].find(c.message), std::string::npos) << c.what << ": " << lines[0];
        EXPECT_EQ(filesIn(root), before) << c.what;
    }
}

TEST_F(EvolveTool, RefusesBadOptionsWithoutTouchingFiles) {
    const fs::path run = folder("run");
    ASSERT_EQ(evolve(small(1) + " --out " + run.string()).exitCode, 0);
    std::ofstream(folder("plain-file")) << "not a folder\n";
    const std::string fresh = " --out " + folder("fresh").string();
    // Exit status 2 for a bad option or value, 1 for a folder that cannot
    // take the run.
    struct Case {
        std::string arguments;
        const char* message;
        int exitCode;
    };
    const Case cases[] = {
        {"--population 3" + fresh, "--population: '3' is not a whole number from 4 to 100000", 2},
        {"--population 100001" + fresh, "from 4 to 100000", 2},
        {"--population -8" + fresh, "--population", 2},
        {"--population eight" + fresh, "--population", 2},
        {"--generations 0" + fresh, "--generations: '0' is not a whole number from 1", 2},
        {"--generations -2" + fresh, "--generations", 2},
        {"--matches -1" + fresh, "--matches: '-1' is not a whole number from 1", 2},
        {"--steps 0" + fresh, "--steps: '0' is not a whole number from 1 to 1000000000", 2},
        {"--mutation -0.1" + fresh, "--mutation: '-0.1' is not a number from 0 to 1", 2},
        {"--mutation 1.5" + fresh, "--mutation: '1.5' is not a number from 0 to 1", 2},
        {"--generations 9223372036854775807" + fresh, "from 1 to 1000000000", 2},
        {"--matches 10001" + fresh, "from 1 to 10000", 2},
        {"--population 100000 --matches 11" + fresh, "--population times --matches must be at most", 2},
        {"--panel-every 0" + fresh, "--panel-every", 2},
        {"--sweep-matches 65" + fresh, "--sweep-matches: '65' is not a whole number from 0 to 64", 2},
        {"--sweep-matches -1" + fresh, "--sweep-matches", 2},
        {"--panel=" + fresh, "--panel", 2},
        {"--mutation nan" + fresh, "--mutation", 2},
        {"--jobs 0" + fresh, "--jobs: '0' is not a whole number from 1", 2},
        {"--seed -1" + fresh, "--seed", 2},
        {"--seed 18446744073709551616" + fresh, "--seed", 2},
        {"--colour red" + fresh, "--colour", 2},
        {"--out " + folder("plain-file").string(), "is not a folder", 1},
        {"--out " + (folder("plain-file") / "below").string(), "cannot create", 1},
        {small(1) + " --out " + run.string(), "already holds a run", 1},
    };
    const auto before = filesIn(root);
    for (const Case& c : cases) {
        const ToolRun result = evolve(c.arguments);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.arguments;
        // A bad command line adds the pointer to --help.
        const auto lines = result.errLines();
        ASSERT_EQ(lines.size(), c.exitCode == 2 ? 2u : 1u) << c.arguments << ": " << result.err;
        if (c.exitCode == 2) {
            EXPECT_EQ(lines[1], "Try 'evoball-evolve --help'.");
        }
        EXPECT_NE(lines[0].find(c.message), std::string::npos) << c.arguments << ": " << lines[0];
        EXPECT_EQ(filesIn(root), before) << c.arguments;
        EXPECT_FALSE(fs::exists(folder("fresh"))) << c.arguments;
    }
}
