// The phone's stream against the application's jitter buffer, both at the stream's own pace on
// the library's clock: a 5 s sine from an encoder whose bitpool is below the configuration's
// maximum arrives whole after the buffer's pre-fill, with no frame dropped and no gap.

#include "bt-stack/quenta/media/tests/MediaFixture.h"

#include <quenta/qjpcmbuf.h>

#include <algorithm>
#include <mutex>

namespace quenta::test {
namespace {

struct HardwareStream {
    // Guards the stream's handle and closed; the buffer manager's threads set them, the pump reads them.
    std::mutex mutex;
    QJPCMBUF_Handle_t handle = nullptr;
    bool closed = false;
};

HardwareStream& hardware()
{
    static HardwareStream s;
    return s;
}

uint32_t onStream(void*, uint32_t event, const QJPCMBUF_StreamEvent_t* e)
{
    if (e == nullptr || e->toBluetooth != 0) {
        return 0;
    }
    std::lock_guard<std::mutex> lock(hardware().mutex);
    if (event == QJPCMBUF_EVENT_STREAM_OPENED) {
        hardware().handle = e->stream;
        hardware().closed = false;
    } else if (event == QJPCMBUF_EVENT_STREAM_CLOSED && e->stream == hardware().handle) {
        hardware().closed = true;
    }
    return 0;
}

QJPCMBUF_Handle_t hardwareHandle()
{
    std::lock_guard<std::mutex> lock(hardware().mutex);
    return hardware().handle;
}

// The media fixture with the library's own buffer manager as the audio hardware's owner, as an
// application has it.
class MediaRealTime : public MediaFixture {
protected:
    static void SetUpTestSuite()
    {
        CallLibrary::otherServices = onMediaEvent;
        lib().start();
        ASSERT_EQ(QJMEDIA_DeInit(), QJSTATUS_OK);
        ASSERT_EQ(QJPCMBUF_Init(), QJSTATUS_OK);
        QJPCMBUF_StreamSetup_t setup{};
        ASSERT_EQ(QJPCMBUF_GetDefaults(&setup), QJSTATUS_OK);
        setup.eventCb = onStream;
        ASSERT_EQ(QJPCMBUF_SetupStreamParams(QJPCM_ALL, &setup, nullptr), QJSTATUS_OK);
        nominalLatencyMs = setup.nomReadLatencyMs;
    }
    static void TearDownTestSuite()
    {
        QJPCMBUF_DeInit();
        QJMEDIA_Init(onAudioEvent);
        lib().stop();
        CallLibrary::otherServices = nullptr;
    }

    static inline uint32_t nominalLatencyMs = 0;
};

TEST_F(MediaRealTime, ASineStreamedAndReadAtTheStreamsPaceArrivesWhole)
{
    constexpr uint32_t kRate = 44100;
    constexpr uint32_t kBlockMs = 10;
    constexpr uint32_t kSeconds = 5;
    create();
    phoneOpens();
    phoneStreams();
    // Frames shorter than the configuration's bitpool of 53 allows: each one's header says so.
    // The phone plays on after the sine, as phones do: the buffer's repair of the stream's end
    // comes after the sine.
    const size_t sineFrames = kRate * kSeconds / 128 * 128;
    libsbc::Samples pcm = libsbc::tone(kRate, sineFrames, 440);
    pcm.resize(pcm.size() + 2 * 128 * 32, 0);
    size_t frameLen = 0;
    const libsbc::Bytes frames = libsbc::encode(SBC_FREQ_44100, pcm, 35, &frameLen);
    const libsbc::Samples decoded = libsbc::decode(frames);
    ASSERT_EQ(decoded.size(), pcm.size());
    const libsbc::Samples reference(decoded.begin(), decoded.begin() + 2 * sineFrames);
    const size_t frameCount = frames.size() / frameLen;
    const U32 sentBefore = phoneState(kPhone).packetsSent;
    // 4 frames of 128 samples a packet: 11.61 ms each.
    STACKKIT_MediaPlaySbc(kPhone, frames.data(), static_cast<U32>(frames.size()), 4, TRUE);

    // The application's hardware takes 10 ms of stereo each time 10 ms have passed, for the
    // stream's length and as long again as its pre-fill and a packet may hold back.
    const uint32_t block = kRate * kBlockMs / 1000 * 2;
    const uint32_t steps = static_cast<uint32_t>((pcm.size() / 2 * 1000 / kRate + 2 * nominalLatencyMs + 100) / kBlockMs);
    libsbc::Samples heard;
    std::vector<int16_t> samples(block);
    for (uint32_t step = 0; step < steps; ++step) {
        ASSERT_TRUE(advanceClock(kBlockMs));
        const QJPCMBUF_Handle_t handle = hardwareHandle();
        if (handle == nullptr) {
            continue;
        }
        uint32_t count = block;
        ASSERT_NE(QJPCMBUF_ReadInterleaved(handle, samples.data(), &count), QJPCMBUF_INVALID);
        heard.insert(heard.end(), samples.begin(), samples.begin() + count);
    }
    const STACKKIT_MediaState phone = phoneState(kPhone);
    EXPECT_EQ(phone.packetsSent - sentBefore, (frameCount + 3) / 4) << "every frame went, four to a packet";
    EXPECT_EQ(phone.framesQueued, 0u);

    const auto start = std::search(heard.begin(), heard.end(), reference.begin(), reference.end());
    ASSERT_NE(start, heard.end()) << "the whole sine, sample for sample, with nothing dropped or inserted";
    const size_t leadFrames = static_cast<size_t>(start - heard.begin()) / 2;
    // Before it only the buffer's pre-fill, filled while the first packets arrive.
    EXPECT_LE(leadFrames, size_t{kRate} * (nominalLatencyMs + 2 * 12) / 1000);
    EXPECT_TRUE(std::all_of(heard.begin(), start, [](int16_t s) { return s == 0; })) << "silence before it";

    endService();
    ASSERT_TRUE(advanceUntil([] {
        std::lock_guard<std::mutex> lock(hardware().mutex);
        return hardware().closed;
    }));
    QJPCMBUF_Destroy(hardwareHandle());
    std::lock_guard<std::mutex> lock(hardware().mutex);
    hardware().handle = nullptr;
}

} // namespace
} // namespace quenta::test
