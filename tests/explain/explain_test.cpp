// The real evoball-explain program, run on genotype files built bit by bit.
// Every expected text below was worked out from the bit layout by hand.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "tests/support/genotype_builder.hpp"
#include "tests/support/tool_process.hpp"

using namespace evoball;

namespace {

// Holds one run of the program, with the two streams kept apart so a test can require that
// explanations appear only in `out` and complaints only in `err`.
struct Output {
    std::string out;
    std::string err;
    int status;
};

class Explain : public ::testing::Test {
protected:
    // Stays empty until SetUp has made the folder, and TearDown relies on that to know whether
    // there is anything to remove.
    std::string dir;

    void SetUp() override {
        // mkdtemp overwrites the six X characters in place, so the pattern has to be a writable
        // string. `dir` is set only after the assertion, so a failed call leaves it empty.
        std::string pattern = ::testing::TempDir() + "explain-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        // TearDown runs even when SetUp failed, and `dir` is then still empty.
        if (!dir.empty()) std::filesystem::remove_all(dir);
    }

    // Writes a genotype file as the tools do: 570 characters and a line feed.
    void write(const std::string& name, const Genotype& bits) const {
        std::ofstream out(dir + "/" + name, std::ios::binary);
        // The bits are 8-bit integers, which a stream would write as raw character codes, so each
        // is turned into the digit itself.
        for (std::uint8_t bit : bits) out << (bit ? '1' : '0');
        out << '\n';
    }

    // Runs the program in the test's folder, so file names print as given.
    Output explain(const std::string& args) const {
        const ToolResult r = runProgram(EVOBALL_EXPLAIN, splitArguments(args), dir, dir);
        return Output{r.out, r.err, r.status};
    }
};

Genotype allOnes() {
    Genotype bits;
    bits.fill(1);
    return bits;
}

// Each rule takes 95 bits, so rule 3 covers bits 285-379 and rule 5 ends at 569, the last of the
// 570. The text stops after the colon and space, and the caller adds the weight or the inactive
// note with its line feed.
std::string ruleHeader(int r) {
    return "  rule " + std::to_string(r) + " (bits " + std::to_string(95 * r) + "-" +
           std::to_string(95 * r + 94) + "): ";
}

// A rule whose condition and action fields are all zero prints these.
const std::string zeroConditionBody =
    "0/32 (0) x distance from the centre to self (feature 0) > "
    "0/32 (0) x distance from the centre to self (feature 0) or not a number\n";
// `k` is the printed number, counted from 1, whereas the builder's action() counts from 0:
// action(0, 1, ...) comes out as "action 2".
std::string zeroAction(int k) {
    return "    action " + std::to_string(k) +
           ": 0/32 (0) x +x of own view (towards own goal line) (direction 0)\n";
}

// Six rules, each showing one feature of the explanation:
//   0 fires when A and not B, both comparison senses, a zero action weight;
//   1 rule weight zero but fires always;  2 never fires;
//   3 fires when A, so B does not matter;  4 sign bit alone: weight -0;
//   5 fires when A equals B.
Genotype handBuilt() {
    // The weight, condition and at calls take absolute bit positions, so every rule adds its own
    // start, 95 times its number, to the offsets 7 (condition A), 34 (outcomes) and 38 (condition
    // B). The action calls take the rule number instead. Fields that are not set stay zero, which
    // is why rule 0's third action is expected as zeroAction(3).
    GenotypeBuilder g;
    g.weight(0, false, 16).at(34, "0100");
    // The flag picks the comparison: true prints "<", false prints ">" with "or not a number".
    // Weights are given in 32nds, so -13 prints as -13/32 (-0.40625).
    g.condition(7, 8, 3, true, 4, 113).condition(38, -13, 95, false, 31, 127);
    g.action(0, 0, 31, 7).action(0, 1, -1, 0);
    // The weight is left at zero while an action is filled in, so --all has something besides
    // zeros to show for a rule the short output folds into one line.
    g.at(95 + 34, "1111").action(1, 0, 10, 7);
    g.weight(190, false, 5);
    g.weight(285, true, 3).at(285 + 34, "0101");
    g.condition(285 + 7, 1, 126, false, 2, 0).condition(285 + 38, -31, 64, true, 7, 126);
    g.action(3, 0, -20, 9).action(3, 1, 12, 13).action(3, 2, 3, 15);
    // Only the leading bit of the weight is set, giving a negative zero. The expected texts treat
    // it as plain zero: the rule is inactive, and --all prints 0/32 (0) without a minus sign.
    g.at(380, "100000").at(380 + 34, "1000");
    g.weight(475, false, 31).at(475 + 34, "1001");
    g.condition(475 + 7, 16, 22, true, 16, 14).condition(475 + 38, -2, 101, false, -2, 105);
    g.action(5, 0, 24, 12).action(5, 1, -8, 10).action(5, 2, 1, 4);
    return g.bits;
}

// An active rule prints the same with and without --all, so this text and the two after it serve
// both tests of the hand-built file.
const std::string handRule0 =
    ruleHeader(0) + "weight 16/32 (0.5)\n"
    "    A: 8/32 (0.25) x distance from self to the ball (feature 3) < "
    "4/32 (0.125) x 5 x field width (feature 113)\n"
    "    B: -13/32 (-0.40625) x (ball - self) along x (feature 95) > "
    "31/32 (0.96875) x zero (feature 127) or not a number\n"
    "    fires when A and not B\n"
    "    action 1: 31/32 (0.96875) x towards the ball (direction 7)\n"
    "    action 2: -1/32 (-0.03125) x +x of own view (towards own goal line) (direction 0)\n" +
    zeroAction(3);
// Outcomes 0101 are true for TF and TT, so the result follows A alone. B is still expected in
// full, only marked as not mattering.
const std::string handRule3 =
    ruleHeader(3) + "weight -3/32 (-0.09375)\n"
    "    A: 1/32 (0.03125) x field width / field height (feature 126) > "
    "2/32 (0.0625) x distance from the centre to self (feature 0) or not a number\n"
    "    B (does not matter): -31/32 (-0.96875) x (ball - opponent) . opponent's velocity "
    "(feature 64) < 7/32 (0.21875) x field width / field height (feature 126)\n"
    "    fires when A\n"
    "    action 1: -20/32 (-0.625) x from the opponent to self (direction 9)\n"
    "    action 2: 12/32 (0.375) x own velocity relative to the ball (direction 13)\n"
    "    action 3: 3/32 (0.09375) x opponent's velocity relative to the ball (direction 15)\n";
const std::string handRule5 =
    ruleHeader(5) + "weight 31/32 (0.96875)\n"
    "    A: 16/32 (0.5) x ball's x position (feature 22) < "
    "16/32 (0.5) x own x position (feature 14)\n"
    "    B: -2/32 (-0.0625) x own velocity along x (feature 101) > "
    "-2/32 (-0.0625) x ball's velocity along x (feature 105) or not a number\n"
    "    fires when A equals B\n"
    "    action 1: 24/32 (0.75) x ball's velocity (direction 12)\n"
    "    action 2: -8/32 (-0.25) x own velocity (direction 10)\n"
    "    action 3: 1/32 (0.03125) x from the centre to self (direction 4)\n";

}  // namespace

TEST_F(Explain, AllZeroGenotypeHasOnlyInactiveRules) {
    write("zero.txt", Genotype{});
    std::string expected = "zero.txt:\n";
    // Both reasons hold here, and they are expected in this order on one line; the hand-built file
    // covers each reason alone.
    for (int r = 0; r < 6; ++r) expected += ruleHeader(r) + "inactive (never fires, rule weight is zero)\n";
    const Output run = explain("zero.txt");
    EXPECT_EQ(run.out, expected);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, 0);
}

// With all outcome bits set the rule fires whatever A and B are, so both conditions are marked as
// not mattering. The set comparison bit gives "<", and the all-ones fields give the highest
// feature, 127, and direction, 15.
TEST_F(Explain, AllOnesGenotypeFiresEveryRuleOnEntryFifteen) {
    write("ones.txt", allOnes());
    const std::string zeroFeatures =
        "-31/32 (-0.96875) x zero (feature 127) < -31/32 (-0.96875) x zero (feature 127)\n";
    std::string expected = "ones.txt:\n";
    for (int r = 0; r < 6; ++r) {
        expected += ruleHeader(r) + "weight -31/32 (-0.96875)\n";
        expected += "    A (does not matter): " + zeroFeatures;
        expected += "    B (does not matter): " + zeroFeatures;
        expected += "    fires always\n";
        for (int k = 1; k <= 3; ++k) {
            expected += "    action " + std::to_string(k) +
                        ": -31/32 (-0.96875) x opponent's velocity relative to the ball "
                        "(direction 15)\n";
        }
    }
    const Output run = explain("ones.txt");
    EXPECT_EQ(run.out, expected);
    EXPECT_EQ(run.status, 0);
}

TEST_F(Explain, HandBuiltRulesInWordsAndInactiveOnesInOneLine) {
    write("hand.txt", handBuilt());
    const std::string expected = "hand.txt:\n" + handRule0 +
                                 ruleHeader(1) + "inactive (rule weight is zero)\n" +
                                 ruleHeader(2) + "inactive (never fires)\n" + handRule3 +
                                 ruleHeader(4) + "inactive (rule weight is zero)\n" + handRule5;
    const Output run = explain("hand.txt");
    EXPECT_EQ(run.out, expected);
    EXPECT_EQ(run.status, 0);
}

TEST_F(Explain, AllPrintsInactiveRulesInFull) {
    write("hand.txt", handBuilt());
    // Rules 1 and 2 have constant outcomes (1111 and 0000), so their conditions are marked as not
    // mattering. Rule 4 has 1000, which depends on both, so the same zero conditions appear there
    // without the mark.
    const std::string expected =
        "hand.txt:\n" + handRule0 +
        ruleHeader(1) + "weight 0/32 (0)\n"
        "    A (does not matter): " + zeroConditionBody +
        "    B (does not matter): " + zeroConditionBody +
        "    fires always\n"
        "    action 1: 10/32 (0.3125) x towards the ball (direction 7)\n" +
        zeroAction(2) + zeroAction(3) +
        ruleHeader(2) + "weight 5/32 (0.15625)\n"
        "    A (does not matter): " + zeroConditionBody +
        "    B (does not matter): " + zeroConditionBody +
        "    never fires\n" + zeroAction(1) + zeroAction(2) + zeroAction(3) + handRule3 +
        ruleHeader(4) + "weight 0/32 (0)\n"
        "    A: " + zeroConditionBody +
        "    B: " + zeroConditionBody +
        "    fires when neither A nor B\n" + zeroAction(1) + zeroAction(2) + zeroAction(3) +
        handRule5;
    const Output run = explain("--all hand.txt");
    EXPECT_EQ(run.out, expected);
    EXPECT_EQ(run.status, 0);
}

TEST_F(Explain, EveryTruthTableIsSaidPlainly) {
    // Outcome bits 34 to 37 are the outcomes for (A, B) = FF, TF, FT, TT.
    const struct {
        const char* outcome;
        const char* words;
        // An input matters if flipping it changes the outcome for some value of the other. For
        // 1100 the outcomes are FF=1, TF=1, FT=0, TT=0: flipping A changes nothing, flipping B
        // does, so only B matters.
        bool aMatters, bMatters;
    } cases[] = {
        {"0000", "never fires", false, false},
        {"1000", "fires when neither A nor B", true, true},
        {"0100", "fires when A and not B", true, true},
        {"1100", "fires when not B", false, true},
        {"0010", "fires when B and not A", true, true},
        {"1010", "fires when not A", true, false},
        {"0110", "fires when exactly one of A and B", true, true},
        {"1110", "fires unless both A and B", true, true},
        {"0001", "fires when A and B", true, true},
        {"1001", "fires when A equals B", true, true},
        {"0101", "fires when A", true, false},
        {"1101", "fires when A or not B", true, true},
        {"0011", "fires when B", false, true},
        {"1011", "fires when B or not A", true, true},
        {"0111", "fires when A or B", true, true},
        {"1111", "fires always", false, false},
    };
    std::string files;
    for (const auto& c : cases) {
        GenotypeBuilder g;
        // A fresh builder leaves both conditions zero, so only the outcome bits differ between the
        // files. The weight of 1 gives every file the same header.
        g.weight(0, false, 1).at(34, c.outcome);
        write(std::string(c.outcome) + ".txt", g.bits);
        files += std::string(" ") + c.outcome + ".txt";
    }
    // Without --all the 0000 file would fold rule 0 into a single inactive line, and there would
    // be no A, B and firing lines to read.
    const Output run = explain("--all" + files);
    ASSERT_EQ(run.status, 0);
    std::istringstream lines(run.out);
    for (const auto& c : cases) {
        // Each file: a blank line between files, its name, rule 0's header,
        // A, B and the firing line, then actions and rules 1 to 5.
        std::string line;
        // Skips the rest of the previous file's text. The search only moves forward, so the
        // program must print the files in the order given. If a name never turns up, the failed
        // stream ends the loop, the strings below stay empty and the comparisons fail.
        do std::getline(lines, line);
        while (line != std::string(c.outcome) + ".txt:" && lines);
        std::string header, a, b, fires;
        std::getline(lines, header);
        std::getline(lines, a);
        std::getline(lines, b);
        std::getline(lines, fires);
        EXPECT_EQ(header, ruleHeader(0) + "weight 1/32 (0.03125)") << c.outcome;
        EXPECT_EQ(a, std::string(c.aMatters ? "    A: " : "    A (does not matter): ") +
                         zeroConditionBody.substr(0, zeroConditionBody.size() - 1))
            << c.outcome;
        EXPECT_EQ(b, std::string(c.bMatters ? "    B: " : "    B (does not matter): ") +
                         zeroConditionBody.substr(0, zeroConditionBody.size() - 1))
            << c.outcome;
        EXPECT_EQ(fires, std::string("    ") + c.words) << c.outcome;
    }
}

// Each file that cannot be read is one line on standard error naming it and
// the reason; the others are still explained, and the status is 1.
TEST_F(Explain, UnreadableFileIsReportedAndTheOthersAreStillExplained) {
    write("zero.txt", Genotype{});
    write("ones.txt", allOnes());
    ASSERT_TRUE(std::filesystem::create_directory(dir + "/folder"));
    // The readable files are explained on their own first, so the mixed run can be compared with
    // them instead of with text written out again.
    const Output all = explain("ones.txt");
    const Output zero = explain("zero.txt");
    const Output run = explain("zero.txt missing.txt folder ones.txt");
    // Just one blank line parts the two explanations, so the unreadable files between them must
    // leave no trace on standard output, not even a separator.
    EXPECT_EQ(run.out, zero.out + "\n" + all.out);
    EXPECT_EQ(run.err,
              "evoball-explain: cannot read genotype file 'missing.txt': No such file or directory\n"
              "evoball-explain: cannot read genotype file 'folder': Is a directory\n");
    EXPECT_EQ(run.status, 1);
}

TEST_F(Explain, BadCommandLineGivesTheProblemAndStatusTwo) {
    // The file exists, so status 2 comes from the command line and not from a missing file. Output
    // must be empty even where this readable file is named beside the bad argument.
    write("zero.txt", Genotype{});
    for (const char* args : {"--bogus zero.txt", "", "-x zero.txt", "zero.txt ''"}) {
        const Output run = explain(args);
        EXPECT_EQ(run.out, "") << args;
        EXPECT_EQ(run.status, 2) << args;
        ASSERT_FALSE(run.err.empty()) << args;
        // The positions agree when the first line feed is the one that opens the hint, as after a
        // problem told in one line. A second line ahead of the hint would make them differ.
        EXPECT_EQ(run.err.find('\n'), run.err.find("\nTry 'evoball-explain --help'.\n")) << args << ": " << run.err;
    }
}
