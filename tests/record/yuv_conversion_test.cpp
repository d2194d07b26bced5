// The MP4 recorder's own RGBA to YUV 4:2:0 conversion: the standard's
// black and white exactly, and within a level or two of swscale (the
// conversion the recorder used before) on flat colours.
#include <gtest/gtest.h>

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include <array>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "tools/record/video_encoder.hpp"

using namespace evoball;

namespace {

// Checks convertToYuv420 on synthetic RGBA pictures made of flat 16-pixel squares. Each test
// builds a picture with blocks, passes it through converted, and reads the resulting planes back
// with at. One test demands exact values for black and white; the other runs swscale on the same
// picture and allows a small difference per sample. The size is a whole number of blocks, 6 across
// and 4 down, and even both ways, so each chroma sample covers a full 2x2 square.
constexpr int width = 96, height = 64, block = 16;

struct Planes {
    std::array<std::vector<std::uint8_t>, 3> bytes;
    // The strides come to 99, 53 and 55, all different and wider than the rows, so a conversion
    // that ignored them or mixed them up would put samples in the wrong place.
    std::array<int, 3> strides{width + 3, width / 2 + 5, width / 2 + 7};  // padded rows
    Planes() {
        for (int p = 0; p < 3; ++p) bytes[p].assign(static_cast<std::size_t>(strides[p]) * height, 0);
    }
    // Coordinates count samples of the given plane, so for planes 1 and 2 they run to half the
    // picture's size; nothing checks the range.
    std::uint8_t at(int plane, int x, int y) const {
        return bytes[plane][static_cast<std::size_t>(y) * strides[plane] + x];
    }
};

// A picture of flat blocks, block b of colour colours[b % size].
std::vector<std::uint8_t> blocks(const std::vector<std::array<std::uint8_t, 3>>& colours) {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Blocks are numbered row by row: pixel (20, 17) lies in block 1 * 6 + 1 = 7. A single
            // colour fills the whole picture, as the remainder is then 0.
            const auto& c = colours[((y / block) * (width / block) + x / block) % colours.size()];
            std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
            p[0] = c[0], p[1] = c[1], p[2] = c[2], p[3] = 255;
        }
    }
    return rgba;
}

Planes converted(const std::vector<std::uint8_t>& rgba) {
    Planes out;
    std::uint8_t* planes[3] = {out.bytes[0].data(), out.bytes[1].data(), out.bytes[2].data()};
    convertToYuv420(rgba.data(), width, height, planes, out.strides.data());
    return out;
}

}  // namespace

TEST(YuvConversion, BlackAndWhiteAreTheStandardsLevels) {
    struct Case {
        std::array<std::uint8_t, 3> rgb;
        int y;
    };
    for (const Case& c : {Case{{0, 0, 0}, 16}, Case{{255, 255, 255}, 235}}) {
        const Planes out = converted(blocks({c.rgb}));
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) ASSERT_EQ(out.at(0, x, y), c.y) << x << "," << y;
        }
        for (int y = 0; y < height / 2; ++y) {
            for (int x = 0; x < width / 2; ++x) {
                ASSERT_EQ(out.at(1, x, y), 128);
                ASSERT_EQ(out.at(2, x, y), 128);
            }
        }
    }
}

TEST(YuvConversion, FlatColoursAsSwscaleMakesThem) {
    std::vector<std::array<std::uint8_t, 3>> colours;
    for (int k = 0; k < 23; ++k) {
        // The remainders scatter the channels: k = 7 gives 3, 125, 115.
        colours.push_back({static_cast<std::uint8_t>(k * 37 % 256), static_cast<std::uint8_t>(k * 91 % 256),
                           static_cast<std::uint8_t>(k * 53 % 256)});
    }
    colours.push_back({255, 0, 0});
    colours.push_back({0, 255, 0});
    colours.push_back({0, 0, 255});
    const std::vector<std::uint8_t> rgba = blocks(colours);
    const Planes ours = converted(rgba);

    AVFrame* frame = av_frame_alloc();
    ASSERT_NE(frame, nullptr);
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = width;
    frame->height = height;
    // The format and size must be set before this call, which derives the plane sizes from them.
    ASSERT_GE(av_frame_get_buffer(frame, 0), 0);
    SwsContext* scaler = sws_getContext(width, height, AV_PIX_FMT_RGBA, width, height, AV_PIX_FMT_YUV420P,
                                        SWS_BICUBIC, nullptr, nullptr, nullptr);
    ASSERT_NE(scaler, nullptr);
    const std::uint8_t* source[1] = {rgba.data()};
    const int sourceStride[1] = {4 * width};
    sws_scale(scaler, source, sourceStride, 0, height, frame->data, frame->linesize);
    for (int plane = 0; plane < 3; ++plane) {
        const int scale = plane == 0 ? 1 : 2;
        for (int y = 0; y < height / scale; ++y) {
            for (int x = 0; x < width / scale; ++x) {
                // Away from the block edges, where the two filters differ.
                const int inX = x * scale % block, inY = y * scale % block;
                // Positions are in picture pixels for every plane, and 4 to 11 within a block are
                // compared: chroma x = 10 maps to 20, 4 into its block, and is kept, while x = 9
                // maps to 2 and is skipped.
                if (inX < 4 || inX >= block - 4 || inY < 4 || inY >= block - 4) continue;
                // The frame's rows may be padded too, so its own linesize is used.
                const int theirs = frame->data[plane][y * frame->linesize[plane] + x];
                EXPECT_LE(std::abs(ours.at(plane, x, y) - theirs), plane == 0 ? 1 : 2)
                    << "plane " << plane << " at " << x << "," << y;
            }
        }
    }
    sws_freeContext(scaler);
    av_frame_free(&frame);
}
