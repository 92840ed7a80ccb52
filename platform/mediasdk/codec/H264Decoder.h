#pragma once

#include "platform/mediasdk/codec/LibavDecoder.h"

#include <cstddef>
#include <cstdint>
#include <functional>

namespace mediasdk {

// An H.264 software decoder on libavcodec: Annex-B access units in, pictures out as soon as
// they are whole.
class H264Decoder {
public:
    // Called with each picture put out (borrowed for the call).
    using Picture = std::function<void(const AVFrame& picture)>;

    explicit H264Decoder(Picture picture);

    bool isOpen() const { return mDecoder.isOpen(); }
    // Decodes one access unit; false when the decoder refused it.
    bool decode(const uint8_t* data, size_t size, int64_t timestamp);
    // Puts out the pictures still held; the decoder then takes a new stream.
    void drain();

private:
    bool put(const AVFrame& picture);

    Picture mPicture;
    LibavDecoder mDecoder;
};

} // namespace mediasdk
