/*
 * Stands in for the GLUT, GLU and OpenGL functions and appends each call to one list instead of
 * drawing. The wrappers all go through record, and tests read the list with glCalls and empty it
 * with clearGlCalls. The list is shared by the whole process and has no lock, so calls must come
 * from one thread.
 */
#include "tests/viewer/gl_recorder.hpp"

#include <GL/freeglut.h>

#include <utility>

namespace evoball {

namespace {

// A local static is built on first use, so a call recorded while other globals are still being
// initialized finds the list ready.
std::vector<GlCall>& calls() {
    static std::vector<GlCall> recorded;
    return recorded;
}

void record(const char* name, std::vector<double> args = {}, const void* pointer = nullptr,
            std::string text = {}) {
    calls().push_back(GlCall{name, std::move(args), pointer, std::move(text)});
}

}  // namespace

// This is the live list, not a copy: later calls show up in it and may move its elements, and
// clearing empties it for whoever holds the reference.
const std::vector<GlCall>& glCalls() { return calls(); }
void clearGlCalls() { calls().clear(); }

extern "C" {

// The linker's --wrap option looks for the plain name with __wrap_ in front, which is why these
// functions need C linkage.
void __wrap_glutInit(int* argc, char**) { record("glutInit", {double(*argc)}); }
void __wrap_glutInitDisplayMode(unsigned mode) { record("glutInitDisplayMode", {double(mode)}); }
// Integers are converted explicitly because braces reject an int to double narrowing; a double
// holds each 32-bit value exactly.
void __wrap_glutInitWindowSize(int w, int h) { record("glutInitWindowSize", {double(w), double(h)}); }
void __wrap_glutInitWindowPosition(int x, int y) {
    record("glutInitWindowPosition", {double(x), double(y)});
}
int __wrap_glutCreateWindow(const char* title) {
    record("glutCreateWindow", {}, nullptr, title);
    // A plausible window id, as GLUT numbers its windows from 1.
    return 1;
}
void __wrap_glutDisplayFunc(void (*f)()) {
    // Kept as a plain address, so that a test can compare it with the address of the callback it
    // expects.
    record("glutDisplayFunc", {}, reinterpret_cast<const void*>(f));
}
void __wrap_glutReshapeFunc(void (*f)(int, int)) {
    record("glutReshapeFunc", {}, reinterpret_cast<const void*>(f));
}
void __wrap_glutMouseFunc(void (*f)(int, int, int, int)) {
    record("glutMouseFunc", {}, reinterpret_cast<const void*>(f));
}
void __wrap_glutIdleFunc(void (*f)()) {
    record("glutIdleFunc", {}, reinterpret_cast<const void*>(f));
}
// Returns at once, unlike the real loop, so the caller's code after it runs.
void __wrap_glutMainLoop() { record("glutMainLoop"); }
void __wrap_glutPostRedisplay() { record("glutPostRedisplay"); }
void __wrap_glutSwapBuffers() { record("glutSwapBuffers"); }
void __wrap_glutBitmapCharacter(void* font, int c) {
    record("glutBitmapCharacter", {double(c)}, font);
}
void __wrap_glutSolidSphere(double r, GLint slices, GLint stacks) {
    record("glutSolidSphere", {r, double(slices), double(stacks)});
}

void __wrap_glClear(GLbitfield mask) { record("glClear", {double(mask)}); }
void __wrap_glClearColor(GLfloat r, GLfloat g, GLfloat b, GLfloat a) {
    record("glClearColor", {r, g, b, a});
}
void __wrap_glShadeModel(GLenum mode) { record("glShadeModel", {double(mode)}); }
// Floats widen to double unchanged, so 0.9f is recorded as about 0.89999998 and must be compared
// with a value that was also rounded to float.
void __wrap_glColor3f(GLfloat r, GLfloat g, GLfloat b) { record("glColor3f", {r, g, b}); }
void __wrap_glBegin(GLenum mode) { record("glBegin", {double(mode)}); }
void __wrap_glEnd() { record("glEnd"); }
void __wrap_glVertex3f(GLfloat x, GLfloat y, GLfloat z) { record("glVertex3f", {x, y, z}); }
void __wrap_glTranslatef(GLfloat x, GLfloat y, GLfloat z) { record("glTranslatef", {x, y, z}); }
void __wrap_glPushMatrix() { record("glPushMatrix"); }
void __wrap_glPopMatrix() { record("glPopMatrix"); }
void __wrap_glMatrixMode(GLenum mode) { record("glMatrixMode", {double(mode)}); }
void __wrap_glLoadIdentity() { record("glLoadIdentity"); }
void __wrap_glViewport(GLint x, GLint y, GLsizei w, GLsizei h) {
    record("glViewport", {double(x), double(y), double(w), double(h)});
}
void __wrap_glRasterPos2f(GLfloat x, GLfloat y) { record("glRasterPos2f", {x, y}); }
void __wrap_gluOrtho2D(GLdouble l, GLdouble r, GLdouble b, GLdouble t) {
    record("gluOrtho2D", {l, r, b, t});
}

}  // extern "C"

}  // namespace evoball
