#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace evoball {

// An OpenGL context that draws into memory with Mesa's software renderer,
// with no X server or display at all. Made current at construction; its
// pixels are RGBA bytes, row 0 at the top.
class OffscreenContext {
public:
    // none: drawn into OSMesa's own picture. kept: drawn into a framebuffer
    // object with the clip origin at the upper left (rowsDown), to the same
    // pixels, so that keepPicture can keep copies; OSMesa's own picture where
    // this OpenGL has neither.
    enum class PictureCopies { none, kept };

    explicit OffscreenContext(int width, int height, PictureCopies copies = PictureCopies::none);
    ~OffscreenContext();
    OffscreenContext(const OffscreenContext&) = delete;
    OffscreenContext& operator=(const OffscreenContext&) = delete;

    bool ready() const { return error_.empty(); }
    const std::string& error() const { return error_; }

    // Waits for the drawing to finish and gives the picture, width x height
    // pixels of four bytes each, rows top first without padding.
    const std::uint8_t* finishedPixels();

    // A copy of the picture drawn so far, kept inside the context (a
    // framebuffer object of the picture's format), and that copy put back in
    // place of the picture: a picture that begins as another did starts from
    // the copy instead of being drawn again. keepPicture is false when the
    // context keeps no copies (restorePicture then does nothing).
    bool keepPicture();
    void restorePicture();

    // Whether the clip origin is at the upper left: the framebuffer's rows
    // run down the picture (ScenePainter::setRowsDown).
    bool rowsDown() const { return drawn.framebuffer != 0; }

    int width() const { return width_; }
    int height() const { return height_; }

private:
    // A framebuffer object and its colour buffer, 0 for none.
    struct Target {
        unsigned framebuffer = 0, colour = 0;
    };

    void* context = nullptr;  // OSMesaContext, kept out of this header
    int width_, height_;
    std::vector<std::uint8_t> pixels;
    Target drawn;  // where the picture is drawn; none: OSMesa's own picture
    Target kept;   // the copy keepPicture made; none before it
    std::string error_;

    void drawIntoTarget();
    Target makeTarget() const;
    static void freeTarget(Target& target);
};

}  // namespace evoball
