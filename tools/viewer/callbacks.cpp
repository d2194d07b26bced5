#include "tools/viewer/callbacks.hpp"

#include <GL/freeglut.h>

#include <cstdlib>

#include "sim/frame.hpp"
#include "sim/status_line.hpp"
#include "tools/viewer/drawing.hpp"
#include "tools/viewer/viewer_globals.hpp"

namespace evoball {

namespace {

// Pixel origin of the status text's baseline, from the window's lower-left
// corner, whatever the window's size.
constexpr int statusTextX = 10;
constexpr int statusTextY = 10;

// The field units shown across the whole window on both axes, whatever its
// shape: -100 to 200, so the 100 x 100 field fills the middle third. Other
// values move and scale everything the viewer tests find by its pixels.
constexpr double shownLow = -100.0;
constexpr double shownHigh = 200.0;

}  // namespace

void initViewer() {
    match.kickOff();
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glShadeModel(GL_SMOOTH);
}

void display() {
    glClear(GL_COLOR_BUFFER_BIT);
    drawField(match);
    if (advanceFrame(match, frameCounters) != StepResult::playOn) return;
    const StatusLine text =
        statusLine(frameCounters.rightGoals, frameCounters.leftGoals, frameCounters.steps);
    drawText(statusTextX, statusTextY, text.data());
    drawMatch(match);
    glutSwapBuffers();
}

void reshape(int width, int height) {
    windowWidth = static_cast<std::uint16_t>(width);
    windowHeight = static_cast<std::uint16_t>(height);
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluOrtho2D(shownLow, shownHigh, shownLow, shownHigh);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void idle() { glutPostRedisplay(); }

void mouse(int button, int state, int, int) {
    if (button == GLUT_RIGHT_BUTTON && state == GLUT_DOWN) std::exit(0);
}

}  // namespace evoball
