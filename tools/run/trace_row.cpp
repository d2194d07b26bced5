#include "tools/run/trace_row.hpp"

#include <cstdio>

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
    const auto v = traceRowValues(row);
    const int length = std::snprintf(
        out, traceRowCapacity,
        "%llu,%d,%.17g,%.17g,%.17g,%.17g,%.17g,%.17g,%.17g,%.17g,%.17g,%.17g,%.17g,%.17g,"
        "%.17g,%.17g,%.17g,%.17g\n",
        static_cast<unsigned long long>(row.step), row.result, *v[0], *v[1], *v[2], *v[3], *v[4],
        *v[5], *v[6], *v[7], *v[8], *v[9], *v[10], *v[11], *v[12], *v[13], *v[14], *v[15]);
    // The capacity covers the longest row, so the text is never cut short.
    return static_cast<std::size_t>(length);
}

std::size_t formatTraceRow(char* out, std::uint64_t step, StepResult result,
                           const MatchState& match) {
    return formatTraceRow(out, traceRowOf(match, step, result));
}

}  // namespace evoball
