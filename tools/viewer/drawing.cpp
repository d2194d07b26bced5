#include "tools/viewer/drawing.hpp"

#include <GL/freeglut.h>

#include "tools/viewer/viewer_globals.hpp"

namespace evoball {

namespace {

// Tessellation of every sphere: enough for a round ring at 1000 pixels.
constexpr GLint sphereSlices = 100;
constexpr GLint sphereStacks = 100;

// One body: its colour, its position, an optional control-force line from
// position + force to the centre, then the sphere of the given radius. Under
// the -1..1 depth range of the projection only the band |z| <= 1 of the
// sphere survives clipping, so a radius-2 body shows as a ring from
// sqrt(3) to 2 field units.
void drawBody(GLfloat red, GLfloat green, GLfloat blue, Vec2 position, const Vec2* force,
              double radius) {
    glPushMatrix();
    glColor3f(red, green, blue);
    glTranslatef(static_cast<GLfloat>(position.x), static_cast<GLfloat>(position.y), 0.0f);
    if (force != nullptr) {
        glBegin(GL_LINES);
        glVertex3f(static_cast<GLfloat>(force->x), static_cast<GLfloat>(force->y), 0.0f);
        glVertex3f(0.0f, 0.0f, 0.0f);
        glEnd();
    }
    glutSolidSphere(radius, sphereSlices, sphereStacks);
    glPopMatrix();
}

}  // namespace

void drawField(const MatchState& match) {
    const GLfloat w = static_cast<GLfloat>(match.fieldSize.x);
    const GLfloat h = static_cast<GLfloat>(match.fieldSize.y);
    glPushMatrix();
    glColor3f(1.0f, 1.0f, 1.0f);
    glBegin(GL_LINES);
    glVertex3f(0.0f, 0.0f, 0.0f);
    glVertex3f(w, 0.0f, 0.0f);
    glVertex3f(w, 0.0f, 0.0f);
    glVertex3f(w, h, 0.0f);
    glVertex3f(w, h, 0.0f);
    glVertex3f(0.0f, h, 0.0f);
    glVertex3f(0.0f, h, 0.0f);
    glVertex3f(0.0f, 0.0f, 0.0f);
    glEnd();
    glPopMatrix();
}

void drawText(int x, int y, const char* text) {
    // Moving the viewport's corner to (x, y) and drawing at (-1, -1) under
    // identity matrices puts the raster position exactly on pixel (x, y).
    glViewport(x, y, windowWidth, windowHeight);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    // The raster position takes over the current colour, so it comes first.
    glColor3f(0.9f, 0.9f, 0.0f);
    glRasterPos2f(-1.0f, -1.0f);
    for (const char* c = text; *c != '\0'; ++c) {
        glutBitmapCharacter(GLUT_BITMAP_TIMES_ROMAN_24, static_cast<signed char>(*c));
    }
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glViewport(0, 0, windowWidth, windowHeight);
}

void drawMatch(const MatchState& match) {
    drawBody(1.0f, 1.0f, 1.0f, match.ball.position, nullptr, match.ballRadius);
    drawBody(1.0f, 0.0f, 0.0f, match.red.position, &match.redForce, match.playerRadius);
    drawBody(0.0f, 0.0f, 1.0f, match.blue.position, &match.blueForce, match.playerRadius);
}

}  // namespace evoball
