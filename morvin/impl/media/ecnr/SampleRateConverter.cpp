/*
 * Resamples blocks of interleaved 16-bit PCM by way of float. prepare fixes the layout and ratio
 * and creates the libsamplerate state; convertSampleRate then turns a block into floats, runs
 * src_process until the input is used up, the output is full or nothing moves, and converts the
 * result back to shorts. The state lives on between blocks, so its filter history joins
 * consecutive blocks of one stream, while a new preparation starts afresh. Nothing here locks, so
 * callers must keep these calls from overlapping.
 */
#include "morvin/impl/media/ecnr/SampleRateConverter.h"

#include "morvin/impl/MorvinLog.h"

#include <algorithm>

namespace morvin {

SampleRateConverter::SampleRateConverter()
{
    MLOG(kLogDetail, "SampleRateConverter");
}

SampleRateConverter::~SampleRateConverter()
{
    if (mIsPrepared && mState != nullptr) {
        src_delete(mState);
    }
    MLOG(kLogDetail, "~SampleRateConverter");
}

int SampleRateConverter::prepare(int inChannel, int inFormat, double outSampleRate, double inSampleRate)
{
    MLOG(kLogDetail, "prepare inChannel=[%d], inFormat=[%d], outSampleRate=[%lf], inSampleRate=[%lf]", inChannel,
         inFormat, outSampleRate, inSampleRate);
    mInChannel = inChannel;
    mInFormat = inFormat;
    // A zero or negative input rate gives ratio 0, which src_is_valid_ratio refuses below, so it
    // ends in the error return without a division by zero. From 16000 to 48000 the ratio is 3.
    mRatio = inSampleRate > 0 ? outSampleRate / inSampleRate : 0;
    if (mState != nullptr) {
        // A second preparation starts a fresh converter instead of leaking the first.
        src_delete(mState);
        mState = nullptr;
        mIsPrepared = false;
    }
    int error = 0;
    const char* failure = "bad channel count, sample size or ratio";
    if (inChannel > 0 && inFormat > 0 && src_is_valid_ratio(mRatio)) {
        mState = src_new(SRC_SINC_BEST_QUALITY, inChannel, &error);
        failure = src_strerror(error);
    }
    if (mState == nullptr) {
        MLOG(kLogDetail, "Input audio src_new() failed(%s)", failure);
        // When the arguments were refused before src_new, error is still 0, so -1 keeps the answer
        // apart from success.
        return error != 0 ? error : -1;
    }
    MLOG(kLogDetail, "prepare::channel(%d), format(%d), src ratio(%lf)", inChannel, inFormat, mRatio);
    mIsPrepared = true;
    return 0;
}

void SampleRateConverter::convertSampleRate(const unsigned char* input, unsigned long inputBytes,
                                            unsigned char** output, unsigned long* outputBytes)
{
    if (!mIsPrepared) {
        MLOG(kLogFailure, "mIsPrepared != true");
        return;
    }
    if (inputBytes % 2 != 0) {
        MLOG(kLogDetail, "inSize is not even (%lu)", inputBytes);
    }
    unsigned long samples = inputBytes / 2;
    // The division drops an odd last byte, so 16385 bytes still make 8192 samples and fit; from
    // 16386 bytes on, the block is cut to kFloatSamples.
    if (inputBytes > 2 * kFloatSamples + 1) {
        MLOG(kLogDetail, "size_in_short(%lu) exceeds mInputBuffer(%lu)\n", samples,
             static_cast<unsigned long>(kFloatSamples));
        samples = kFloatSamples;
    }
    src_short_to_float_array(reinterpret_cast<const short*>(input), mInputBuffer, static_cast<int>(samples));
    const long frameBytes = static_cast<long>(mInChannel) * mInFormat;
    long inputFrames = static_cast<long>(samples) * 2 / frameBytes;
    // With 2-byte stereo a frame takes 4 bytes, so the 8192-byte buffer holds 2048 frames.
    const long capacityFrames = static_cast<long>(kOutputBytes) / frameBytes;
    const float* position = mInputBuffer;
    long generatedFrames = 0;
    while (inputFrames > 0) {
        // What is left of the output buffer bounds each call: a conversion that would produce
        // more (ratios above 1 with long inputs) stops there instead of writing past it.
        const long room = capacityFrames - generatedFrames;
        if (room <= 0) {
            MLOG(kLogFailure, "output exceeds mOutputBuffer(%lu), %ld frames left out",
                 static_cast<unsigned long>(kOutputBytes), inputFrames);
            break;
        }
        SRC_DATA data{};
        data.data_in = position;
        data.data_out = mFloatOutput;
        data.input_frames = inputFrames;
        data.output_frames = std::min(room, static_cast<long>(kFloatSamples) / mInChannel);
        // Zero announces more input, so libsamplerate keeps the tail for the next block and may
        // give fewer frames than the ratio suggests.
        data.end_of_input = 0;
        data.src_ratio = mRatio;
        const int error = src_process(mState, &data);
        if (error != 0) {
            MLOG(kLogFailure, "src_process failed(%d)", error);
            break;
        }
        src_float_to_short_array(mFloatOutput, mOutputBuffer + generatedFrames * mInChannel,
                                 static_cast<int>(data.output_frames_gen * mInChannel));
        generatedFrames += data.output_frames_gen;
        position += data.input_frames_used * mInChannel;
        inputFrames -= data.input_frames_used;
        if (data.input_frames_used == 0 && data.output_frames_gen == 0) {
            break;  // libsamplerate holds the rest until more input comes
        }
    }
    mOutputBytes = static_cast<unsigned long>(generatedFrames * frameBytes);
    *output = reinterpret_cast<unsigned char*>(mOutputBuffer);
    *outputBytes = mOutputBytes;
}

} // namespace morvin
