#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace evoball {

// The kinds of file the recorder writes.
enum class VideoKind {
    mp4,  // H.264 in yuv420p, which browsers play
    gif,  // animated GIF, each picture with a palette fitted to it
};

// Where an encoder puts the file as it makes it: bytes written at the
// current place, which seek moves (MP4 goes back to fill in sizes; a place
// beyond the end leaves zeros between). Both give false once writing failed.
class VideoOutput {
public:
    virtual ~VideoOutput() = default;
    virtual bool write(std::string_view bytes) = 0;
    virtual bool seek(std::uint64_t offset) = 0;
};

// An RGBA picture (rows top to bottom, no padding; even width and height)
// as limited-range BT.601 YUV 4:2:0 in three planes with the given strides:
// what the MP4 encoder is fed (see video_encoder.cpp).
void convertToYuv420(const std::uint8_t* rgba, int width, int height, std::uint8_t* const planes[3],
                     const int strides[3]);

// Encodes pictures of one size into a video file with FFmpeg's libraries,
// one picture every 3/100 s, writing the file to output as it goes: the
// memory it takes does not grow with the pictures. The file is complete
// once finish() succeeds.
class VideoEncoder {
public:
    // output must outlive the encoder.
    VideoEncoder(VideoKind kind, int width, int height, VideoOutput& output);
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

private:
    struct Parts;
    std::unique_ptr<Parts> parts;
    std::string error_;

    void setUp(VideoKind kind, int width, int height, VideoOutput& output);
    void fail(const std::string& what, int code);
    void drain(bool flushing);
};

}  // namespace evoball
