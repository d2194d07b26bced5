// The strict readers: every form a number may take, and every form refused.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

#include "match/number_reader.hpp"
#include "tests/support/test_support.hpp"

using namespace evoball;

// A row passes when the value matches and the problem text is empty exactly if there is a value,
// so the reader can neither refuse silently nor complain about a number it returns.
TEST(ReadWholeNumber, TakesPlainDecimalInRangeOnly) {
    constexpr std::uint64_t top = std::numeric_limits<std::uint64_t>::max();
    struct Case {
        const char* text;
        std::uint64_t minimum, maximum;
        std::optional<std::uint64_t> value;
    };
    // Both bounds are inclusive: "4" passes for 1 to 4 and "5" does not. A maximum of 0 is a real
    // bound, so "9" is refused there. The two texts just above top would wrap to 0 and 1 in 64
    // bits, which lie within the range, so a reader that checked the range only after wrapping
    // would fail these rows.
    const Case cases[] = {
        {"0", 0, 10, 0},
        {"7", 0, 10, 7},
        {"10", 0, 10, 10},
        {"11", 0, 10, std::nullopt},
        {"3", 4, 10, std::nullopt},
        {"5", 1, 4, std::nullopt},
        {"9", 0, 0, std::nullopt},
        {"4", 1, 4, 4},
        {"18446744073709551615", 0, top, top},
        {"18446744073709551616", 0, top, std::nullopt},
        {"18446744073709551617", 0, top, std::nullopt},
        {"99999999999999999999999", 0, top, std::nullopt},
        {"4294967295", 0, 4294967295u, 4294967295u},
        {"4294967296", 0, 4294967295u, std::nullopt},
        {"010", 0, 100, std::nullopt},
        {"00", 0, 100, std::nullopt},
        {"0x10", 0, 100, std::nullopt},
        {"+2", 0, 100, std::nullopt},
        {"-2", 0, 100, std::nullopt},
        {"-0", 0, 100, std::nullopt},
        {" 2", 0, 100, std::nullopt},
        {"2 ", 0, 100, std::nullopt},
        {"2.0", 0, 100, std::nullopt},
        {"1e2", 0, 1000, std::nullopt},
        {"", 0, 100, std::nullopt},
        {"٣", 0, 100, std::nullopt},
    };
    for (const Case& c : cases) {
        const NumberRead<std::uint64_t> read = readWholeNumber(c.text, c.minimum, c.maximum);
        EXPECT_EQ(read.value, c.value) << "'" << c.text << "'";
        EXPECT_EQ(read.problem.empty(), c.value.has_value()) << "'" << c.text << "'";
    }
}

// The message is compared whole: it quotes the text as given and names both bounds. Empty text has
// a wording of its own.
TEST(ReadWholeNumber, NamesTheRangeInTheProblem) {
    EXPECT_EQ(readWholeNumber("010", 1, 4294967295u).problem,
              "'010' is not a whole number from 1 to 4294967295");
    EXPECT_EQ(readWholeNumber("", 0, 9).problem, "the value is empty; give a whole number from 0 to 9");
}

TEST(ReadReal, TakesPlainDecimalInRangeOnly) {
    struct Case {
        const char* text;
        // The expected double, or nullopt where the text must be refused. "1e400" is past the
        // largest double and must be refused, not read as infinity; "1000.0000000001" is still a
        // different double from 1000, so it falls outside the range.
        std::optional<double> value;
    };
    // In [-1, 1000].
    const Case cases[] = {
        {"0", 0.0},
        {"0.5", 0.5},
        {"1", 1.0},
        {"-1", -1.0},
        {"0.0017543859649122807", 1.0 / 570.0},
        {"1e-05", 0.00001},
        {"2.5E2", 250.0},
        {"1e+2", 100.0},
        {"1000", 1000.0},
        {"1000.0000000001", std::nullopt},
        {"-1.5", std::nullopt},
        {"", std::nullopt},
        {".5", std::nullopt},
        {"5.", std::nullopt},
        {"+0.5", std::nullopt},
        {"00.5", std::nullopt},
        {"0x1p-3", std::nullopt},
        {"nan", std::nullopt},
        {"inf", std::nullopt},
        {"1e", std::nullopt},
        {"1e400", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"1,5", std::nullopt},
        {"1/570", std::nullopt},
    };
    for (const Case& c : cases) {
        const NumberRead<double> read = readReal(c.text, -1.0, 1000.0);
        // ASSERT, because the bits are compared below through *read.value: once both sides agree
        // on having a value, a row that expects one can be dereferenced. The first disagreement
        // ends the test, leaving later rows unchecked.
        ASSERT_EQ(read.value.has_value(), c.value.has_value()) << "'" << c.text << "'";
        EXPECT_EQ(read.problem.empty(), c.value.has_value()) << "'" << c.text << "'";
        if (c.value) {
            EXPECT_EQ(bitsOf(*read.value), bitsOf(*c.value)) << "'" << c.text << "'";
        }
    }
    EXPECT_EQ(readReal("2", 0.0, 1.0).problem, "'2' is not a number from 0 to 1");
}

// "-0" is zero, and reads as +0: two runs given "0" and "-0" store the same bits.
TEST(ReadReal, MinusZeroReadsAsPlusZero) {
    for (const char* text : {"-0", "-0.0", "-0e5"}) {
        const NumberRead<double> read = readReal(text, 0.0, 1.0);
        ASSERT_TRUE(read.value) << text;
        // Compared as bits because -0.0 == 0.0 is true, so a plain comparison would let a kept
        // minus sign through.
        EXPECT_EQ(bitsOf(*read.value), bitsOf(0.0)) << text;
    }
}

// What realText writes reads back to the same bits.
TEST(RealText, ReadsBackExactly) {
    for (const double value : {0.0, 1.0 / 570.0, 0.1, 1e-300, 0.5, 123456.789, 1.0 / 3.0}) {
        const NumberRead<double> read = readReal(realText(value), 0.0, 1e6);
        ASSERT_TRUE(read.value) << realText(value);
        EXPECT_EQ(bitsOf(*read.value), bitsOf(value)) << realText(value);
    }
    // The round trip accepts any spelling that reads back to the same double; this pins the exact
    // text.
    EXPECT_EQ(realText(1.0 / 570.0), "0.0017543859649122807");
}

// The expected problems show how a negative text is judged: the minus comes off and the rest is
// read as a whole number from 1 to the size of the minimum. So "-7" with minimum -6 is reported as
// '7' outside 1 to 6, "-0" is refused because 0 is below 1, "--1" leaves "-1", and a lone "-"
// leaves empty text. Without a minus the range starts at 0.
TEST(ReadSignedWholeNumber, TakesAMinusSignAndTheRangeOnEitherSide) {
    // The size of least is 9223372036854775808, one more than most, so it does not fit in a signed
    // 64-bit integer. The row that reads least would fail if the digits were read as signed before
    // the minus was applied.
    constexpr std::int64_t least = std::numeric_limits<std::int64_t>::min();
    constexpr std::int64_t most = std::numeric_limits<std::int64_t>::max();
    struct Case {
        const char* text;
        std::int64_t minimum, maximum;
        std::optional<std::int64_t> value;
        const char* problem;
    };
    const Case cases[] = {
        {"0", -6, 570, 0, ""},
        {"570", -6, 570, 570, ""},
        {"-6", -6, 570, -6, ""},
        {"-1", -6, 570, -1, ""},
        {"-7", -6, 570, std::nullopt, "'7' is not a whole number from 1 to 6"},
        {"571", -6, 570, std::nullopt, "'571' is not a whole number from 0 to 570"},
        {"-0", -6, 570, std::nullopt, "'0' is not a whole number from 1 to 6"},
        {"--1", -6, 570, std::nullopt, "'-1' is not a whole number from 1 to 6"},
        {"+1", -6, 570, std::nullopt, "'+1' is not a whole number from 0 to 570"},
        {"-01", -6, 570, std::nullopt, "'01' is not a whole number from 1 to 6"},
        {"-", -6, 570, std::nullopt, "the value is empty; give a whole number from 1 to 6"},
        {"", -6, 570, std::nullopt, "the value is empty; give a whole number from 0 to 570"},
        {"-9223372036854775808", least, most, least, ""},
        {"9223372036854775807", least, most, most, ""},
        {"-9223372036854775809", least, most, std::nullopt,
         "'9223372036854775809' is not a whole number from 1 to 9223372036854775808"},
    };
    for (const Case& c : cases) {
        const NumberRead<std::int64_t> read = readSignedWholeNumber(c.text, c.minimum, c.maximum);
        EXPECT_EQ(read.value, c.value) << "'" << c.text << "'";
        // Accepted rows expect "", so this comparison also checks that a value comes without a
        // problem.
        EXPECT_EQ(read.problem, c.problem) << "'" << c.text << "'";
    }
}

// What %.17g writes, and only that kind of text: every double back to its
// bits, the sign of a zero and of a NaN kept.
TEST(ReadPrintedDouble, ReadsWhatPrintfWritesBackToTheBits) {
    // Zeros of both signs, the smallest normal and subnormal sizes, the largest finite double and
    // both infinities. Unlike readReal, this reader must keep the minus of -0.0 and take "inf".
    const double values[] = {0.0, -0.0, 1.0 / 3.0, -2.2250738585072014e-308, 4.9406564584124654e-324,
                             1.7976931348623157e308, 50.0, -123456.789,
                             std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity()};
    for (const double value : values) {
        // The longest finite text here, -2.2250738585072014e-308, has 24 characters, so 32 bytes
        // leave room for it and the terminator.
        char text[32];
        std::snprintf(text, sizeof text, "%.17g", value);
        const std::optional<double> read = readPrintedDouble(text);
        ASSERT_TRUE(read) << text;
        EXPECT_EQ(bitsOf(*read), bitsOf(value)) << text;
    }
    for (const double nan : {std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::quiet_NaN()}) {
        char text[32];
        std::snprintf(text, sizeof text, "%.17g", nan);
        const std::optional<double> read = readPrintedDouble(text);
        ASSERT_TRUE(read) << text;
        // A NaN is unequal even to itself, and the printed text need not carry its payload bits,
        // so the test asks only for a NaN with the same sign.
        EXPECT_TRUE(std::isnan(*read)) << text;
        EXPECT_EQ(std::signbit(*read), std::signbit(nan)) << text;
    }
    // strtod would take several of these, such as "+1", " 1", "0x1p-3" and "INF", so handing the
    // text straight to it would not be strict enough.
    for (const char* text : {"", "+1", " 1", "1 ", ".5", "5.", "00.5", "0x1p-3", "infinity", "INF", "NaN",
                             "nan(1)", "+inf", "--1", "1e", "1,5"}) {
        EXPECT_FALSE(readPrintedDouble(text)) << "'" << text << "'";
    }
}
