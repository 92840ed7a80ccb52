/*
 * Converts 16-bit PCM from one rate to another through libsamplerate, one block per call. A
 * successful prepare fixes the layout and ratio and creates the converter state, without which
 * conversion is refused. Each block passes from shorts to floats, through src_process in steps,
 * and back to shorts in a member array. The state keeps filter history between calls, so
 * successive blocks should be successive pieces of one stream.
 */
#include "libbramble/Sources/Sorrel2022/SampleRateConverter.h"

#include "libbramble/Sources/Sorrel2022/AudioStatus.h"
#include "libbramble/Sources/Sorrel2022/SorrelLog.h"

#include <algorithm>

SampleRateConverter::SampleRateConverter()
{
    AUDIOLOG(kLogLevelVerbose, "SampleRateConverter::%s\n", "SampleRateConverter");
}

SampleRateConverter::~SampleRateConverter()
{
    AUDIOLOG(kLogLevelVerbose, "SampleRateConverter::%s\n", "~SampleRateConverter");
    if (mState != nullptr) {
        src_delete(mState);
    }
}

OSStatus SampleRateConverter::prepare(int32_t channels, int32_t format, double outputRate, double inputRate)
{
    AUDIOLOG(kLogLevelVerbose, "SampleRateConverter::%s\n", "prepare");
    mChannels = channels;
    mFormat = format;
    // Output over input: 16000 Hz to 24000 Hz gives 1.5. A zero or negative input rate gives 0,
    // which src_is_valid_ratio rejects below.
    mRatio = inputRate > 0 ? outputRate / inputRate : 0;
    // A repeated prepare drops the old state and its history; clearing mIsPrepared here keeps
    // conversion refused if the new setup fails.
    if (mState != nullptr) {
        src_delete(mState);
        mState = nullptr;
        mIsPrepared = false;
    }
    int error = 0;
    const char* failure = "bad channel count, sample size or ratio";
    if (channels > 0 && format > 0 && src_is_valid_ratio(mRatio)) {
        mState = src_new(SRC_SINC_BEST_QUALITY, channels, &error);
        failure = src_strerror(error);
    }
    if (mState == nullptr) {
        AUDIOLOG(kLogLevelError, "%s: Input audio src_new() failed(%s)\n", "prepare", failure);
        return kAudioStartErr;
    }
    AUDIOLOG(kLogLevelInfo, "SampleRateConverter::%s channel(%d), format(%d), src ratio(%lf)\n", "prepare", channels,
             format, mRatio);
    mIsPrepared = true;
    return kNoErr;
}

OSStatus SampleRateConverter::convertSampleRate(const void* input, size_t inputSize, const void** output,
                                                size_t* outputSize)
{
    // On this return the caller's output pointer and size are left untouched.
    if (!mIsPrepared) {
        return kNoResourcesErr;
    }
    if (inputSize % 2 != 0) {
        AUDIOLOG(kLogLevelWarning, "%s: inSize is not even (%u)\n", "convertSampleRate",
                 static_cast<unsigned>(inputSize));
    }
    size_t samples = inputSize / 2;
    // The extra 1 lets an odd size of 16385 bytes through, since halving already rounds it down to
    // the 8192 samples that fit.
    if (inputSize > 2 * kFloatSamples + 1) {
        AUDIOLOG(kLogLevelWarning, "%s: size_in_short(%u) exceeds mInputBuffer(%u)\n", "convertSampleRate",
                 static_cast<unsigned>(samples), static_cast<unsigned>(kFloatSamples));
        samples = kFloatSamples;
    }
    src_short_to_float_array(static_cast<const short*>(input), mInputFloats, static_cast<int>(samples));
    const long frameBytes = static_cast<long>(mChannels) * mFormat;
    // Stereo example: 4096 bytes are 2048 samples, and at 4 bytes per frame 1024 frames.
    long inputFrames = static_cast<long>(samples) * 2 / frameBytes;
    const long framesPerStep = static_cast<long>(kFloatSamples) / frameBytes;
    const float* position = mInputFloats;
    size_t totalSamples = 0;
    OSStatus status = kNoErr;
    while (inputFrames > 0) {
        // The output area bounds each step: nothing is ever written past its end.
        const long room = static_cast<long>((kOutputSamples - totalSamples) / static_cast<size_t>(mChannels));
        if (room == 0) {
            AUDIOLOG(kLogLevelWarning, "%s: output exceeds mOutputBuffer(%u), %ld frames left out\n",
                     "convertSampleRate", static_cast<unsigned>(kOutputSamples), inputFrames);
            break;
        }
        SRC_DATA data{};
        data.data_in = position;
        data.data_out = mOutputFloats;
        data.input_frames = inputFrames;
        data.output_frames = std::min(framesPerStep, room);
        // More blocks follow, so the converter must not flush its tail; a block may therefore
        // yield fewer frames than the ratio suggests.
        data.end_of_input = 0;
        data.src_ratio = mRatio;
        const int error = src_process(mState, &data);
        if (error != 0) {
            AUDIOLOG(kLogLevelError, "%s: src_process failed(%d)\n", "convertSampleRate", error);
            // Samples from earlier steps are still handed out along with this error.
            status = kUnsupportedErr;
            break;
        }
        // libsamplerate counts frames, while the arrays are indexed by single samples, hence the
        // channel factor here and on position.
        const size_t generated = static_cast<size_t>(data.output_frames_gen) * static_cast<size_t>(mChannels);
        src_float_to_short_array(mOutputFloats, mOutputSamples + totalSamples, static_cast<int>(generated));
        totalSamples += generated;
        position += data.input_frames_used * mChannels;
        inputFrames -= data.input_frames_used;
        // Without this exit a step that neither consumes nor produces would repeat forever.
        if (data.input_frames_used == 0 && data.output_frames_gen == 0) {
            break; // the converter holds the rest until more input comes
        }
    }
    mOutputSize = totalSamples / static_cast<size_t>(mChannels) * static_cast<size_t>(mChannels) *
                  static_cast<size_t>(mFormat);
    *output = mOutputSamples;
    *outputSize = static_cast<size_t>(mOutputSize);
    return status;
}
