#include "web/page_session.hpp"

#include <filesystem>
#include <utility>
#include <variant>

#include "match/genotype_source.hpp"
#include "match/trace_row.hpp"
#include "scene/match_choice.hpp"
#include "match/trace_reader.hpp"

namespace evoball {

namespace {

using Clock = RealTimePace::Clock;

// Steps between two looks at the clock while stepping.
constexpr std::uint64_t stepsBetweenClockReads = 64;

// Rows of a live match kept for its trace: 144 bytes each, about 29 MB in
// all, 100 minutes at real speed.
constexpr std::size_t keptRowLimit = 200000;

const char* const personName = "you";

}  // namespace

bool PageSession::startMatch(const Side& red, const Side& blue,
                             std::optional<std::uint32_t> clockSeconds) {
    // As choosePlayback builds evoball-watch's match for --red, --blue and
    // --clock, with a person's side in place of a genotype's: red read first,
    // a random genotype drawn from the second read once, two random sides
    // one after the other.
    const CalendarClock clock =
        clockSeconds ? CalendarClock::fixed(*clockSeconds) : CalendarClock::real();
    const std::uint32_t drawnAt = clock.seconds();
    auto generator = std::make_unique<Random>();
    Genotype bits[2]{};
    PersonController* persons[2] = {nullptr, nullptr};
    std::unique_ptr<Controller> controllers[2];
    std::string sideNames[2];
    const Side* choices[2] = {&red, &blue};
    // Two genotype sides are read as the programs read them, so two random
    // ones differ: blue's bits follow red's draws.
    const CalendarClock genotypeClock = CalendarClock::fixed(drawnAt);
    GenotypeLoader loader(*generator, genotypeClock);
    for (int side = 0; side < 2; ++side) {
        if (choices[side]->person) {
            auto person = std::make_unique<PersonController>();
            persons[side] = person.get();
            controllers[side] = std::move(person);
            sideNames[side] = personName;
            continue;
        }
        if (!loader.load(choices[side]->source, bits[side], error_)) return false;
        controllers[side] = std::make_unique<GenotypeController>(bits[side]);
        sideNames[side] = sourceName(choices[side]->source, drawnAt);
    }
    playback = std::make_unique<LivePlayback>(std::move(generator), std::move(controllers[0]),
                                              std::move(controllers[1]), clock);
    caption_.sides = sideNames[0] + " vs " + sideNames[1];
    isLive = true;
    for (int side = 0; side < 2; ++side) {
        people[side] = persons[side];
        genotypes[side] = bits[side];
        names[side] = sideNames[side];
    }
    rows.clear();
    rowsCut = false;
    keep();
    pace.rebase(Clock::now(), stepsTaken);
    error_.clear();
    return true;
}

bool PageSession::startReplay(const std::string& path) {
    // choosePlayback's replay, with the rows kept for the trace.
    auto read = readTrace(path);
    if (const std::string* problem = std::get_if<std::string>(&read)) {
        error_ = *problem;
        return false;
    }
    rows = std::move(std::get<std::vector<TraceRow>>(read));
    rowsCut = false;
    playback = std::make_unique<ReplayPlayback>(rows);
    caption_.sides = "replay of " + std::filesystem::path(path).filename().string();
    isLive = false;
    people[0] = people[1] = nullptr;
    pace.setPaused(true, Clock::now(), stepsTaken);
    error_.clear();
    return true;
}

void PageSession::keep() {
    if (!isLive) return;
    const TraceRow& row = playback->frame().state;
    if (row.step == 0) {
        rows.clear();
        rowsCut = false;
    }
    if (rows.size() < keptRowLimit) {
        rows.push_back(row);
    } else {
        rowsCut = true;
    }
}

bool PageSession::advance() {
    if (!playback->advance()) return false;
    ++stepsTaken;
    keep();
    return true;
}

void PageSession::frame(std::chrono::microseconds steppingBudget) {
    if (!playback || pace.paused()) return;
    const bool asFastAsPossible = pace.speed() == 0.0;
    const std::uint64_t count = asFastAsPossible ? 0 : pace.due(Clock::now(), stepsTaken);
    const Clock::time_point start = Clock::now();
    for (std::uint64_t i = 0; asFastAsPossible || i < count; ++i) {
        if (!advance()) {
            pace.setPaused(true, Clock::now(), stepsTaken);
            return;
        }
        if ((i + 1) % stepsBetweenClockReads == 0 && Clock::now() - start > steppingBudget) {
            // Behind: give up the steps not taken rather than catch up later.
            pace.rebase(Clock::now(), stepsTaken);
            return;
        }
    }
}

std::uint64_t PageSession::run(std::uint64_t steps) {
    std::uint64_t taken = 0;
    while (playback && taken < steps && advance()) ++taken;
    return taken;
}

void PageSession::pause() {
    if (!pace.paused()) pace.setPaused(true, Clock::now(), stepsTaken);
}

void PageSession::stepForward() {
    if (!playback) return;
    pause();
    advance();
}

void PageSession::stepBack() {
    if (!playback) return;
    pause();
    playback->retreat();
}

bool PageSession::key(char key) {
    if (!playback) return false;
    const Clock::time_point now = Clock::now();
    switch (key) {
        case ' ':
            pace.setPaused(!pace.paused(), now, stepsTaken);
            return true;
        case '+':
        case '=':
            pace.faster(now, stepsTaken);
            return true;
        case '-':
        case '_':
            pace.slower(now, stepsTaken);
            return true;
        case '0':
            pace.setSpeed(0.0, now, stepsTaken);
            return true;
        case '1':
            pace.setSpeed(1.0, now, stepsTaken);
            return true;
        case '.':
            stepForward();
            return true;
        case ',':
            stepBack();
            return true;
        case 'r':
            playback->restart();
            keep();
            pace.rebase(now, stepsTaken);
            return true;
        case 't':
            caption_.showTrail = !caption_.showTrail;
            return true;
        default:
            return false;
    }
}

ScenePicture PageSession::picture(int width, int height, const TextMeasure* statusMeasure) const {
    SceneCaption caption = caption_;
    caption.speed = pace.speed();
    caption.paused = pace.paused();
    return scenePicture(playback->frame(), caption, width, height, statusMeasure);
}

bool PageSession::trace(std::string& text) {
    if (!playback) {
        error_ = "nothing is shown";
        return false;
    }
    if (rowsCut) {
        error_ = "the match is past step " + std::to_string(keptRowLimit - 1) +
                 ", beyond the rows the page keeps for its trace";
        return false;
    }
    // A replay's rows run from step 0, one per step, so the shown step is
    // also the shown row's index; a live match keeps its rows up to the shown.
    const std::size_t count = isLive ? rows.size() : playback->frame().state.step + 1;
    text.assign(traceHeader, sizeof traceHeader - 1);
    char row[traceRowCapacity];
    for (std::size_t i = 0; i < count; ++i) text.append(row, formatTraceRow(row, rows[i]));
    return true;
}

}  // namespace evoball
