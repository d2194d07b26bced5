#pragma once

#include <cstdio>
#include <memory>

#include "scene/playback.hpp"
#include "scene/scene_painter.hpp"
#include "tools/watch/human_side.hpp"
#include "scene/real_time_pace.hpp"
#include "tools/watch/saved_trace.hpp"

namespace evoball {

// Everything the window's callbacks share: what is shown, how it is drawn
// and paced. Drawing reads the playback's frame and nothing else.
struct WatchSession {
    std::unique_ptr<Playback> playback;
    ScenePainter painter;
    SceneCaption caption;
    RealTimePace pace{1.0, false, RealTimePace::Clock::now()};
    std::uint64_t stepsTaken = 0;  // steps advanced since the pace was made
    int width = 0, height = 0;     // the window's size in pixels
    // Where each drawn state goes as a trace row, when the environment
    // variable EVOBALL_WATCH_DRAWN names a file; tests compare it with
    // evoball-run's trace.
    std::FILE* drawnLog = nullptr;
    // The keys and mouse of a side a person steers (--red keys, --blue
    // mouse); steering means the arrow keys steer rather than step.
    HumanCommand human;
    bool steeredByKeys = false;
    bool steeredByMouse = false;
    SavedTrace savedTrace;  // --save-trace, written when the window ends
};

// Opens the window titled "evoball-watch" of width x height pixels, shows
// the session in it and runs GLUT's loop; never returns. q, Escape and the
// window's close button end the process with status 0.
[[noreturn]] void runWatchWindow(WatchSession& session, const char* programPath, int width,
                                 int height);

}  // namespace evoball
