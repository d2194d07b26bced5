/*
 * Turns the command line into RecordOptions, or into the exit status to end with. The options are
 * first registered with the parser, which fills the fields during parse; only then are the rules
 * checked that the registrations do not cover. The picture size and the output file arrive as
 * plain text, so the size is split and ranged here and the video kind is read from the file's
 * ending. The size comes before the kind, because MP4 puts a further condition on the sides.
 */
#include "tools/record/record_options.hpp"

#include "cli/command_line.hpp"
#include "scene/match_options.hpp"

namespace evoball {

namespace {

// Sides of a picture, in pixels: large enough for the caption to be read,
// small enough that a picture fits in memory many times over.
constexpr int smallestSide = 64;
constexpr int largestSide = 4096;

// The longest recording: a million steps are over eight simulated hours.
constexpr std::uint64_t mostSteps = 1000000;

// Only text is folded to lower case, and only A to Z, so ending must be given in lower case:
// "CLIP.MP4" matches ".mp4".
bool endsWith(const std::string& text, const std::string& ending) {
    if (text.size() < ending.size()) return false;
    for (std::size_t i = 0; i < ending.size(); ++i) {
        const char c = text[text.size() - ending.size() + i];
        const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        if (lower != ending[i]) return false;
    }
    return true;
}

}  // namespace

// minimum must not be negative, as the cast to unsigned would make it huge. maximum is an int, so
// an accepted side fits when cast back.
std::optional<std::pair<int, int>> parseSize(const std::string& text, int minimum, int maximum) {
    const std::size_t cross = text.find('x');
    // The first 'x' splits the text; any later one stays in the height's part.
    if (cross == std::string::npos) return std::nullopt;
    const auto width = evoball::readWholeNumber(std::string_view(text).substr(0, cross),
                                                static_cast<std::uint64_t>(minimum),
                                                static_cast<std::uint64_t>(maximum));
    const auto height = evoball::readWholeNumber(std::string_view(text).substr(cross + 1),
                                                 static_cast<std::uint64_t>(minimum),
                                                 static_cast<std::uint64_t>(maximum));
    if (!width.value || !height.value) return std::nullopt;
    return std::pair{static_cast<int>(*width.value), static_cast<int>(*height.value)};
}

std::variant<RecordOptions, int> parseRecordOptions(int argc, const char* const* argv) {
    RecordOptions options;
    evoball::ToolCommandLine line(
        "evoball-record",
        "Records a match as a video without a display: a live match built as evoball-run "
        "builds it, or a trace of evoball-run --trace. Writes one picture for step 0 and one "
        "after every K-th step, 3/100 s apart, so K = 1 plays in real time. FILE ending in .mp4 "
        "gets H.264 video (yuv420p), .gif an animated GIF.");
    addMatchOptions(line, options.choice);
    // steps stays without a value when the option is absent, which lets the recorder choose
    // between its default and the whole trace.
    line.wholeNumber("--steps", options.steps, 0, mostSteps,
                     "Steps to record (default 1000, or the whole trace)");
    // The least value is 1 because the recorder divides by it and takes remainders with it.
    line.wholeNumber("--every", options.every, 1, mostSteps,
                     "Record a picture after every K-th step", "K");
    // Starting from the defaults as text ("720x720") sends an omitted --size through the same
    // check as a given one.
    std::string size = std::to_string(options.width) + "x" + std::to_string(options.height);
    line.text("--size", size, "SIZE", "Picture size in pixels, WIDTHxHEIGHT, each side 64 to 4096");
    line.text("--out", options.outPath, "FILE", "The video to write (.mp4 or .gif)")->required();
    // size and outPath hold the user's values only after this call, so nothing may read them
    // earlier.
    if (const std::optional<int> status = line.parse(argc, argv)) return *status;
    if (const std::optional<int> status = checkMatchOptions(line)) return *status;

    const auto sides = parseSize(size, smallestSide, largestSide);
    if (!sides) {
        return line.usageError("--size: '" + size + "' is not WxH with each side from " +
                               std::to_string(smallestSide) + " to " + std::to_string(largestSide));
    }
    options.width = sides->first;
    options.height = sides->second;
    if (endsWith(options.outPath, ".mp4")) {
        // The evenness rule holds for MP4 alone: 721x720 is refused here but accepted for a GIF.
        options.kind = VideoKind::mp4;
        // yuv420p keeps one colour sample per two by two pixels.
        if (options.width % 2 != 0 || options.height % 2 != 0) {
            return line.usageError("--size: an MP4 video needs an even width and height, not " +
                                   size);
        }
    } else if (endsWith(options.outPath, ".gif")) {
        options.kind = VideoKind::gif;
    } else {
        return line.usageError("--out: '" + options.outPath + "' ends in neither .mp4 nor .gif");
    }
    return options;
}

}  // namespace evoball
