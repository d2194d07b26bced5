#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

#include "cli/progress_line.hpp"
#include "tools/evolve/evolution_state.hpp"

namespace evoball {

// Reports a run's progress on a stream (standard error) through a
// ProgressLine. On a terminal it keeps one live line; otherwise it writes
// one plain line per finished generation.
class Progress {
public:
    // generationsTotal: the run's --generations; firstGeneration: the one this
    // process starts with (non-zero after --resume); matchesPerGeneration:
    // population × matches.
    Progress(std::FILE* stream, bool terminal, std::int64_t firstGeneration,
             std::int64_t generationsTotal, std::int64_t matchesPerGeneration);

    // While generation `generation` plays: matchesDone of its matches are done.
    void playing(std::int64_t generation, std::size_t matchesDone);
    // After a generation.
    void finished(const GenerationRecord& record);
    // At the end of the run: ends the live line.
    void close();
    // After close(): one line naming the player the final selection chose,
    // for best.txt itself or, when `refining`, as the refinement's start.
    void selected(const FinalSelection& selection, bool refining);
    // While the refinement plays: a round of `rounds` is done.
    void refining(const RefineRecord& record, std::int64_t rounds);
    // After close(): one line on what the refinement made of best.txt, if
    // it played.
    void refined(const Refinement& refinement);

private:
    ProgressLine line;
    std::int64_t firstGeneration;
    std::int64_t generationsTotal;
    std::int64_t matchesPerGeneration;
    std::chrono::steady_clock::time_point start;
    bool haveBest = false;
    double best = 0.0;

    // Matches per second since this process started, and the seconds the
    // remaining matches will take at that rate; both 0 before any is done.
    void rates(std::int64_t matchesDone, double& perSecond, double& secondsLeft) const;
    std::string liveText(std::int64_t generation, std::int64_t matchesDone) const;
};

}  // namespace evoball
