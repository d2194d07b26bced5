#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace evoball {

// One decoded picture: 8-bit red, green and blue per pixel, rows top first.
struct DecodedPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;

    const std::uint8_t* at(int x, int row) const {
        return rgb.data() + (static_cast<std::size_t>(row) * width + x) * 3;
    }
};

// A video file read back with FFmpeg's libraries: its codec and pixel
// format as the file declares them, and every picture converted to RGB.
struct DecodedVideo {
    std::string error;          // empty when the file was read whole
    std::string container;      // the format's short names ("mov,mp4,m4a,3gp,3g2,mj2", "gif")
    std::string codec;          // "h264", "gif"
    std::string pixelFormat;    // the stream's: "yuv420p", "bgra", "pal8"
    double frameSeconds = 0.0;  // the stream's time between the first two pictures
    int width = 0;
    int height = 0;
    std::vector<DecodedPicture> pictures;
};

DecodedVideo decodeVideo(const std::string& path);

}  // namespace evoball
