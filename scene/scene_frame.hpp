#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "scene/ball_trail.hpp"
#include "match/trace_reader.hpp"

namespace evoball {

// Everything one picture shows, read from a live match or a trace row; the
// drawing reads this and nothing of the match itself.
struct SceneFrame {
    TraceRow state;                // the bodies and forces as the step left them
    Vec2 fieldSize{100.0, 100.0};  // field units
    double ballRadius = 2.0;       // field units
    double playerRadius = 2.0;     // field units
    std::int64_t redGoals = 0;     // goals at the left edge, where red scores
    std::int64_t blueGoals = 0;    // goals at the right edge, where blue scores
    BallTrail trail;               // the ball's latest positions, oldest first
};

// How the picture is captioned besides the frame itself.
struct SceneCaption {
    // The two genotypes (file names, or "random" with its clock) as
    // "red.txt vs blue.txt", or "replay of run.csv".
    std::string sides;
    double speed = 1.0;  // times real time; 0: as fast as possible
    bool paused = false;
    bool showTrail = true;
};

}  // namespace evoball
