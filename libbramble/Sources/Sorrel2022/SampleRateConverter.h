#pragma once

#include "platform/airplay/Status.h"

#include <samplerate.h>

#include <cstddef>
#include <cstdint>

// Converts blocks of 16-bit PCM between two sample rates over libsamplerate (best-quality sinc),
// with working areas of fixed size: a conversion allocates nothing. The owner serialises calls.
class SampleRateConverter {
public:
    static constexpr size_t kOutputSamples = 4096;
    static constexpr size_t kFloatSamples = 8192;

    SampleRateConverter();
    ~SampleRateConverter();
    SampleRateConverter(const SampleRateConverter&) = delete;
    SampleRateConverter& operator=(const SampleRateConverter&) = delete;

    // `format` is the bytes per sample (2).
    OSStatus prepare(int32_t channels, int32_t format, double outputRate, double inputRate);
    // Converts `inputSize` bytes; `output` then points to the converter's own samples, valid
    // until the next conversion, and `outputSize` gives their bytes. The output never exceeds
    // kOutputSamples: what would not fit is left out (and logged).
    OSStatus convertSampleRate(const void* input, size_t inputSize, const void** output, size_t* outputSize);

    bool isPrepared() const { return mIsPrepared; }

private:
    int32_t mChannels = 0;
    int32_t mFormat = 0;
    int16_t mOutputSamples[kOutputSamples] = {};
    uint64_t mOutputSize = 0;
    double mRatio = 0;
    SRC_STATE* mState = nullptr;
    bool mIsPrepared = false;
    float mInputFloats[kFloatSamples] = {};
    float mOutputFloats[kFloatSamples] = {};
};
