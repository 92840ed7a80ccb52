#include "platform/mediasdk/codec/PngWriter.h"

#include <algorithm>
#include <cstdio>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

namespace mediasdk {
namespace {

uint8_t clampByte(int value)
{
    return static_cast<uint8_t>(std::clamp(value, 0, 255));
}

// ITU-R BT.601 in the 8-bit integer form: video range (Y 16..235) unless the stream says full.
void toRgb(const AVFrame& picture, AVFrame& rgb)
{
    const bool fullRange = picture.color_range == AVCOL_RANGE_JPEG || picture.format == AV_PIX_FMT_YUVJ420P;
    for (int y = 0; y < picture.height; ++y) {
        const uint8_t* luma = picture.data[0] + y * picture.linesize[0];
        const uint8_t* cb = picture.data[1] + (y / 2) * picture.linesize[1];
        const uint8_t* cr = picture.data[2] + (y / 2) * picture.linesize[2];
        uint8_t* out = rgb.data[0] + y * rgb.linesize[0];
        for (int x = 0; x < picture.width; ++x) {
            const int d = cb[x / 2] - 128;
            const int e = cr[x / 2] - 128;
            if (fullRange) {
                const int c = 256 * luma[x];
                out[3 * x] = clampByte((c + 359 * e + 128) >> 8);
                out[3 * x + 1] = clampByte((c - 88 * d - 183 * e + 128) >> 8);
                out[3 * x + 2] = clampByte((c + 454 * d + 128) >> 8);
            } else {
                const int c = 298 * (luma[x] - 16);
                out[3 * x] = clampByte((c + 409 * e + 128) >> 8);
                out[3 * x + 1] = clampByte((c - 100 * d - 208 * e + 128) >> 8);
                out[3 * x + 2] = clampByte((c + 516 * d + 128) >> 8);
            }
        }
    }
}

} // namespace

bool writePicturePng(const AVFrame& picture, const std::string& path)
{
    if ((picture.format != AV_PIX_FMT_YUV420P && picture.format != AV_PIX_FMT_YUVJ420P) || picture.width <= 0 ||
        picture.height <= 0) {
        return false;
    }
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_PNG);
    if (codec == nullptr) {
        return false;
    }
    std::unique_ptr<AVCodecContext, void (*)(AVCodecContext*)> context(avcodec_alloc_context3(codec),
                                                                       [](AVCodecContext* c) { avcodec_free_context(&c); });
    std::unique_ptr<AVFrame, void (*)(AVFrame*)> rgb(av_frame_alloc(), [](AVFrame* f) { av_frame_free(&f); });
    std::unique_ptr<AVPacket, void (*)(AVPacket*)> packet(av_packet_alloc(), [](AVPacket* p) { av_packet_free(&p); });
    if (!context || !rgb || !packet) {
        return false;
    }
    context->width = picture.width;
    context->height = picture.height;
    context->pix_fmt = AV_PIX_FMT_RGB24;
    context->time_base = AVRational{1, 25};
    rgb->format = AV_PIX_FMT_RGB24;
    rgb->width = picture.width;
    rgb->height = picture.height;
    if (avcodec_open2(context.get(), codec, nullptr) < 0 || av_frame_get_buffer(rgb.get(), 0) < 0) {
        return false;
    }
    toRgb(picture, *rgb);
    if (avcodec_send_frame(context.get(), rgb.get()) < 0 || avcodec_receive_packet(context.get(), packet.get()) < 0) {
        return false;
    }
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    const bool written = std::fwrite(packet->data, 1, static_cast<size_t>(packet->size), file) ==
                         static_cast<size_t>(packet->size);
    return std::fclose(file) == 0 && written;
}

} // namespace mediasdk
