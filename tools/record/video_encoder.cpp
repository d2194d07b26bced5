#include "tools/record/video_encoder.hpp"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "tools/record/gif_palette.hpp"

// The conversion loops' iterations write disjoint bytes: the compiler may
// vectorise them without proving it (g++'s ivdep; clang's own hint).
#if defined(__clang__)
#define INDEPENDENT_ITERATIONS _Pragma("clang loop vectorize(enable)")
#else
#define INDEPENDENT_ITERATIONS _Pragma("GCC ivdep")
#endif

namespace evoball {

namespace {

// One picture every 3/100 s, the game's frame time: a recording of every
// step plays in real time. GIF counts delays in hundredths, so it holds
// this exactly.
constexpr AVRational frameDuration{3, 100};

// H.264 settings: a constant quality that keeps the flat colours clean, and
// an encoder preset that records faster than real time on one core. A
// keyframe every 100 pictures (3 s) lets a player seek.
// The preset as it is: its motion search and sub-pixel refinement are what
// keep the file small; cheaper ones cost more in size than they save in
// time (docs/performance.md, "evoball-record").
constexpr const char* h264Preset = "veryfast";
constexpr const char* h264Quality = "20";  // x264 crf: lower is better and bigger
constexpr int keyframeInterval = 100;

// RGBA to the limited-range ITU-R BT.601 YUV 4:2:0 that H.264 players
// expect: Y from each pixel, Cb and Cr from the sum of each 2 x 2 block. The
// coefficients are the standard's in units of 2^-15, with 219/255 of the
// range for luma and 224/255 for chroma; each chroma row adds up to 0, so
// grey stays grey. Integer arithmetic that the compiler vectorises, in
// place of swscale's general path (docs/performance.md, "evoball-record", has
// the figures and how far the two conversions differ).
constexpr int lumaR = 8415, lumaG = 16520, lumaB = 3208;
constexpr int blueR = -4857, blueG = -9535, blueB = 14392;
constexpr int redR = 14392, redG = -12052, redB = -2340;
static_assert(blueR + blueG + blueB == 0 && redR + redG + redB == 0);

// Built for AVX-512, AVX2 and the baseline, the best chosen when loaded:
// 32-bit multiplications of eight or sixteen pixels at a time.
[[gnu::target_clones("arch=x86-64-v4", "arch=x86-64-v3", "default")]] void convertPicture(
    const std::uint8_t* rgba, int width, int height, std::uint8_t* const data[3],
    const int linesize[3]) {
    constexpr int lumaOffset = (16 << 15) + (1 << 14);    // 16, and rounding
    constexpr int chromaOffset = (128 << 17) + (1 << 16);  // 128, and rounding of a 4-pixel sum
    for (int row = 0; row < height; row += 2) {
        for (int half = 0; half < 2; ++half) {
            const std::uint8_t* pixels = rgba + static_cast<std::ptrdiff_t>(row + half) * width * 4;
            std::uint8_t* luma = data[0] + static_cast<std::ptrdiff_t>(row + half) * linesize[0];
            INDEPENDENT_ITERATIONS
            for (int x = 0; x < width; ++x) {
                std::uint32_t p;
                std::memcpy(&p, pixels + 4 * x, sizeof p);
                const int r = static_cast<int>(p & 0xFFu);
                const int g = static_cast<int>((p >> 8) & 0xFFu);
                const int b = static_cast<int>((p >> 16) & 0xFFu);
                luma[x] = static_cast<std::uint8_t>((lumaR * r + lumaG * g + lumaB * b + lumaOffset) >> 15);
            }
        }
        const std::uint8_t* top = rgba + static_cast<std::ptrdiff_t>(row) * width * 4;
        const std::uint8_t* bottom = top + static_cast<std::ptrdiff_t>(width) * 4;
        std::uint8_t* cb = data[1] + static_cast<std::ptrdiff_t>(row / 2) * linesize[1];
        std::uint8_t* cr = data[2] + static_cast<std::ptrdiff_t>(row / 2) * linesize[2];
        INDEPENDENT_ITERATIONS
        for (int x = 0; x < width / 2; ++x) {
            std::uint64_t t, u;
            std::memcpy(&t, top + 8 * x, sizeof t);
            std::memcpy(&u, bottom + 8 * x, sizeof u);
            // Two pixels' bytes summed lane-wise: each sum fits its 16 bits.
            const std::uint64_t spread = 0x00FF00FF00FF00FFull;
            const std::uint64_t sums = (t & spread) + (u & spread);  // r0 b0 r1 b1 of both rows
            const std::uint64_t greens = ((t >> 8) & spread) + ((u >> 8) & spread);  // g0 a0 g1 a1
            const int r = static_cast<int>((sums & 0xFFFFu) + ((sums >> 32) & 0xFFFFu));
            const int bl = static_cast<int>(((sums >> 16) & 0xFFFFu) + ((sums >> 48) & 0xFFFFu));
            const int g = static_cast<int>((greens & 0xFFFFu) + ((greens >> 32) & 0xFFFFu));
            cb[x] = static_cast<std::uint8_t>((blueR * r + blueG * g + blueB * bl + chromaOffset) >> 17);
            cr[x] = static_cast<std::uint8_t>((redR * r + redG * g + redB * bl + chromaOffset) >> 17);
        }
    }
}

}  // namespace

void convertToYuv420(const std::uint8_t* rgba, int width, int height, std::uint8_t* const planes[3],
                     const int strides[3]) {
    convertPicture(rgba, width, height, planes, strides);
}

// The place in the output that FFmpeg's writes and seeks move, and the
// size the file has reached.
struct OutputPlace {
    VideoOutput* output = nullptr;
    std::uint64_t position = 0;
    std::uint64_t size = 0;
};

extern "C" int writeToOutput(void* opaque, std::uint8_t* data, int size) {
    OutputPlace& place = *static_cast<OutputPlace*>(opaque);
    const std::string_view bytes(reinterpret_cast<const char*>(data), static_cast<std::size_t>(size));
    if (!place.output->write(bytes)) return AVERROR(EIO);
    place.position += static_cast<std::uint64_t>(size);
    place.size = std::max(place.size, place.position);
    return size;
}

extern "C" std::int64_t seekInOutput(void* opaque, std::int64_t offset, int whence) {
    OutputPlace& place = *static_cast<OutputPlace*>(opaque);
    if (whence == AVSEEK_SIZE) return static_cast<std::int64_t>(place.size);
    std::int64_t base = 0;
    switch (whence & ~AVSEEK_FORCE) {
        case SEEK_SET:
            base = 0;
            break;
        case SEEK_CUR:
            base = static_cast<std::int64_t>(place.position);
            break;
        case SEEK_END:
            base = static_cast<std::int64_t>(place.size);
            break;
        default:
            return AVERROR(EINVAL);
    }
    if (base + offset < 0) return AVERROR(EINVAL);
    if (!place.output->seek(static_cast<std::uint64_t>(base + offset))) return AVERROR(EIO);
    place.position = static_cast<std::uint64_t>(base + offset);
    return base + offset;
}

// Bytes that FFmpeg collects before each write into the output; the same
// for every output, so that the file's bytes are too.
constexpr int ioBufferBytes = 1 << 16;

struct VideoEncoder::Parts {
    VideoKind kind = VideoKind::mp4;
    int width = 0, height = 0;
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    PalettePicture palettePicture;
    std::int64_t nextPts = 0;
    OutputPlace place;
    AVIOContext* io = nullptr;
    // Between the header and the trailer: a muxer holds packets of its own
    // (the GIF muxer the last picture's) that only its trailer frees.
    bool muxing = false;

    ~Parts() {
        // A video abandoned before its end (a failed write, a trace that
        // ends too soon) is never shown, but its muxer's packets are freed
        // as its trailer frees them; what the trailer writes goes to the
        // abandoned output, and a failure to write it changes nothing.
        if (muxing) av_write_trailer(format);
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&codec);
        if (io != nullptr) av_freep(&io->buffer);
        avio_context_free(&io);
        avformat_free_context(format);
    }
};

void VideoEncoder::fail(const std::string& what, int code) {
    if (!good()) return;  // the first failure is the one to report
    char reason[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, reason, sizeof reason);
    error_ = what + ": " + reason;
}

VideoEncoder::VideoEncoder(VideoKind kind, int width, int height, VideoOutput& output)
    : parts(std::make_unique<Parts>()) {
    setUp(kind, width, height, output);
}

void VideoEncoder::setUp(VideoKind kind, int width, int height, VideoOutput& output) {
    Parts& p = *parts;
    p.place.output = &output;
    p.kind = kind;
    p.width = width;
    p.height = height;
    av_log_set_level(AV_LOG_ERROR);

    const char* formatName = kind == VideoKind::mp4 ? "mp4" : "gif";
    int code = avformat_alloc_output_context2(&p.format, nullptr, formatName, nullptr);
    if (code < 0) return fail("cannot set up the " + std::string(formatName) + " file", code);

    const AVCodec* encoder = kind == VideoKind::mp4 ? avcodec_find_encoder_by_name("libx264")
                                                    : avcodec_find_encoder(AV_CODEC_ID_GIF);
    if (encoder == nullptr && kind == VideoKind::mp4)
        encoder = avcodec_find_encoder(AV_CODEC_ID_H264);
    if (encoder == nullptr) {
        error_ = kind == VideoKind::mp4 ? "this FFmpeg has no H.264 encoder"
                                        : "this FFmpeg has no GIF encoder";
        return;
    }
    p.stream = avformat_new_stream(p.format, nullptr);
    p.codec = avcodec_alloc_context3(encoder);
    p.frame = av_frame_alloc();
    p.packet = av_packet_alloc();
    if (p.stream == nullptr || p.codec == nullptr || p.frame == nullptr || p.packet == nullptr) {
        return fail("cannot set up the encoder", AVERROR(ENOMEM));
    }
    p.codec->width = width;
    p.codec->height = height;
    p.codec->time_base = frameDuration;
    p.codec->framerate = av_inv_q(frameDuration);
    p.codec->pix_fmt = kind == VideoKind::mp4 ? AV_PIX_FMT_YUV420P : AV_PIX_FMT_PAL8;
    if (kind == VideoKind::mp4) {
        p.codec->gop_size = keyframeInterval;
        av_opt_set(p.codec->priv_data, "preset", h264Preset, 0);
        av_opt_set(p.codec->priv_data, "crf", h264Quality, 0);
    }
    if (p.format->oformat->flags & AVFMT_GLOBALHEADER) {
        p.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    code = avcodec_open2(p.codec, encoder, nullptr);
    if (code < 0) return fail("cannot open the encoder", code);
    code = avcodec_parameters_from_context(p.stream->codecpar, p.codec);
    if (code < 0) return fail("cannot set up the stream", code);
    p.stream->time_base = frameDuration;

    p.frame->format = p.codec->pix_fmt;
    p.frame->width = width;
    p.frame->height = height;
    code = av_frame_get_buffer(p.frame, 0);
    if (code < 0) return fail("cannot allocate a picture", code);

    auto* buffer = static_cast<unsigned char*>(av_malloc(ioBufferBytes));
    p.io = buffer == nullptr ? nullptr
                             : avio_alloc_context(buffer, ioBufferBytes, 1, &p.place, nullptr,
                                                  writeToOutput, seekInOutput);
    if (p.io == nullptr) {
        av_free(buffer);
        return fail("cannot set up the output", AVERROR(ENOMEM));
    }
    p.format->pb = p.io;
    p.format->flags |= AVFMT_FLAG_CUSTOM_IO;
    code = avformat_write_header(p.format, nullptr);
    if (code < 0) return fail("cannot write the file header", code);
    p.muxing = true;
}

VideoEncoder::~VideoEncoder() = default;

void VideoEncoder::drain(bool flushing) {
    Parts& p = *parts;
    while (good()) {
        const int code = avcodec_receive_packet(p.codec, p.packet);
        if (code == AVERROR(EAGAIN) || (flushing && code == AVERROR_EOF)) return;
        if (code < 0) return fail("cannot encode a picture", code);
        // Every picture lasts one frame time. The encoder leaves this unset,
        // and MP4 would then end the video where the last picture begins.
        p.packet->duration = 1;
        av_packet_rescale_ts(p.packet, p.codec->time_base, p.stream->time_base);
        p.packet->stream_index = p.stream->index;
        const int written = av_interleaved_write_frame(p.format, p.packet);
        if (written < 0) fail("cannot write the file", written);
    }
}

void VideoEncoder::add(const std::uint8_t* rgba) {
    if (!good()) return;
    Parts& p = *parts;
    int code = av_frame_make_writable(p.frame);
    if (code < 0) return fail("cannot reuse a picture", code);
    if (p.kind == VideoKind::mp4) {
        convertToYuv420(rgba, p.width, p.height, p.frame->data, p.frame->linesize);
    } else {
        fitPalette(rgba, p.width, p.height, p.palettePicture);
        for (int row = 0; row < p.height; ++row) {
            std::memcpy(p.frame->data[0] + static_cast<std::ptrdiff_t>(row) * p.frame->linesize[0],
                        p.palettePicture.indexes.data() + static_cast<std::size_t>(row) * p.width,
                        static_cast<std::size_t>(p.width));
        }
        std::memcpy(p.frame->data[1], p.palettePicture.palette.data(), AVPALETTE_SIZE);
    }
    p.frame->pts = p.nextPts++;
    code = avcodec_send_frame(p.codec, p.frame);
    if (code < 0) return fail("cannot encode a picture", code);
    drain(false);
}

bool VideoEncoder::finish() {
    if (!good()) return false;
    Parts& p = *parts;
    const int code = avcodec_send_frame(p.codec, nullptr);
    if (code < 0) fail("cannot encode the last pictures", code);
    drain(true);
    if (good()) {
        const int trailer = av_write_trailer(p.format);
        p.muxing = false;
        if (trailer < 0) fail("cannot complete the file", trailer);
    }
    avio_flush(p.io);
    if (p.io->error < 0) fail("cannot complete the file", p.io->error);
    return good();
}

}  // namespace evoball
