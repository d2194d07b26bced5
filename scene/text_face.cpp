#include "scene/text_face.hpp"

#include <GL/gl.h>

#include <algorithm>
#include <vector>
#include <ft2build.h>
#include FT_FREETYPE_H

namespace evoball {

#ifndef EVOBALL_FONT_FILE
#error "EVOBALL_FONT_FILE must name the caption's TrueType font"
#endif

const char* sceneFontFile() { return EVOBALL_FONT_FILE; }

TextFace::TextFace(const std::string& fontFile, int pixelSize) : size(pixelSize) {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        error_ = "cannot start FreeType";
        return;
    }
    FT_Face face = nullptr;
    if (FT_New_Face(library, fontFile.c_str(), 0, &face) != 0) {
        error_ = "cannot load the font '" + fontFile + "'";
        FT_Done_FreeType(library);
        return;
    }
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize));
    for (int code = firstCode; code <= lastCode; ++code) {
        Glyph& glyph = glyphs[code - firstCode];
        if (FT_Load_Char(face, static_cast<FT_ULong>(code),
                         FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) != 0) {
            continue;  // drawn as nothing
        }
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        glyph.width = static_cast<int>(bitmap.width);
        glyph.rows = static_cast<int>(bitmap.rows);
        glyph.left = slot->bitmap_left;
        glyph.top = slot->bitmap_top;
        glyph.advance = static_cast<int>(slot->advance.x >> 6);  // 26.6 fixed point
        const int rowBytes = (glyph.width + 7) / 8;
        glyph.bits.resize(static_cast<std::size_t>(rowBytes) * glyph.rows);
        // FreeType stores rows top first, glBitmap bottom first.
        for (int row = 0; row < glyph.rows; ++row) {
            const unsigned char* source = bitmap.buffer + static_cast<long>(row) * bitmap.pitch;
            unsigned char* target =
                glyph.bits.data() + static_cast<std::size_t>(glyph.rows - 1 - row) * rowBytes;
            for (int b = 0; b < rowBytes; ++b) target[b] = source[b];
        }
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}

const TextFace::Glyph* TextFace::glyphOf(char c) const {
    const int code = static_cast<unsigned char>(c);
    if (code < firstCode || code > lastCode) return nullptr;
    return &glyphs[code - firstCode];
}

int TextFace::width(std::string_view text) const {
    int total = 0;
    for (const char c : text) {
        if (const Glyph* glyph = glyphOf(c)) total += glyph->advance;
    }
    return total;
}

TextFace::Ink TextFace::ink(std::string_view text) const {
    Ink box;
    int pen = 0;
    for (const char c : text) {
        const Glyph* glyph = glyphOf(c);
        if (glyph == nullptr) continue;
        if (glyph->width > 0 && glyph->rows > 0) {
            const int left = pen + glyph->left, bottom = glyph->top - glyph->rows;
            box.left = box.empty ? left : std::min(box.left, left);
            box.right = box.empty ? left + glyph->width : std::max(box.right, left + glyph->width);
            box.bottom = box.empty ? bottom : std::min(box.bottom, bottom);
            box.top = box.empty ? glyph->top : std::max(box.top, glyph->top);
            box.empty = false;
        }
        pen += glyph->advance;
    }
    return box;
}

void TextFace::draw(int x, int y, std::string_view text, bool rowsDown) const {
    // The glyphs are set into one bitmap, drawn with one glBitmap: OpenGL
    // draws a few large bitmaps much faster than many small ones, and the
    // pixels are the same (each glyph's set bits, in one colour).
    const Ink box = ink(text);
    const int left = box.left, bottom = box.bottom, top = box.top;
    const int width = box.right - left, rows = top - bottom;
    const int rowBytes = (width + 7) / 8;
    std::vector<unsigned char> bits(static_cast<std::size_t>(rowBytes) * rows);
    int pen = 0;
    for (const char c : text) {
        const Glyph* glyph = glyphOf(c);
        if (glyph == nullptr) continue;
        const int glyphBytes = (glyph->width + 7) / 8;
        const int glyphLeft = pen + glyph->left - left, glyphBottom = glyph->top - glyph->rows - bottom;
        for (int row = 0; row < glyph->rows; ++row) {
            // Rows bottom first; with the rows running down, top first.
            const int at = rowsDown ? rows - 1 - (glyphBottom + row) : glyphBottom + row;
            unsigned char* target = bits.data() + static_cast<std::size_t>(at) * rowBytes;
            const unsigned char* source = glyph->bits.data() + static_cast<std::size_t>(row) * glyphBytes;
            for (int column = 0; column < glyph->width; ++column) {
                if ((source[column / 8] >> (7 - column % 8)) & 1) {
                    const int bit = glyphLeft + column;
                    target[bit / 8] = static_cast<unsigned char>(target[bit / 8] | (0x80 >> (bit % 8)));
                }
            }
        }
        pen += glyph->advance;
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // The raster position must be valid (inside the viewport) when set; the
    // bitmap then moves it by the text's advance, wherever that leads. The
    // bitmap's first row goes at the box's bottom, or with the rows running
    // down, at its top.
    glRasterPos2i(x, y);
    glBitmap(width, rows, static_cast<GLfloat>(-left), static_cast<GLfloat>(rowsDown ? top : -bottom),
             static_cast<GLfloat>(pen), 0.0f, bits.empty() ? nullptr : bits.data());
}

}  // namespace evoball
