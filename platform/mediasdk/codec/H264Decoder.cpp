#include "platform/mediasdk/codec/H264Decoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace mediasdk {

H264Decoder::H264Decoder(Picture picture) : mPicture(std::move(picture)), mDecoder(AV_CODEC_ID_H264, true)
{
}

bool H264Decoder::put(const AVFrame& picture)
{
    mPicture(picture);
    return true;
}

bool H264Decoder::decode(const uint8_t* data, size_t size, int64_t timestamp)
{
    return mDecoder.decode(data, size, timestamp, [this](const AVFrame& picture) { return put(picture); });
}

void H264Decoder::drain()
{
    mDecoder.drain([this](const AVFrame& picture) { return put(picture); });
}

} // namespace mediasdk
