/*
 * Turns a frame and its caption into immediate-mode OpenGL calls in two passes. A ScenePicture is
 * built first, with the status text measured in the real fonts and the score font reloaded when
 * its size changes; both passes then read only that picture. The still pass clears the window and
 * draws the first stillShapes shapes and the caption band, the moving pass the remaining shapes
 * and the text. Both passes set up the projection themselves, so the moving one can also run alone
 * over a restored copy.
 */
#include "scene/scene_painter.hpp"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "scene/scene_colours.hpp"

namespace evoball {

namespace {

// Segments of every disc's outline: round at 1000 pixels.
constexpr int discSegments = 48;

void setColour(SceneColour c) { glColor3f(c.r, c.g, c.b); }

void fillRectangle(float left, float bottom, float right, float top) {
    glBegin(GL_QUADS);
    glVertex2f(left, bottom);
    glVertex2f(right, bottom);
    glVertex2f(right, top);
    glVertex2f(left, top);
    glEnd();
}

// The unit circle's points, computed once.
struct CirclePoints {
    float x[discSegments + 1];
    float y[discSegments + 1];
    // Holds one point more than there are segments: the last repeats the first, up to rounding, so
    // a fan can close on it. Point 12 of 48 is a quarter turn, about (0, 1).
    CirclePoints() {
        const double turn = 6.283185307179586;
        for (int i = 0; i <= discSegments; ++i) {
            x[i] = static_cast<float>(std::cos(turn * i / discSegments));
            y[i] = static_cast<float>(std::sin(turn * i / discSegments));
        }
    }
};
const CirclePoints& circle() {
    static const CirclePoints points;
    return points;
}

void fillDisc(Vec2 centre, float radius) {
    const float cx = static_cast<float>(centre.x), cy = static_cast<float>(centre.y);
    const CirclePoints& unit = circle();
    glBegin(GL_TRIANGLE_FAN);
    glVertex2f(cx, cy);
    for (int i = 0; i <= discSegments; ++i) {
        glVertex2f(cx + radius * unit.x[i], cy + radius * unit.y[i]);
    }
    glEnd();
}

void strokeCircle(float cx, float cy, float radius) {
    const CirclePoints& unit = circle();
    // The loop joins its last point to the first by itself, so the repeated point is left out
    // here.
    glBegin(GL_LINE_LOOP);
    for (int i = 0; i < discSegments; ++i) {
        glVertex2f(cx + radius * unit.x[i], cy + radius * unit.y[i]);
    }
    glEnd();
}

void drawLine(float x0, float y0, float x1, float y1) {
    glBegin(GL_LINES);
    glVertex2f(x0, y0);
    glVertex2f(x1, y1);
    glEnd();
}

// The meaning of the numbers in at depends on the kind: left, bottom, right, top for a rectangle;
// centre and radius for a disc or circle; otherwise the end points or corners as x, y pairs.
void drawShape(const FieldShape& shape) {
    const float* n = shape.at;
    setColour(shape.colour);
    // Filled shapes carry width 0, which glLineWidth rejects as an invalid value. The width has to
    // be set before glBegin.
    if (shape.lineWidth > 0.0f) glLineWidth(shape.lineWidth);
    switch (shape.kind) {
        case FieldShape::Kind::rectangle:
            fillRectangle(n[0], n[1], n[2], n[3]);
            break;
        case FieldShape::Kind::disc:
            fillDisc(Vec2{n[0], n[1]}, n[2]);
            break;
        case FieldShape::Kind::circle:
            strokeCircle(n[0], n[1], n[2]);
            break;
        case FieldShape::Kind::line:
            drawLine(n[0], n[1], n[2], n[3]);
            break;
        case FieldShape::Kind::triangle:
            glBegin(GL_TRIANGLES);
            glVertex2f(n[0], n[1]);
            glVertex2f(n[2], n[3]);
            glVertex2f(n[4], n[5]);
            glEnd();
            break;
    }
}

}  // namespace

// These are the sizes scenePicture derives from a caption band of 40 pixels: 40 * 2 / 5 and 40 /
// 4. Another band height makes picture() load the fonts again.
ScenePainter::ScenePainter() { makeFonts(16, 10); }

void ScenePainter::makeFonts(int score, int statusSize) {
    scoreSize = score;
    scoreFace = std::make_unique<TextFace>(sceneFontFile(), score);
    const TextFace& status = statusFace(statusSize);
    if (!scoreFace->loaded())
        error_ = scoreFace->error();
    else if (!status.loaded())
        error_ = status.error();
}

const TextFace& ScenePainter::statusFace(int pixelSize) {
    // The first request for a size inserts an empty pointer, filled on the next line. The map owns
    // the face, so the returned reference stays good when other sizes are added.
    std::unique_ptr<TextFace>& face = statusFaces[pixelSize];
    if (!face) face = std::make_unique<TextFace>(sceneFontFile(), pixelSize);
    return *face;
}

void ScenePainter::drawCaptionLine(const CaptionLine& line, const TextFace& face, int width) {
    int lineWidth = 0;
    for (const CaptionPiece& piece : line.pieces) lineWidth += face.width(piece.text);
    // A line wider than the window starts at the left edge and runs off the right. One of 200
    // pixels in a window of 800 starts at 300.
    int x = std::max(0, (width - lineWidth) / 2);
    for (const CaptionPiece& piece : line.pieces) {
        setColour(piece.colour);
        face.draw(x, line.baseline, piece.text, rowsDown);
        x += face.width(piece.text);
    }
}

ScenePicture ScenePainter::picture(const SceneFrame& frame, const SceneCaption& caption, int width,
                                   int height) {
    // Measuring at a new size loads that face into statusFaces, so the text is later drawn with
    // the same face that it was fitted with.
    const TextMeasure measure = [this](std::string_view text, int size) { return statusFace(size).width(text); };
    ScenePicture picture = scenePicture(frame, caption, width, height, &measure);
    if (scoreSize != picture.score.pixelSize) makeFonts(picture.score.pixelSize, picture.status.pixelSize);
    return picture;
}

namespace {

// Flat drawing over the whole window in window pixels, the model-view the
// identity.
void setUpWindow(int width, int height) {
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_LIGHTING);
    glShadeModel(GL_FLAT);
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // One unit is one pixel, with y counting up from the bottom of the picture; caption baselines
    // and the band's rectangle rely on this.
    glOrtho(0.0, width, 0.0, height, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void drawShapes(const ScenePicture& picture, std::size_t from, std::size_t to) {
    const FieldLayout& layout = picture.layout;
    glPushMatrix();
    // Vertices are scaled first and then moved: with origin 20 and scale 5, field x 50 lands on
    // pixel 270. Line widths are not scaled and stay in pixels. The pop brings back window pixels
    // for the caption.
    glTranslated(layout.originX, layout.originY, 0.0);
    glScaled(layout.scale, layout.scale, 1.0);
    for (std::size_t i = from; i < to; ++i) drawShape(picture.field[i]);
    glPopMatrix();
}

}  // namespace

void ScenePainter::draw(const SceneFrame& frame, const SceneCaption& caption, int width,
                        int height) {
    // Built once for both passes, so they agree on the layout and on which of them draws the
    // score.
    const ScenePicture shown = picture(frame, caption, width, height);
    drawStill(shown);
    drawMoving(shown);
}

void ScenePainter::drawStill(const SceneFrame& frame, const SceneCaption& caption, int width,
                             int height) {
    drawStill(picture(frame, caption, width, height));
}

void ScenePainter::drawMoving(const SceneFrame& frame, const SceneCaption& caption, int width,
                              int height) {
    drawMoving(picture(frame, caption, width, height));
}

void ScenePainter::drawStill(const ScenePicture& picture) {
    const int width = picture.width, height = picture.height;
    setUpWindow(width, height);
    glClearColor(backgroundColour.r, backgroundColour.g, backgroundColour.b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    drawShapes(picture, 0, picture.stillShapes);
    // Without a usable font the picture is the shapes alone, with neither band nor text.
    if (!ready()) return;
    setColour(captionBandColour);
    fillRectangle(0.0f, static_cast<float>(height - picture.layout.captionHeight),
                  static_cast<float>(width), static_cast<float>(height));
    if (scoreIsStill(picture)) drawCaptionLine(picture.score, *scoreFace, width);
}

bool ScenePainter::sameStillPicture(const SceneFrame& a, const SceneFrame& b) {
    // The still shapes depend only on the field size and the score text only on the goals. Window
    // size is not compared, so a caller has to redraw the still part itself when that changes.
    return a.fieldSize.x == b.fieldSize.x && a.fieldSize.y == b.fieldSize.y &&
           a.redGoals == b.redGoals && a.blueGoals == b.blueGoals;
}

// The score is drawn after the moving shapes; where it lies inside the
// band's rows, which they never reach, it may as well be drawn before them.
bool ScenePainter::scoreIsStill(const ScenePicture& picture) const {
    if (!ready()) return false;
    const int bandBottom = picture.height - picture.layout.captionHeight;
    for (const CaptionPiece& piece : picture.score.pieces) {
        const TextFace::Ink ink = scoreFace->ink(piece.text);
        // The ink's bottom is an offset from the baseline. With height 600 and a band of 40, the
        // baseline is 580 and the band starts at 560, so ink may reach 20 pixels below the
        // baseline.
        if (!ink.empty && picture.score.baseline + ink.bottom < bandBottom) return false;
    }
    return true;
}

void ScenePainter::drawMoving(const ScenePicture& picture) {
    const int width = picture.width, height = picture.height;
    setUpWindow(width, height);
    // The band covers its rows whole (its edges lie between pixel rows), so
    // the moving shapes, drawn after it, are kept to the rows below it: the
    // pixels are those of the shapes drawn first and the band over them.
    // The scissor box counts the framebuffer's rows, which may run down.
    if (ready()) {
        // A band taller than the window is cut to its height, since glScissor refuses a negative
        // box height.
        const int band = std::min(height, picture.layout.captionHeight);
        glEnable(GL_SCISSOR_TEST);
        // With height 600 and a band of 40, the box covers rows 0 to 559 when rows run up, and 40
        // to 599 when they run down.
        glScissor(0, rowsDown ? band : 0, width, height - band);
    }
    drawShapes(picture, picture.stillShapes, picture.field.size());
    // The text drawn next lies in the band, outside the box. The scissor would also clip the
    // glClear of a later still pass.
    glDisable(GL_SCISSOR_TEST);
    if (!ready()) return;
    if (!scoreIsStill(picture)) drawCaptionLine(picture.score, *scoreFace, width);
    drawCaptionLine(picture.status, statusFace(picture.status.pixelSize), width);
}

}  // namespace evoball
