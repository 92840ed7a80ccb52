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

    static constexpr int kConverted = 0;

    // What the converter answers when it fails, in the status space of its owner.
    struct Codes {
        int notPrepared;     // a conversion before a successful preparation
        bool logNotPrepared;  // whether that conversion is logged (at error level)
        int prepareFailed;   // 0: libsamplerate's own error code (-1 when it names none)
        int stepFailed;      // a libsamplerate step that failed
    };
    // libsamplerate's own codes, with -1 and -2 where it has none; a conversion before the
    // preparation is logged.
    static constexpr Codes kLibsamplerateCodes{-1, true, 0, -2};

    // `logContext` is the owner's trace context, under which the converter logs; `codes` are the
    // owner's answers to failures.
    explicit SampleRateConverter(int logContext, const Codes& codes = kLibsamplerateCodes);
    ~SampleRateConverter();
    SampleRateConverter(const SampleRateConverter&) = delete;
    SampleRateConverter& operator=(const SampleRateConverter&) = delete;

    // `format` is the bytes per sample (2). Answers 0, or the codes' prepareFailed; a second
    // preparation starts a fresh converter.
    int prepare(int channels, int format, double outputRate, double inputRate);
    // Converts `inputBytes` bytes; `output` then points to the converter's own samples, valid
    // until the next conversion, and `outputBytes` gives their bytes. What would not fit into
    // kOutputBytes is left out (and logged). Unprepared, both stay untouched and the answer is
    // the codes' notPrepared; a failed libsamplerate step answers their stepFailed with what
    // was converted before it.
    int convertSampleRate(const void* input, std::size_t inputBytes, const void** output, std::size_t* outputBytes);
    bool isPrepared() const { return mIsPrepared; }

private:
    const int mLogContext;
    const Codes mCodes;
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
