// evoball: one GLUT window in which two genotype-steered players play ball.
#include <GL/freeglut.h>
#include <malloc.h>

#include <cstdint>

#include "controller/fixed_path_match.hpp"
#include "tools/viewer/callbacks.hpp"
#include "tools/viewer/viewer_globals.hpp"

namespace evoball {

MatchState match = fixedPathMatch();

namespace {

// Mesa's software renderer takes about 3 MiB from the heap and frees it again
// every frame. With glibc's defaults the freed top of the heap goes back to
// the kernel and is asked for again, some twenty brk calls a frame; with
// these two the heap stays (about 10 MiB at its peak) and a frame makes no
// system call for memory. Smaller values bring the calls back; the picture
// does not depend on them.
constexpr int keptHeapTopBytes = 32 << 20;  // free heap top kept instead of returned
constexpr int heapGrowthPadBytes = 8 << 20; // extra bytes asked for whenever the heap grows

// The window GLUT opens, in screen pixels: 1000 x 1000, its top-left corner
// at (100, 100) on the screen. The picture scales with the window, so
// another size changes only how large the field is shown; the viewer tests
// find things by their pixels in this size.
constexpr int windowSide = 1000;
constexpr int windowLeft = 100;
constexpr int windowTop = 100;
// The window size remembered until GLUT's first reshape replaces it, which
// comes before the first frame: nothing is ever drawn with it.
constexpr std::uint16_t sizeBeforeFirstReshape = 250;

}  // namespace

}  // namespace evoball

using namespace evoball;

int main(int argc, char** argv) {
    // A refusal costs only speed, so the results are not looked at.
    mallopt(M_TRIM_THRESHOLD, keptHeapTopBytes);
    mallopt(M_TOP_PAD, heapGrowthPadBytes);
    // GLUT takes its own standard options; the program reads none of its own.
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_DOUBLE);
    glutInitWindowSize(windowSide, windowSide);
    windowWidth = sizeBeforeFirstReshape;
    windowHeight = sizeBeforeFirstReshape;
    glutInitWindowPosition(windowLeft, windowTop);
    glutCreateWindow(argv[0]);
    initViewer();
    glutDisplayFunc(display);
    glutReshapeFunc(reshape);
    glutMouseFunc(mouse);
    glutIdleFunc(idle);
    glutMainLoop();
    return 0;
}
