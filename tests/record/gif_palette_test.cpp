// A GIF palette fitted to the picture keeps a picture of up to 256 colours
// exactly and maps the rest of a richer one to the nearest kept colour.
#include "tools/record/gif_palette.hpp"

#include <gtest/gtest.h>

#include <vector>

using namespace evoball;

namespace {

std::uint32_t colourOf(const std::vector<std::uint8_t>& rgba, std::size_t i) {
    return 0xFF000000u | (std::uint32_t{rgba[4 * i]} << 16) |
           (std::uint32_t{rgba[4 * i + 1]} << 8) | rgba[4 * i + 2];
}

}  // namespace

TEST(GifPalette, KeepsUpTo256ColoursExactly) {
    for (const int colours : {1, 2, 37, 256}) {
        const int width = 64, height = 40;
        std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
        for (int i = 0; i < width * height; ++i) {
            const int c = (i * 7) % colours;  // every colour used, unevenly placed
            rgba[4 * i] = static_cast<std::uint8_t>(c);
            rgba[4 * i + 1] = static_cast<std::uint8_t>(255 - c);
            rgba[4 * i + 2] = static_cast<std::uint8_t>(c * 3);
            rgba[4 * i + 3] = 0x5A;  // alpha is not part of the colour
        }
        PalettePicture out;
        fitPalette(rgba.data(), width, height, out);
        EXPECT_EQ(out.colours, colours);
        for (int i = 0; i < width * height; ++i) {
            ASSERT_EQ(out.palette[out.indexes[i]], colourOf(rgba, i)) << "pixel " << i;
        }
    }
}

TEST(GifPalette, KeepsTheMostFrequentColoursAndMapsTheRestToTheNearest) {
    // 300 colours: 256 grey levels used 4 times each, 44 rare reds used once,
    // each a little off a grey.
    std::vector<std::uint8_t> rgba;
    auto add = [&](int r, int g, int b) {
        rgba.insert(rgba.end(), {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                                 static_cast<std::uint8_t>(b), 255});
    };
    for (int level = 0; level < 256; ++level) {
        for (int k = 0; k < 4; ++k) add(level, level, level);
    }
    for (int rare = 0; rare < 44; ++rare) add(rare * 5 + 3, rare * 5, rare * 5);
    const int count = static_cast<int>(rgba.size() / 4);
    PalettePicture out;
    fitPalette(rgba.data(), count, 1, out);
    EXPECT_EQ(out.colours, 256);
    for (int i = 0; i < 1024; ++i) ASSERT_EQ(out.palette[out.indexes[i]], colourOf(rgba, i));
    for (int rare = 0; rare < 44; ++rare) {
        // Nearest of the greys to (5r + 3, 5r, 5r) is 5r + 1.
        const std::uint32_t grey = static_cast<std::uint32_t>(rare * 5 + 1);
        EXPECT_EQ(out.palette[out.indexes[1024 + rare]],
                  0xFF000000u | grey << 16 | grey << 8 | grey)
            << "rare colour " << rare;
    }
}

TEST(GifPalette, ColoursSharedWithThePreviousPictureKeepTheirIndexes) {
    // Four colours, then the same picture with one of them gone and two new.
    const std::vector<std::uint8_t> first = {10, 0, 0, 255, 20, 0, 0, 255, 30, 0, 0, 255,
                                             40, 0, 0, 255, 40, 0, 0, 255, 40, 0, 0, 255};
    const std::vector<std::uint8_t> second = {40, 0, 0, 255, 50, 0, 0, 255, 30, 0, 0, 255,
                                              10, 0, 0, 255, 60, 0, 0, 255, 10, 0, 0, 255};
    PalettePicture out;
    fitPalette(first.data(), 6, 1, out);
    ASSERT_EQ(out.colours, 4);
    std::array<std::uint8_t, 6> before{};
    std::copy(out.indexes.begin(), out.indexes.end(), before.begin());
    const auto earlier = out.palette;
    fitPalette(second.data(), 6, 1, out);
    for (int i = 0; i < 6; ++i) {
        ASSERT_EQ(out.palette[out.indexes[i]], colourOf(second, i)) << "pixel " << i;
    }
    EXPECT_EQ(out.indexes[0], before[3]);  // 40 kept its place
    EXPECT_EQ(out.indexes[2], before[2]);  // 30 too
    EXPECT_EQ(out.indexes[3], before[0]);  // 10 too
    // 20 went: the first newcomer (50) takes its place, the next (60) a new one.
    EXPECT_EQ(out.indexes[1], before[1]);
    EXPECT_EQ(out.indexes[4], 4);
    EXPECT_EQ(out.colours, 5);
    EXPECT_NE(out.palette[before[1]], earlier[before[1]]);
}
