#pragma once

#include <string>
#include <vector>

namespace evoball {

// Every OpenGL, GLU and GLUT call the viewer makes, in order, for a test
// binary linked with -Wl,--wrap for each of them (tests/viewer/CMakeLists.txt
// lists them): the wrappers record the call and do nothing else, so the
// viewer's code runs without a window or a display.
struct GlCall {
    std::string name;          // the function, for example "glVertex3f"
    std::vector<double> args;  // its numeric arguments, in order
    const void* pointer = nullptr;  // a callback, or the font of a character
    std::string text;               // the title of glutCreateWindow
};

// The calls recorded since the last clearGlCalls().
const std::vector<GlCall>& glCalls();
void clearGlCalls();

}  // namespace evoball
