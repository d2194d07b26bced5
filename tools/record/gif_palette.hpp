#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace evoball {

// A palette of at most 256 colours fitted to one picture, and the picture as
// indexes into it. A picture of 256 colours or fewer (the scene's flat
// colours and trail shades always are) keeps every colour exactly, and the
// colours it shares with the picture fitted before keep their indexes; past
// 256 the most frequent colours are kept and every other pixel takes the
// nearest of them.
struct PalettePicture {
    std::array<std::uint32_t, 256> palette{};  // 0xAARRGGBB, alpha always 0xFF
    int colours = 0;                           // entries in use
    std::vector<std::uint8_t> indexes;         // one per pixel, rows top first
};

// rgba: width x height pixels of four bytes (red, green, blue, ignored),
// rows top first without padding. out holds the previous picture's palette,
// or none (colours 0) for the first picture.
void fitPalette(const std::uint8_t* rgba, int width, int height, PalettePicture& out);

}  // namespace evoball
