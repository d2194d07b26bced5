#include "tools/watch/watch_window.hpp"

#include <GL/freeglut.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

#include "scene/field_layout.hpp"

namespace evoball {

namespace {

using Clock = RealTimePace::Clock;

WatchSession* session = nullptr;

// Wall time that one frame may spend stepping: a frame of a fast or
// as-fast-as-possible match stops stepping then and is drawn, so the window
// keeps answering keys. At normal speeds a frame needs far less.
constexpr auto steppingBudget = std::chrono::milliseconds(30);
// Steps between two looks at the clock while stepping.
constexpr std::uint64_t stepsBetweenClockReads = 64;
// Rest between two looks at the clock while no step is due, to leave the
// processor alone; short beside a step (30 ms at 1x), so a step is drawn
// close to its moment.
constexpr auto restBeforeStep = std::chrono::milliseconds(2);

constexpr unsigned char escapeKey = 27;

// Screen pixels between the window and the screen's top-left corner.
constexpr int windowCorner = 40;

// Counts a step taken and adds it to the saved trace.
void stepTaken() {
    ++session->stepsTaken;
    if (session->savedTrace.active()) session->savedTrace.add(session->playback->frame().state);
}

// Writes the saved trace as the process ends (q, Escape or the window's
// close button); a trace that cannot be written ends it with status 1.
void finishSavedTrace() {
    std::string error;
    if (session->savedTrace.finish(error)) return;
    std::fprintf(stderr, "evoball-watch: %s\n", error.c_str());
    std::fflush(stderr);
    std::_Exit(1);
}

// The field point under the window pixel (x, y), counted from the top left
// as GLUT gives it.
Vec2 fieldPointAt(int x, int y) {
    const FieldLayout layout =
        layoutField(session->width, session->height, session->playback->frame().fieldSize);
    const double pixelX = x + 0.5;
    const double pixelY = session->height - y - 0.5;
    return Vec2{(pixelX - layout.originX) / layout.scale, (pixelY - layout.originY) / layout.scale};
}

// Takes up to count steps, but no longer than the budget; a replay that
// reaches its end pauses there. With count 0, steps as many as the budget
// allows (as fast as possible).
void takeSteps(std::uint64_t count, bool asFastAsPossible) {
    const Clock::time_point start = Clock::now();
    for (std::uint64_t i = 0; asFastAsPossible || i < count; ++i) {
        if (!session->playback->advance()) {
            session->pace.setPaused(true, Clock::now(), session->stepsTaken);
            return;
        }
        stepTaken();
        if ((i + 1) % stepsBetweenClockReads == 0 && Clock::now() - start > steppingBudget) {
            // Behind: give up the steps not taken rather than catch up later.
            session->pace.rebase(Clock::now(), session->stepsTaken);
            return;
        }
    }
}

void logDrawn(const TraceRow& row) {
    if (session->drawnLog == nullptr) return;
    char text[traceRowCapacity];
    std::fwrite(text, 1, formatTraceRow(text, row), session->drawnLog);
    std::fflush(session->drawnLog);
}

void idle();

// A paused window has no idle work: it is drawn only when a key, a resize or
// an exposure asks, and otherwise waits for the X server without a wake-up.
void updateIdle() { glutIdleFunc(session->pace.paused() ? nullptr : idle); }

void display() {
    RealTimePace& pace = session->pace;
    if (!pace.paused()) {
        if (pace.speed() == 0.0) {
            takeSteps(0, true);
        } else {
            takeSteps(pace.due(Clock::now(), session->stepsTaken), false);
        }
    }
    session->caption.speed = pace.speed();
    session->caption.paused = pace.paused();
    const SceneFrame& frame = session->playback->frame();
    session->painter.draw(frame, session->caption, session->width, session->height);
    logDrawn(frame.state);
    glutSwapBuffers();
    updateIdle();  // a replay that reached its end paused
}

void reshape(int width, int height) {
    session->width = width;
    session->height = height;
}

// Running: a frame is drawn when a step is due (at speed 0, always), so
// the same picture is not drawn again and again between steps.
void idle() {
    const RealTimePace& pace = session->pace;
    if (pace.paused()) return updateIdle();
    if (pace.speed() == 0.0 || pace.due(Clock::now(), session->stepsTaken) > 0) {
        glutPostRedisplay();
    } else {
        std::this_thread::sleep_for(restBeforeStep);
    }
}

void pause() {
    if (!session->pace.paused()) session->pace.setPaused(true, Clock::now(), session->stepsTaken);
}

void stepForward() {
    pause();
    if (session->playback->advance()) stepTaken();
}

void stepBack() {
    pause();
    session->playback->retreat();
}

void keyboard(unsigned char key, int, int) {
    RealTimePace& pace = session->pace;
    const Clock::time_point now = Clock::now();
    if (session->steeredByKeys && setDirectionKey(session->human, key, false, true)) return;
    switch (key) {
        case ' ':
            pace.setPaused(!pace.paused(), now, session->stepsTaken);
            break;
        case '+':
        case '=':
            pace.faster(now, session->stepsTaken);
            break;
        case '-':
        case '_':
            pace.slower(now, session->stepsTaken);
            break;
        case '0':
            pace.setSpeed(0.0, now, session->stepsTaken);
            break;
        case '1':
            pace.setSpeed(1.0, now, session->stepsTaken);
            break;
        case '.':
            stepForward();
            break;
        case ',':
            stepBack();
            break;
        case 'r':
            session->playback->restart();
            pace.rebase(now, session->stepsTaken);
            if (session->savedTrace.active()) session->savedTrace.begin(session->playback->frame().state);
            break;
        case 't':
            session->caption.showTrail = !session->caption.showTrail;
            break;
        case 'q':
        case escapeKey:
            std::exit(0);
        default:
            return;
    }
    updateIdle();
    glutPostRedisplay();
}

void keyboardUp(unsigned char key, int, int) {
    if (session->steeredByKeys) setDirectionKey(session->human, key, false, false);
}

void specialUp(int key, int, int) {
    if (session->steeredByKeys) setDirectionKey(session->human, key, true, false);
}

void mouse(int, int state, int x, int y) {
    if (!session->steeredByMouse) return;
    session->human.buttonHeld = state == GLUT_DOWN;
    session->human.pointer = fieldPointAt(x, y);
}

void motion(int x, int y) {
    if (session->steeredByMouse) session->human.pointer = fieldPointAt(x, y);
}

void special(int key, int, int) {
    if (session->steeredByKeys && setDirectionKey(session->human, key, true, true)) return;
    if (key == GLUT_KEY_RIGHT)
        stepForward();
    else if (key == GLUT_KEY_LEFT)
        stepBack();
    else
        return;
    updateIdle();
    glutPostRedisplay();
}

}  // namespace

void runWatchWindow(WatchSession& shown, const char* programPath, int width, int height) {
    session = &shown;
    session->width = width;
    session->height = height;
    // GLUT gets no option of the command line, which is this program's own.
    int argc = 1;
    char* argv[] = {const_cast<char*>(programPath), nullptr};
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGBA);
    glutInitWindowSize(width, height);
    // A place of its own rather than GLUT's default, which an X server
    // without a window manager puts partly off the screen.
    glutInitWindowPosition(windowCorner, windowCorner);
    glutCreateWindow("evoball-watch");
    glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_EXIT);
    glutDisplayFunc(display);
    glutReshapeFunc(reshape);
    glutKeyboardFunc(keyboard);
    glutSpecialFunc(special);
    // A held key steers until it is released, without repeats between.
    glutIgnoreKeyRepeat(1);
    glutKeyboardUpFunc(keyboardUp);
    glutSpecialUpFunc(specialUp);
    glutMouseFunc(mouse);
    glutMotionFunc(motion);
    glutPassiveMotionFunc(motion);
    std::atexit(finishSavedTrace);
    updateIdle();
    session->pace.rebase(Clock::now(), session->stepsTaken);
    glutMainLoop();
    std::exit(0);
}

}  // namespace evoball
