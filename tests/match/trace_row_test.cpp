/*
 * Holds the trace's number formatter to the exact characters of printf's %.17g. Two helpers turn a
 * double into text, one through snprintf as the reference and one through formatTraceDouble, and
 * the tests compare them over edge values, random bit patterns, trace-sized magnitudes and
 * rounding ties. One more test does the same for a whole row. The tests with millions of values
 * count the mismatches and describe only the first ten. Their generators start from fixed seeds,
 * so a failure shows up again on the next run.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "match/trace_row.hpp"

using namespace evoball;

namespace {

// The longest text %.17g gives a double has 24 characters, as in -2.2250738585072014e-308, so 64
// bytes never cut it short.
std::string printed(double value) {
    char text[64];
    const int length = std::snprintf(text, sizeof text, "%.17g", value);
    return std::string(text, static_cast<std::size_t>(length));
}

std::string formatted(double value) {
    char text[64];
    // The formatter is given room for exactly 24 characters: a sign, 17 digits, a point and an
    // exponent such as e-308. It returns the end of what it wrote, from which the length follows.
    const char* end = formatTraceDouble(text, text + 24, value);
    return std::string(text, static_cast<std::size_t>(end - text));
}

// Doubles of every kind: signed zeros, subnormals, the extremes, whole
// numbers, powers of ten and their neighbours, values around each switch
// between fixed and exponent notation, infinities and not-a-numbers.
std::vector<double> edgeDoubles() {
    constexpr double inf = std::numeric_limits<double>::infinity();
    std::vector<double> values = {0.0,
                                  -0.0,
                                  std::numeric_limits<double>::denorm_min(),
                                  -std::numeric_limits<double>::denorm_min(),
                                  std::numeric_limits<double>::min(),
                                  std::nextafter(std::numeric_limits<double>::min(), 0.0),
                                  -std::numeric_limits<double>::min(),
                                  std::numeric_limits<double>::max(),
                                  -std::numeric_limits<double>::max(),
                                  std::numeric_limits<double>::epsilon(),
                                  inf,
                                  -inf,
                                  std::numeric_limits<double>::quiet_NaN(),
                                  -std::numeric_limits<double>::quiet_NaN(),
                                  0.1, 0.2, 0.3, 1.0 / 3.0, 2.0 / 3.0, 0.5, 0.03, 10.0, 100.0,
                                  9007199254740992.0, 9007199254740993.0, 123456789012345678.0,
                                  4.9406564584124654e-324, 2.2250738585072014e-308};
    // strtod gives the double nearest to each power of ten, from the subnormal 1e-320 up to 1e308.
    // The neighbours and multiples test where rounding to 17 digits may change the exponent. At
    // the top 9.5 * p overflows to infinity, which is a valid value here too.
    for (int e = -320; e <= 308; ++e) {
        const double p = std::strtod(("1e" + std::to_string(e)).c_str(), nullptr);
        for (const double v : {p, std::nextafter(p, 0.0), std::nextafter(p, inf), 9.5 * p,
                               9.9999999999999999 * p, 0.99999999999999994 * p}) {
            values.push_back(v);
            values.push_back(-v);
        }
    }
    for (std::int64_t n = -2000; n <= 2000; ++n) values.push_back(static_cast<double>(n));
    return values;
}

}  // namespace

TEST(TraceRow, DoublesReadAsPercentSeventeenG) {
    for (const double value : edgeDoubles()) {
        EXPECT_EQ(formatted(value), printed(value)) << std::bit_cast<std::uint64_t>(value);
    }
}

// Random bits spread evenly over the exponents, so most values are very large or very small. About
// one in 2048, near a thousand of the two million, is an infinity or a not-a-number.
TEST(TraceRow, RandomBitPatternsReadAsPercentSeventeenG) {
    std::mt19937_64 bits(20261226);
    int differ = 0;
    for (int i = 0; i < 2000000; ++i) {
        const double value = std::bit_cast<double>(bits());
        // The count goes up at every mismatch, since ++differ runs whenever the texts differ; only
        // the message stops after ten.
        if (formatted(value) != printed(value) && ++differ <= 10) {
            ADD_FAILURE() << printed(value) << " written as " << formatted(value);
        }
    }
    EXPECT_EQ(differ, 0);
}

// A row is the step, the result and sixteen doubles, as printf writes them.
TEST(TraceRow, RowIsTheTextOfPrintf) {
    TraceRow row;
    row.step = std::numeric_limits<std::uint64_t>::max();
    row.result = 2;
    auto places = traceRowValues(row);
    const std::vector<double> values = {-2.2250738585072014e-308, -0.0, 1e300, 5e-324,
                                        -std::numeric_limits<double>::infinity(), 0.1, 50.0,
                                        -1.0 / 3.0, 1e16, 1e-5, 123.456, -7.0, 1e17, 0.0001,
                                        std::numeric_limits<double>::quiet_NaN(), 2.5};
    // The places are pointers into row, so this fills its doubles in the order in which they are
    // printed. The values include both sides of the switch in notation: 1e16 and 0.0001 are
    // written out, 1e17 and 1e-5 take an exponent.
    for (std::size_t i = 0; i < values.size(); ++i) *places[i] = values[i];
    char text[traceRowCapacity];
    const std::size_t length = formatTraceRow(text, row);
    std::string expected = std::to_string(row.step) + ",2";
    for (const double v : values) {
        expected += ',';
        expected += printed(v);
    }
    expected += "\n";
    EXPECT_EQ(std::string(text, length), expected);
    // A row can need up to 423 characters: 20 for the step, 2 for the result and its comma, 16
    // times 25 for the doubles with theirs, and the newline.
    EXPECT_LE(length, traceRowCapacity);
}

// The magnitudes a trace holds, drawn evenly in their logarithm, and values
// that sit exactly halfway between two 17-digit numbers or next to them.
TEST(TraceRow, TraceMagnitudesAndHalfwayValuesReadAsPercentSeventeenG) {
    std::mt19937_64 bits(77);
    std::uniform_real_distribution<double> exponent(-20.0, 20.0);
    int differ = 0;
    const auto check = [&](double value) {
        for (const double v : {value, -value, std::nextafter(value, 0.0),
                               std::nextafter(value, 1e308)}) {
            if (formatted(v) != printed(v) && ++differ <= 10) {
                ADD_FAILURE() << printed(v) << " written as " << formatted(v);
            }
        }
    };
    for (int i = 0; i < 1000000; ++i) check(std::pow(10.0, exponent(bits)));
    // j × 2^-n has an exact decimal expansion ending in 5: with 18
    // significant digits it lies halfway between two 17-digit numbers.
    for (int n = 1; n <= 80; ++n) {
        for (int i = 0; i < 5000; ++i) {
            // The shift of 11 to 60 leaves at most 53 bits, so j converts to double exactly, and |
            // 1 makes it odd, so the expansion ends at the nth decimal. For example 2^-25 is
            // 2.98023223876953125e-08, 18 digits; the tie goes to the even digit and gives
            // 2.9802322387695312e-08.
            const std::uint64_t j = (bits() >> (11 + bits() % 50)) | 1;
            check(std::ldexp(static_cast<double>(j), -n));
        }
    }
    // 0.03 has no exact binary form, so even the first value needs all its digits:
    // 0.029999999999999999.
    for (std::int64_t j = 1; j <= 100000; ++j) check(static_cast<double>(j) * 0.03);
    EXPECT_EQ(differ, 0);
}
