#include "platform/mediasdk/codec/AacDecoder.h"

#include <algorithm>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace mediasdk {
namespace {

// Rounds to the nearest integer, halves to even, as std::nearbyint does in the default rounding
// mode, without a call into the maths library for every sample: adding and taking away 1.5 * 2^23
// leaves a float of magnitude below 2^22 rounded to an integer.
float nearestInteger(float value)
{
    constexpr float kShift = 12582912.0F;
    return (value + kShift) - kShift;
}

int16_t fromFloat(float sample)
{
    return static_cast<int16_t>(nearestInteger(std::clamp(sample, -1.0F, 1.0F) * 32767.0F));
}

// Writes `frames` frames of `channels` channels from a decoded frame of `decoded` channels into
// `out`, interleaved; a channel the frame lacks takes the frame's last one. `source(frame,
// channel)` gives the first sample of a channel in the frame's layout and `step` the distance
// between two of its samples. One channel at a time, its source found once, so that the loop
// over the samples does nothing but convert and store.
template <typename Sample, typename Convert>
void interleave(size_t frames, uint32_t channels, int decoded, int16_t* out, size_t step,
                const Sample* (*source)(const AVFrame&, int), const AVFrame& frame, Convert convert)
{
    for (uint32_t channel = 0; channel < channels; ++channel) {
        const Sample* in = source(frame, std::min(static_cast<int>(channel), decoded - 1));
        int16_t* to = out + channel;
        for (size_t index = 0; index < frames; ++index) {
            to[index * channels] = convert(in[index * step]);
        }
    }
}

template <typename Sample>
const Sample* planeOf(const AVFrame& frame, int channel)
{
    return reinterpret_cast<const Sample*>(frame.extended_data[channel]);
}

template <typename Sample>
const Sample* packedAt(const AVFrame& frame, int channel)
{
    return reinterpret_cast<const Sample*>(frame.extended_data[0]) + channel;
}

int16_t same(int16_t sample)
{
    return sample;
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
    const auto packed = static_cast<size_t>(decoded);
    // The layout is the frame's, the same for every sample: chosen once.
    switch (frame.format) {
    case AV_SAMPLE_FMT_FLTP:
        interleave(frames, mChannels, decoded, mPcm.data(), 1, &planeOf<float>, frame, fromFloat);
        break;
    case AV_SAMPLE_FMT_FLT:
        interleave(frames, mChannels, decoded, mPcm.data(), packed, &packedAt<float>, frame, fromFloat);
        break;
    case AV_SAMPLE_FMT_S16P:
        interleave(frames, mChannels, decoded, mPcm.data(), 1, &planeOf<int16_t>, frame, same);
        break;
    case AV_SAMPLE_FMT_S16:
        interleave(frames, mChannels, decoded, mPcm.data(), packed, &packedAt<int16_t>, frame, same);
        break;
    default:
        std::fill(mPcm.begin(), mPcm.end(), 0);
    }
    return mBlock(mPcm.data(), frames);
}

} // namespace mediasdk
