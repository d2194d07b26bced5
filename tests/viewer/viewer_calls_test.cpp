// The viewer's own code, main included, linked with every OpenGL, GLU and
// GLUT function it calls wrapped by a recorder (gl_recorder.hpp): what it
// asks of GLUT and draws, call by call, without a window. The program's main
// is wrapped too, so this file's main runs the tests and a test starts the
// viewer's main by __real_main. The working folder holds copies of the test
// genotypes at the viewer's two fixed paths.
#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "controller/genotype_controller.hpp"
#include "sim/status_line.hpp"
#include "tests/support/genotype_builder.hpp"
#include "tests/support/test_support.hpp"
#include "tests/viewer/gl_recorder.hpp"
#include "tools/viewer/callbacks.hpp"
#include "tools/viewer/viewer_globals.hpp"

using namespace evoball;

#ifndef EVOBALL_TEST_DATA
#error "EVOBALL_TEST_DATA must name the folder of the test genotypes"
#endif

extern "C" int __real_main(int argc, char** argv);

extern "C" int __wrap_main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

namespace {

std::vector<std::string> namesOf(const std::vector<GlCall>& calls) {
    std::vector<std::string> names;
    for (const GlCall& call : calls) names.push_back(call.name);
    return names;
}

// The calls of one name, in order.
std::vector<GlCall> callsNamed(const std::string& name) {
    std::vector<GlCall> found;
    for (const GlCall& call : glCalls()) {
        if (call.name == name) found.push_back(call);
    }
    return found;
}

// The characters drawn with glutBitmapCharacter, in order.
std::string drawnText() {
    std::string text;
    for (const GlCall& call : callsNamed("glutBitmapCharacter")) {
        text += static_cast<char>(call.args[0]);
    }
    return text;
}

std::vector<double> floats(std::initializer_list<double> values) {
    std::vector<double> out;
    for (double v : values) out.push_back(static_cast<float>(v));
    return out;
}

Genotype bitsOfFile(const std::string& name) {
    Genotype bits{};
    std::FILE* file = std::fopen((std::string(EVOBALL_TEST_DATA) + "/" + name).c_str(), "rb");
    if (file == nullptr) {
        ADD_FAILURE() << "cannot open " << name;
        return bits;
    }
    readGenotype(file, bits);
    std::fclose(file);
    return bits;
}

// Replaces the viewer's match by one steered by the given controllers, with
// the process-wide generator and the real clock, kicked off, and resets the
// counters; the window is 1000 x 1000 and nothing is recorded yet.
void playWith(std::unique_ptr<Controller> red, std::unique_ptr<Controller> blue) {
    match = MatchState(std::move(red), std::move(blue), processRandom(), CalendarClock::real());
    match.kickOff();
    frameCounters = FrameCounters{};
    reshape(1000, 1000);
    clearGlCalls();
}

void playFixedForces() {
    playWith(std::make_unique<FixedForceController>(Vec2{3, 4}),
             std::make_unique<FixedForceController>(Vec2{0, -0.5}));
}

// The calls of one shown frame with a status text of n characters.
std::vector<std::string> shownFrame(std::size_t n) {
    std::vector<std::string> names = {"glClear", "glPushMatrix", "glColor3f", "glBegin"};
    names.insert(names.end(), 8, "glVertex3f");
    names.insert(names.end(), {"glEnd", "glPopMatrix", "glViewport", "glMatrixMode",
                               "glPushMatrix", "glLoadIdentity", "glMatrixMode", "glPushMatrix",
                               "glColor3f", "glRasterPos2f"});
    names.insert(names.end(), n, "glutBitmapCharacter");
    names.insert(names.end(), {"glPopMatrix", "glMatrixMode", "glPopMatrix", "glMatrixMode",
                               "glViewport"});
    names.insert(names.end(),
                 {"glPushMatrix", "glColor3f", "glTranslatef", "glutSolidSphere", "glPopMatrix"});
    for (int player = 0; player < 2; ++player) {
        names.insert(names.end(), {"glPushMatrix", "glColor3f", "glTranslatef", "glBegin",
                                   "glVertex3f", "glVertex3f", "glEnd", "glutSolidSphere",
                                   "glPopMatrix"});
    }
    names.push_back("glutSwapBuffers");
    return names;
}

// The calls of a frame whose step scored: the clear and the outline only.
std::vector<std::string> goalFrame() {
    std::vector<std::string> names = shownFrame(0);
    names.resize(14);  // up to the outline's glPopMatrix
    return names;
}

}  // namespace

// main, in order: GLUT set up with a double-buffered RGBA window without
// depth buffer, 1000 x 1000 at (100, 100), titled with the invocation path;
// the first kick-off and black clear colour; the four callbacks, display,
// reshape, mouse and idle, in that order; then the main loop. The recorded
// main loop returns at once, and main then returns 0.
TEST(ViewerStart, MainOpensTheWindowAndRegistersTheCallbacksInOrder) {
    clearGlCalls();
    char path[] = "/opt/games/evoball";
    char* argv[] = {path, nullptr};
    ASSERT_EQ(__real_main(1, argv), 0);
    const std::vector<std::string> expected = {
        "glutInit",       "glutInitDisplayMode", "glutInitWindowSize", "glutInitWindowPosition",
        "glutCreateWindow", "glClearColor",      "glShadeModel",       "glutDisplayFunc",
        "glutReshapeFunc", "glutMouseFunc",      "glutIdleFunc",       "glutMainLoop"};
    ASSERT_EQ(namesOf(glCalls()), expected);
    const std::vector<GlCall>& calls = glCalls();
    const unsigned mode = static_cast<unsigned>(calls[1].args[0]);
    EXPECT_EQ(mode, static_cast<unsigned>(GLUT_DOUBLE | GLUT_RGBA));
    EXPECT_EQ(mode & GLUT_DEPTH, 0u) << "no depth buffer";
    EXPECT_EQ(calls[2].args, (std::vector<double>{1000, 1000}));
    EXPECT_EQ(calls[3].args, (std::vector<double>{100, 100}));
    EXPECT_EQ(calls[4].text, "/opt/games/evoball");
    EXPECT_EQ(calls[5].args, (std::vector<double>{0, 0, 0, 0}));
    EXPECT_EQ(calls[6].args, (std::vector<double>{GL_SMOOTH}));
    EXPECT_EQ(calls[7].pointer, reinterpret_cast<const void*>(&display));
    EXPECT_EQ(calls[8].pointer, reinterpret_cast<const void*>(&reshape));
    EXPECT_EQ(calls[9].pointer, reinterpret_cast<const void*>(&mouse));
    EXPECT_EQ(calls[10].pointer, reinterpret_cast<const void*>(&idle));
    // The size remembered until the first reshape.
    EXPECT_EQ(windowWidth, 250);
    EXPECT_EQ(windowHeight, 250);
}

// The program's match is made of genotype controllers read from the two fixed
// paths, and its kick-offs seed the process-wide generator with the calendar
// time in seconds and draw four values from it. A match kicked off with a
// fixed clock, or with a generator of its own, leaves another state behind.
TEST(ViewerStart, TheMatchReadsTheFixedPathsTheRealClockAndTheProcessWideGenerator) {
    const auto* red = dynamic_cast<const GenotypeController*>(match.redController.get());
    const auto* blue = dynamic_cast<const GenotypeController*>(match.blueController.get());
    ASSERT_NE(red, nullptr);
    ASSERT_NE(blue, nullptr);
    EXPECT_EQ(red->genotype(), bitsOfFile("golden-red.txt"));
    EXPECT_EQ(blue->genotype(), bitsOfFile("golden-blue.txt"));

    processRandom().seed(12345);
    const auto before = static_cast<std::uint32_t>(std::time(nullptr));
    initViewer();
    const auto after = static_cast<std::uint32_t>(std::time(nullptr));
    bool seededWithNow = false;
    for (std::uint32_t second = before; second <= after; ++second) {
        Random expected;
        expected.seed(second);
        for (int i = 0; i < 4; ++i) expected.draw();
        seededWithNow = seededWithNow || expected.state == processRandom().state;
    }
    EXPECT_TRUE(seededWithNow) << "the kick-off did not draw from the generator seeded now";
}

// One shown frame: clear, the white outline, the status text, the white
// ball, the red player with its force line, the blue one with its line, and
// the swap. Later primitives cover earlier ones, so this order puts the blue
// player over the red and the bodies over the text.
TEST(ViewerFrame, DrawsOutlineTextBallRedBlueInThatOrderAndSwaps) {
    playFixedForces();
    display();
    const std::string text = drawnText();
    ASSERT_EQ(namesOf(glCalls()), shownFrame(text.size()));

    const std::vector<GlCall> colours = callsNamed("glColor3f");
    ASSERT_EQ(colours.size(), 5u);
    EXPECT_EQ(colours[0].args, floats({1, 1, 1}));      // outline
    EXPECT_EQ(colours[1].args, floats({0.9, 0.9, 0}));  // text, as floats
    EXPECT_EQ(colours[2].args, floats({1, 1, 1}));      // ball
    EXPECT_EQ(colours[3].args, floats({1, 0, 0}));      // red
    EXPECT_EQ(colours[4].args, floats({0, 0, 1}));      // blue

    // The outline: four segments round the 100 x 100 field.
    const std::vector<GlCall> vertices = callsNamed("glVertex3f");
    const double outline[8][2] = {{0, 0}, {100, 0}, {100, 0}, {100, 100},
                                  {100, 100}, {0, 100}, {0, 100}, {0, 0}};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(vertices[i].args, floats({outline[i][0], outline[i][1], 0})) << i;
    }
    EXPECT_EQ(callsNamed("glBegin")[0].args, (std::vector<double>{GL_LINES}));

    // The text at window pixel (10, 10) over the whole window's size.
    const std::vector<GlCall> viewports = callsNamed("glViewport");
    ASSERT_EQ(viewports.size(), 2u);
    EXPECT_EQ(viewports[0].args, (std::vector<double>{10, 10, 1000, 1000}));
    EXPECT_EQ(viewports[1].args, (std::vector<double>{0, 0, 1000, 1000}));
    EXPECT_EQ(callsNamed("glRasterPos2f")[0].args, floats({-1, -1}));

    // Bodies where the step left them, as floats; radius 2, 100 by 100.
    const std::vector<GlCall> moves = callsNamed("glTranslatef");
    ASSERT_EQ(moves.size(), 3u);
    EXPECT_EQ(moves[0].args, floats({match.ball.position.x, match.ball.position.y, 0}));
    EXPECT_EQ(moves[1].args, floats({match.red.position.x, match.red.position.y, 0}));
    EXPECT_EQ(moves[2].args, floats({match.blue.position.x, match.blue.position.y, 0}));
    for (const GlCall& sphere : callsNamed("glutSolidSphere")) {
        EXPECT_EQ(sphere.args, (std::vector<double>{2, 100, 100}));
    }
}

// The status text, character by character in the 24-pixel Times Roman font:
// the goals at the right edge, at the left edge and the steps so far, the
// current one included, as the one status line formats them.
TEST(ViewerFrame, StatusTextCharacterForCharacter) {
    const std::int32_t most = std::numeric_limits<std::int32_t>::max();
    const struct {
        FrameCounters before;
        const char* text;
    } cases[] = {
        {{0, 0, 0}, "score 0 : 0   time : 1"},
        {{41, 3, 12}, "score 3 : 12   time : 42"},
        {{most, most, 5}, "score 2147483647 : 5   time : -2147483648"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        playFixedForces();
        frameCounters = c.before;
        display();
        EXPECT_EQ(drawnText(), c.text);
        EXPECT_EQ(drawnText(), statusLine(frameCounters.rightGoals, frameCounters.leftGoals,
                                          frameCounters.steps)
                                   .data());
        for (const GlCall& character : callsNamed("glutBitmapCharacter")) {
            EXPECT_EQ(character.pointer, GLUT_BITMAP_TIMES_ROMAN_24);
        }
    }
}

// A step that scores is counted and kicked off and shows nothing: after the
// clear and the outline, no text, no bodies and no swap, so the window keeps
// the frame before. The next frame shown is one step after the kick-off, with
// the goal counted and a time two higher than the last one shown.
TEST(ViewerFrame, AGoalFrameShowsNothingAndTheNextTimeIsTwoHigher) {
    const struct {
        const char* side;
        double ballX;
        const char* nextText;
    } cases[] = {{"right", 99.0, "score 1 : 0   time : 3"}, {"left", 1.0, "score 0 : 1   time : 3"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.side);
        playFixedForces();
        display();
        ASSERT_EQ(drawnText(), "score 0 : 0   time : 1");

        match.ball.position.set(c.ballX, 50);
        clearGlCalls();
        display();
        EXPECT_EQ(namesOf(glCalls()), goalFrame());
        EXPECT_EQ(match.ball.position.x, 50.0) << "kicked off";

        clearGlCalls();
        display();
        EXPECT_EQ(drawnText(), c.nextText);
        EXPECT_EQ(callsNamed("glutSwapBuffers").size(), 1u);
        // One step after the kick-off the ball, untouched, is still at the centre.
        EXPECT_EQ(callsNamed("glTranslatef")[0].args, floats({50, 50, 0}));
    }
}

// Each player's force line is drawn in its colour, from the player's centre
// (the translation) to the centre plus its control force: 10 field units
// along the force for a player that pushes, nothing but a point for one that
// does not. Genotypes decide here: a chaser runs at the ball, the all-zero
// genotype never pushes.
TEST(ViewerFrame, ForceLinesRunTenUnitsFromEachCentreAlongItsForce) {
    const struct {
        const char* name;
        Genotype red, blue;
        bool redPushes, bluePushes;
    } cases[] = {{"two chasers", chaserGenotype(), chaserGenotype(), true, true},
                 {"red chases", chaserGenotype(), Genotype{}, true, false},
                 {"nobody pushes", Genotype{}, Genotype{}, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        playWith(std::make_unique<GenotypeController>(c.red),
                 std::make_unique<GenotypeController>(c.blue));
        display();
        const std::vector<GlCall>& calls = glCalls();
        const struct {
            const Body* player;
            Vec2 force;
            std::vector<double> colour;
            bool pushes;
        } players[] = {{&match.red, match.redForce, floats({1, 0, 0}), c.redPushes},
                       {&match.blue, match.blueForce, floats({0, 0, 1}), c.bluePushes}};
        std::size_t at = 0;
        for (const auto& p : players) {
            // The player's block: colour, translation, then the line.
            while (at < calls.size() && !(calls[at].name == "glColor3f" &&
                                          calls[at].args == p.colour)) {
                ++at;
            }
            ASSERT_LT(at + 6, calls.size());
            EXPECT_EQ(calls[at + 1].name, "glTranslatef");
            EXPECT_EQ(calls[at + 1].args,
                      floats({p.player->position.x, p.player->position.y, 0}));
            ASSERT_EQ(calls[at + 2].name, "glBegin");
            EXPECT_EQ(calls[at + 2].args, (std::vector<double>{GL_LINES}));
            const std::vector<double> tip = calls[at + 3].args;
            EXPECT_EQ(tip, floats({p.force.x, p.force.y, 0}));
            EXPECT_EQ(calls[at + 4].args, floats({0, 0, 0})) << "the line ends at the centre";
            const double length = std::hypot(tip[0], tip[1]);
            if (p.pushes) {
                EXPECT_NEAR(length, 10.0, 1e-5) << "10 units, up to the float conversion";
                // Along the push: towards the ball, from the player's centre.
                const Vec2 toBall = difference(match.ball.position, p.player->position);
                EXPECT_GT(tip[0] * toBall.x + tip[1] * toBall.y, 0.0);
            } else {
                EXPECT_EQ(length, 0.0);
            }
            at += 5;
        }
    }
}

// reshape keeps the window size truncated to 16 bits for the text's viewport
// but gives the untruncated size to the window's viewport, and maps field
// units -100 to 200 on both axes onto it.
TEST(ViewerReshape, TruncatesTheSizeTo16BitsAndSetsTheProjection) {
    const struct {
        int width, height;
    } cases[] = {{600, 300}, {65535, 1}, {65536 + 44, 70000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        playFixedForces();
        reshape(c.width, c.height);
        const double w = c.width, h = c.height;
        const double w16 = c.width & 0xFFFF, h16 = c.height & 0xFFFF;
        EXPECT_EQ(windowWidth, w16);
        EXPECT_EQ(windowHeight, h16);
        const std::vector<std::string> names = {"glViewport", "glMatrixMode", "glLoadIdentity",
                                                "gluOrtho2D", "glMatrixMode", "glLoadIdentity"};
        ASSERT_EQ(namesOf(glCalls()), names);
        const std::vector<GlCall>& calls = glCalls();
        EXPECT_EQ(calls[0].args, (std::vector<double>{0, 0, w, h}));
        EXPECT_EQ(calls[1].args, (std::vector<double>{GL_PROJECTION}));
        EXPECT_EQ(calls[3].args, (std::vector<double>{-100, 200, -100, 200}));
        EXPECT_EQ(calls[4].args, (std::vector<double>{GL_MODELVIEW}));

        clearGlCalls();
        display();
        const std::vector<GlCall> viewports = callsNamed("glViewport");
        ASSERT_EQ(viewports.size(), 2u);
        EXPECT_EQ(viewports[0].args, (std::vector<double>{10, 10, w16, h16}));
        EXPECT_EQ(viewports[1].args, (std::vector<double>{0, 0, w16, h16}));
    }
}

// Idle asks for the next frame and does nothing else; only a press of the
// right button ends the program, with status 0.
TEST(ViewerInput, IdleRedisplaysAndOnlyARightPressExits) {
    clearGlCalls();
    idle();
    EXPECT_EQ(namesOf(glCalls()), (std::vector<std::string>{"glutPostRedisplay"}));
    // In a child process: a press that wrongly ended it would end it with 0.
    const auto everyOtherPressThenSeven = [] {
        for (int button : {GLUT_LEFT_BUTTON, GLUT_MIDDLE_BUTTON, GLUT_RIGHT_BUTTON}) {
            mouse(button, GLUT_UP, 5, 5);
        }
        mouse(GLUT_LEFT_BUTTON, GLUT_DOWN, 5, 5);
        mouse(GLUT_MIDDLE_BUTTON, GLUT_DOWN, 5, 5);
        std::exit(7);
    };
    EXPECT_EXIT(everyOtherPressThenSeven(), testing::ExitedWithCode(7), "");
    EXPECT_EXIT(mouse(GLUT_RIGHT_BUTTON, GLUT_DOWN, 5, 5), testing::ExitedWithCode(0), "");
}
