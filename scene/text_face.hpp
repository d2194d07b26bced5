#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace evoball {

// A font at one pixel size, its printable ASCII glyphs rendered once as
// one-bit bitmaps (crisp edges: a picture of few colours, which GIF and the
// tests like) and drawn with glBitmap, so it works in any OpenGL 1.x context,
// a window's or an offscreen one.
class TextFace {
public:
    // Loads the font file at pixelSize; on failure loaded() is false and
    // error() says why.
    TextFace(const std::string& fontFile, int pixelSize);

    bool loaded() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    int pixelSize() const { return size; }

    // Advance in pixels of the whole text.
    int width(std::string_view text) const;

    // The box of the pixels that text sets, from the pen at the start of its
    // baseline, y up; right and top are one past. Empty if it sets none.
    struct Ink {
        int left = 0, right = 0, bottom = 0, top = 0;
        bool empty = true;
    };
    Ink ink(std::string_view text) const;

    // Draws text with its baseline starting at window pixel (x, y) from the
    // lower-left corner, in the current colour. Expects a projection in
    // window pixels; characters outside printable ASCII are skipped.
    // rowsDown: the context's clip origin is at the upper left (its
    // framebuffer's rows run down the picture), where a bitmap's rows run
    // down too; the glyphs then go top row first, to the same pixels.
    void draw(int x, int y, std::string_view text, bool rowsDown = false) const;

private:
    struct Glyph {
        int width = 0, rows = 0;          // bitmap size in pixels
        int left = 0, top = 0;            // bitmap offset from the pen, y up
        int advance = 0;                  // pixels to the next pen position
        std::vector<unsigned char> bits;  // rows bottom first, one bit per pixel, MSB left
    };
    static constexpr int firstCode = 32;
    static constexpr int lastCode = 126;

    int size = 0;
    std::array<Glyph, lastCode - firstCode + 1> glyphs;
    std::string error_;

    const Glyph* glyphOf(char c) const;
};

// The font that the scene writes its caption in, from the Debian font package.
const char* sceneFontFile();

}  // namespace evoball
