// Tests of evoball-run, the headless match tool, run as a separate program
// exactly as a user or a script runs it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sys/wait.h>

#include "controller/genotype_controller.hpp"
#include "sim/frame.hpp"
#include "tests/support/folder_files.hpp"
#include "tests/support/stale_temporary.hpp"
#include "tests/support/test_support.hpp"
#include "tests/support/tool_process.hpp"

using namespace evoball;

namespace {

namespace fs = std::filesystem;

const std::string tool = EVOBALL_RUN_TOOL;
const std::string goldenRed = std::string(EVOBALL_TEST_DATA) + "/golden-red.txt";
const std::string goldenBlue = std::string(EVOBALL_TEST_DATA) + "/golden-blue.txt";

// The contract's first line of every trace.
const std::string header =
    "step,result,ball_x,ball_y,ball_vx,ball_vy,red_x,red_y,red_vx,red_vy,"
    "blue_x,blue_y,blue_vx,blue_vy,red_fx,red_fy,blue_fx,blue_fy";

// The golden genotypes with the golden clock: six goals in 5000 steps.
std::vector<std::string> goldenMatch(std::uint64_t steps) {
    return {"--red", goldenRed, "--blue", goldenBlue, "--clock", "777",
            "--steps", std::to_string(steps)};
}

std::vector<std::string> with(std::vector<std::string> arguments,
                              const std::vector<std::string>& more) {
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
}

std::vector<std::string> splitOn(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    for (;;) {
        const auto end = text.find(separator, start);
        parts.push_back(text.substr(start, end - start));
        if (end == std::string::npos) return parts;
        start = end + 1;
    }
}

// The lines of a text that ends in a newline, without the newlines.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines = splitOn(text, '\n');
    EXPECT_EQ(lines.back(), "") << "the text should end with a newline";
    lines.pop_back();
    return lines;
}

// One trace row read back: step, result and the bits of its sixteen doubles.
struct TraceRow {
    std::uint64_t step = 0;
    int result = -1;
    std::array<std::uint64_t, 16> bits{};
    std::array<double, 16> values{};
};

TraceRow parseRow(const std::string& line) {
    const std::vector<std::string> fields = splitOn(line, ',');
    EXPECT_EQ(fields.size(), 18u) << line;
    TraceRow row;
    if (fields.size() != 18) return row;
    row.step = std::stoull(fields[0]);
    row.result = std::stoi(fields[1]);
    for (int i = 0; i < 16; ++i) {
        char* end = nullptr;
        row.values[i] = std::strtod(fields[i + 2].c_str(), &end);
        EXPECT_EQ(*end, '\0') << "field " << i + 2 << " of " << line;
        row.bits[i] = bitsOf(row.values[i]);
    }
    return row;
}

// The sixteen doubles of a trace row, in the trace's column order.
std::array<std::uint64_t, 16> rowBits(const MatchState& m) {
    return {bitsOf(m.ball.position.x), bitsOf(m.ball.position.y), bitsOf(m.ball.velocity.x),
            bitsOf(m.ball.velocity.y),  bitsOf(m.red.position.x),  bitsOf(m.red.position.y),
            bitsOf(m.red.velocity.x),   bitsOf(m.red.velocity.y),  bitsOf(m.blue.position.x),
            bitsOf(m.blue.position.y),  bitsOf(m.blue.velocity.x), bitsOf(m.blue.velocity.y),
            bitsOf(m.redForce.x),       bitsOf(m.redForce.y),      bitsOf(m.blueForce.x),
            bitsOf(m.blueForce.y)};
}

std::string statusLine(int right, int left, long long steps) {
    return "score " + std::to_string(right) + " : " + std::to_string(left) +
           "   time : " + std::to_string(steps) + "\n";
}

// Each test runs the tool in a fresh, empty folder of its own.
class RunTool : public ::testing::Test {
protected:
    fs::path folder;
    fs::path scratch;

    void SetUp() override {
        const std::string name =
            ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::string cleaned = name;
        std::replace(cleaned.begin(), cleaned.end(), '/', '-');
        const fs::path base = fs::temp_directory_path() /
                              ("evoball-run-test-" + std::to_string(getpid()) + "-" + cleaned);
        fs::remove_all(base);
        folder = base / "work";
        scratch = base / "capture";
        fs::create_directories(folder);
        fs::create_directories(scratch);
    }
    void TearDown() override { fs::remove_all(folder.parent_path()); }

    ToolResult run(const std::vector<std::string>& arguments,
                   std::optional<rlim_t> fileSizeLimit = std::nullopt) {
        return runProgram(tool, {arguments, folder.string(), fileSizeLimit, StandardOutput::captured, ""},
                          scratch.string());
    }
    ToolResult run(const std::vector<std::string>& arguments, StandardOutput output,
                   const std::string& appendTo = "") {
        return runProgram(tool, {arguments, folder.string(), std::nullopt, output, appendTo},
                          scratch.string());
    }

    // The names in the tool's working folder.
    std::vector<std::string> folderEntries() const { return sortedEntries(folder); }

    std::string tracePath() const { return (folder / "trace.csv").string(); }
};

void expectOneLine(const std::string& text) {
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    EXPECT_FALSE(text.empty() || text.back() != '\n') << text;
}

// A bad command line: the line naming the problem, then the pointer to --help.
void expectUsageLines(const std::string& text) {
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2) << text;
    EXPECT_EQ(text.rfind("evoball-run: ", 0), 0u) << text;
    const std::string last = "\nTry 'evoball-run --help'.\n";
    EXPECT_TRUE(text.size() > last.size() && text.compare(text.size() - last.size(), last.size(), last) == 0)
        << text;
}

}  // namespace

// The bytes of this trace are the same in every build: optimised, sanitised,
// -O0, clang -O3 -march=native. Any change of the simulation's arithmetic or
// of the trace's text changes the hash.
TEST_F(RunTool, GoldenTraceIsTheSameInEveryBuild) {
    const ToolResult r = run(with(goldenMatch(5000), {"--trace", tracePath()}));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, statusLine(6, 0, 5000));
    EXPECT_EQ(r.err, "");
    const std::string trace = readWholeFile(tracePath());
    EXPECT_EQ(linesOf(trace).size(), 5002u);
    EXPECT_EQ(fnv1a(trace), 9514962127911495468ull);
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"trace.csv"});
}

TEST_F(RunTool, TraceStartsWithTheHeaderAndTheKickOffRow) {
    const ToolResult r = run(with(goldenMatch(1), {"--trace", tracePath()}));
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> lines = linesOf(readWholeFile(tracePath()));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], header);
    // Step 0, play on; the ball at rest at the centre, players at rest at
    // their kick-off points and no control force yet.
    EXPECT_EQ(lines[1].rfind("0,0,50,50,0,0,", 0), 0u) << lines[1];
    const std::vector<std::string> fields = splitOn(lines[1], ',');
    ASSERT_EQ(fields.size(), 18u);
    for (int i : {8, 9, 12, 13, 14, 15, 16, 17}) EXPECT_EQ(fields[i], "0") << header;
    EXPECT_EQ(lines[2].rfind("1,0,", 0), 0u) << lines[2];
}

// Row by row, the tool's trace holds the bits that the shared frame function
// gives in this process; and stepping through the frame with a look inside
// it leaves the match exactly as the plain frame does.
TEST_F(RunTool, TraceAgreesBitForBitWithTheFrameFunction) {
    struct Setup {
        std::string red, blue;
        std::uint32_t clock;
    };
    for (const Setup& setup : {Setup{goldenRed, goldenBlue, 777}, Setup{"random", goldenBlue, 42}}) {
        SCOPED_TRACE(setup.red + " " + setup.blue);
        const int steps = 3000;
        const ToolResult r =
            run({"--red", setup.red, "--blue", setup.blue, "--clock",
                 std::to_string(setup.clock), "--steps", std::to_string(steps), "--trace", "-"});
        ASSERT_EQ(r.status, 0) << r.err;
        const std::vector<std::string> lines = linesOf(r.out);
        ASSERT_EQ(lines.size(), static_cast<std::size_t>(steps) + 2);

        const CalendarClock clock = CalendarClock::fixed(setup.clock);
        Random randomA, randomB;
        auto redA = std::make_unique<GenotypeController>(setup.red.c_str(), randomA, clock);
        auto blueA = std::make_unique<GenotypeController>(setup.blue.c_str(), randomA, clock);
        auto redB = std::make_unique<GenotypeController>(setup.red.c_str(), randomB, clock);
        auto blueB = std::make_unique<GenotypeController>(setup.blue.c_str(), randomB, clock);
        MatchState plain(std::move(redA), std::move(blueA), randomA, clock);
        MatchState looked(std::move(redB), std::move(blueB), randomB, clock);
        plain.kickOff();
        looked.kickOff();
        FrameCounters plainCounts, lookedCounts;

        EXPECT_EQ(parseRow(lines[1]).bits, rowBits(looked));
        int goals = 0;
        for (int step = 1; step <= steps; ++step) {
            const TraceRow row = parseRow(lines[step + 1]);
            const StepResult plainResult = advanceFrame(plain, plainCounts);
            const StepResult lookedResult =
                advanceFrame(looked, lookedCounts, [&](const MatchState& m, StepResult result) {
                    EXPECT_EQ(row.bits, rowBits(m)) << "step " << step;
                    EXPECT_EQ(row.result, static_cast<int>(result)) << "step " << step;
                });
            EXPECT_EQ(row.step, static_cast<std::uint64_t>(step));
            EXPECT_EQ(plainResult, lookedResult);
            EXPECT_EQ(motionBits(plain), motionBits(looked)) << "step " << step;
            goals += plainResult != StepResult::playOn;
            if (::testing::Test::HasFailure()) return;
        }
        EXPECT_EQ(plainCounts.steps, steps);
        EXPECT_EQ(lookedCounts.steps, steps);
        EXPECT_EQ(plainCounts.rightGoals + plainCounts.leftGoals, goals);
        EXPECT_EQ(r.err,
                  statusLine(plainCounts.rightGoals, plainCounts.leftGoals, plainCounts.steps));
        if (setup.red == goldenRed) {
            EXPECT_GT(goals, 0) << "the golden match should score";
        }
    }
}

// A goal step moves nothing: its row shows the ball beyond the goal line with
// the bodies where the step before left them. The next row is the kick-off
// stepped once; with a fixed clock every kick-off is the same, so it equals
// the row of step 1.
TEST_F(RunTool, GoalRowShowsTheStateBeforeTheKickOff) {
    const ToolResult r = run(with(goldenMatch(5000), {"--trace", tracePath()}));
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> lines = linesOf(readWholeFile(tracePath()));
    ASSERT_EQ(lines.size(), 5002u);
    const TraceRow first = parseRow(lines[2]);
    int goalsSeen = 0;
    for (std::size_t i = 3; i + 1 < lines.size(); ++i) {
        const TraceRow goal = parseRow(lines[i]);
        if (goal.result == static_cast<int>(StepResult::playOn)) continue;
        ++goalsSeen;
        SCOPED_TRACE(lines[i]);
        const double ballX = goal.values[0];
        if (goal.result == static_cast<int>(StepResult::rightGoal)) {
            EXPECT_GT(ballX, 98.0);
        } else {
            EXPECT_EQ(goal.result, static_cast<int>(StepResult::leftGoal));
            EXPECT_LT(ballX, 2.0);
        }
        const TraceRow before = parseRow(lines[i - 1]);
        for (int k = 0; k < 12; ++k) EXPECT_EQ(goal.bits[k], before.bits[k]) << "column " << k;
        const TraceRow after = parseRow(lines[i + 1]);
        ASSERT_EQ(after.result, static_cast<int>(StepResult::playOn));
        EXPECT_EQ(after.bits, first.bits);
    }
    EXPECT_EQ(goalsSeen, 6);
}

TEST_F(RunTool, StatusLineGoesToStandardErrorWhenTheTraceTakesStandardOutput) {
    const ToolResult plain = run(goldenMatch(5000));
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(plain.out, statusLine(6, 0, 5000));
    EXPECT_EQ(plain.err, "");

    const ToolResult traced = run(with(goldenMatch(5000), {"--trace", "-"}));
    ASSERT_EQ(traced.status, 0) << traced.err;
    EXPECT_EQ(traced.err, statusLine(6, 0, 5000));
    const std::vector<std::string> lines = linesOf(traced.out);
    ASSERT_EQ(lines.size(), 5002u);
    EXPECT_EQ(lines[0], header);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        ASSERT_EQ(lines[i].rfind(std::to_string(i - 1) + ",", 0), 0u) << lines[i];
    }
    EXPECT_TRUE(folderEntries().empty());
}

// A genotype file that cannot be read ends the run before anything is
// played: one line naming the file and the reason, status 1.
TEST_F(RunTool, UnreadableGenotypeFileEndsTheRun) {
    fs::create_directory(folder / "a-folder");
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{"--red", "no-red.txt", "--blue", goldenBlue},
         "evoball-run: cannot read genotype file 'no-red.txt': No such file or directory\n"},
        {{"--red", goldenRed, "--blue", "a-folder"},
         "evoball-run: cannot read genotype file 'a-folder': Is a directory\n"},
        {{"--red", "no-red.txt", "--blue", "no-blue.txt"},
         "evoball-run: cannot read genotype file 'no-red.txt': No such file or directory\n"},
        {{"--red", "no-red.txt", "--trace", tracePath()},
         "evoball-run: cannot read genotype file 'no-red.txt': No such file or directory\n"},
    };
    for (const Case& c : cases) {
        const ToolResult r = run(with(c.arguments, {"--steps", "7", "--clock", "5"}));
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.message);
        EXPECT_EQ(r.out, "");
    }
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"a-folder"}) << "no trace is left";
}

// With --missing-as-zeros the tool does what the viewer does: the message
// on standard output, red first, an all-zero genotype, and the match plays.
TEST_F(RunTool, MissingAsZerosReportsRedFirstAndTheMatchRuns) {
    const ToolResult given = run({"--red", "no-red.txt", "--blue", "no-blue.txt", "--steps", "7",
                                  "--clock", "5", "--missing-as-zeros"});
    EXPECT_EQ(given.status, 0);
    EXPECT_EQ(given.out,
              "achtung : cannot find file no-red.txt \n"
              "achtung : cannot find file no-blue.txt \n" +
                  statusLine(0, 0, 7));
    EXPECT_EQ(given.err, "");

}

// Without --red and --blue the bundled pair plays, from any working folder,
// and --help names the two files.
TEST_F(RunTool, WithoutSidesTheBundledPairPlays) {
    const std::string bundled = EVOBALL_BUNDLED_GENOTYPES;
    const ToolResult given = run({"--red", bundled + "/red.txt", "--blue", bundled + "/blue.txt",
                                  "--steps", "900", "--clock", "5", "--trace", "-"});
    ASSERT_EQ(given.status, 0) << given.err;
    for (const std::vector<std::string>& more :
         {std::vector<std::string>{}, std::vector<std::string>{"--missing-as-zeros"}}) {
        const ToolResult defaults = run(with({"--steps", "900", "--clock", "5", "--trace", "-"}, more));
        EXPECT_EQ(defaults.status, 0) << defaults.err;
        EXPECT_EQ(defaults.out, given.out);
        EXPECT_EQ(defaults.err, given.err);
    }
    const ToolResult help = run({"--help"});
    EXPECT_NE(help.out.find(bundled + "/red.txt"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find(bundled + "/blue.txt"), std::string::npos) << help.out;
}

TEST_F(RunTool, ZeroStepsGiveOnlyTheKickOffRow) {
    const ToolResult r = run(with(goldenMatch(0), {"--trace", tracePath()}));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, statusLine(0, 0, 0));
    const std::vector<std::string> lines = linesOf(readWholeFile(tracePath()));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], header);
    EXPECT_EQ(parseRow(lines[1]).step, 0u);
}

TEST_F(RunTool, WholeNumbersAreReadInDecimalUpToTheirLimits) {
    struct Case {
        std::vector<std::string> arguments;
        long long steps;
    };
    const std::vector<Case> cases = {
        {{"--steps=4"}, 4},
        {{"--steps", "0"}, 0},
        {{"--clock", "0", "--steps", "2"}, 2},
        {{"--clock", "4294967295", "--steps", "2"}, 2},
    };
    for (const Case& c : cases) {
        const ToolResult r =
            run(with({"--red", goldenRed, "--blue", goldenBlue}, c.arguments));
        EXPECT_EQ(r.status, 0) << c.arguments[0] << " " << r.err;
        EXPECT_EQ(r.out, statusLine(0, 0, c.steps)) << c.arguments[0];
    }
}

// Every bad command line: exit status 2, a line on standard error naming
// the culprit and one pointing to --help, nothing on standard output, no
// trace file, no run.
TEST_F(RunTool, BadOptionsAreRejectedBeforeAnything) {
    struct Case {
        std::vector<std::string> arguments;
        std::string named;
    };
    const std::vector<Case> cases = {
        {{"--steps", "-1"}, "--steps"},
        {{"--steps", "ten"}, "--steps"},
        {{"--steps", "1.5"}, "--steps"},
        {{"--steps", "+5"}, "--steps"},
        {{"--steps", "0x10"}, "--steps"},
        {{"--steps", " 5"}, "--steps"},
        {{"--steps", ""}, "--steps"},
        {{"--steps", "0012"}, "--steps"},
        {{"--steps", "9223372036854775808"}, "--steps"},
        {{"--steps", "18446744073709551616"}, "--steps"},
        {{"--steps", "18446744073709551617"}, "--steps"},
        {{"--steps="}, "--steps"},
        {{"--trace=", "--steps=5"}, "--trace"},
        {{"--red="}, "--red"},
        {{"--red", ""}, "--red"},
        {{"--steps", "99999999999999999999999"}, "--steps"},
        {{"--clock", "4294967296"}, "--clock"},
        {{"--clock", "-1"}, "--clock"},
        {{"--clock", "noon"}, "--clock"},
        {{"--steps", "--clock", "5"}, "--steps"},
        {{"--steps", "1", "--steps", "2"}, "--steps"},
        {{"--clock"}, "--clock"},
        {{"--bogus"}, "--bogus"},
        {{"-x"}, "-x"},
        {{"surplus"}, "surplus"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments = {"--red", "no-red.txt", "--trace", tracePath()};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        std::string shown;
        for (const std::string& a : c.arguments) shown += "[" + a + "]";
        const ToolResult r = run(arguments);
        EXPECT_EQ(r.status, 2) << shown;
        expectUsageLines(r.err);
        EXPECT_NE(r.err.find(c.named), std::string::npos) << shown << " " << r.err;
        EXPECT_EQ(r.out, "") << shown;
        EXPECT_TRUE(folderEntries().empty()) << shown;
    }
}

// A trace that cannot be written is reported before the match is built, so
// not even the missing-file messages appear.
TEST_F(RunTool, UnwritableTraceIsReportedBeforeTheRun) {
    const std::string noFolder = (folder / "no-such-folder" / "trace.csv").string();
    const std::string aFolder = (folder / "sub").string();
    fs::create_directory(aFolder);
    for (const std::string& path : {noFolder, aFolder}) {
        const ToolResult r = run({"--red", "no-red.txt", "--trace", path, "--steps", "5"});
        EXPECT_EQ(r.status, 1) << path;
        expectOneLine(r.err);
        EXPECT_NE(r.err.find(path), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "") << path;
    }
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"sub"});
    EXPECT_TRUE(fs::is_empty(aFolder));
}

// A trace that fails part-way (here a file-size limit of 64 KiB standing in
// for a full disk) is reported, and no partial file is left: an older trace
// under the same name stays as it was.
TEST_F(RunTool, FailedWritesLeaveNoPartialTrace) {
    {
        std::ofstream(tracePath()) << "older trace\n";
    }
    const ToolResult r = run(with(goldenMatch(20000), {"--trace", tracePath()}), 64 * 1024);
    EXPECT_EQ(r.status, 1);
    expectOneLine(r.err);
    EXPECT_NE(r.err.find(tracePath()), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"trace.csv"});
    EXPECT_EQ(readWholeFile(tracePath()), "older trace\n");

    if (fs::exists("/dev/full")) {
        const ToolResult full = run(with(goldenMatch(100), {"--trace", "/dev/full"}));
        EXPECT_EQ(full.status, 1);
        expectOneLine(full.err);
        EXPECT_NE(full.err.find("/dev/full"), std::string::npos) << full.err;
        EXPECT_EQ(full.out, "");
    }
}

TEST_F(RunTool, HelpDescribesEveryOption) {
    const ToolResult r = run({"--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    for (const char* option : {"--red", "--blue", "--steps", "--clock", "--trace"}) {
        EXPECT_NE(r.out.find(option), std::string::npos) << option;
    }
    EXPECT_TRUE(folderEntries().empty());
}

namespace {

// The step of the golden match's first goal, read from its trace.
std::uint64_t firstGoalStep(const std::vector<std::string>& traceLines) {
    for (std::size_t i = 2; i < traceLines.size(); ++i) {
        const TraceRow row = parseRow(traceLines[i]);
        if (row.result != static_cast<int>(StepResult::playOn)) return row.step;
    }
    ADD_FAILURE() << "no goal in the trace";
    return 1;
}

}  // namespace

// With a fixed clock the untraced run counts the repeats of the first rally
// instead of playing them: its score line is the one of playing every frame
// (as the traced run does), before, on and after each goal.
TEST_F(RunTool, CountedRalliesGiveTheScoreOfEveryFramePlayed) {
    const ToolResult traced = run(with(goldenMatch(5000), {"--trace", tracePath()}));
    ASSERT_EQ(traced.status, 0) << traced.err;
    const std::uint64_t p = firstGoalStep(linesOf(readWholeFile(tracePath())));
    for (const std::vector<std::string>& players :
         {std::vector<std::string>{"--red", goldenRed, "--blue", goldenBlue},
          std::vector<std::string>{"--red", goldenBlue, "--blue", goldenRed},
          std::vector<std::string>{"--red", "random", "--blue", goldenRed}}) {
        for (const std::uint64_t steps : {std::uint64_t{0}, std::uint64_t{1}, p - 1, p, p + 1, 2 * p,
                                          2 * p + 1, std::uint64_t{12345}}) {
            const std::vector<std::string> arguments =
                with(players, {"--clock", "777", "--steps", std::to_string(steps)});
            const ToolResult counted = run(arguments);
            const ToolResult played = run(with(arguments, {"--trace", "/dev/null"}));
            ASSERT_EQ(counted.status, 0) << counted.err;
            EXPECT_EQ(counted.out, played.out) << players[1] << " " << players[3] << " " << steps;
        }
    }
}

// The step count printed is the 64-bit count played, past 2^31 and 2^32,
// where the frame loop's 32-bit counter has wrapped around.
TEST_F(RunTool, StepCountIsTheSixtyFourBitCountPlayed) {
    const ToolResult traced = run(with(goldenMatch(5000), {"--trace", tracePath()}));
    ASSERT_EQ(traced.status, 0) << traced.err;
    const std::uint64_t p = firstGoalStep(linesOf(readWholeFile(tracePath())));
    for (const std::uint64_t steps : {std::uint64_t{2147483650}, std::uint64_t{4294967296}}) {
        const ToolResult r = run(goldenMatch(steps));
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, statusLine(static_cast<int>(steps / p), 0, static_cast<long long>(steps)));
    }
}

// A link stays a link: the file it leads to gets the trace, and is created
// if the link dangles.
TEST_F(RunTool, TraceThroughALinkReachesItsTarget) {
    std::ofstream(folder / "target.csv") << "older\n";
    fs::create_symlink("target.csv", folder / "link.csv");
    fs::create_symlink("new.csv", folder / "dangling.csv");
    const ToolResult reference = run(with(goldenMatch(50), {"--trace", "-"}));
    for (const auto& [link, target] : {std::pair{"link.csv", "target.csv"}, {"dangling.csv", "new.csv"}}) {
        const ToolResult r = run(with(goldenMatch(50), {"--trace", link}));
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(folder / link))) << link;
        EXPECT_EQ(readWholeFile((folder / target).string()), reference.out) << link;
    }
    EXPECT_EQ(folderEntries(),
              (std::vector<std::string>{"dangling.csv", "link.csv", "new.csv", "target.csv"}));
}

// A name for standard output is written through it: ">>" appends, and the
// score line goes to standard error as with "-".
TEST_F(RunTool, TraceToAnOpenDescriptorIsWrittenInPlace) {
    const ToolResult reference = run(with(goldenMatch(50), {"--trace", "-"}));
    const std::string log = (scratch / "app.csv").string();
    std::string expected = "earlier content\n";
    std::ofstream(log) << expected;
    fs::create_symlink("/proc/self/fd/1", folder / "to-stdout");
    for (const char* name : {"/dev/stdout", "/dev/fd/1", "/proc/self/fd/1", "to-stdout"}) {
        const ToolResult r = run(with(goldenMatch(50), {"--trace", name}), StandardOutput::appended, log);
        ASSERT_EQ(r.status, 0) << name << ": " << r.err;
        EXPECT_EQ(r.err, statusLine(0, 0, 50)) << name;
        expected += reference.out;
        EXPECT_EQ(readWholeFile(log), expected) << name;
        EXPECT_FALSE(fs::is_symlink(fs::symlink_status(log)));
    }
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"to-stdout"});
}

// With standard output closed, a name for it fails (and the link to it
// stays), and a trace file never takes its descriptor: the file holds the
// trace alone, and the score line that cannot be written is an error.
TEST_F(RunTool, ClosedStandardOutputIsNeitherReplacedNorWrittenInto) {
    fs::create_symlink("/proc/self/fd/1", folder / "to-stdout");
    const ToolResult link = run(with(goldenMatch(50), {"--trace", "to-stdout"}), StandardOutput::closed);
    EXPECT_EQ(link.status, 1);
    EXPECT_EQ(link.err, "evoball-run: cannot write to-stdout: Bad file descriptor\n");
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(folder / "to-stdout")));
    EXPECT_EQ(fs::read_symlink(folder / "to-stdout"), "/proc/self/fd/1");

    const ToolResult reference = run(with(goldenMatch(50), {"--trace", "-"}));
    const ToolResult file = run(with(goldenMatch(50), {"--trace", "trace.csv"}), StandardOutput::closed);
    EXPECT_EQ(file.status, 1);
    EXPECT_EQ(file.err, "evoball-run: cannot write standard output: Bad file descriptor\n");
    EXPECT_EQ(readWholeFile(tracePath()), reference.out);
    EXPECT_EQ(folderEntries(), (std::vector<std::string>{"to-stdout", "trace.csv"}));
}

// A trace never replaces one of the run's own genotype files, however the
// file is named.
TEST_F(RunTool, TraceNeverReplacesAGenotypeFile) {
    const std::string red = (folder / "red.txt").string();
    fs::copy_file(goldenRed, red);
    fs::create_hard_link(red, folder / "same.txt");
    fs::create_symlink("red.txt", folder / "alias.txt");
    const std::string original = readWholeFile(red);
    for (const char* side : {"--red", "--blue"}) {
        for (const char* trace : {"red.txt", "same.txt", "alias.txt", "./red.txt"}) {
            const ToolResult r = run({side, "red.txt", "--steps", "5", "--trace", trace});
            EXPECT_EQ(r.status, 1) << side << " " << trace;
            EXPECT_EQ(r.err, std::string("evoball-run: --trace ") + trace + " is " + (side + 2) +
                                 "'s genotype file; the trace would replace it\n");
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(readWholeFile(red), original);
        }
    }
    EXPECT_EQ(folderEntries(), (std::vector<std::string>{"alias.txt", "red.txt", "same.txt"}));
}

// A temporary trace that a killed run left is removed by the next run that
// writes a trace in the folder; a user's file of a like name stays, though
// no process of its number runs.
TEST_F(RunTool, NextRunRemovesTemporaryTracesOfKilledRuns) {
    const pid_t gone = fork();
    if (gone == 0) _exit(0);
    int ignored = 0;
    ASSERT_EQ(waitpid(gone, &ignored, 0), gone);
    const std::string stale = leaveStaleTemporary(tracePath(), "step,result\n0,0");
    ASSERT_FALSE(stale.empty());
    ASSERT_TRUE(fs::exists(stale));
    const std::string usersFile = "trace.csv.partial-" + std::to_string(gone) + "-backup";
    std::ofstream(folder / usersFile) << "a user's file";
    std::ofstream(folder / "trace.csv.partial-my-notes") << "a user's file";
    const ToolResult r = run(with(goldenMatch(5), {"--trace", tracePath()}));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(folderEntries(), (std::vector<std::string>{"trace.csv", usersFile, "trace.csv.partial-my-notes"}));
}

// A ticking clock started at C kicks off at C + the whole simulated seconds
// played: the rally after a goal at frame n is the first rally of a match on
// the fixed clock C + floor(0.03 n), bit for bit, so the kick-offs after
// successive goals differ, and two runs from the same C are the same.
TEST_F(RunTool, TickingClockKicksOffAtTheSecondsPlayed) {
    const std::string pair = std::string(EVOBALL_BUNDLED_GENOTYPES) + "/hand-made/";
    const std::vector<std::string> sides = {"--red", pair + "red.txt", "--blue", pair + "blue.txt"};
    const std::uint32_t from = 1;
    const auto trace = [&](const std::vector<std::string>& clock, std::uint64_t steps) {
        const ToolResult r =
            run(with(with(sides, clock), {"--steps", std::to_string(steps), "--trace", "-"}));
        EXPECT_EQ(r.status, 0) << r.err;
        std::vector<TraceRow> rows;
        const std::vector<std::string> lines = linesOf(r.out);
        for (std::size_t i = 1; i < lines.size(); ++i) rows.push_back(parseRow(lines[i]));
        return std::pair{r.out, rows};
    };
    const auto [text, ticking] = trace({"--clock-from", std::to_string(from)}, 2000);
    EXPECT_EQ(trace({"--clock-from", std::to_string(from)}, 2000).first, text);

    // The rallies: each follows a kick-off, after row 0 or after a goal's row.
    std::vector<std::size_t> starts = {0};
    for (std::size_t i = 0; i + 1 < ticking.size(); ++i) {
        if (ticking[i].result != 0) starts.push_back(i);
    }
    ASSERT_GE(starts.size(), 4u) << "the pair should score at least three goals";
    const std::size_t rallyRows = 40;
    std::vector<std::array<std::uint64_t, 16>> kickOffs;
    for (const std::size_t start : starts) {
        // Frames played before this kick-off: the goal's frame number.
        const std::uint64_t played = ticking[start].step;
        const std::uint32_t second = from + static_cast<std::uint32_t>(played * 3 / 100);
        const auto [unused, fixed] = trace({"--clock", std::to_string(second)}, rallyRows);
        for (std::size_t k = 1; k < rallyRows && start + k < ticking.size(); ++k) {
            if (k > 1 && ticking[start + k - 1].result != 0) break;
            ASSERT_EQ(ticking[start + k].bits, fixed[k].bits)
                << "row " << k << " of the rally from frame " << played << " (second " << second << ")";
        }
        kickOffs.push_back(ticking[start + 1].bits);
    }
    for (std::size_t i = 1; i < kickOffs.size(); ++i) {
        EXPECT_NE(kickOffs[i], kickOffs[i - 1]) << "the kick-offs after goals " << i - 1 << " and " << i;
    }

    // The fixed clock repeats its first rally, which the test above would see.
    const auto [fixedText, fixedRows] = trace({"--clock", std::to_string(from)}, 2000);
    EXPECT_NE(fixedText, text);
}

// Two random sides differ: blue's bits are the 570 draws that follow red's
// from the generator seeded at the clock's second, so the match is the one
// the two drawn genotypes play from files.
TEST_F(RunTool, TwoRandomSidesAreSuccessiveDraws) {
    Random random;
    random.seed(5);
    Genotype red{}, blue{};
    drawGenotype(random, red);
    drawGenotype(random, blue);
    EXPECT_NE(red, blue);
    for (const auto& [name, genotype] : {std::pair{"red.txt", &red}, {"blue.txt", &blue}}) {
        std::ofstream file(folder / name);
        for (const std::uint8_t bit : *genotype) file << (bit ? '1' : '0');
    }
    const std::vector<std::string> rest = {"--clock", "5", "--steps", "300", "--trace", "-"};
    const ToolResult drawn = run(with({"--red", "random", "--blue", "random"}, rest));
    const ToolResult files =
        run(with({"--red", "red.txt", "--blue", "blue.txt"}, rest));
    ASSERT_EQ(drawn.status, 0) << drawn.err;
    EXPECT_EQ(drawn.out, files.out);
    EXPECT_EQ(drawn.err, files.err);
}
