#include "platform/mediasdk/codec/AacDecoder.h"

#include <algorithm>
#include <cmath>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace mediasdk {
namespace {

int16_t fromFloat(float sample)
{
    const float scaled = std::nearbyint(std::clamp(sample, -1.0F, 1.0F) * 32767.0F);
    return static_cast<int16_t>(scaled);
}

// One sample of a decoded frame, in whichever sample layout libavcodec put it out.
int16_t sampleAt(const AVFrame& frame, int channel, int index)
{
    const int channels = frame.ch_layout.nb_channels;
    switch (frame.format) {
    case AV_SAMPLE_FMT_FLTP:
        return fromFloat(reinterpret_cast<const float*>(frame.extended_data[channel])[index]);
    case AV_SAMPLE_FMT_FLT:
        return fromFloat(reinterpret_cast<const float*>(frame.extended_data[0])[index * channels + channel]);
    case AV_SAMPLE_FMT_S16P:
        return reinterpret_cast<const int16_t*>(frame.extended_data[channel])[index];
    case AV_SAMPLE_FMT_S16:
        return reinterpret_cast<const int16_t*>(frame.extended_data[0])[index * channels + channel];
    default:
        return 0;
    }
}

} // namespace

AacDecoder::AacDecoder(uint32_t channels, Block block)
    : mChannels(channels), mBlock(std::move(block)), mDecoder(AV_CODEC_ID_AAC, false)
{
}

bool AacDecoder::decode(const uint8_t* data, size_t size)
{
    return mChannels != 0 && mDecoder.decode(data, size, 0, [this](const AVFrame& frame) { return put(frame); });
}

bool AacDecoder::drain()
{
    return mDecoder.drain([this](const AVFrame& frame) { return put(frame); });
}

bool AacDecoder::put(const AVFrame& frame)
{
    const int decoded = frame.ch_layout.nb_channels;
    const auto frames = static_cast<size_t>(frame.nb_samples);
    mPcm.resize(frames * mChannels);
    for (size_t index = 0; index < frames; ++index) {
        for (uint32_t channel = 0; channel < mChannels; ++channel) {
            const int from = std::min(static_cast<int>(channel), decoded - 1);
            mPcm[index * mChannels + channel] = sampleAt(frame, from, static_cast<int>(index));
        }
    }
    return mBlock(mPcm.data(), frames);
}

} // namespace mediasdk
