#pragma once

// The conversion of 16-bit PCM blocks between two sample rates over libsamplerate.

#include <samplerate.h>

#include <cstddef>
#include <cstdint>

namespace zorv {

// Converts blocks of 16-bit PCM between two sample rates over libsamplerate (best-quality sinc),
// in working areas of fixed size: a conversion allocates nothing and never writes past them.
// The owner serialises the calls. Shared by the CarPlay media plug-in and the HiCar engine,
// each around its echo canceller.
class SampleRateConverter {
public:
    static constexpr std::size_t kOutputBytes = 8192;
    static constexpr std::size_t kFloatSamples = 8192;

    // Results of convertSampleRate.
    static constexpr int kConverted = 0;
    static constexpr int kNotPrepared = -1;
    static constexpr int kConversionFailed = -2;

    // `logContext` is the owner's trace context, under which the converter logs.
    explicit SampleRateConverter(int logContext);
    ~SampleRateConverter();
    SampleRateConverter(const SampleRateConverter&) = delete;
    SampleRateConverter& operator=(const SampleRateConverter&) = delete;

    // `format` is the bytes per sample (2). Answers 0, or libsamplerate's error code (-1 when
    // it gives none); a second preparation starts a fresh converter.
    int prepare(int channels, int format, double outputRate, double inputRate);
    // Converts `inputBytes` bytes; `output` then points to the converter's own samples, valid
    // until the next conversion, and `outputBytes` gives their bytes. What would not fit into
    // kOutputBytes is left out (and logged). Unprepared, both stay untouched and the answer is
    // kNotPrepared; a failure of libsamplerate answers kConversionFailed with what was
    // converted before it.
    int convertSampleRate(const void* input, std::size_t inputBytes, const void** output, std::size_t* outputBytes);
    bool isPrepared() const { return mIsPrepared; }

private:
    const int mLogContext;
    int mChannels = 0;
    int mFormat = 0;
    std::int16_t mOutputSamples[kOutputBytes / 2] = {};
    double mRatio = 0;
    SRC_STATE* mState = nullptr;
    bool mIsPrepared = false;
    float mInputFloats[kFloatSamples] = {};
    float mOutputFloats[kFloatSamples] = {};
};

} // namespace zorv
