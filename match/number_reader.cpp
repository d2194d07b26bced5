/*
 * Turns text into numbers under strict spelling rules, and doubles back into text. The
 * range-checked readers return either a value or a problem message that quotes the bad text and
 * the allowed range, so callers test the value first. Real numbers pass a grammar check before
 * conversion, because the conversion itself does not report text it could not read. Signed whole
 * numbers are read as a sign plus an unsigned magnitude.
 */
#include "match/number_reader.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace evoball {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Digits from position i on; returns how many.
std::size_t digitRun(std::string_view text, std::size_t i) {
    std::size_t n = 0;
    while (i + n < text.size() && isDigit(text[i + n])) ++n;
    return n;
}

// Accepts an optional minus, whole digits, an optional fraction and an optional exponent. "0.5"
// and "1e05" pass; "+1", ".5", "5.", "05" and "1e" fail.
bool isPlainReal(std::string_view text) {
    std::size_t i = 0;
    if (i < text.size() && text[i] == '-') ++i;
    const std::size_t whole = digitRun(text, i);
    if (whole == 0 || (whole > 1 && text[i] == '0')) return false;
    i += whole;
    if (i < text.size() && text[i] == '.') {
        const std::size_t fraction = digitRun(text, i + 1);
        if (fraction == 0) return false;
        i += 1 + fraction;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
        const std::size_t exponent = digitRun(text, i);
        if (exponent == 0) return false;
        i += exponent;
    }
    // Anything left over, such as a trailing space or a second point, refuses the whole text.
    return i == text.size();
}

// The double nearest to text, which is plain decimal or a word of
// printf's: from_chars, and strtod (in the "C" locale, which no evoball
// program changes) for a text beyond the doubles, which it reads as an
// infinity or a zero.
double nearestDouble(std::string_view text) {
    double value = 0.0;
    const std::from_chars_result read =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    // from_chars leaves value untouched when out of range, so without this branch "1e999" would
    // read as 0. The copy supplies the terminating null that strtod needs and a string_view may
    // lack.
    if (read.ec == std::errc::result_out_of_range) return std::strtod(std::string(text).c_str(), nullptr);
    return value;
}

}  // namespace

NumberRead<std::uint64_t> readWholeNumber(std::string_view text, std::uint64_t minimum,
                                          std::uint64_t maximum) {
    NumberRead<std::uint64_t> read;
    const auto refuse = [&] {
        read.problem = std::string("'") + std::string(text) + "' is not a whole number from " +
                       std::to_string(minimum) + " to " + std::to_string(maximum);
        return read;
    };
    if (text.empty()) {
        read.problem = "the value is empty; give a whole number from " + std::to_string(minimum) +
                       " to " + std::to_string(maximum);
        return read;
    }
    // "0" itself passes, but "007" is refused.
    if (text.size() > 1 && text[0] == '0') return refuse();
    std::uint64_t value = 0;
    for (const char c : text) {
        if (!isDigit(c)) return refuse();
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // value * 10 + digit <= maximum, tested without overflowing (nor
        // wrapping round below zero for a digit above a small maximum).
        if (digit > maximum || value > (maximum - digit) / 10) return refuse();
        value = value * 10 + digit;
    }
    if (value < minimum) return refuse();
    read.value = value;
    return read;
}

NumberRead<double> readReal(std::string_view text, double minimum, double maximum) {
    NumberRead<double> read;
    const auto range = [&] { return " from " + realText(minimum) + " to " + realText(maximum); };
    if (text.empty()) {
        read.problem = "the value is empty; give a number" + range();
        return read;
    }
    if (isPlainReal(text)) {
        const double value = nearestDouble(text) + 0.0;  // -0 becomes +0
        // The finite test refuses "1e999", which converts to infinity, even where maximum is
        // itself infinite.
        if (std::isfinite(value) && value >= minimum && value <= maximum) {
            read.value = value;
            return read;
        }
    }
    read.problem = std::string("'") + std::string(text) + "' is not a number" + range();
    return read;
}

NumberRead<std::int64_t> readSignedWholeNumber(std::string_view text, std::int64_t minimum,
                                               std::int64_t maximum) {
    NumberRead<std::int64_t> read;
    const bool negative = !text.empty() && text[0] == '-';
    // −minimum as an unsigned number, so that INT64_MIN's magnitude fits.
    const std::uint64_t magnitudeLimit = 0 - static_cast<std::uint64_t>(minimum);
    // The negative branch starts at magnitude 1, so "-0" is refused.
    const NumberRead<std::uint64_t> magnitude =
        negative ? readWholeNumber(text.substr(1), 1, magnitudeLimit)
                 : readWholeNumber(text, 0, static_cast<std::uint64_t>(maximum));
    if (!magnitude.value) {
        read.problem = magnitude.problem;
    } else if (negative) {
        // Negating while unsigned wraps modulo 2^64, so a magnitude of 2^63 becomes INT64_MIN
        // without signed overflow.
        read.value = static_cast<std::int64_t>(0 - *magnitude.value);
    } else {
        read.value = static_cast<std::int64_t>(*magnitude.value);
    }
    return read;
}

// Unlike readReal it checks no range, keeps the sign of "-0" and lets infinities and NaN through.
std::optional<double> readPrintedDouble(std::string_view text) {
    const std::string_view unsignedText = !text.empty() && text[0] == '-' ? text.substr(1) : text;
    if (unsignedText == "inf" || unsignedText == "nan" || isPlainReal(text)) return nearestDouble(text);
    return std::nullopt;
}

// Without a precision, to_chars writes the shortest text that reads back as the same double, at
// most 24 characters. It adds no terminating null, so end.ptr marks the length.
std::string realText(double value) {
    char digits[32];
    const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, value);
    return std::string(digits, end.ptr);
}

}  // namespace evoball
