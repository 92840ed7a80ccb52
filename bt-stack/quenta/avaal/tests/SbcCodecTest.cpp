// The internal SBC codec behind the adaptation layer, on the stack kit's codec: streams made
// with libsbc decode exactly as libsbc decodes them, PCM encodes exactly as libsbc encodes it.

#include <quenta/qjavsbc.h>

#include "bt-stack/quenta/avaal/tests/AudioPathFixture.h"
#include "bt-stack/quenta/avaal/tests/LibsbcStreams.h"

#include <stackkit/kit_control.h>


namespace quenta::test {
namespace {

using zorv::test::waitFor;
using Bytes = std::vector<uint8_t>;
using Samples = std::vector<int16_t>;

// Runs SBC through the adaptation layer in both directions and compares it with libsbc. For
// decoding, the tests wrap libsbc frames in media payloads, hand them to QJAVAAL_Play and compare
// the PCM that reaches the recording owner. For encoding, the owner supplies captured PCM and
// QJAVAAL_Play fills the caller's buffer with frames. Decoding runs on a job queue, so results are
// waited for, and a JobGate can hold that queue to fill the ring and the descriptors.
constexpr QUENTA_ServiceId kSbcOwner{1, 4};

using libsbc::tone;

Bytes encodeWithLibsbc(uint8_t freq, const Samples& pcm, uint8_t bitpool, size_t* frameLen)
{
    return libsbc::encode(freq, pcm, bitpool, frameLen);
}

Samples decodeWithLibsbc(const Bytes& stream)
{
    return libsbc::decode(stream);
}

// Media payloads of up to `perPayload` frames: the payload header (frame count), then the frames.
std::vector<Bytes> payloads(const Bytes& frames, size_t frameLen, size_t perPayload)
{
    std::vector<Bytes> out;
    for (size_t at = 0; at < frames.size(); at += frameLen * perPayload) {
        // The last payload takes what is left: 30 frames at 7 each give four payloads of 7 and one
        // of 2. The count has to fit the single header byte.
        const size_t n = std::min(perPayload, (frames.size() - at) / frameLen);
        Bytes p{static_cast<uint8_t>(n)};
        p.insert(p.end(), frames.begin() + at, frames.begin() + at + n * frameLen);
        out.push_back(p);
    }
    return out;
}

class SbcCodec : public AudioPathFixture {
protected:
    void SetUp() override
    {
        // Names RuntimeFixture directly, so a SetUp of AudioPathFixture does not run; the audio
        // path is started on the next line instead.
        RuntimeFixture::SetUp();
        startAudioPath(1);
    }
    // The qualified name is needed, because this overload hides the one in the base class.
    QJAVAAL_Instance_t* started(uint32_t role) { return AudioPathFixture::started(kSbcOwner, role, nullptr); }
};

TEST_F(SbcCodec, StreamSwitchingFrom44To48KilohertzDecodesAsLibsbcDoes)
{
    size_t len44 = 0, len48 = 0;
    // A frame holds 128 samples for each channel (16 blocks of 8 subbands), so 128 * 40 gives
    // exactly 40 frames and no partial one is left over.
    const Bytes part44 = encodeWithLibsbc(SBC_FREQ_44100, tone(44100, 128 * 40, 440), 35, &len44);
    const Bytes part48 = encodeWithLibsbc(SBC_FREQ_48000, tone(48000, 128 * 30, 660), 35, &len48);
    Bytes whole = part44;
    whole.insert(whole.end(), part48.begin(), part48.end());
    const Samples reference44 = decodeWithLibsbc(part44);
    const Samples referenceAll = decodeWithLibsbc(whole);
    // Each stereo frame decodes to 2 * 128 = 256 samples, 17920 for all 70 frames.
    ASSERT_EQ(referenceAll.size(), (40 + 30) * 256u);

    QJAVAAL_Instance_t* inst = started(QJAVCODECS_CodecRole_Decoder);
    // Each part is packed on its own, so the rate changes between two payloads and never within
    // one.
    std::vector<Bytes> all = payloads(part44, len44, 5);
    const std::vector<Bytes> later = payloads(part48, len48, 7);
    all.insert(all.end(), later.begin(), later.end());
    for (Bytes& p : all) {
        // Paced as a link delivers: the ring and the packet descriptors never run out.
        const size_t before = owner_.samplesWritten();
        // The result counts the frame bytes taken, without the leading header byte.
        ASSERT_EQ(QJAVAAL_Play(inst, p.data(), static_cast<uint16_t>(p.size())), p.size() - 1);
        ASSERT_TRUE(waitFor([&] { return owner_.samplesWritten() > before; }));
    }
    ASSERT_TRUE(waitFor([&] { return owner_.samplesWritten() == referenceAll.size(); }));
    const std::vector<PcmOwner::Stream> streams = owner_.streamsSoFar();
    // Each change of format starts a new entry in the owner's record. A third entry would mean
    // that a rate was reported twice.
    ASSERT_EQ(streams.size(), 2u) << "the new rate is reported once, before its first PCM";
    EXPECT_EQ(streams[0].fs, 44100u);
    EXPECT_EQ(streams[0].nCh, 2u);
    EXPECT_EQ(streams[1].fs, 48000u);
    EXPECT_EQ(streams[0].pcm, reference44);
    Samples joined = streams[0].pcm;
    joined.insert(joined.end(), streams[1].pcm.begin(), streams[1].pcm.end());
    // The joined PCM has to match as well, which covers the first samples after the switch.
    EXPECT_EQ(joined, referenceAll);

    // A payload that is no SBC is dropped with a warning; the next decodes again.
    Bytes junk{1, 0x00, 0x11, 0x22, 0x33};
    // The header announces one frame, but the byte after it is not the SBC sync byte 0x9C.
    QJAVAAL_Play(inst, junk.data(), static_cast<uint16_t>(junk.size()));
    EXPECT_TRUE(logged("SBC Decoder returned error code 1"));
    QJAVAAL_Play(inst, all.back().data(), static_cast<uint16_t>(all.back().size()));
    EXPECT_TRUE(waitFor([&] { return owner_.samplesWritten() > referenceAll.size(); }));
    // Shows that the kit's codec did the decoding and not some other path that happens to give
    // equal samples.
    EXPECT_GT(STACKKIT_CallCount("SBC_DecodeFrames"), 0u);
}

TEST_F(SbcCodec, PayloadsBeyondTheDescriptorsOrTheRingAreDropped)
{
    QJAVAAL_Instance_t* inst = started(QJAVCODECS_CodecRole_Decoder);
    JobGate gate;
    // With the decoder's queue held, nothing is taken out of the ring and no descriptor comes
    // back, so the limits are reached by counting alone.
    ASSERT_TRUE(gate.close(QJAVSBC_JOBQ_PRIO));

    // One header byte and 4000 bytes for the ring. Four such payloads (16000 bytes) fit and the
    // fifth does not.
    Bytes big(4001, 0);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(QJAVAAL_Play(inst, big.data(), 4001), 4000) << i;
    }
    EXPECT_EQ(QJAVAAL_Play(inst, big.data(), 4001), 0);
    EXPECT_TRUE(logged("===> No space in SBC buffer. (of:1"));
    Bytes small{0};
    for (int i = 0; i < 4; ++i) {
        // A lone header byte gives 1 - 1 = 0, the same result as a dropped payload, so only the
        // log tells the two apart.
        EXPECT_EQ(QJAVAAL_Play(inst, small.data(), 1), 0) << "queued, without frames";
    }
    EXPECT_EQ(QJAVAAL_Play(inst, small.data(), 1), 0) << "the ninth payload";
    EXPECT_EQ(QJAVAAL_Play(inst, small.data(), 0), 0) << "an empty payload is dropped, never taken as 65535 bytes";
    EXPECT_TRUE(logged("Empty SBC payload dropped"));
    // With the 4 big and 5 small payloads before, this makes 135 attempts, more than the 128
    // descriptors.
    for (int i = 0; i < 126; ++i) {
        QJAVAAL_Play(inst, small.data(), 1);
    }
    EXPECT_TRUE(logged("Out of free SBC packets. (128)"));
    gate.release.set_value();
    // The queued payloads are released (the big ones fail to decode) and the ring is free again.
    EXPECT_TRUE(logged("SBC Decoder returned error code 1"));
    // Space returns only as the decoder job works through the queue, so the same payload is
    // offered until it fits.
    EXPECT_TRUE(waitFor([&] { return QJAVAAL_Play(inst, big.data(), 4001) == 4000; }));
}

TEST_F(SbcCodec, EncoderConfigurationAndBitpoolSteps)
{
    QJAVAAL_Instance_t* inst = started(QJAVCODECS_CodecRole_Encoder);
    const QJAVSBC_StreamParams_t hq{53, SBC_CHNL_SAMPLE_FREQ_44_1, SBC_CHNL_MODE_JOINT_STEREO, SBC_ALLOC_METHOD_LOUDNESS,
                                    16, 8};
    uint16_t frameLen = 0;
    SbcEncoder record{};
    // The result is in bytes per second: 119 * 44100 / 128 = 40999, rounded down. The 119 are 4
    // header bytes, 8 for scale factors and (8 + 16 * 53) / 8 = 107 for the joint flags and
    // samples.
    EXPECT_EQ(QJAVAAL_ConfigureEncoder(inst, &hq, QUENTA_MEDIA_CODEC_SBC, &frameLen, &record), 40999u);
    EXPECT_EQ(frameLen, 119);
    EXPECT_EQ(record.numChannels, 2);
    EXPECT_EQ(record.bitPool, 53);

    const QJAVSBC_StreamParams_t low{20, SBC_CHNL_SAMPLE_FREQ_48, SBC_CHNL_MODE_STEREO, SBC_ALLOC_METHOD_SNR, 16, 8};
    QJAVAAL_ConfigureEncoder(inst, &low, QUENTA_MEDIA_CODEC_SBC, &frameLen, nullptr);
    const struct {
        uint16_t increase;
        uint8_t bitpool;
        const char* log;
    } steps[] = {
        {0, 19, "Decreased bandwidth 19"},
        {0, 19, "Not able to decrease bandwidth any more"},
        {1, 20, "Increased bandwidth 20"},
        {1, 20, nullptr},
    };
    for (const auto& step : steps) {
        // Without clearing, a line from an earlier step could satisfy this one.
        log_.clear();
        QJAVAAL_ModBitRate(inst, &frameLen, step.increase);
        // The bitpool moves between a floor of 19 and the configured 20. At the top a further
        // increase changes nothing.
        EXPECT_EQ(QJAVAAL_GetBitPoolValue(inst), step.bitpool);
        if (step.log != nullptr) {
            EXPECT_TRUE(logged(step.log));
        }
    }
    // 4 + 8 + 40 = 52 bytes at bitpool 20. The condition also checks that record still describes
    // the first configuration, since the second call was given no record to fill.
    EXPECT_EQ(frameLen, SBC_FrameLen(&record) == 119 ? 4 + 8 + (16 * 20 + 7) / 8 : 0);

    // The decoder role has none of this.
    QJAVAAL_Instance_t* decoder = started(QJAVCODECS_CodecRole_Decoder);
    EXPECT_EQ(QJAVAAL_ConfigureEncoder(decoder, &hq, QUENTA_MEDIA_CODEC_SBC, &frameLen, nullptr), 0u);
    EXPECT_EQ(QJAVAAL_GetBitPoolValue(decoder), 0);
}

TEST_F(SbcCodec, CapturedPcmEncodesAsLibsbcEncodesIt)
{
    // 64 frames of capture, twice what the four calls below take, so the encoder never runs out of
    // input.
    const Samples capture = tone(44100, 128 * 64, 300);
    owner_.setCapture(capture);
    QJAVAAL_Instance_t* inst = started(QJAVCODECS_CodecRole_Encoder);
    const QJAVSBC_StreamParams_t params{35, SBC_CHNL_SAMPLE_FREQ_44_1, SBC_CHNL_MODE_JOINT_STEREO,
                                        SBC_ALLOC_METHOD_LOUDNESS, 16, 8};

    // Until a frame length was handed out, no frame can be sized.
    QJAVAAL_ConfigureEncoder(inst, &params, QUENTA_MEDIA_CODEC_SBC, nullptr, nullptr);
    Bytes out(2000);
    EXPECT_EQ(QJAVAAL_Play(inst, out.data(), 2000), 0);

    uint16_t frameLen = 0;
    QJAVAAL_ConfigureEncoder(inst, &params, QUENTA_MEDIA_CODEC_SBC, &frameLen, nullptr);
    EXPECT_EQ(QJAVAAL_Play(inst, nullptr, 0), 1) << "the start request";
    Bytes encoded;
    for (int i = 0; i < 4; ++i) {
        // Room for exactly 8 frames. At bitpool 35 a frame is 12 + (8 + 560) / 8 = 83 bytes, so
        // each call returns 664.
        const uint16_t written = QJAVAAL_Play(inst, out.data(), static_cast<uint16_t>(frameLen * 8));
        ASSERT_EQ(written, frameLen * 8) << i;
        encoded.insert(encoded.end(), out.begin(), out.begin() + written);
    }
    size_t len = 0;
    const Bytes reference = encodeWithLibsbc(SBC_FREQ_44100, capture, 35, &len);
    ASSERT_EQ(len, frameLen);
    // The output is bare frames without a count byte, so it can be compared directly with the
    // first 32 frames of the reference.
    EXPECT_EQ(encoded, Bytes(reference.begin(), reference.begin() + static_cast<long>(encoded.size())));
    EXPECT_EQ(QJAVAAL_Play(inst, out.data(), static_cast<uint16_t>(frameLen - 1)), 0) << "no room for a frame";
}

} // namespace
} // namespace quenta::test
