// evoball-watch: shows a live match or a trace in a window at real speed,
// with pause, single steps, steps back in a replay and restart.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <variant>

#include <X11/Xlib.h>

#include "cli/exit_status.hpp"
#include "cli/guarded_main.hpp"
#include "tools/watch/watch_options.hpp"
#include "tools/watch/watch_window.hpp"

namespace evoball {

namespace {

constexpr const char* program = "evoball-watch";

// The window's first size in pixels; the picture follows any later size.
// It fits a 1280 x 1024 screen with the window's frame and a panel.
constexpr int windowSide = 720;

// Whether the X display can be opened: otherwise the one line that says why,
// instead of GLUT's own message and exit.
bool displayOpens(std::string& error) {
    const char* name = std::getenv("DISPLAY");
    if (name == nullptr || *name == '\0') {
        error = "no DISPLAY set";
        return false;
    }
    Display* display = XOpenDisplay(name);
    if (display == nullptr) {
        error = std::string("cannot open display '") + name + "'";
        return false;
    }
    XCloseDisplay(display);
    return true;
}

}  // namespace

}  // namespace evoball

using namespace evoball;

static int watchMain(int argc, char** argv) {
    const auto parsed = parseWatchOptions(argc, argv);
    if (const int* status = std::get_if<int>(&parsed)) return *status;
    const WatchOptions& options = std::get<WatchOptions>(parsed);

    // Everything that can fail is done before the window opens.
    std::string error;
    static WatchSession session;
    MatchChoice choice = options.choice;
    choice.personSide = [](const std::string& source) -> std::unique_ptr<Controller> {
        const std::optional<HumanInput> input = humanInputOf(source);
        if (!input) return nullptr;
        (*input == HumanInput::keys ? session.steeredByKeys : session.steeredByMouse) = true;
        return std::make_unique<HumanController>(*input, session.human);
    };
    ChosenPlayback chosen = choosePlayback(choice, TraceReading::whole, error);
    if (!chosen.playback) return failWith(program, error);
    if (!options.saveTracePath.empty()) {
        if (!session.savedTrace.open(options.saveTracePath, error)) return failWith(program, error);
        session.savedTrace.begin(chosen.playback->frame().state);
    }
    if (!displayOpens(error)) return failWith(program, error);
    if (const std::string note = tickingClockNote(choice, chosen); !note.empty()) {
        std::fprintf(stderr, "%s: %s\n", program, note.c_str());
    }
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
