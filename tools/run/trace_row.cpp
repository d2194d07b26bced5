#include "tools/run/trace_row.hpp"

#include <cstdio>

std::size_t formatTraceRow(char* out, std::uint64_t step, StepResult result,
                           const MatchState& match) {
    const Body& b = match.ball;
    const Body& r = match.red;
    const Body& u = match.blue;
    const int length = std::snprintf(
        out, traceRowCapacity,
        "%llu,%d,%.17g,%.17g,%.17g,%.17g,%.17g,%.17g,%.17g,%.17g,%.17g,%.17g,%.17g,%.17g,"
        "%.17g,%.17g,%.17g,%.17g\n",
        static_cast<unsigned long long>(step), static_cast<int>(result), b.position.x,
        b.position.y, b.velocity.x, b.velocity.y, r.position.x, r.position.y, r.velocity.x,
        r.velocity.y, u.position.x, u.position.y, u.velocity.x, u.velocity.y, match.redForce.x,
        match.redForce.y, match.blueForce.x, match.blueForce.y);
    // The capacity covers the longest row, so the text is never cut short.
    return static_cast<std::size_t>(length);
}
