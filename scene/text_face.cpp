#include "scene/text_face.hpp"

#include <GL/gl.h>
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
        glyph.topFirstBits.resize(glyph.bits.size());
        // FreeType stores rows top first, glBitmap bottom first.
        for (int row = 0; row < glyph.rows; ++row) {
            const unsigned char* source = bitmap.buffer + static_cast<long>(row) * bitmap.pitch;
            unsigned char* target =
                glyph.bits.data() + static_cast<std::size_t>(glyph.rows - 1 - row) * rowBytes;
            unsigned char* topFirst = glyph.topFirstBits.data() + static_cast<std::size_t>(row) * rowBytes;
            for (int b = 0; b < rowBytes; ++b) target[b] = topFirst[b] = source[b];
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

void TextFace::draw(int x, int y, std::string_view text, bool rowsDown) const {
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // The raster position must be valid (inside the viewport) when set; each
    // glBitmap then moves it by the glyph's advance, wherever that leads.
    glRasterPos2i(x, y);
    for (const char c : text) {
        const Glyph* glyph = glyphOf(c);
        if (glyph == nullptr) continue;
        // The bitmap's first row goes where the glyph's bottom row is, or
        // with the rows running down, its top row.
        const std::vector<unsigned char>& bits = rowsDown ? glyph->topFirstBits : glyph->bits;
        const int firstRow = rowsDown ? glyph->top : glyph->rows - glyph->top;
        glBitmap(glyph->width, glyph->rows, static_cast<GLfloat>(-glyph->left),
                 static_cast<GLfloat>(firstRow), static_cast<GLfloat>(glyph->advance), 0.0f,
                 bits.empty() ? nullptr : bits.data());
    }
}

}  // namespace evoball
