// evoball-watch: shows a live match or a trace in a window at real speed,
// with pause, single steps, steps back in a replay and restart.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <variant>

#include "tools/common/exit_status.hpp"
#include "tools/common/guarded_main.hpp"
#include "tools/watch/watch_options.hpp"
#include "tools/watch/watch_window.hpp"

namespace evoball {

namespace {

constexpr const char* program = "evoball-watch";

// The window's first size in pixels; the picture follows any later size.
constexpr int windowSide = 720;

}  // namespace

}  // namespace evoball

using namespace evoball;

static int watchMain(int argc, char** argv) {
    const auto parsed = parseWatchOptions(argc, argv);
    if (const int* status = std::get_if<int>(&parsed)) return *status;
    const WatchOptions& options = std::get<WatchOptions>(parsed);

    // Everything that can fail is done before the window opens.
    std::string error;
    ChosenPlayback chosen = choosePlayback(options.choice, TraceReading::whole, error);
    if (!chosen.playback) return failWith(program, error);
    static WatchSession session;
    if (!session.painter.ready()) return failWith(program, session.painter.error());
    session.playback = std::move(chosen.playback);
    session.caption.sides = chosen.sides;
    session.pace = RealTimePace(options.speed, options.paused, RealTimePace::Clock::now());
    if (const char* logPath = std::getenv("EVOBALL_WATCH_DRAWN")) {
        session.drawnLog = std::fopen(logPath, "w");
        if (session.drawnLog == nullptr) {
            return failWith(program, std::string("cannot write '") + logPath + "': " + std::strerror(errno));
        }
    }
    runWatchWindow(session, argv[0], windowSide, windowSide);
}

int main(int argc, char** argv) { return evoball::guardedMain(program, watchMain, argc, argv); }
