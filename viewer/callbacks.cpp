/*
 * Plays the match from GLUT's callbacks: each display advances it one frame, and idle requests the
 * next display, so play runs as fast as the window redraws. initViewer makes GL calls, so the
 * window must exist first. Pressing the right button ends the process.
 */
#include "viewer/callbacks.hpp"

#include <GL/freeglut.h>

#include <cstdlib>

#include "sim/frame.hpp"
#include "sim/status_line.hpp"
#include "viewer/drawing.hpp"
#include "viewer/viewer_globals.hpp"

namespace {

// Pixel origin of the status text's baseline, from the lower-left corner.
constexpr int statusTextX = 10;
constexpr int statusTextY = 10;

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
    // Any result but playOn has returned before the swap, leaving the previous picture on screen.
    const StatusLine text =
        statusLine(frameCounters.rightGoals, frameCounters.leftGoals, frameCounters.steps);
    drawText(statusTextX, statusTextY, text.data());
    drawMatch(match);
    glutSwapBuffers();
}

// Both axes span 300 units whatever the window's shape: at 600 pixels wide, x = 0 falls at pixel
// 200.
void reshape(int width, int height) {
    windowWidth = static_cast<std::uint16_t>(width);
    windowHeight = static_cast<std::uint16_t>(height);
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluOrtho2D(-100.0, 200.0, -100.0, 200.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void idle() { glutPostRedisplay(); }

void mouse(int button, int state, int, int) {
    if (button == GLUT_RIGHT_BUTTON && state == GLUT_DOWN) std::exit(0);
}
