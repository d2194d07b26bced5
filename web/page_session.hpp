#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "controller/genotype.hpp"
#include "scene/playback.hpp"
#include "scene/scene_shapes.hpp"
#include "scene/real_time_pace.hpp"

namespace evoball {

// A side steered by a person: the force is the direction of the pressed keys,
// or the way from the player to where the pointer is pressed; none while
// nothing is pressed. The match scales it to the full force as it does any
// controller's.
class PersonController : public Controller {
public:
    Vec2 push;                   // from the keys: x, y in {-1, 0, 1}
    std::optional<Vec2> target;  // the pressed pointer's place, field units; wins over push

    void decide(Vec2& force, const Body& self, const Body&, const Body&, Vec2, bool) override {
        force = target ? difference(*target, self.position) : push;
    }
};

// What the page shows and plays, as evoball-watch does: a live match or a
// replay, paced in real time with the same keys, and the trace of what was
// played, byte for byte evoball-run's.
class PageSession {
public:
    // Who plays a side of a live match: a genotype source (a file in the
    // page's memory file system, or "random"), or a person.
    struct Side {
        std::string source;
        bool person = false;
    };

    // A live match as evoball-run --clock (or the real clock, without one)
    // plays it; on failure gives false, keeps what was shown and error()
    // says why.
    bool startMatch(const Side& red, const Side& blue, std::optional<std::uint32_t> clock);
    // The replay of the trace file at path.
    bool startReplay(const std::string& path);

    const std::string& error() const { return error_; }

    // Wall time that one frame spends stepping at most, as in evoball-watch:
    // a frame of a fast match (speed 0, or one that fell behind) stops
    // stepping then and is drawn. The page gives a share of the display's
    // frame, so that such a match is drawn at the display's frame rate.
    static constexpr std::chrono::microseconds longestSteppingBudget{30000};

    // One frame of the page at the monotonic clock's now: the steps that are
    // due, no more than steppingBudget of wall time of them.
    void frame(std::chrono::microseconds steppingBudget);
    // A key as evoball-watch reads it: space . , + = - _ 0 1 r t. Returns
    // whether it meant anything.
    bool key(char key);
    // Steps on (pausing first), or back in a replay.
    void stepForward();
    void stepBack();
    // Plays as fast as it can for the given number of steps, without pacing
    // or drawing, and gives how many were played (a replay may end first).
    std::uint64_t run(std::uint64_t steps);

    // The person on that side (0 red, 1 blue), if a person plays it.
    PersonController* person(int side) const { return people[side]; }

    // The picture of the frame as it stands, in a window of width x height;
    // with a measure of the status line's font, that line fitted to the
    // width as evoball-watch fits it (see scenePicture).
    ScenePicture picture(int width, int height, const TextMeasure* statusMeasure) const;
    const SceneFrame& shown() const { return playback->frame(); }
    bool paused() const { return pace.paused(); }
    double speed() const { return pace.speed(); }
    bool live() const { return isLive; }
    std::uint64_t length() const { return playback ? playback->length() : 0; }
    bool started() const { return playback != nullptr; }

    // The trace of the steps up to the one shown: for a live match, exactly
    // the file that evoball-run --trace writes for the same sides, clock and
    // step count; for a replay, its rows up to there. False with error()
    // set when the rows were not all kept.
    bool trace(std::string& text);

    // The genotype that plays a side of the live match (all zeros for a
    // person), and how the caption names it: the file's name, "random
    // (clock N)" or "you".
    const Genotype& genotype(int side) const { return genotypes[side]; }
    const std::string& name(int side) const { return names[side]; }

private:
    std::unique_ptr<Playback> playback;
    SceneCaption caption_;
    RealTimePace pace{1.0, false, RealTimePace::Clock::now()};
    std::uint64_t stepsTaken = 0;  // steps advanced since the pace was made
    bool isLive = false;
    PersonController* people[2] = {nullptr, nullptr};  // owned by the match
    Genotype genotypes[2]{};
    std::string names[2];
    // A replay's rows; a live match's from step 0 to the one shown, while
    // there were no more than keptRowLimit of them (rowsCut once there were).
    std::vector<TraceRow> rows;
    bool rowsCut = false;
    std::string error_;

    bool advance();
    void keep();
    void pause();
};

}  // namespace evoball
