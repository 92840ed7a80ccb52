#pragma once

// The bare forms the screen benchmarks measure against: a libavcodec H.264 decoder with the
// media-SDK stand-in's settings (one thread, low delay), fed every access unit, drained, a new
// decoder for each stream. `bareH264Decode` opens it before the stream's first unit, outside the
// stream's time, for a player that opens its own before the units come; `BareScreenStream`
// opens it at the first unit, for a player that opens its own when that unit brings the
// stream's format.

#include "bench/Median.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <malloc.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace zorv::bench {

// Keeps the memory the program frees for its own later use: a picture buffer (1.4 MB at
// 1280 x 720) is then taken from the heap, and the heap is not cut back when a decoder's
// pictures go. Set once, before either side runs. Without it, the bare decoder, the last user
// of its pictures' memory at its stream's end, handed it back to the system, and its next
// stream took some 1,550 page faults (6 MB of new pages) that our side, whose player keeps its
// last picture and whose heap holds the session's objects above it, never took.
inline void keepFreedMemory()
{
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
}

// A libavcodec H.264 decoder with the stand-in's settings, its packet and its picture.
class BareH264Decoder {
public:
    BareH264Decoder()
        : mContext(avcodec_alloc_context3(avcodec_find_decoder(AV_CODEC_ID_H264))), mPacket(av_packet_alloc()),
          mFrame(av_frame_alloc())
    {
        mContext->thread_count = 1;
        mContext->flags |= AV_CODEC_FLAG_LOW_DELAY;
        avcodec_open2(mContext, mContext->codec, nullptr);
    }
    ~BareH264Decoder()
    {
        avcodec_free_context(&mContext);
        av_frame_free(&mFrame);
        av_packet_free(&mPacket);
    }
    BareH264Decoder(const BareH264Decoder&) = delete;
    BareH264Decoder& operator=(const BareH264Decoder&) = delete;

    // Feeds every unit and drains the decoder; `picture` is called with each picture put out
    // (borrowed for the call). Answers the pictures put out.
    template <typename Picture>
    size_t decode(const std::vector<std::vector<uint8_t>>& units, Picture&& picture)
    {
        size_t pictures = 0;
        const auto receive = [&] {
            while (avcodec_receive_frame(mContext, mFrame) == 0) {
                ++pictures;
                picture(*mFrame);
                av_frame_unref(mFrame);
            }
        };
        for (const std::vector<uint8_t>& unit : units) {
            mPacket->data = const_cast<uint8_t*>(unit.data());
            mPacket->size = static_cast<int>(unit.size());
            avcodec_send_packet(mContext, mPacket);
            receive();
        }
        avcodec_send_packet(mContext, nullptr);
        receive();
        return pictures;
    }
    void flush() { avcodec_flush_buffers(mContext); }

private:
    AVCodecContext* mContext;
    AVPacket* mPacket;
    AVFrame* mFrame;
};

// Answers the nanoseconds the decoding took and, in `pictures`, the pictures it put out.
inline double bareH264Decode(const std::vector<std::vector<uint8_t>>& units, size_t& pictures)
{
    BareH264Decoder decoder;
    const auto start = std::chrono::steady_clock::now();
    pictures = decoder.decode(units, [](const AVFrame&) {});
    return elapsedSince<std::nano>(start);
}

// The bare form of a player that opens its decoder when a stream's first unit brings the
// stream's format, as the CarPlay plug-in's screen stream does: the stream's time includes the
// decoder's opening and the freeing of the one before, which lives on, as the player's does,
// until the next stream replaces it; the last picture is kept (the stand-in keeps it) until the
// next stream, and the decoder is flushed at the stream's end. Without that, the bare decoder
// was opened outside its time and freed at its stream's end, and our player's next pictures
// took the memory the bare side had just written, warm, while the bare side's took memory
// last written a whole stream before, or new pages (some 26 faults a stream, none of ours).
class BareScreenStream {
public:
    BareScreenStream() : mLast(av_frame_alloc()) {}
    ~BareScreenStream() { av_frame_free(&mLast); }
    BareScreenStream(const BareScreenStream&) = delete;
    BareScreenStream& operator=(const BareScreenStream&) = delete;

    // Answers the nanoseconds from the stream's first unit until its decoder was drained and,
    // in `pictures`, the pictures it put out.
    double play(const std::vector<std::vector<uint8_t>>& units, size_t& pictures)
    {
        av_frame_unref(mLast);
        const auto start = std::chrono::steady_clock::now();
        // The new decoder is opened before the one before is freed, as the player replaces its own.
        mDecoder = std::make_unique<BareH264Decoder>();
        pictures = mDecoder->decode(units, [this](const AVFrame& picture) {
            av_frame_unref(mLast);
            av_frame_ref(mLast, &picture);
        });
        mDecoder->flush();
        return elapsedSince<std::nano>(start);
    }

private:
    std::unique_ptr<BareH264Decoder> mDecoder;
    AVFrame* mLast;
};

} // namespace zorv::bench
