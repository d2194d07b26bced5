#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace evoball {

// The kinds of file the recorder writes.
enum class VideoKind {
    mp4,  // H.264 in yuv420p, which browsers play
    gif,  // animated GIF, each picture with a palette fitted to it
};

// Encodes pictures of one size into a video file with FFmpeg's libraries,
// one picture every 3/100 s. The file is made in memory; once finish()
// succeeds, bytes() is the whole file, for the caller to write at once.
class VideoEncoder {
public:
    VideoEncoder(VideoKind kind, int width, int height);
    ~VideoEncoder();
    VideoEncoder(const VideoEncoder&) = delete;
    VideoEncoder& operator=(const VideoEncoder&) = delete;

    // False once anything failed; error() then says what.
    bool good() const { return error_.empty(); }
    const std::string& error() const { return error_; }

    // Adds one picture: width x height RGBA pixels, rows top first.
    void add(const std::uint8_t* rgba);
    // Encodes what is pending and completes the file.
    bool finish();
    const std::vector<std::uint8_t>& bytes() const;

private:
    struct Parts;
    std::unique_ptr<Parts> parts;
    std::string error_;

    void setUp(VideoKind kind, int width, int height);
    void fail(const std::string& what, int code);
    void drain(bool flushing);
};

}  // namespace evoball
