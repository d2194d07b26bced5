// The trace reader takes back exactly what evoball-run writes and refuses
// everything else, naming the line.
#include "match/trace_reader.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <variant>

#include "tests/support/played_match.hpp"
#include "tests/support/test_support.hpp"

using namespace evoball;

namespace {

const std::string header(traceHeader);

// Gives the message of a refused text, or an empty string when the parser returned rows. No
// expected problem below is empty, so a bad text that gets accepted fails its comparison.
std::string problemOf(const std::string& text) {
    const auto read = parseTrace(text, "t.csv");
    const std::string* problem = std::get_if<std::string>(&read);
    return problem != nullptr ? *problem : std::string();
}

}  // namespace

TEST(TraceReader, ReadsBackEveryBitOfAPlayedMatch) {
    const std::vector<TraceRow> played = playedRows(3000);
    const auto read = parseTrace(traceText(played), "t.csv");
    // The message after << is evaluated only when the assertion fails, which is when the variant
    // holds the string that std::get asks for.
    ASSERT_TRUE(std::holds_alternative<std::vector<TraceRow>>(read)) << std::get<std::string>(read);
    const auto& rows = std::get<std::vector<TraceRow>>(read);
    // Checked with ASSERT because the loop indexes both vectors by the same i.
    ASSERT_EQ(rows.size(), played.size());
    int goals = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].step, played[i].step);
        EXPECT_EQ(rows[i].result, played[i].result);
        // Formatting the row read gives the same text, so every double kept its bits.
        EXPECT_EQ(rowText(rows[i]), rowText(played[i])) << "row " << i;
        // One field is also compared by its bits directly, without passing through the formatter.
        EXPECT_EQ(bitsOf(rows[i].blueForce.y), bitsOf(played[i].blueForce.y));
        goals += rows[i].result != 0;
    }
    // Without a goal every result would be 0, and the results 1 and 2 would never be read back.
    EXPECT_GT(goals, 0) << "the fixture should hold a goal";
}

// Each case takes a trace that would be accepted and spoils one thing, so the expected message can
// name the exact line, and where it applies the column. The pieces are good0, a row of step 0,
// good1, the row that may follow it, and tail, which takes a step of the test's choosing.
TEST(TraceReader, RefusesWhatEvoballRunDoesNotWrite) {
    const std::string good0 = rowText(TraceRow{});
    TraceRow one;
    one.step = 1;
    const std::string good1 = rowText(one);
    // Cutting tail further moves the place being spoiled. tail.substr(2) drops ",0", so "0,3" in
    // front of it replaces step and result. tail.substr(4) drops ",0,0", so "0,0,abc" in front of
    // it puts abc in column 3 and still leaves 18 columns.
    const std::string tail = good1.substr(good1.find(','));  // ",0,0,...,0\n"
    struct Case {
        std::string text;
        std::string problem;
    };
    // In the two length cases the spaces pad the step, so the number of columns stays right. "1",
    // 512 - tail.size() spaces and tail make 513 characters with the newline and 512 without it,
    // one too many; one space fewer gives 511, and the line is then refused for its step instead.
    // The last case gives its lengths, 2 and 50, because a string built from a bare literal would
    // stop at the zero byte inside it.
    const Case cases[] = {
        {"", "t.csv: line 1: not the header of an evoball-run trace"},
        {"step,result\n" + good0, "t.csv: line 1: not the header of an evoball-run trace"},
        {header, "t.csv: the trace has no rows"},
        {header + good0 + "1,0,0\n", "t.csv: line 3: 3 columns where a trace row has 18"},
        {header + good0 + "1" + tail.substr(0, tail.size() - 1) + ",0\n",
         "t.csv: line 3: 19 columns where a trace row has 18"},
        {header + good0 + "2" + tail, "t.csv: line 3: step 2 where step 1 should follow"},
        {header + good0 + "0" + tail, "t.csv: line 3: step 0 where step 1 should follow"},
        {header + good1, "t.csv: line 2: step 1 where step 0 should follow"},
        {header + "x" + tail, "t.csv: line 2: the step 'x' is not a whole number"},
        {header + "-1" + tail, "t.csv: line 2: the step '-1' is not a whole number"},
        {header + "0,3" + tail.substr(2), "t.csv: line 2: the result '3' is not 0, 1 or 2"},
        {header + "0,0,abc" + tail.substr(4), "t.csv: line 2: column 3, 'abc', is not a number"},
        {header + "0,0,+1" + tail.substr(4), "t.csv: line 2: column 3, '+1', is not a number"},
        {header + "0,0, 1" + tail.substr(4), "t.csv: line 2: column 3, ' 1', is not a number"},
        {header + "0,0,0x1" + tail.substr(4), "t.csv: line 2: column 3, '0x1', is not a number"},
        {header + "0,0,1.5z" + tail.substr(4), "t.csv: line 2: column 3, '1.5z', is not a number"},
        {header + "0,0," + tail.substr(4), "t.csv: line 2: column 3, '', is not a number"},
        // Only the forms %.17g and evoball-run write.
        {header + "0,0,.5" + tail.substr(4), "t.csv: line 2: column 3, '.5', is not a number"},
        {header + "0,0,5." + tail.substr(4), "t.csv: line 2: column 3, '5.', is not a number"},
        {header + "0,0,infinity" + tail.substr(4),
         "t.csv: line 2: column 3, 'infinity', is not a number"},
        {header + "0,0,nan(1)" + tail.substr(4), "t.csv: line 2: column 3, 'nan(1)', is not a number"},
        {header + "00" + tail, "t.csv: line 2: the step '00' is not a whole number"},
        {header + "0,00" + tail.substr(2), "t.csv: line 2: the result '00' is not 0, 1 or 2"},
        {header + good0 + good1.substr(0, good1.size() - 1),
         "t.csv: line 3: the last line has no newline"},
        {header + good0 + "\n", "t.csv: line 3: 1 columns where a trace row has 18"},
        // A line longer than any row is refused however it goes on, without
        // reading to its end.
        {header + good0 + "1" + std::string(600, '0') + tail,
         "t.csv: line 3: longer than any trace row (512 characters or more)"},
        {header + std::string(100000, '\0'),
         "t.csv: line 2: longer than any trace row (512 characters or more)"},
        {std::string(100000, '\0'), "t.csv: line 1: not the header of an evoball-run trace"},
        // 512 characters without the newline are too many, 511 are read.
        {header + good0 + "1" + std::string(512 - tail.size(), ' ') + tail,
         "t.csv: line 3: longer than any trace row (512 characters or more)"},
        {header + good0 + "1" + std::string(511 - tail.size(), ' ') + tail,
         "t.csv: line 3: the step '1" + std::string(511 - tail.size(), ' ') +
             "' is not a whole number"},
        // The message keeps a row's bytes as they are; the program's one
        // line shows them escaped.
        {header + std::string("0\0", 2) + tail,
         std::string("t.csv: line 2: the step '0\0' is not a whole number", 50)},
    };
    for (const Case& c : cases) EXPECT_EQ(problemOf(c.text), c.problem) << c.text;
}

// The messages end in the system's own text for the error. The two cases fail at different points:
// the first path cannot be opened, while Linux opens a folder for reading and reports the error
// only when bytes are read. The reader must therefore notice a failed read, not take "/" for an
// empty file.
TEST(TraceReader, NamesAFileItCannotRead) {
    const std::pair<std::string, std::string> cases[] = {
        {"/nonexistent-folder/run.csv",
         "cannot read trace file '/nonexistent-folder/run.csv': No such file or directory"},
        {"/", "cannot read trace file '/': Is a directory"},
    };
    for (const auto& [path, problem] : cases) {
        const auto read = readTrace(path);
        ASSERT_TRUE(std::holds_alternative<std::string>(read)) << path;
        EXPECT_EQ(std::get<std::string>(read), problem);
    }
}
