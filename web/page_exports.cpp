// The functions that the page's script calls, in C so that their names stay
// as written. Strings go in as pointers to UTF-8 text with a terminating
// zero; a string given back stays valid until the next call that gives one.

#include <emscripten/em_js.h>
#include <emscripten/emscripten.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "controller/genotype.hpp"
#include "sim/frame.hpp"
#include "match/rule_text.hpp"
#include "match/trace_row.hpp"
#include "web/page_session.hpp"

using namespace evoball;

namespace {

PageSession& session() {
    static PageSession page;
    return page;
}

std::string given;               // the latest string given back
std::vector<float> pictureData;  // the latest picture, as evoball_picture lays it out
std::string pictureTexts;        // the latest picture's caption pieces, one a line

// The width in pixels of text in the caption's font at pixelSize on the
// page's canvas: the page's measureStatus, 0 where there is none (under node,
// say), so that every line fits.
EM_JS(int, evoball_measure_text, (const char* text, int pixelSize), {
    return Module.measureStatus ? Module.measureStatus(UTF8ToString(text), pixelSize) : 0;
});

const char* give(std::string text) {
    given = std::move(text);
    return given.c_str();
}

void push(SceneColour colour) {
    pictureData.push_back(colour.r);
    pictureData.push_back(colour.g);
    pictureData.push_back(colour.b);
}

// A caption line: pixel size, baseline, piece count, then each piece's colour.
void push(const CaptionLine& line, std::string& texts) {
    pictureData.push_back(static_cast<float>(line.pixelSize));
    pictureData.push_back(static_cast<float>(line.baseline));
    pictureData.push_back(static_cast<float>(line.pieces.size()));
    for (const CaptionPiece& piece : line.pieces) {
        push(piece.colour);
        texts += piece.text;
        texts += '\n';
    }
}

}  // namespace

extern "C" {

// A live match between the sources (genotype files of the memory file system
// or "random"), a person on each side whose flag is set, on the clock fixed
// at clockSeconds when fixedClock is set, else the real one. 1 when started,
// 0 with evoball_error() saying why.
EMSCRIPTEN_KEEPALIVE int evoball_start_match(const char* red, int redPerson, const char* blue,
                                             int bluePerson, int fixedClock,
                                             std::uint32_t clockSeconds) {
    const std::optional<std::uint32_t> clock =
        fixedClock ? std::optional<std::uint32_t>(clockSeconds) : std::nullopt;
    return session().startMatch({red, redPerson != 0}, {blue, bluePerson != 0}, clock) ? 1 : 0;
}

// The replay of a trace file of the memory file system; 1 or 0 as above.
EMSCRIPTEN_KEEPALIVE int evoball_start_replay(const char* path) {
    return session().startReplay(path) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE const char* evoball_error() { return session().error().c_str(); }

// One frame: the steps due, spending no more than budgetMilliseconds of wall
// time on them; a budget outside 0 to 30, or not a number, is 30.
EMSCRIPTEN_KEEPALIVE void evoball_frame(double budgetMilliseconds) {
    const double micro = budgetMilliseconds * 1000.0;
    const bool within = micro >= 0.0 &&
                        micro <= static_cast<double>(PageSession::longestSteppingBudget.count());
    session().frame(within ? std::chrono::microseconds(static_cast<std::int64_t>(micro))
                           : PageSession::longestSteppingBudget);
}
EMSCRIPTEN_KEEPALIVE int evoball_key(int key) { return session().key(static_cast<char>(key)); }
EMSCRIPTEN_KEEPALIVE void evoball_step_forward() { session().stepForward(); }
EMSCRIPTEN_KEEPALIVE void evoball_step_back() { session().stepBack(); }
EMSCRIPTEN_KEEPALIVE double evoball_run(double steps) {
    return static_cast<double>(session().run(static_cast<std::uint64_t>(steps)));
}

// The person's wish on a side (0 red, 1 blue): the keys' direction, and the
// pointer's place in field units while pressed (hasTarget).
EMSCRIPTEN_KEEPALIVE void evoball_person(int side, double pushX, double pushY, int hasTarget,
                                         double targetX, double targetY) {
    PersonController* person = side == 0 || side == 1 ? session().person(side) : nullptr;
    if (person == nullptr) return;
    person->push = Vec2{pushX, pushY};
    person->target = hasTarget ? std::optional<Vec2>(Vec2{targetX, targetY}) : std::nullopt;
}
EMSCRIPTEN_KEEPALIVE int evoball_has_person(int side) {
    return (side == 0 || side == 1) && session().person(side) != nullptr;
}

// The picture of the shown frame in a window of width x height pixels, as
// floats: width, height, scale, originX, originY, caption height, the shape
// count, each shape as kind, r, g, b, line width and six numbers, then the
// score and the status line (see push). Their texts, one piece a line, are
// evoball_picture_texts(). With fitStatus set, the status line is fitted to
// the width with the page's measure of its font (smaller, then the names
// cut), as evoball-watch fits it to its window.
EMSCRIPTEN_KEEPALIVE const float* evoball_picture(int width, int height, int fitStatus) {
    pictureData.clear();
    if (!session().started()) return nullptr;
    const TextMeasure measure = [](std::string_view text, int pixelSize) {
        return evoball_measure_text(std::string(text).c_str(), pixelSize);
    };
    const ScenePicture picture = session().picture(width, height, fitStatus ? &measure : nullptr);
    for (const double value : {double(picture.width), double(picture.height),
                               picture.layout.scale, picture.layout.originX,
                               picture.layout.originY, double(picture.layout.captionHeight),
                               double(picture.field.size())}) {
        pictureData.push_back(static_cast<float>(value));
    }
    for (const FieldShape& shape : picture.field) {
        pictureData.push_back(static_cast<float>(shape.kind));
        push(shape.colour);
        pictureData.push_back(shape.lineWidth);
        for (const float n : shape.at) pictureData.push_back(n);
    }
    std::string texts;
    push(picture.score, texts);
    push(picture.status, texts);
    pictureTexts = texts;
    return pictureData.data();
}
EMSCRIPTEN_KEEPALIVE const char* evoball_picture_texts() { return pictureTexts.c_str(); }

// The shown state: step, result, then the trace row's sixteen doubles, the
// goals of red and of blue, the paused flag and the speed; as a trace row's
// text with evoball_shown_row().
EMSCRIPTEN_KEEPALIVE const double* evoball_shown() {
    static double values[22];
    if (!session().started()) return nullptr;
    const SceneFrame& frame = session().shown();
    TraceRow row = frame.state;
    values[0] = static_cast<double>(row.step);
    values[1] = row.result;
    const auto places = traceRowValues(row);
    for (int i = 0; i < traceValueCount; ++i) values[2 + i] = *places[i];
    values[18] = static_cast<double>(frame.redGoals);
    values[19] = static_cast<double>(frame.blueGoals);
    values[20] = session().paused() ? 1.0 : 0.0;
    values[21] = session().speed();
    return values;
}
EMSCRIPTEN_KEEPALIVE const char* evoball_shown_row() {
    if (!session().started()) return give("");
    char text[traceRowCapacity];
    return give(std::string(text, formatTraceRow(text, session().shown().state)));
}
EMSCRIPTEN_KEEPALIVE double evoball_length() { return static_cast<double>(session().length()); }
EMSCRIPTEN_KEEPALIVE int evoball_live() { return session().live() ? 1 : 0; }

// The trace of what was played up to the shown step (see PageSession::trace);
// empty with evoball_error() set when there is none.
EMSCRIPTEN_KEEPALIVE const char* evoball_trace() {
    std::string text;
    if (!session().trace(text)) text.clear();
    return give(std::move(text));
}

// A genotype's rules in words as evoball-explain prints them for a file
// named name: "name:" and the rules. For side 0 or 1 of the live match.
EMSCRIPTEN_KEEPALIVE const char* evoball_explain_side(int side) {
    if (!session().started() || !session().live() || (side != 0 && side != 1)) return give("");
    if (session().person(side) != nullptr) return give("you: played from the keyboard or pointer\n");
    return give(session().name(side) + ":\n" +
                explainRules(GenotypeController(session().genotype(side)), false));
}

// The same for the genotype file at path of the memory file system, with its
// inactive rules in full when all is set (evoball-explain --all).
EMSCRIPTEN_KEEPALIVE const char* evoball_explain_file(const char* path, int all) {
    Genotype bits{};
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) return give("");
    readGenotype(file, bits);
    std::fclose(file);
    return give(std::string(path) + ":\n" + explainRules(GenotypeController(bits), all != 0));
}

// The 570 bits of the genotype file at path as "0" and "1", read by the
// genotype file rules.
EMSCRIPTEN_KEEPALIVE const char* evoball_genotype_bits(const char* path) {
    Genotype bits{};
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) return give("");
    readGenotype(file, bits);
    std::fclose(file);
    std::string text(genotypeBits, '0');
    for (int k = 0; k < genotypeBits; ++k) text[k] = bits[k] ? '1' : '0';
    return give(text);
}

// The 570 bits that play side 0 or 1 of the live match, as "0" and "1".
EMSCRIPTEN_KEEPALIVE const char* evoball_side_bits(int side) {
    if (!session().started() || (side != 0 && side != 1)) return give("");
    std::string text(genotypeBits, '0');
    for (int k = 0; k < genotypeBits; ++k) text[k] = session().genotype(side)[k] ? '1' : '0';
    return give(text);
}

// Plays steps frames of the live match's genotypes (zeros for a person) on
// the clock fixed at 92, untraced and undrawn, as evoball-run plays a match;
// gives the goals. What the page times to give its steps per second.
EMSCRIPTEN_KEEPALIVE int evoball_benchmark(double steps) {
    Random random;
    MatchState match(std::make_unique<GenotypeController>(session().genotype(0)),
                     std::make_unique<GenotypeController>(session().genotype(1)), random,
                     CalendarClock::fixed(92));
    match.kickOff();
    FrameCounters counters;
    for (double i = 0; i < steps; ++i) advanceFrame(match, counters);
    return counters.rightGoals + counters.leftGoals;
}

// A trace row's text for step 0, result 0 and the sixteen doubles at values:
// the formatter of the trace, for its tests.
EMSCRIPTEN_KEEPALIVE const char* evoball_format_row(const double* values) {
    TraceRow row;
    const auto places = traceRowValues(row);
    for (int i = 0; i < traceValueCount; ++i) *places[i] = values[i];
    char text[traceRowCapacity];
    return give(std::string(text, formatTraceRow(text, row)));
}

}  // extern "C"
