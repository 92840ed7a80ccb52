#pragma once

#include <samplerate.h>

#include <cstddef>
#include <cstdint>

namespace morvin {

// Converts blocks of 16-bit PCM between sample rates over libsamplerate (best-quality sinc), in
// fixed buffers: nothing is allocated per block, and nothing is written past them.
class SampleRateConverter {
public:
    static constexpr std::size_t kOutputBytes = 8192;
    static constexpr std::size_t kFloatSamples = 8192;

    SampleRateConverter();
    ~SampleRateConverter();
    SampleRateConverter(const SampleRateConverter&) = delete;
    SampleRateConverter& operator=(const SampleRateConverter&) = delete;

    // `inFormat` is the bytes per sample (2); answers libsamplerate's error code, 0 on success.
    int prepare(int inChannel, int inFormat, double outSampleRate, double inSampleRate);
    // `output` then points to the converter's own samples until the next call, `outputBytes`
    // gives their bytes; both stay untouched while the converter is not prepared.
    void convertSampleRate(const unsigned char* input, unsigned long inputBytes, unsigned char** output,
                           unsigned long* outputBytes);
    bool isPrepared() const { return mIsPrepared; }

private:
    int mInChannel = 0;
    int mInFormat = 0;
    std::int16_t mOutputBuffer[kOutputBytes / 2] = {};
    unsigned long mOutputBytes = 0;
    double mRatio = 0;
    SRC_STATE* mState = nullptr;
    bool mIsPrepared = false;
    float mInputBuffer[kFloatSamples] = {};
    float mFloatOutput[kFloatSamples] = {};
};

} // namespace morvin
