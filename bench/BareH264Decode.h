#pragma once

// The bare form the screen benchmarks measure against: a libavcodec H.264 decoder with the
// media-SDK stand-in's settings (one thread, low delay), fed every access unit, drained. A new
// decoder for each stream, opened before the stream's first unit as the player opens its own
// when the stream's format comes: the opening is a cost of the stream's set-up on both sides,
// outside the time of its units.

#include "bench/Median.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <malloc.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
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

// Answers the nanoseconds the decoding took and, in `pictures`, the pictures it put out.
inline double bareH264Decode(const std::vector<std::vector<uint8_t>>& units, size_t& pictures)
{
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    AVCodecContext* context = avcodec_alloc_context3(codec);
    context->thread_count = 1;
    context->flags |= AV_CODEC_FLAG_LOW_DELAY;
    avcodec_open2(context, codec, nullptr);
    pictures = 0;
    const auto start = std::chrono::steady_clock::now();
    const auto receive = [&] {
        while (avcodec_receive_frame(context, frame) == 0) {
            ++pictures;
            av_frame_unref(frame);
        }
    };
    for (const std::vector<uint8_t>& unit : units) {
        packet->data = const_cast<uint8_t*>(unit.data());
        packet->size = static_cast<int>(unit.size());
        avcodec_send_packet(context, packet);
        receive();
    }
    avcodec_send_packet(context, nullptr);
    receive();
    const double elapsed = elapsedSince<std::nano>(start);
    avcodec_free_context(&context);
    av_frame_free(&frame);
    av_packet_free(&packet);
    return elapsed;
}

} // namespace zorv::bench
