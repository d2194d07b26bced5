#pragma once

#include <memory>
#include <string>
#include <vector>

#include "controller/genotype_controller.hpp"
#include "sim/frame.hpp"
#include "match/trace_row.hpp"

namespace evoball {

#ifndef EVOBALL_TEST_DATA
#error "EVOBALL_TEST_DATA must name the folder of the test genotypes"
#endif

// The fixture match: the golden genotypes with the clock fixed at a second
// whose match holds a goal within its first 3000 frames.
inline constexpr std::uint32_t fixtureSecond = 3;
inline constexpr const char* fixtureRed = EVOBALL_TEST_DATA "/golden-red.txt";
inline constexpr const char* fixtureBlue = EVOBALL_TEST_DATA "/golden-blue.txt";

// The fixture's trace rows, played here with the frame function itself:
// the kick-off row and one row per frame.
inline std::vector<TraceRow> playedRows(std::uint64_t frames) {
    Random random;
    const CalendarClock clock = CalendarClock::fixed(fixtureSecond);
    MatchState match(std::make_unique<GenotypeController>(fixtureRed, random, clock),
                     std::make_unique<GenotypeController>(fixtureBlue, random, clock), random,
                     clock);
    match.kickOff();
    std::vector<TraceRow> rows{traceRowOf(match, 0, StepResult::playOn)};
    FrameCounters counters;
    for (std::uint64_t frame = 1; frame <= frames; ++frame) {
        advanceFrame(match, counters, [&](const MatchState& stepped, StepResult result) {
            rows.push_back(traceRowOf(stepped, frame, result));
        });
    }
    return rows;
}

// A row as the trace writer writes it: equal texts mean equal bits.
inline std::string rowText(const TraceRow& row) {
    char text[traceRowCapacity];
    return std::string(text, formatTraceRow(text, row));
}

// A whole trace of the rows as evoball-run writes it.
inline std::string traceText(const std::vector<TraceRow>& rows) {
    std::string text = traceHeader;
    for (const TraceRow& row : rows) text += rowText(row);
    return text;
}

}  // namespace evoball
