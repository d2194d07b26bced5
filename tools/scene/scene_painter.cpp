/*
 * Draws one frame of a match with OpenGL's immediate mode: the field, ball trail, force arrows and
 * discs in field units, then the caption band in pixels. draw() fits the field to the window,
 * rebuilds the fonts if the band's height changed, sets up a projection of one unit per pixel and
 * scales to field units for the field part alone. Depth testing is off, so the drawing order
 * decides what covers what.
 */
#include "tools/scene/scene_painter.hpp"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "tools/scene/caption_text.hpp"
#include "tools/scene/field_layout.hpp"
#include "tools/scene/scene_colours.hpp"

namespace evoball {

namespace {

// Segments of every disc's outline: round at 1000 pixels.
constexpr int discSegments = 48;

// Field units of arrow per unit of force: a full force of 10 draws an arrow
// of 8 field units, four player radii, from the player's centre.
constexpr float arrowPerForce = 0.8f;
constexpr float arrowHeadLength = 2.2f;  // field units
constexpr float arrowHeadWidth = 1.6f;   // field units, half of it each side
constexpr float arrowLineWidth = 3.0f;   // pixels

// Width of the coloured goal marks just outside each goal line, field units.
constexpr float goalMarkWidth = 1.0f;
constexpr float wallLineWidth = 2.0f;        // pixels
constexpr float centreCircleRadius = 12.0f;  // field units

// The oldest trail disc has this share of the ball's radius, the newest
// trailLargest of it; the shade fades from the grass to trailColour alike.
constexpr float trailSmallest = 0.25f;
constexpr float trailLargest = 0.7f;
constexpr float trailStrongest = 0.7f;  // share of trailColour in the newest disc

void setColour(SceneColour c) { glColor3f(c.r, c.g, c.b); }

SceneColour mix(SceneColour from, SceneColour to, float share) {
    return {from.r + (to.r - from.r) * share, from.g + (to.g - from.g) * share,
            from.b + (to.b - from.b) * share};
}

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
    // One point more than there are segments: the last repeats the first, so that a triangle fan
    // closes into a full disc.
    float x[discSegments + 1];
    float y[discSegments + 1];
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
    glBegin(GL_LINE_LOOP);
    // GL_LINE_LOOP joins the last point to the first itself, so the repeated point is left out.
    for (int i = 0; i < discSegments; ++i) {
        glVertex2f(cx + radius * unit.x[i], cy + radius * unit.y[i]);
    }
    glEnd();
}

// An arrow from the player's centre along its force; none for a zero force.
void drawArrow(Vec2 from, Vec2 force, SceneColour colour) {
    const float fx = static_cast<float>(force.x) * arrowPerForce;
    const float fy = static_cast<float>(force.y) * arrowPerForce;
    const float length = std::sqrt(fx * fx + fy * fy);
    // Written as a negation so that a NaN length is turned away as well as zero, which the next
    // line would divide by.
    if (!(length > 0.0f)) return;
    const float ux = fx / length, uy = fy / length;  // along the arrow
    const float x0 = static_cast<float>(from.x), y0 = static_cast<float>(from.y);
    const float tipX = x0 + fx, tipY = y0 + fy;
    // The shaft ends where the head begins, so its blunt end does not show at the tip. A force of
    // (6, 8) gives an offset of (4.8, 6.4), length 8 and direction (0.6, 0.8); the head's base
    // lies 2.2 back from the tip, at (3.48, 4.64) from the centre.
    const float baseX = tipX - ux * arrowHeadLength, baseY = tipY - uy * arrowHeadLength;
    const float half = arrowHeadWidth;
    setColour(colour);
    // glLineWidth ignores the matrix, so the shaft keeps its pixel width at any scale while the
    // head grows with the field.
    glLineWidth(arrowLineWidth);
    glBegin(GL_LINES);
    glVertex2f(x0, y0);
    glVertex2f(baseX, baseY);
    glEnd();
    glBegin(GL_TRIANGLES);
    glVertex2f(tipX, tipY);
    glVertex2f(baseX - uy * half, baseY + ux * half);
    glVertex2f(baseX + uy * half, baseY - ux * half);
    glEnd();
}

void drawField(const SceneFrame& frame) {
    const float w = static_cast<float>(frame.fieldSize.x);
    const float h = static_cast<float>(frame.fieldSize.y);
    setColour(grassColour);
    fillRectangle(0.0f, 0.0f, w, h);
    setColour(markingColour);
    glLineWidth(wallLineWidth);
    glBegin(GL_LINES);
    glVertex2f(w / 2.0f, 0.0f);
    glVertex2f(w / 2.0f, h);
    glEnd();
    strokeCircle(w / 2.0f, h / 2.0f, centreCircleRadius);
    setColour(wallColour);
    // Walls run only along the bottom and the top; the left and right edges carry the goal marks
    // instead.
    glBegin(GL_LINES);
    glVertex2f(0.0f, 0.0f);
    glVertex2f(w, 0.0f);
    glVertex2f(0.0f, h);
    glVertex2f(w, h);
    glEnd();
    // Red scores over the left edge, blue over the right one.
    setColour(redColour);
    fillRectangle(-goalMarkWidth, 0.0f, 0.0f, h);
    setColour(blueColour);
    fillRectangle(w, 0.0f, w + goalMarkWidth, h);
}

void drawTrail(const SceneFrame& frame) {
    const BallTrail& trail = frame.trail;
    // Runs from oldest to newest, so newer discs lie over older ones. With four points the ages
    // are 0.25, 0.5, 0.75 and 1: the first disc has 0.25 + 0.45 * 0.25 = 0.3625 of the ball's
    // radius, the last 0.7. An empty trail never reaches the division.
    for (std::size_t i = 0; i < trail.count; ++i) {
        const float age = static_cast<float>(i + 1) / static_cast<float>(trail.count);  // 1: newest
        setColour(mix(grassColour, trailColour, trailStrongest * age));
        const float share = trailSmallest + (trailLargest - trailSmallest) * age;
        fillDisc(trail.points[i], static_cast<float>(frame.ballRadius) * share);
    }
}

}  // namespace

// Loads fonts for a band of 40 pixels straight away, so a font that cannot be loaded shows in
// error_ before the first draw().
ScenePainter::ScenePainter() { makeFonts(40); }

// Replaces the score's face, while status faces already loaded stay available by size. Sizes round
// down: a band of 50 pixels gives a score of 20 and a status line of 12.
void ScenePainter::makeFonts(int captionHeight) {
    fontsForBand = captionHeight;
    // The score takes two fifths of the band and the status line a quarter.
    scoreFace = std::make_unique<TextFace>(sceneFontFile(), captionHeight * 2 / 5);
    const TextFace& status = statusFace(captionHeight / 4);
    if (!scoreFace->loaded())
        error_ = scoreFace->error();
    else if (!status.loaded())
        error_ = status.error();
}

const TextFace& ScenePainter::statusFace(int pixelSize) {
    // Each size is loaded on first use and then kept, because fitting the status line may measure
    // it at more than one size in every frame.
    std::unique_ptr<TextFace>& face = statusFaces[pixelSize];
    if (!face) face = std::make_unique<TextFace>(sceneFontFile(), pixelSize);
    return *face;
}

void ScenePainter::drawCaption(const SceneFrame& frame, const SceneCaption& caption, int width,
                               int height, int captionHeight) {
    setColour(captionBandColour);
    fillRectangle(0.0f, static_cast<float>(height - captionHeight), static_cast<float>(width),
                  static_cast<float>(height));

    // The score is drawn in three pieces because each has its own colour; side by side they read
    // as scoreText() writes it.
    const std::string red = "red " + std::to_string(frame.redGoals);
    const std::string middle = " : ";
    const std::string blue = std::to_string(frame.blueGoals) + " blue";
    const int scoreWidth =
        scoreFace->width(red) + scoreFace->width(middle) + scoreFace->width(blue);
    // Centred, but a score wider than the window starts at the left edge so that its beginning
    // stays visible.
    int x = std::max(0, (width - scoreWidth) / 2);
    const int scoreBaseline = height - captionHeight / 2;
    setColour(redColour);
    scoreFace->draw(x, scoreBaseline, red);
    x += scoreFace->width(red);
    setColour(textColour);
    scoreFace->draw(x, scoreBaseline, middle);
    x += scoreFace->width(middle);
    setColour(blueColour);
    scoreFace->draw(x, scoreBaseline, blue);

    const StatusLayout status =
        layoutStatus(frame, caption, width, captionHeight / 4,
                     [this](std::string_view text, int size) { return statusFace(size).width(text); });
    const TextFace& face = statusFace(status.pixelSize);
    setColour(textColour);
    face.draw(std::max(0, (width - face.width(status.text)) / 2),
              height - captionHeight + captionHeight / 6, status.text);
}

void ScenePainter::draw(const SceneFrame& frame, const SceneCaption& caption, int width,
                        int height) {
    const FieldLayout layout = layoutField(width, height, frame.fieldSize);
    if (layout.captionHeight != fontsForBand) makeFonts(layout.captionHeight);

    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_LIGHTING);
    glShadeModel(GL_FLAT);
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0.0, width, 0.0, height, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(backgroundColour.r, backgroundColour.g, backgroundColour.b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);

    // Up to the matching glPopMatrix coordinates are field units; the caption afterwards needs
    // plain pixels again.
    glPushMatrix();
    glTranslated(layout.originX, layout.originY, 0.0);
    glScaled(layout.scale, layout.scale, 1.0);
    drawField(frame);
    if (caption.showTrail) drawTrail(frame);
    const TraceRow& s = frame.state;
    // Arrows come before the discs, so the start of each shaft is hidden under its own player. The
    // ball comes last so that no player covers it.
    drawArrow(s.redPosition, s.redForce, redArrowColour);
    drawArrow(s.bluePosition, s.blueForce, blueArrowColour);
    setColour(redColour);
    fillDisc(s.redPosition, static_cast<float>(frame.playerRadius));
    setColour(blueColour);
    fillDisc(s.bluePosition, static_cast<float>(frame.playerRadius));
    setColour(ballColour);
    fillDisc(s.ballPosition, static_cast<float>(frame.ballRadius));
    glPopMatrix();

    // When ready() is false the match is still drawn, only without its caption band.
    if (ready()) drawCaption(frame, caption, width, height, layout.captionHeight);
}

}  // namespace evoball
