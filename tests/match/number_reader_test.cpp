// The strict readers: every form a number may take, and every form refused.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>

#include "match/number_reader.hpp"

using namespace evoball;

namespace {

std::uint64_t bitsOf(double value) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

}  // namespace

TEST(ReadWholeNumber, TakesPlainDecimalInRangeOnly) {
    constexpr std::uint64_t top = std::numeric_limits<std::uint64_t>::max();
    struct Case {
        const char* text;
        std::uint64_t minimum, maximum;
        std::optional<std::uint64_t> value;
    };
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

TEST(ReadWholeNumber, NamesTheRangeInTheProblem) {
    EXPECT_EQ(readWholeNumber("010", 1, 4294967295u).problem,
              "'010' is not a whole number from 1 to 4294967295");
    EXPECT_EQ(readWholeNumber("", 0, 9).problem, "the value is empty; give a whole number from 0 to 9");
}

TEST(ReadReal, TakesPlainDecimalInRangeOnly) {
    struct Case {
        const char* text;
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
    EXPECT_EQ(realText(1.0 / 570.0), "0.0017543859649122807");
}
