// evoball: one GLUT window in which two genotype-steered players play ball.
#include <GL/freeglut.h>

#include "controller/fixed_path_match.hpp"
#include "viewer/callbacks.hpp"
#include "viewer/viewer_globals.hpp"

MatchState match = fixedPathMatch();

int main(int argc, char** argv) {
    // GLUT takes its own standard options; the program reads none of its own.
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_DOUBLE);
    glutInitWindowSize(1000, 1000);
    windowWidth = 250;
    windowHeight = 250;
    glutInitWindowPosition(100, 100);
    glutCreateWindow(argv[0]);
    initViewer();
    glutDisplayFunc(display);
    glutReshapeFunc(reshape);
    glutMouseFunc(mouse);
    glutIdleFunc(idle);
    glutMainLoop();
    return 0;
}
