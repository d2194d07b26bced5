#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>

#include "scene/scene_frame.hpp"
#include "scene/scene_shapes.hpp"
#include "scene/text_face.hpp"

namespace evoball {

// Draws one picture of the match (scene_shapes.hpp) with plain OpenGL 1.x
// calls into whatever context is current, a GLUT window's or an offscreen
// one: the field filling the window below a caption band, the goal lines in
// the colours of the sides that score there (red's at the left edge, blue's
// at the right), the ball's fading trail, each player's force as an arrow,
// the players and the ball as filled discs, and the score and status lines at
// the top. It reads the frame and changes nothing else; the fonts follow the
// window's height.
class ScenePainter {
public:
    // Loads the caption font at a first size; check ready() before drawing.
    ScenePainter();

    bool ready() const { return error_.empty(); }
    const std::string& error() const { return error_; }

    // Draws the whole window of width x height pixels and leaves the viewport
    // over it, the projection in window pixels and the model-view identity.
    void draw(const SceneFrame& frame, const SceneCaption& caption, int width, int height);

    // The same picture in two parts, for a caller that keeps a copy of the
    // first: drawStill draws what the pictures of a match at this size hold
    // alike until a goal (the background, the field's grass, lines and goal
    // marks, the caption band, and the score where it lies inside the band's
    // rows), drawMoving the rest over it (the trail, the arrows, the players,
    // the ball and the rest of the caption's text). drawStill then
    // drawMoving gives draw's pixels; so does drawMoving over a copy of what
    // drawStill drew for a frame with the same still picture.
    void drawStill(const SceneFrame& frame, const SceneCaption& caption, int width, int height);
    void drawMoving(const SceneFrame& frame, const SceneCaption& caption, int width, int height);
    // Whether two frames have the same still picture at one size: the same
    // field and score.
    static bool sameStillPicture(const SceneFrame& a, const SceneFrame& b);

    // For a context whose clip origin is at the upper left (its framebuffer's
    // rows run down the picture; OffscreenContext::rowsDown): the same
    // picture, drawn to the same pixels.
    void setRowsDown(bool down) { rowsDown = down; }

private:
    bool rowsDown = false;
    int scoreSize = 0;  // pixel size of the score's face
    std::unique_ptr<TextFace> scoreFace;
    // The status line's font at each pixel size it was set in: it shrinks
    // to fit a narrow window.
    std::map<int, std::unique_ptr<TextFace>> statusFaces;
    std::string error_;

    ScenePicture picture(const SceneFrame& frame, const SceneCaption& caption, int width, int height);
    void drawStill(const ScenePicture& picture);
    void drawMoving(const ScenePicture& picture);
    bool scoreIsStill(const ScenePicture& picture) const;
    void makeFonts(int scoreSize, int statusSize);
    const TextFace& statusFace(int pixelSize);
    void drawCaptionLine(const CaptionLine& line, const TextFace& face, int width);
};

}  // namespace evoball
