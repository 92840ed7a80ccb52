#pragma once

#include "platform/mediasdk/codec/LibavDecoder.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace mediasdk {

// An AAC decoder on libavcodec: ADTS frames in, interleaved 16-bit PCM out with the channel
// count the caller asked for (a mono stream is doubled to stereo, further channels dropped).
class AacDecoder {
public:
    // Called with each block of PCM (`frames` frames); its false ends the decode as failed.
    using Block = std::function<bool(const int16_t* pcm, size_t frames)>;

    AacDecoder(uint32_t channels, Block block);

    bool isOpen() const { return mChannels != 0 && mDecoder.isOpen(); }
    // Decodes one ADTS frame: false when the decoder refused it or a block was refused.
    bool decode(const uint8_t* data, size_t size);
    bool drain();
    void reset() { mDecoder.flush(); }

private:
    bool put(const AVFrame& frame);

    uint32_t mChannels;
    Block mBlock;
    // Without a configuration record the decoder reads each frame's ADTS header.
    LibavDecoder mDecoder;
    std::vector<int16_t> mPcm;
};

} // namespace mediasdk
