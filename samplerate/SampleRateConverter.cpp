// The conversion of 16-bit PCM blocks between two sample rates over libsamplerate.
#include "samplerate/SampleRateConverter.h"

#include "platform/plumex/TraceLevels.h"
#include "platform/plumex/plumex.h"

#include <algorithm>

#define SRC_LOG(level, format, ...) \
    zq_log_print(__FILE__, __func__, __LINE__, level, mLogContext, 0, "[SampleRateConverter] " format, ##__VA_ARGS__)

namespace zorv {

SampleRateConverter::SampleRateConverter(int logContext, const Codes& codes) : mLogContext(logContext), mCodes(codes) {}

SampleRateConverter::~SampleRateConverter()
{
    if (mState != nullptr) {
        src_delete(mState);
    }
}

int SampleRateConverter::prepare(int channels, int format, double outputRate, double inputRate)
{
    mChannels = channels;
    mFormat = format;
    mRatio = inputRate > 0 ? outputRate / inputRate : 0;
    if (mState != nullptr) {
        src_delete(mState);
        mState = nullptr;
    }
    mIsPrepared = false;
    int error = 0;
    if (channels > 0 && format > 0 && src_is_valid_ratio(mRatio)) {
        mState = src_new(SRC_SINC_BEST_QUALITY, channels, &error);
    }
    if (mState == nullptr) {
        SRC_LOG(plumex::kTraceError, "src_new() failed(%s): channels %d, format %d, ratio %lf",
                error != 0 ? src_strerror(error) : "invalid parameters", channels, format, mRatio);
        if (mCodes.prepareFailed != 0) {
            return mCodes.prepareFailed;
        }
        return error != 0 ? error : -1;
    }
    SRC_LOG(plumex::kTraceDebug, "prepared: channels %d, format %d, ratio %lf", channels, format, mRatio);
    mIsPrepared = true;
    return 0;
}

int SampleRateConverter::convertSampleRate(const void* input, std::size_t inputBytes, const void** output,
                                           std::size_t* outputBytes)
{
    if (!mIsPrepared) {
        if (mCodes.logNotPrepared) {
            SRC_LOG(plumex::kTraceError, "not prepared");
        }
        return mCodes.notPrepared;
    }
    if (inputBytes % 2 != 0) {
        SRC_LOG(plumex::kTraceWarning, "inSize is not even (%zu)", inputBytes);
    }
    std::size_t samples = inputBytes / 2;
    if (samples > kFloatSamples) {
        SRC_LOG(plumex::kTraceWarning, "size_in_short(%zu) exceeds the input area (%zu)", samples, kFloatSamples);
        samples = kFloatSamples;
    }
    src_short_to_float_array(static_cast<const short*>(input), mInputFloats, static_cast<int>(samples));
    const long frameBytes = static_cast<long>(mChannels) * mFormat;
    long inputFrames = static_cast<long>(samples) * 2 / frameBytes;
    const long capacityFrames = static_cast<long>(kOutputBytes) / frameBytes;
    const float* position = mInputFloats;
    long generatedFrames = 0;
    int result = kConverted;
    while (inputFrames > 0) {
        // What is left of the output area bounds each step: a conversion that would produce
        // more (ratios above 1 with long inputs) stops there instead of writing past it.
        const long room = capacityFrames - generatedFrames;
        if (room <= 0) {
            SRC_LOG(plumex::kTraceWarning, "output exceeds the output area (%zu bytes), %ld frames left out",
                    kOutputBytes, inputFrames);
            break;
        }
        SRC_DATA data{};
        data.data_in = position;
        data.data_out = mOutputFloats;
        data.input_frames = inputFrames;
        data.output_frames = std::min(room, static_cast<long>(kFloatSamples) / mChannels);
        data.src_ratio = mRatio;
        data.end_of_input = 0;
        const int error = src_process(mState, &data);
        if (error != 0) {
            SRC_LOG(plumex::kTraceError, "src_process failed(%d)", error);
            result = mCodes.stepFailed;
            break;
        }
        src_float_to_short_array(mOutputFloats, mOutputSamples + generatedFrames * mChannels,
                                 static_cast<int>(data.output_frames_gen * mChannels));
        generatedFrames += data.output_frames_gen;
        position += data.input_frames_used * mChannels;
        inputFrames -= data.input_frames_used;
        if (data.input_frames_used == 0 && data.output_frames_gen == 0) {
            break;  // libsamplerate holds the rest until more input comes
        }
    }
    *output = mOutputSamples;
    *outputBytes = static_cast<std::size_t>(generatedFrames * frameBytes);
    return result;
}

} // namespace zorv
