#include "tools/run/trace_row.hpp"

#include <cstdio>

TraceRow traceRowOf(const MatchState& match, std::uint64_t step, StepResult result) {
    TraceRow row;
    row.step = step;
    row.result = static_cast<int>(result);
    row.ballPosition = match.ball.position;
    row.ballVelocity = match.ball.velocity;
    row.redPosition = match.red.position;
    row.redVelocity = match.red.velocity;
    row.bluePosition = match.blue.position;
    row.blueVelocity = match.blue.velocity;
    row.redForce = match.redForce;
    row.blueForce = match.blueForce;
    return row;
}

std::size_t formatTraceRow(char* out, const TraceRow& row) {
    const int length = std::snprintf(
        out, traceRowCapacity,
        "%llu,%d,%.17g,%.17g,%.17g,%.17g,%.17g,%.17g,%.17g,%.17g,%.17g,%.17g,%.17g,%.17g,"
        "%.17g,%.17g,%.17g,%.17g\n",
        static_cast<unsigned long long>(row.step), row.result, row.ballPosition.x,
        row.ballPosition.y, row.ballVelocity.x, row.ballVelocity.y, row.redPosition.x,
        row.redPosition.y, row.redVelocity.x, row.redVelocity.y, row.bluePosition.x,
        row.bluePosition.y, row.blueVelocity.x, row.blueVelocity.y, row.redForce.x,
        row.redForce.y, row.blueForce.x, row.blueForce.y);
    // The capacity covers the longest row, so the text is never cut short.
    return static_cast<std::size_t>(length);
}

std::size_t formatTraceRow(char* out, std::uint64_t step, StepResult result,
                           const MatchState& match) {
    return formatTraceRow(out, traceRowOf(match, step, result));
}
