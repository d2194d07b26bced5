#include "viewer/callbacks.hpp"

#include <GL/freeglut.h>

#include <cstdio>
#include <cstdlib>

#include "sim/frame.hpp"
#include "viewer/drawing.hpp"
#include "viewer/viewer_globals.hpp"

namespace {

// Size of the status-text buffer; the longest possible text, three 32-bit
// numbers with their signs, needs 52 of them.
constexpr int statusTextSize = 100;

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
    if (advanceFrame(match, stepCount, rightGoals, leftGoals) != playOn) return;
    char text[statusTextSize];
    std::snprintf(text, sizeof text, "score %d : %d   time : %d", rightGoals, leftGoals,
                  stepCount);
    drawText(statusTextX, statusTextY, text);
    drawMatch(match);
    glutSwapBuffers();
}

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
