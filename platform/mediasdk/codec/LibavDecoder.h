#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

namespace mediasdk {

// One libavcodec decoder on one thread: packets in, each frame it puts out handed to the
// caller's function, which answers whether it took the frame.
class LibavDecoder {
public:
    using Frame = std::function<bool(const AVFrame& frame)>;

    // `codecId` is libavcodec's AVCodecID; `lowDelay` puts pictures out as soon as they are whole.
    LibavDecoder(int codecId, bool lowDelay);
    ~LibavDecoder();
    LibavDecoder(const LibavDecoder&) = delete;
    LibavDecoder& operator=(const LibavDecoder&) = delete;

    // False when libavcodec has no such decoder or it would not open.
    bool isOpen() const { return mContext != nullptr; }
    // False when the decoder refused the packet or a frame was not taken.
    bool decode(const uint8_t* data, size_t size, int64_t timestamp, const Frame& frame);
    // Puts out what the decoder still holds; the decoder then takes a new stream.
    bool drain(const Frame& frame);
    // Forgets what the decoder holds.
    void flush();

private:
    bool receive(const Frame& frame);

    AVCodecContext* mContext = nullptr;
    AVPacket* mPacket = nullptr;
    AVFrame* mFrame = nullptr;
};

} // namespace mediasdk
