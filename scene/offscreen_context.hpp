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
    OffscreenContext(int width, int height);
    ~OffscreenContext();
    OffscreenContext(const OffscreenContext&) = delete;
    OffscreenContext& operator=(const OffscreenContext&) = delete;

    bool ready() const { return error_.empty(); }
    const std::string& error() const { return error_; }

    // Waits for the drawing to finish and gives the picture, width x height
    // pixels of four bytes each, rows top first without padding.
    const std::uint8_t* finishedPixels();

    int width() const { return width_; }
    int height() const { return height_; }

private:
    void* context = nullptr;  // OSMesaContext, kept out of this header
    int width_, height_;
    std::vector<std::uint8_t> pixels;
    std::string error_;
};

}  // namespace evoball
