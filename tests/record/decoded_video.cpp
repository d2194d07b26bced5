/*
 * Reads a video file back into memory through FFmpeg's libraries. decodeVideo opens the file,
 * copies what the stream declares about itself, then feeds packets to the decoder and hands each
 * finished frame to keep, which converts it to RGB and appends it. Failures are reported through
 * the result's error text, and one Reader owns the FFmpeg objects until the function returns.
 */
#include "tests/record/decoded_video.hpp"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <memory>

namespace evoball {

namespace {

// The destructor's calls all accept null, so an early return releases just what had been acquired
// by then.
struct Reader {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* scaler = nullptr;
    ~Reader() {
        sws_freeContext(scaler);
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }
};

void keep(Reader& r, DecodedVideo& video, std::int64_t& firstPts, std::int64_t& secondPts) {
    DecodedPicture picture;
    picture.width = r.frame->width;
    picture.height = r.frame->height;
    // Rows are packed without padding, as DecodedPicture::at expects: 64 x 64 takes 12288 bytes.
    // The cast comes first so that the product is not computed in int.
    picture.rgb.resize(static_cast<std::size_t>(picture.width) * picture.height * 3);
    // Reuses the scaler while size and pixel format stay the same; otherwise the old one is freed
    // and replaced, so the result must be stored back.
    r.scaler = sws_getCachedContext(
        r.scaler, r.frame->width, r.frame->height, static_cast<AVPixelFormat>(r.frame->format),
        r.frame->width, r.frame->height, AV_PIX_FMT_RGB24, SWS_BICUBIC, nullptr, nullptr, nullptr);
    std::uint8_t* target[1] = {picture.rgb.data()};
    const int stride[1] = {picture.width * 3};
    sws_scale(r.scaler, r.frame->data, r.frame->linesize, 0, r.frame->height, target, stride);
    const std::int64_t pts = r.frame->best_effort_timestamp;
    // Tested before the push, so the count is still this picture's index.
    if (video.pictures.empty()) firstPts = pts;
    if (video.pictures.size() == 1) secondPts = pts;
    video.pictures.push_back(std::move(picture));
}

}  // namespace

DecodedVideo decodeVideo(const std::string& path) {
    DecodedVideo video;
    Reader r;
    if (avformat_open_input(&r.format, path.c_str(), nullptr, nullptr) < 0) {
        video.error = "cannot open " + path;
        return video;
    }
    if (avformat_find_stream_info(r.format, nullptr) < 0) {
        video.error = "no stream information in " + path;
        return video;
    }
    const AVCodec* decoder = nullptr;
    const int index = av_find_best_stream(r.format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (index < 0 || decoder == nullptr) {
        video.error = "no video stream in " + path;
        return video;
    }
    const AVStream* stream = r.format->streams[index];
    video.container = r.format->iformat->name;
    video.codec = avcodec_get_name(stream->codecpar->codec_id);
    const char* pixels = av_get_pix_fmt_name(static_cast<AVPixelFormat>(stream->codecpar->format));
    video.pixelFormat = pixels != nullptr ? pixels : "";
    video.width = stream->codecpar->width;
    video.height = stream->codecpar->height;

    r.codec = avcodec_alloc_context3(decoder);
    r.frame = av_frame_alloc();
    r.packet = av_packet_alloc();
    avcodec_parameters_to_context(r.codec, stream->codecpar);
    if (avcodec_open2(r.codec, decoder, nullptr) < 0) {
        video.error = "cannot open the decoder";
        return video;
    }
    std::int64_t firstPts = 0, secondPts = 0;
    bool draining = false;
    while (true) {
        if (!draining) {
            const int read = av_read_frame(r.format, r.packet);
            if (read < 0) {
                // The null packet starts draining: the decoder gives out the frames it still
                // holds, then reports AVERROR_EOF, which ends the loop.
                draining = true;
                avcodec_send_packet(r.codec, nullptr);
            } else {
                if (r.packet->stream_index == index) avcodec_send_packet(r.codec, r.packet);
                av_packet_unref(r.packet);
            }
        }
        int received;
        // A packet may yield no frame or several, so frames are taken until the decoder asks for
        // more input (EAGAIN).
        while ((received = avcodec_receive_frame(r.codec, r.frame)) == 0) {
            keep(r, video, firstPts, secondPts);
        }
        if (received == AVERROR_EOF) break;
        if (received != AVERROR(EAGAIN)) {
            video.error = "cannot decode " + path;
            return video;
        }
    }
    if (video.pictures.size() >= 2) {
        // Timestamps 0 and 3 in a time base of 1/100 give 0.03; a single picture leaves 0.
        video.frameSeconds = static_cast<double>(secondPts - firstPts) * av_q2d(stream->time_base);
    }
    return video;
}

}  // namespace evoball
