#include "scene/scene_shapes.hpp"

#include <cmath>

#include "scene/caption_text.hpp"

namespace evoball {

namespace {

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

SceneColour mix(SceneColour from, SceneColour to, float share) {
    return {from.r + (to.r - from.r) * share, from.g + (to.g - from.g) * share,
            from.b + (to.b - from.b) * share};
}

using Kind = FieldShape::Kind;

void add(std::vector<FieldShape>& shapes, Kind kind, SceneColour colour, float lineWidth,
         std::initializer_list<float> numbers) {
    FieldShape shape;
    shape.kind = kind;
    shape.colour = colour;
    shape.lineWidth = lineWidth;
    int i = 0;
    for (const float n : numbers) shape.at[i++] = n;
    shapes.push_back(shape);
}

void addDisc(std::vector<FieldShape>& shapes, SceneColour colour, Vec2 centre, float radius) {
    add(shapes, Kind::disc, colour, 0.0f,
        {static_cast<float>(centre.x), static_cast<float>(centre.y), radius});
}

// An arrow from the player's centre along its force; none for a zero force.
void addArrow(std::vector<FieldShape>& shapes, Vec2 from, Vec2 force, SceneColour colour) {
    const float fx = static_cast<float>(force.x) * arrowPerForce;
    const float fy = static_cast<float>(force.y) * arrowPerForce;
    const float length = std::sqrt(fx * fx + fy * fy);
    if (!(length > 0.0f)) return;
    const float ux = fx / length, uy = fy / length;  // along the arrow
    const float x0 = static_cast<float>(from.x), y0 = static_cast<float>(from.y);
    const float tipX = x0 + fx, tipY = y0 + fy;
    const float baseX = tipX - ux * arrowHeadLength, baseY = tipY - uy * arrowHeadLength;
    const float half = arrowHeadWidth;
    add(shapes, Kind::line, colour, arrowLineWidth, {x0, y0, baseX, baseY});
    add(shapes, Kind::triangle, colour, 0.0f,
        {tipX, tipY, baseX - uy * half, baseY + ux * half, baseX + uy * half, baseY - ux * half});
}

void addField(std::vector<FieldShape>& shapes, const SceneFrame& frame) {
    const float w = static_cast<float>(frame.fieldSize.x);
    const float h = static_cast<float>(frame.fieldSize.y);
    add(shapes, Kind::rectangle, grassColour, 0.0f, {0.0f, 0.0f, w, h});
    add(shapes, Kind::line, markingColour, wallLineWidth, {w / 2.0f, 0.0f, w / 2.0f, h});
    add(shapes, Kind::circle, markingColour, wallLineWidth,
        {w / 2.0f, h / 2.0f, centreCircleRadius});
    add(shapes, Kind::line, wallColour, wallLineWidth, {0.0f, 0.0f, w, 0.0f});
    add(shapes, Kind::line, wallColour, wallLineWidth, {0.0f, h, w, h});
    // Each goal line in the colour of the side that defends it: blue kicks
    // off near the left edge and red scores over it, red near the right.
    add(shapes, Kind::rectangle, blueColour, 0.0f, {-goalMarkWidth, 0.0f, 0.0f, h});
    add(shapes, Kind::rectangle, redColour, 0.0f, {w, 0.0f, w + goalMarkWidth, h});
}

void addTrail(std::vector<FieldShape>& shapes, const SceneFrame& frame) {
    const BallTrail& trail = frame.trail;
    for (std::size_t i = 0; i < trail.count; ++i) {
        const float age = static_cast<float>(i + 1) / static_cast<float>(trail.count);  // 1: newest
        const float share = trailSmallest + (trailLargest - trailSmallest) * age;
        addDisc(shapes, mix(grassColour, trailColour, trailStrongest * age), trail.points[i],
                static_cast<float>(frame.ballRadius) * share);
    }
}

}  // namespace

ScenePicture scenePicture(const SceneFrame& frame, const SceneCaption& caption, int width,
                          int height, const TextMeasure* statusMeasure) {
    ScenePicture picture;
    picture.width = width;
    picture.height = height;
    picture.layout = layoutField(width, height, frame.fieldSize);

    std::vector<FieldShape>& shapes = picture.field;
    addField(shapes, frame);
    picture.stillShapes = shapes.size();
    if (caption.showTrail) addTrail(shapes, frame);
    const TraceRow& s = frame.state;
    addArrow(shapes, s.redPosition, s.redForce, redArrowColour);
    addArrow(shapes, s.bluePosition, s.blueForce, blueArrowColour);
    addDisc(shapes, redColour, s.redPosition, static_cast<float>(frame.playerRadius));
    addDisc(shapes, blueColour, s.bluePosition, static_cast<float>(frame.playerRadius));
    addDisc(shapes, ballColour, s.ballPosition, static_cast<float>(frame.ballRadius));

    // The score takes two fifths of the band and the status line a quarter.
    const int band = picture.layout.captionHeight;
    picture.score.pixelSize = band * 2 / 5;
    picture.score.baseline = height - band / 2;
    picture.score.pieces = {{redColour, "red " + std::to_string(frame.redGoals)},
                            {textColour, " : "},
                            {blueColour, std::to_string(frame.blueGoals) + " blue"}};
    picture.status.pixelSize = band / 4;
    picture.status.baseline = height - band + band / 6;
    if (statusMeasure != nullptr) {
        const StatusLayout fitted = layoutStatus(frame, caption, width, band / 4, *statusMeasure);
        picture.status.pixelSize = fitted.pixelSize;
        picture.status.pieces = {{textColour, fitted.text}};
    } else {
        picture.status.pieces = {{textColour, statusText(frame, caption)}};
    }
    return picture;
}

}  // namespace evoball
