// evoball-run: plays one match between two genotype controllers without a
// window, frame by frame through the same frame function as the viewer, and
// optionally writes a CSV trace of every step.

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

#include "controller/genotype_controller.hpp"
#include "sim/frame.hpp"
#include "sim/status_line.hpp"
#include "tools/run/run_options.hpp"
#include "tools/run/trace_file.hpp"
#include "tools/run/trace_row.hpp"

namespace {

// Exit status of a run that could not write its output.
constexpr int writeFailureStatus = 1;

void playUntraced(MatchState& match, std::uint64_t frames, FrameCounters& c) {
    for (std::uint64_t frame = 0; frame < frames; ++frame) {
        advanceFrame(match, c);
    }
}

// Plays the frames and writes the header, the row of the kick-off and one row
// per step, taken before the kick-off that follows a goal. Stops early once
// the trace cannot be written.
void playTraced(MatchState& match, std::uint64_t frames, FrameCounters& c, TraceFile& trace) {
    const std::size_t headerLength = sizeof traceHeader - 1;
    std::memcpy(trace.reserve(headerLength), traceHeader, headerLength);
    trace.commit(headerLength);
    trace.commit(formatTraceRow(trace.reserve(traceRowCapacity), 0, StepResult::playOn, match));

    for (std::uint64_t frame = 1; frame - 1 < frames && trace.good(); ++frame) {
        advanceFrame(match, c, [&](const MatchState& stepped, StepResult result) {
            trace.commit(formatTraceRow(trace.reserve(traceRowCapacity), frame, result, stepped));
        });
    }
}

}  // namespace

int main(int argc, char** argv) {
    const auto parsed = parseRunOptions(argc, argv);
    if (const int* status = std::get_if<int>(&parsed)) return *status;
    const RunOptions& options = std::get<RunOptions>(parsed);

    // Past a file-size limit a write should fail and be reported, with the
    // partial trace removed, rather than end the process.
    std::signal(SIGXFSZ, SIG_IGN);

    // The trace is opened before the match is built, so a run that cannot
    // write it prints nothing but that one line.
    TraceFile trace;
    if (options.tracePath && !trace.open(*options.tracePath)) {
        std::fprintf(stderr, "evoball-run: %s\n", trace.error().c_str());
        return writeFailureStatus;
    }

    Random random;
    const CalendarClock clock = options.clockSeconds ? CalendarClock::fixed(*options.clockSeconds)
                                                     : CalendarClock::real();
    // Red is built first, so its missing-file message comes first.
    auto red = std::make_unique<GenotypeController>(options.redSource.c_str(), random, clock);
    auto blue = std::make_unique<GenotypeController>(options.blueSource.c_str(), random, clock);
    MatchState match(std::move(red), std::move(blue), random, clock);
    match.kickOff();

    FrameCounters counters;
    if (options.tracePath) {
        playTraced(match, options.steps, counters, trace);
        if (!trace.finish()) {
            std::fprintf(stderr, "evoball-run: %s\n", trace.error().c_str());
            return writeFailureStatus;
        }
    } else {
        playUntraced(match, options.steps, counters);
    }

    std::FILE* statusStream = trace.toStandardOutput() ? stderr : stdout;
    std::fprintf(statusStream, "%s\n",
                 statusLine(counters.rightGoals, counters.leftGoals, counters.steps).data());
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "evoball-run: cannot write standard output: %s\n",
                     std::strerror(errno));
        return writeFailureStatus;
    }
    return 0;
}
