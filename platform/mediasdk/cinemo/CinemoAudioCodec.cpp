// The audio codec: AAC in ADTS frames decoded for real, with libavcodec, into interleaved
// 16-bit PCM handed to the caller's callback.
#include "platform/mediasdk/StandIn.h"
#include "platform/mediasdk/cinemo/CinemoAudio.h"
#include "platform/mediasdk/cinemo/CinemoLog.h"
#include "platform/mediasdk/codec/AacDecoder.h"

#include <memory>
#include <string>

namespace {

using mediasdk::StandIn;

// Gives the five numbers of a media type for the call record. Stereo PCM at 44100 Hz with 2 bytes
// per sample reads "2/4131/2/44100/2".
std::string typeText(const CinemoMediaType& type)
{
    return std::to_string(type.major) + "/" + std::to_string(type.subtype) + "/" + std::to_string(type.layout) + "/" +
           std::to_string(type.first) + "/" + std::to_string(type.second);
}

// One decoder per object, made by Open. Decode and Drain run it, and its PCM comes back through
// deliver() on the same thread, so mAnswer can carry the callback's answer out of the decoder. The
// object has no lock of its own: calls on it must not overlap.
class AudioCodec : public CinemoRefCounted<ICinemoAudioCodec> {
public:
    CinemoError Open(void* context, CinemoAudioOutputCallback callback, const CinemoMediaType& input,
                     const CinemoMediaType& output) override
    {
        const CinemoError result =
            StandIn::instance().record("AudioCodec.Open", "in=" + typeText(input) + " out=" + typeText(output));
        if (result != CinemoNoError) {
            return result;
        }
        if (callback == nullptr) {
            return CinemoErrorInvalidArgument;
        }
        // The sizes computed in deliver() rest on these checks: 2 bytes per sample and a channel
        // count above zero.
        if (input.major != kCinemoMajorElementary || input.subtype != kCinemoSubtypeAacAdts ||
            output.major != kCinemoMajorAudio || output.subtype != kCinemoSubtypePcm || output.layout != 2 ||
            output.first == 0 || output.second == 0) {
            return CinemoErrorInvalidMediaType;
        }
        mContext = context;
        mCallback = callback;
        mOutput = output;
        // The lambda keeps `this`, which holds because the codec owns the decoder and so outlives
        // it. A second Open replaces the earlier decoder along with whatever it still held.
        mDecoder = std::make_unique<mediasdk::AacDecoder>(output.second, [this](const int16_t* pcm, size_t frames) {
            return deliver(pcm, frames);
        });
        // A decoder that did not open is dropped, so that later Decode and Drain calls answer
        // CinemoErrorInvalidState.
        if (!mDecoder->isOpen()) {
            mDecoder.reset();
            return CinemoErrorNotFound;
        }
        mediasdk::sdkLog(2, "/Cinemo/audio/aac", "AAC to PCM at " + std::to_string(output.first) + " Hz, " +
                                                     std::to_string(output.second) + " channels");
        return CinemoNoError;
    }

    CinemoError Decode(const void* data, size_t length, int64_t timestamp, uint32_t flags) override
    {
        if (!mDecoder) {
            return CinemoErrorInvalidState;
        }
        if (data == nullptr || length == 0) {
            return CinemoErrorInvalidArgument;
        }
        // Names made once: the call is recorded for every frame of a stream.
        static const std::string kCall = "AudioCodec.Decode";
        static const std::string kNoStream;
        StandIn::instance().recordData(kCall, kNoStream, timestamp, length);
        // deliver() passes these on with the PCM, so they must be set before the decoder runs.
        // They stay set afterwards, and PCM put out by Drain carries those of the last Decode.
        mTimestamp = timestamp;
        mFlags = flags;
        mAnswer = CinemoNoError;
        if (!mDecoder->decode(static_cast<const uint8_t*>(data), length)) {
            // A false from the decoder has two causes. If the callback refused the PCM, mAnswer
            // holds its code and goes back unchanged; if mAnswer is still 0, the frame itself
            // failed to decode. This is why mAnswer is cleared before each call.
            return mAnswer != CinemoNoError ? mAnswer : CinemoErrorDecodeFailed;
        }
        return CinemoNoError;
    }

    CinemoError Drain() override
    {
        const CinemoError result = StandIn::instance().record("AudioCodec.Drain", "");
        if (result != CinemoNoError) {
            return result;
        }
        if (!mDecoder) {
            return CinemoErrorInvalidState;
        }
        mAnswer = CinemoNoError;
        return mDecoder->drain() ? CinemoNoError : mAnswer;
    }

    CinemoError Reset() override
    {
        const CinemoError result = StandIn::instance().record("AudioCodec.Reset", "");
        // With no decoder open there is nothing to forget, and the call still succeeds.
        if (result == CinemoNoError && mDecoder) {
            mDecoder->reset();
        }
        return result;
    }

private:
    bool deliver(const int16_t* pcm, size_t frames)
    {
        // A frame here is one sample for each channel: 1024 frames of stereo make 1024 * 2 * 2 =
        // 4096 bytes.
        const size_t bytes = frames * mOutput.second * sizeof(int16_t);
        mAnswer = mCallback(mContext, pcm, bytes, &mOutput, mTimestamp, mFlags);
        // False tells the decoder to stop, which ends the Decode or Drain call under way.
        return mAnswer == CinemoNoError;
    }

    void* mContext = nullptr;
    CinemoAudioOutputCallback mCallback = nullptr;
    CinemoMediaType mOutput{};
    std::unique_ptr<mediasdk::AacDecoder> mDecoder;
    int64_t mTimestamp = 0;
    uint32_t mFlags = 0;
    CinemoError mAnswer = CinemoNoError;
};

} // namespace

CinemoError CinemoCreateAudioCodec(ICinemoAudioCodec** out)
{
    const CinemoError result = StandIn::instance().record("CinemoCreateAudioCodec", "");
    *out = result == CinemoNoError ? new AudioCodec() : nullptr;
    return result;
}
