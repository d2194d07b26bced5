#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "tools/record/video_encoder.hpp"
#include "scene/match_choice.hpp"

namespace evoball {

// What evoball-record records, as its command line gives it.
struct RecordOptions {
    MatchChoice choice;
    std::optional<std::uint64_t> steps;  // steps to record; none: 1000, or the trace's length
    std::uint64_t every = 1;             // a picture after every K-th step
    int width = 720;                     // pixels
    int height = 720;                    // pixels
    std::string outPath;
    VideoKind kind = VideoKind::mp4;  // from the ending of outPath
};

// Steps recorded of a live match when --steps is not given: 30 simulated seconds.
inline constexpr std::uint64_t defaultRecordedSteps = 1000;

// Reads the command line: the options, or the exit status to end with at
// once (after --help or --version, or a usage error already printed).
std::variant<RecordOptions, int> parseRecordOptions(int argc, const char* const* argv);

// The size in "WxH" ("720x720"), each side a whole number from minimum to
// maximum; nothing for any other text.
std::optional<std::pair<int, int>> parseSize(const std::string& text, int minimum, int maximum);

}  // namespace evoball
