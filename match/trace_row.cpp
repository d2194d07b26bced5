#include "match/trace_row.hpp"

#include <bit>
#include <charconv>
#include <cstring>

namespace evoball {

namespace {

// Every double of a row, in column order, as a place in the match.
template <class Match>
auto traceFields(Match& m) {
    return std::array{&m.ball.position.x, &m.ball.position.y, &m.ball.velocity.x,
                      &m.ball.velocity.y, &m.red.position.x,  &m.red.position.y,
                      &m.red.velocity.x,  &m.red.velocity.y,  &m.blue.position.x,
                      &m.blue.position.y, &m.blue.velocity.x, &m.blue.velocity.y,
                      &m.redForce.x,      &m.redForce.y,      &m.blueForce.x,
                      &m.blueForce.y};
}

// 10^k for k = 0 to 19, and 5^k for k = 0 to 32.
constexpr auto powersOfTen = [] {
    std::array<std::uint64_t, 20> p{};
    p[0] = 1;
    for (std::size_t k = 1; k < p.size(); ++k) p[k] = p[k - 1] * 10;
    return p;
}();
using Wide = unsigned __int128;
constexpr auto powersOfFive = [] {
    std::array<Wide, 33> p{};
    p[0] = 1;
    for (std::size_t k = 1; k < p.size(); ++k) p[k] = p[k - 1] * 5;
    return p;
}();

// "00" to "99".
constexpr auto digitPairs = [] {
    std::array<char, 200> pairs{};
    for (int i = 0; i < 100; ++i) {
        pairs[2 * i] = static_cast<char>('0' + i / 10);
        pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return pairs;
}();

// The four digits of n (below 10^4) at out.
void writeFourDigits(char* out, std::uint32_t n) {
    std::memcpy(out, &digitPairs[2 * (n / 100)], 2);
    std::memcpy(out + 2, &digitPairs[2 * (n % 100)], 2);
}

// The 17 digits of n (below 10^17) at out, in independent groups of four
// rather than one long chain of divisions by ten.
void writeSeventeenDigits(char* out, std::uint64_t n) {
    const auto high = static_cast<std::uint32_t>(n / 1000000000);  // 8 digits
    const auto low = static_cast<std::uint32_t>(n % 1000000000);   // 9 digits
    writeFourDigits(out, high / 10000);
    writeFourDigits(out + 4, high % 10000);
    writeFourDigits(out + 8, low / 100000);
    writeFourDigits(out + 12, (low % 100000) / 10);
    out[16] = static_cast<char>('0' + low % 10);
}

// "%.17g" of a finite non-zero double between 10^-16 and 10^17 in
// magnitude, worked out exactly: the value m × 2^e times 10^k, for the k
// that leaves 17 digits before the point, is m × 5^k × 2^(e + k), which
// fits 128 bits for k ≤ 32; it is rounded to a whole number, half to even,
// as printf rounds. Nothing (a null pointer) for any other value, which
// std::to_chars then writes.
char* formatSeventeenDigits(char* out, double value) {
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
    const int biased = static_cast<int>((bits >> 52) & 0x7ff);
    if (biased == 0 || biased == 0x7ff) return nullptr;  // zero, subnormal, inf, NaN
    const std::uint64_t m = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
    const int e = biased - 1075;  // value = ±m × 2^e
    // X, the decimal exponent: log10(2) × (e + 52) is within one of it.
    // (n × 78913) >> 18 is floor(n × log10(2)) for |n| below 1650.
    int x = ((e + 52) * 78913) >> 18;
    std::uint64_t n = 0;
    for (int attempt = 0; attempt < 3; ++attempt, n = 0) {
        const int k = 16 - x;
        if (k < 0 || k > 32) return nullptr;
        const Wide scaled = static_cast<Wide>(m) * powersOfFive[static_cast<std::size_t>(k)];
        const int shift = e + k;
        Wide rest = 0, half = 1;
        if (shift >= 0) {
            if (shift > 60 || (scaled >> (64 - shift)) != 0) {  // at least 2^61
                ++x;
                continue;
            }
            n = static_cast<std::uint64_t>(scaled << shift);
        } else {
            if (shift < -127) return nullptr;
            const Wide whole = scaled >> -shift;
            if ((whole >> 64) != 0) {
                ++x;
                continue;
            }
            n = static_cast<std::uint64_t>(whole);
            rest = scaled - (whole << -shift);
            half = static_cast<Wide>(1) << (-shift - 1);
        }
        if (n >= powersOfTen[17]) {
            ++x;
            continue;
        }
        if (n < powersOfTen[16]) {
            --x;
            continue;
        }
        if (shift < 0 && (rest > half || (rest == half && (n & 1) != 0))) ++n;
        break;
    }
    if (n < powersOfTen[16] || n > powersOfTen[17]) return nullptr;
    if (n == powersOfTen[17]) {  // rounded up to the next power of ten
        n = powersOfTen[16];
        ++x;
    }
    char digits[17];
    writeSeventeenDigits(digits, n);
    int used = 17;
    while (digits[used - 1] == '0') --used;  // trailing zeros are dropped
    char* at = out;
    if (bits >> 63) *at++ = '-';
    if (x >= 17 || x < -4) {
        *at++ = digits[0];
        if (used > 1) {
            *at++ = '.';
            std::memcpy(at, digits + 1, static_cast<std::size_t>(used - 1));
            at += used - 1;
        }
        *at++ = 'e';
        *at++ = x < 0 ? '-' : '+';
        const int magnitude = x < 0 ? -x : x;
        *at++ = static_cast<char>('0' + magnitude / 10);
        *at++ = static_cast<char>('0' + magnitude % 10);
    } else if (x >= 0) {
        const int whole = x + 1;
        std::memcpy(at, digits, static_cast<std::size_t>(whole));
        at += whole;
        if (used > whole) {
            *at++ = '.';
            std::memcpy(at, digits + whole, static_cast<std::size_t>(used - whole));
            at += used - whole;
        }
    } else {
        *at++ = '0';
        *at++ = '.';
        for (int z = 0; z < -x - 1; ++z) *at++ = '0';
        std::memcpy(at, digits, static_cast<std::size_t>(used));
        at += used;
    }
    return at;
}

}  // namespace

std::array<double, traceValueCount> traceValues(const MatchState& match) {
    std::array<double, traceValueCount> values{};
    const auto fields = traceFields(match);
    for (int i = 0; i < traceValueCount; ++i) values[i] = *fields[i];
    return values;
}

void setTraceValues(MatchState& match, const std::array<double, traceValueCount>& values) {
    const auto fields = traceFields(match);
    for (int i = 0; i < traceValueCount; ++i) *fields[i] = values[i];
}

TraceRow traceRowOf(const MatchState& match, std::uint64_t step, StepResult result) {
    TraceRow row;
    row.step = step;
    row.result = static_cast<int>(result);
    const std::array<double, traceValueCount> values = traceValues(match);
    const auto places = traceRowValues(row);
    for (int i = 0; i < traceValueCount; ++i) *places[i] = values[i];
    return row;
}

std::size_t formatTraceRow(char* out, const TraceRow& row) {
    // std::to_chars in the general format with 17 significant digits writes
    // the very text of "%.17g" (exponent of at least two digits, no trailing
    // zeros, "inf", "-inf", "nan", "-nan"), at a fraction of snprintf's cost.
    char* const last = out + traceRowCapacity;
    char* at = std::to_chars(out, last, row.step).ptr;
    *at++ = ',';
    at = std::to_chars(at, last, row.result).ptr;
    for (const double* value : traceRowValues(row)) {
        *at++ = ',';
        at = formatTraceDouble(at, last, *value);
    }
    *at++ = '\n';
    // The capacity covers the longest row, so the text is never cut short.
    return static_cast<std::size_t>(at - out);
}

char* formatTraceDouble(char* first, char* last, double value) {
    if (char* end = formatSeventeenDigits(first, value)) return end;
    return std::to_chars(first, last, value, std::chars_format::general, 17).ptr;
}

std::size_t formatTraceRow(char* out, std::uint64_t step, StepResult result,
                           const MatchState& match) {
    return formatTraceRow(out, traceRowOf(match, step, result));
}

}  // namespace evoball
