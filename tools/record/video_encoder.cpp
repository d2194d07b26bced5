#include "tools/record/video_encoder.hpp"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <cstring>

#include "tools/record/gif_palette.hpp"

namespace {

// One picture every 3/100 s, the game's frame time: a recording of every
// step plays in real time. GIF counts delays in hundredths, so it holds
// this exactly.
constexpr AVRational frameDuration{3, 100};

// H.264 settings: a constant quality that keeps the flat colours clean, and
// an encoder preset that records faster than real time on one core. A
// keyframe every 100 pictures (3 s) lets a player seek.
constexpr const char* h264Preset = "veryfast";
constexpr const char* h264Quality = "20";  // x264 crf: lower is better and bigger
constexpr int keyframeInterval = 100;

}  // namespace

struct VideoEncoder::Parts {
    VideoKind kind = VideoKind::mp4;
    int width = 0, height = 0;
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* scaler = nullptr;
    PalettePicture palettePicture;
    std::int64_t nextPts = 0;
    bool headerWritten = false;
    bool fileOpen = false;

    ~Parts() {
        sws_freeContext(scaler);
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&codec);
        if (format != nullptr) {
            if (fileOpen) avio_closep(&format->pb);
            avformat_free_context(format);
        }
    }
};

void VideoEncoder::fail(const std::string& what, int code) {
    if (!good()) return;  // the first failure is the one to report
    char reason[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, reason, sizeof reason);
    error_ = what + ": " + reason;
}

VideoEncoder::VideoEncoder(const std::string& path, VideoKind kind, int width, int height)
    : parts(std::make_unique<Parts>()) {
    setUp(path, kind, width, height);
}

void VideoEncoder::setUp(const std::string& path, VideoKind kind, int width, int height) {
    Parts& p = *parts;
    p.kind = kind;
    p.width = width;
    p.height = height;
    av_log_set_level(AV_LOG_ERROR);

    const char* formatName = kind == VideoKind::mp4 ? "mp4" : "gif";
    int code = avformat_alloc_output_context2(&p.format, nullptr, formatName, path.c_str());
    if (code < 0) return fail("cannot set up the " + std::string(formatName) + " file", code);

    const AVCodec* encoder = kind == VideoKind::mp4 ? avcodec_find_encoder_by_name("libx264")
                                                    : avcodec_find_encoder(AV_CODEC_ID_GIF);
    if (encoder == nullptr && kind == VideoKind::mp4) encoder = avcodec_find_encoder(AV_CODEC_ID_H264);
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
    if (kind == VideoKind::mp4) {
        p.scaler = sws_getContext(width, height, AV_PIX_FMT_RGBA, width, height, AV_PIX_FMT_YUV420P,
                                  SWS_BICUBIC, nullptr, nullptr, nullptr);
        if (p.scaler == nullptr) return fail("cannot set up the colour conversion", AVERROR(EINVAL));
    }

    code = avio_open(&p.format->pb, path.c_str(), AVIO_FLAG_WRITE);
    if (code < 0) return fail("cannot write '" + path + "'", code);
    p.fileOpen = true;
    AVDictionary* options = nullptr;
    // The index goes to the front once the file is complete, so a browser
    // can start playing before the whole file has arrived.
    if (kind == VideoKind::mp4) av_dict_set(&options, "movflags", "+faststart", 0);
    code = avformat_write_header(p.format, &options);
    av_dict_free(&options);
    if (code < 0) return fail("cannot write the file header", code);
    p.headerWritten = true;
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
        const std::uint8_t* source[1] = {rgba};
        const int sourceStride[1] = {4 * p.width};
        sws_scale(p.scaler, source, sourceStride, 0, p.height, p.frame->data, p.frame->linesize);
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
        if (trailer < 0) fail("cannot complete the file", trailer);
    }
    if (p.fileOpen) {
        p.fileOpen = false;
        const int closed = avio_closep(&p.format->pb);
        if (closed < 0) fail("cannot complete the file", closed);
    }
    return good();
}
