// evoball-run: plays one match between two genotype controllers without a
// window, frame by frame through the same frame function as the viewer, and
// optionally writes a CSV trace of every step.

#include <sys/stat.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

#include "controller/genotype_controller.hpp"
#include "sim/frame.hpp"
#include "sim/status_line.hpp"
#include "cli/checked_output.hpp"
#include "cli/exit_status.hpp"
#include "match/genotype_source.hpp"
#include "cli/guarded_main.hpp"
#include "match/match_play.hpp"
#include "tools/run/run_options.hpp"
#include "files/trace_file.hpp"
#include "match/trace_row.hpp"

namespace evoball {

namespace {

void playUntraced(MatchState& match, std::uint64_t frames, FrameCounters& c) {
    // Nothing but the frames below touches the match.
    const ConstantsCheck check = constantsCheckOnce(match);
    for (std::uint64_t frame = 0; frame < frames; ++frame) {
        advanceFrame(match, c, [](const MatchState&, StepResult) {}, check);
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

    // Nothing but the frames below touches the match.
    const ConstantsCheck check = constantsCheckOnce(match);
    for (std::uint64_t frame = 1; frame - 1 < frames && trace.good(); ++frame) {
        advanceFrame(
            match, c,
            [&](const MatchState& stepped, StepResult result) {
                trace.commit(formatTraceRow(trace.reserve(traceRowCapacity), frame, result, stepped));
            },
            check);
    }
}

// The side whose genotype file is the very file the trace would replace
// (the same device and inode, however named), or nothing.
const char* sideOverwrittenByTrace(const HeadlessMatchOptions& options) {
    struct stat trace {};
    if (!options.tracePath || stat(options.tracePath->c_str(), &trace) != 0 || !S_ISREG(trace.st_mode)) {
        return nullptr;
    }
    for (const auto& [side, source] : {std::pair{"red", &options.redSource}, {"blue", &options.blueSource}}) {
        struct stat genotype {};
        if (*source != randomGenotypeSource && stat(source->c_str(), &genotype) == 0 &&
            genotype.st_dev == trace.st_dev && genotype.st_ino == trace.st_ino) {
            return side;
        }
    }
    return nullptr;
}

}  // namespace

}  // namespace evoball

using namespace evoball;

static int runMain(int argc, char** argv) {
    const auto parsed = parseHeadlessMatchOptions(argc, argv);
    if (const int* status = std::get_if<int>(&parsed)) return *status;
    const HeadlessMatchOptions& options = std::get<HeadlessMatchOptions>(parsed);

    if (const char* side = sideOverwrittenByTrace(options)) {
        return failWith(runProgram, "--trace " + *options.tracePath + " is " + side +
                    "'s genotype file; the trace would replace it");
    }

    // Past a file-size limit a write should fail and be reported, with the
    // partial trace removed, rather than end the process.
    std::signal(SIGXFSZ, SIG_IGN);

    // The trace is opened before the match is built, so a run that cannot
    // write it prints nothing but that one line.
    TraceFile trace;
    if (options.tracePath && !trace.open(*options.tracePath)) return failWith(runProgram, trace.error());

    // Red is read first, so its missing-file message comes first.
    Random random;
    const CalendarClock clock = options.clockSeconds ? CalendarClock::fixed(*options.clockSeconds)
                                : options.clockFrom  ? CalendarClock::ticking(*options.clockFrom)
                                                     : CalendarClock::real();
    Genotype red{}, blue{};
    std::string error;
    evoball::GenotypeLoader loader(random, clock,
                                   options.missingAsZeros ? evoball::MissingFile::isZeros
                                                          : evoball::MissingFile::fails);
    if (!loader.load(options.redSource, red, error) || !loader.load(options.blueSource, blue, error)) {
        return failWith(runProgram, error);
    }

    FrameCounters counters;
    if (options.tracePath) {
        MatchState match(std::make_unique<GenotypeController>(red),
                         std::make_unique<GenotypeController>(blue), random, clock);
        match.kickOff();
        playTraced(match, options.steps, counters, trace);
        if (!trace.finish()) return failWith(runProgram, trace.error());
    } else if (options.clockSeconds) {
        // A fixed clock repeats the first rally: its repeats are counted.
        counters = evoball::scoreMatch(red, blue, *options.clockSeconds, options.steps);
    } else {
        MatchState match(std::make_unique<GenotypeController>(red),
                         std::make_unique<GenotypeController>(blue), random, clock);
        match.kickOff();
        playUntraced(match, options.steps, counters);
    }

    // The step count is the 64-bit count of frames played; the goal counts
    // are the frame loop's 32-bit ones.
    const StatusLine status = statusLine(counters.rightGoals, counters.leftGoals,
                                         static_cast<std::int64_t>(options.steps));
    if (trace.toStandardOutput()) {
        std::fprintf(stderr, "%s\n", status.data());
    } else {
        evoball::printOutFormatted("%s\n", status.data());
    }
    return evoball::finishStandardOutput(runProgram, evoball::exitDone);
}

int main(int argc, char** argv) { return evoball::guardedMain(runProgram, runMain, argc, argv); }
