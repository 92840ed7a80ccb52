#include "platform/mediasdk/codec/LibavDecoder.h"

#include "platform/mediasdk/codec/LibavLog.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace mediasdk {

LibavDecoder::LibavDecoder(int codecId, bool lowDelay)
{
    routeLibavLog();
    const AVCodec* codec = avcodec_find_decoder(static_cast<AVCodecID>(codecId));
    if (codec == nullptr) {
        return;
    }
    mContext = avcodec_alloc_context3(codec);
    mPacket = av_packet_alloc();
    mFrame = av_frame_alloc();
    if (mContext == nullptr || mPacket == nullptr || mFrame == nullptr) {
        avcodec_free_context(&mContext);
        return;
    }
    // Frame threads would hold frames back behind the units that follow.
    mContext->thread_count = 1;
    if (lowDelay) {
        mContext->flags |= AV_CODEC_FLAG_LOW_DELAY;
    }
    if (avcodec_open2(mContext, codec, nullptr) < 0) {
        avcodec_free_context(&mContext);
    }
}

LibavDecoder::~LibavDecoder()
{
    avcodec_free_context(&mContext);
    av_packet_free(&mPacket);
    av_frame_free(&mFrame);
}

bool LibavDecoder::decode(const uint8_t* data, size_t size, int64_t timestamp, const Frame& frame)
{
    if (mContext == nullptr || data == nullptr || size == 0) {
        return false;
    }
    // The packet borrows the caller's bytes for the call: libavcodec copies what it keeps.
    mPacket->data = const_cast<uint8_t*>(data);
    mPacket->size = static_cast<int>(size);
    mPacket->pts = timestamp;
    const int sent = avcodec_send_packet(mContext, mPacket);
    av_packet_unref(mPacket);
    if (sent < 0 && sent != AVERROR(EAGAIN)) {
        return false;
    }
    return receive(frame);
}

bool LibavDecoder::drain(const Frame& frame)
{
    if (mContext == nullptr) {
        return false;
    }
    avcodec_send_packet(mContext, nullptr);
    const bool taken = receive(frame);
    avcodec_flush_buffers(mContext);
    return taken;
}

void LibavDecoder::flush()
{
    if (mContext != nullptr) {
        avcodec_flush_buffers(mContext);
    }
}

bool LibavDecoder::receive(const Frame& frame)
{
    bool taken = true;
    while (avcodec_receive_frame(mContext, mFrame) == 0) {
        taken = frame(*mFrame) && taken;
        av_frame_unref(mFrame);
    }
    return taken;
}

} // namespace mediasdk
