#include "tools/run/trace_row.hpp"

#include <charconv>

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
    return std::to_chars(first, last, value, std::chars_format::general, 17).ptr;
}

std::size_t formatTraceRow(char* out, std::uint64_t step, StepResult result,
                           const MatchState& match) {
    return formatTraceRow(out, traceRowOf(match, step, result));
}

}  // namespace evoball
