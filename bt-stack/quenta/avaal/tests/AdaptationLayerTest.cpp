// The audio adaptation layer and codec registry with the real stream layer and job queues, the
// owner of the audio hardware played by the test.

#include "bt-stack/quenta/avaal/tests/AudioPathFixture.h"

#include <array>

namespace quenta::test {
namespace {

using zorv::test::waitFor;
using Element = std::array<uint8_t, 6>;

// The events an instance's owner heard.
struct Media {
    // Guards the records below; the layer's threads record, the case's thread reads.
    static std::mutex mutex;
    static std::vector<uint32_t> events;
    static std::vector<uint16_t> encodedLengths;

    static void onEvent(QJAVAAL_Event_t event)
    {
        std::lock_guard<std::mutex> lock(mutex);
        events.push_back(event.event);
        if (event.event == QJAVAAL_ENCODED_DATA) {
            encodedLengths.push_back(event.length);
        }
    }
    static std::vector<uint32_t> heard()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return events;
    }
    static void clear()
    {
        std::lock_guard<std::mutex> lock(mutex);
        events.clear();
        encodedLengths.clear();
    }
};
std::mutex Media::mutex;
std::vector<uint32_t> Media::events;
std::vector<uint16_t> Media::encodedLengths;

// An external codec of the application: counts what the layer asks of it.
struct External {
    static std::atomic<int> created, deleted, played;
    static QJAVCODECS_Handle_t create(uint32_t codec)
    {
        ++created;
        return reinterpret_cast<QJAVCODECS_Handle_t>(static_cast<uintptr_t>(0x100 + codec));
    }
    static void del(QJAVCODECS_Handle_t) { ++deleted; }
    static void start(QJAVCODECS_Handle_t, QJAVAAL_CodecConfig_t) {}
    static void stop(QJAVCODECS_Handle_t) {}
    static uint16_t play(QJAVCODECS_Handle_t, uint8_t*, uint16_t length)
    {
        ++played;
        return length;
    }
};
std::atomic<int> External::created{0};
std::atomic<int> External::deleted{0};
std::atomic<int> External::played{0};

constexpr QUENTA_ServiceId kOwner{2, 4};

QJAVCODECS_CodecTable_t tableOf(std::vector<QJAVCODECS_CodecEntry_t> entries)
{
    QJAVCODECS_CodecTable_t t{};
    for (size_t i = 0; i < entries.size() && i < 5; ++i) {
        t.entries[i] = entries[i];
    }
    t.count = static_cast<uint32_t>(entries.size());
    return t;
}

QJAVCODECS_CodecEntry_t entry(uint32_t codec, std::vector<uint8_t> elements, uint32_t flags = QJAVCODECS_FLAG_DECODES)
{
    QJAVCODECS_CodecEntry_t e{};
    e.codec = codec;
    std::copy(elements.begin(), elements.end(), e.elements);
    e.elementLength = static_cast<uint8_t>(elements.size());
    e.flags = flags;
    return e;
}

QJSTATUS_t registerTable(const QJAVCODECS_CodecTable_t& t)
{
    return QJAVCODECS_Register(&t, &External::create, &External::del, &External::start, &External::stop,
                               &External::play, nullptr);
}

class AdaptationLayer : public AudioPathFixture {
protected:
    void SetUp() override
    {
        RuntimeFixture::SetUp();
        Media::clear();
        startAudioPath(0);
    }
    QJAVAAL_Instance_t* startedDecoder(QJAVAAL_EventCb_t cb)
    {
        return started(kOwner, QJAVCODECS_CodecRole_Decoder, cb);
    }
};

TEST_F(AdaptationLayer, InternalSbcCodecFillsTheTable)
{
    ASSERT_EQ(table_->count, 1u);
    EXPECT_EQ(table_->entries[0].codec, QUENTA_MEDIA_CODEC_SBC);
    Element elements{};
    std::copy(table_->entries[0].elements, table_->entries[0].elements + 4, elements.begin());
    EXPECT_EQ(elements, (Element{0xFF, 0xFF, 0x02, 0x3B, 0, 0}));
    EXPECT_EQ(table_->entries[0].flags, 3u);
    EXPECT_TRUE(QJAVAAL_InternalSbcCodecUsed());
    EXPECT_EQ(QJAVAAL_GetSbcKbps(), 128u);
}

TEST_F(AdaptationLayer, SignalEventsFollowThePacketsOnTheTimeSeam)
{
    QJAVAAL_Instance_t* inst = startedDecoder(&Media::onEvent);
    uint8_t headerOnly[1] = {0};
    // One tick of the packet timer; a tick that saw payloads shows by the count it reset.
    auto tickAfterPayload = [&] {
        QJCLOCK_Advance(600);
        return waitFor([&] { return __atomic_load_n(&inst->packetCount, __ATOMIC_ACQUIRE) == 0; });
    };
    QJAVAAL_Play(inst, headerOnly, 1);
    EXPECT_TRUE(Media::heard().empty()) << "a new instance starts with the signal detected";
    ASSERT_TRUE(tickAfterPayload());
    QJCLOCK_Advance(600);
    const std::vector<uint32_t> stalled{QJAVAAL_AUDIO_SILENCE_DETECTED, QJAVAAL_AUDIO_STALLED};
    ASSERT_TRUE(waitFor([&] { return Media::heard() == stalled; }));
    QJAVAAL_Play(inst, headerOnly, 1);
    std::vector<uint32_t> expected = stalled;
    expected.push_back(QJAVAAL_AUDIO_STARTED);
    expected.push_back(QJAVAAL_AUDIO_SIGNAL_DETECTED);
    EXPECT_EQ(Media::heard(), expected);
    ASSERT_TRUE(tickAfterPayload());
    QJCLOCK_Advance(600);
    expected.insert(expected.end(), stalled.begin(), stalled.end());
    ASSERT_TRUE(waitFor([&] { return Media::heard() == expected; }));
    // With every instance stalled the timer stops itself; further time sends nothing.
    QJCLOCK_Advance(600);
    QJCLOCK_Advance(600);
    EXPECT_EQ(Media::heard(), expected);
}

TEST_F(AdaptationLayer, InstanceWithoutCallbackSendsNothing)
{
    QJAVAAL_Instance_t* inst = startedDecoder(nullptr);
    uint8_t headerOnly[1] = {0};
    QJAVAAL_Play(inst, headerOnly, 1);
    QJCLOCK_Advance(1200);
    EXPECT_TRUE(Media::heard().empty());
    EXPECT_EQ(inst->signalState, QJAVAAL_AUDIO_STALLED);
    uint8_t data[4] = {1, 2, 3, 4};
    EXPECT_EQ(QJAVAAL_WriteEncoded(inst, data, 4), QJSTATUS_ERROR) << "encoded data would have nowhere to go";
    QJAVAAL_Instance_t* told = startedDecoder(&Media::onEvent);
    EXPECT_EQ(QJAVAAL_WriteEncoded(told, data, 4), QJSTATUS_OK);
    EXPECT_EQ(QJAVAAL_WriteEncoded(told, data, 0), QJSTATUS_INVALID_PARAMETER);
    EXPECT_EQ(Media::heard(), (std::vector<uint32_t>{QJAVAAL_ENCODED_DATA}));
    QJAVAAL_Stop(told);
    EXPECT_EQ(QJAVAAL_WriteEncoded(told, data, 4), QJSTATUS_NOT_ALLOWED);
}

TEST_F(AdaptationLayer, SbcSelectionAndValidation)
{
    const struct {
        const char* what;
        Element peer;
        bool select;
        uint8_t status;
        Element chosen;
    } cases[] = {
        {"44.1 and 48 kHz, joint stereo, 2..53", {0x31, 0xFF, 2, 53}, true, 0, {0x11, 0x15, 2, 51}},
        {"44.1 kHz only", {0x21, 0xFF, 2, 53}, true, 0, {0x21, 0x15, 2, 53}},
        {"48 kHz mono", {0x18, 0xFF, 2, 53}, true, 0, {0x18, 0x15, 2, 29}},
        {"32 kHz dual, SNR, 4 subbands, 8 blocks", {0x44, 0x4A, 10, 40}, true, 0, {0x44, 0x4A, 10, 40}},
        {"no common frequency", {0x00, 0xFF, 2, 53}, true, 0xC4, {}},
        {"no common mode", {0x30, 0xFF, 2, 53}, true, 0xC6, {}},
        {"no block length", {0x31, 0x0F, 2, 53}, true, 0xDD, {}},
        {"no subbands", {0x31, 0xF3, 2, 53}, true, 0xC8, {}},
        {"no allocation", {0x31, 0xFC, 2, 53}, true, 0xCA, {}},
        {"valid configuration", {0x21, 0x15, 2, 53}, false, 0, {}},
        {"maximum bitpool 60", {0x21, 0x15, 2, 60}, false, 0xCE, {}},
        {"minimum bitpool 1", {0x21, 0x15, 1, 50}, false, 0xCC, {}},
    };
    for (const auto& c : cases) {
        Element out{0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
        const uint8_t status = QJAVAAL_Configure(nullptr, c.peer.data(), QUENTA_MEDIA_CODEC_SBC,
                                                 c.select ? out.data() : nullptr);
        EXPECT_EQ(status, c.status) << c.what;
        if (c.select && c.status == 0) {
            EXPECT_EQ((Element{out[0], out[1], out[2], out[3], 0, 0}), c.chosen) << c.what;
        }
    }
    const Element aac{0x80, 0x01, 0x8C, 0x80, 0, 0};
    EXPECT_EQ(QJAVAAL_Configure(nullptr, aac.data(), QUENTA_MEDIA_CODEC_AAC, nullptr), 0xC2) << "no AAC entry";
}

TEST_F(AdaptationLayer, ExternalMpegAndAacEntriesNegotiate)
{
    ASSERT_EQ(registerTable(tableOf({entry(QUENTA_MEDIA_CODEC_MP3, {0x3F, 0x03, 0x7F, 0xFF}),
                                     entry(QUENTA_MEDIA_CODEC_AAC, {0xF0, 0xFF, 0xFC, 0x80, 0x00, 0x00})})),
              QJSTATUS_OK);
    ASSERT_EQ(table_->count, 3u) << "the internal SBC entry is appended";
    EXPECT_FALSE(QJAVAAL_Configure(nullptr, nullptr, 9, nullptr) == 0);
    const struct {
        const char* what;
        uint32_t codec;
        std::array<uint8_t, 6> peer;
        bool select;
        uint8_t status;
        std::array<uint8_t, 6> chosen;
    } cases[] = {
        {"MP3 layer III, joint, 44.1, index 14", QUENTA_MEDIA_CODEC_MP3, {0x31, 0x02, 0x40, 0x00}, true, 0,
         {0x31, 0x02, 0x40, 0x00}},
        {"MP3 highest common index", QUENTA_MEDIA_CODEC_MP3, {0x21, 0x01, 0x00, 0x81}, true, 0,
         {0x21, 0x01, 0x00, 0x80}},
        {"MP3 layer I only", QUENTA_MEDIA_CODEC_MP3, {0x81, 0x01, 0x00, 0x01}, true, 0xD0, {}},
        {"MP3 MPF asked", QUENTA_MEDIA_CODEC_MP3, {0x21, 0x41, 0x00, 0x01}, false, 0xD2, {}},
        {"MP3 VBR asked", QUENTA_MEDIA_CODEC_MP3, {0x21, 0x01, 0x80, 0x01}, false, 0xD3, {}},
        {"AAC 48 kHz stereo, bit rates", QUENTA_MEDIA_CODEC_AAC, {0x80, 0x00, 0x8C, 0x01, 0xF4, 0x00}, true, 0,
         {0x80, 0x00, 0x84, 0x01, 0xF4, 0x00}},
        {"AAC 44.1 kHz mono", QUENTA_MEDIA_CODEC_AAC, {0x40, 0x01, 0x08, 0x00, 0x00, 0x00}, true, 0,
         {0x40, 0x01, 0x08, 0x00, 0x00, 0x00}},
        {"AAC no object type", QUENTA_MEDIA_CODEC_AAC, {0x01, 0x01, 0x08, 0, 0, 0}, false, 0xD7, {}},
        {"AAC no channels", QUENTA_MEDIA_CODEC_AAC, {0x80, 0x01, 0x00, 0, 0, 0}, false, 0xD9, {}},
    };
    for (const auto& c : cases) {
        std::array<uint8_t, 6> out{};
        EXPECT_EQ(QJAVAAL_Configure(nullptr, c.peer.data(), c.codec, c.select ? out.data() : nullptr), c.status)
            << c.what;
        if (c.select && c.status == 0) {
            EXPECT_EQ(out, c.chosen) << c.what;
        }
    }
}

TEST_F(AdaptationLayer, RegistryRefusesTablesItCannotHold)
{
    const auto aac = entry(QUENTA_MEDIA_CODEC_AAC, {0x80, 0x01, 0x8C, 0x80, 0, 0});
    const auto sbcDecoder = entry(QUENTA_MEDIA_CODEC_SBC, {0xFF, 0xFF, 2, 53});
    QJAVCODECS_CodecTable_t six = tableOf({aac, aac, aac, aac, aac});
    six.count = 6;
    const struct {
        const char* what;
        QJAVCODECS_CodecTable_t table;
        QJSTATUS_t status;
        uint32_t tableCount;
    } cases[] = {
        {"an encoder entry", tableOf({entry(QUENTA_MEDIA_CODEC_AAC, {0x80}, 3)}), QJSTATUS_INVALID_PARAMETER, 1},
        {"six entries", six, QJSTATUS_INVALID_PARAMETER, 1},
        {"five without an SBC decoder", tableOf({aac, aac, aac, aac, aac}), QJSTATUS_INVALID_PARAMETER, 1},
        {"five with an SBC decoder", tableOf({aac, aac, aac, aac, sbcDecoder}), QJSTATUS_OK, 5},
        {"one AAC decoder", tableOf({aac}), QJSTATUS_OK, 2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(registerTable(c.table), c.status) << c.what;
        EXPECT_EQ(table_->count, c.tableCount) << c.what;
    }
    EXPECT_EQ(QJAVCODECS_Register(&cases[4].table, nullptr, &External::del, &External::start, &External::stop,
                                  &External::play, nullptr),
              QJSTATUS_INVALID_PARAMETER);

    // An external codec is created, played and deleted through the registry.
    QJAVAAL_Instance_t* inst = QJAVAAL_Create(kOwner, QUENTA_MEDIA_CODEC_AAC, QJAVCODECS_CodecRole_Decoder, nullptr);
    ASSERT_NE(inst, nullptr);
    EXPECT_EQ(QJAVAAL_FindInstance(inst->codec->handle), inst);
    EXPECT_EQ(QJAVAAL_ReInitCodecs(), QJSTATUS_NOT_ALLOWED) << "while an instance exists";
    EXPECT_EQ(registerTable(tableOf({aac})), QJSTATUS_NOT_ALLOWED);
    EXPECT_EQ(QJAVCODECS_Unregister(), QJSTATUS_NOT_ALLOWED);
    uint8_t payload[3] = {1, 2, 3};
    EXPECT_EQ(QJAVAAL_Start(inst, QUENTA_MEDIA_CODEC_AAC, 3, payload), QJSTATUS_OK);
    EXPECT_EQ(QJAVAAL_Play(inst, payload, 3), 3);
    EXPECT_EQ(QJAVCODECS_WriteEncoded(inst->codec->handle, payload, 3), QJSTATUS_ERROR) << "no callback";
    EXPECT_EQ(QJAVCODECS_WriteEncoded(reinterpret_cast<QJAVCODECS_Handle_t>(1), payload, 3), QJSTATUS_ERROR);
    const int deletedBefore = External::deleted;
    QJAVAAL_Delete(inst);
    EXPECT_EQ(QJAVAAL_FindInstance(inst->codec->handle), nullptr) << "unlisted at once";
    QJCLOCK_Advance(50);
    EXPECT_TRUE(waitFor([&] { return External::deleted == deletedBefore + 1; })) << "deleted on the job 50 ms later";
    EXPECT_TRUE(waitFor([] { return QJAVAAL_ReInitCodecs() == QJSTATUS_OK; }));
}

TEST_F(AdaptationLayer, StartRefusesAConfigurationLongerThanItsRecord)
{
    QJAVAAL_Instance_t* inst = QJAVAAL_Create(kOwner, QUENTA_MEDIA_CODEC_SBC, QJAVCODECS_CodecRole_Decoder, nullptr);
    ASSERT_NE(inst, nullptr);
    const uint8_t config[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(QJAVAAL_Start(inst, QUENTA_MEDIA_CODEC_SBC, 8, config), QJSTATUS_INVALID_PARAMETER);
    EXPECT_EQ(inst->state, QJAVAAL_INIT);
    EXPECT_EQ(QJAVAAL_Start(inst, QUENTA_MEDIA_CODEC_SBC, 7, config), QJSTATUS_OK);
    EXPECT_EQ(inst->config.length, 7);
    EXPECT_EQ(inst->config.elements[6], 7);
    EXPECT_EQ(inst->config.owner.id, kOwner.id);
    EXPECT_EQ(inst->state, QJAVAAL_STARTED);
}

TEST_F(AdaptationLayer, VolumeStepsAndAbsoluteVolume)
{
    QJAVAAL_Instance_t* inst = startedDecoder(nullptr);
    inst->volume = 0.0f;
    const float ups[] = {0.05f, 0.07f, 0.098f, 0.1372f};
    for (float expected : ups) {
        QJAVAAL_VolumeChange(inst, 0);
        EXPECT_NEAR(inst->volume, expected, 1e-5) << expected;
    }
    for (int i = 0; i < 20; ++i) {
        QJAVAAL_VolumeChange(inst, 0);
    }
    EXPECT_EQ(inst->volume, 1.0f);
    inst->volume = 0.06f;
    QJAVAAL_VolumeChange(inst, 1);
    EXPECT_NEAR(inst->volume, 0.042857f, 1e-5);
    QJAVAAL_VolumeChange(inst, 1);
    EXPECT_EQ(inst->volume, 0.0f);
    const std::pair<float, float> absolute[] = {{0.05f, 0.0f}, {0.5f, 0.5f}, {1.2f, 1.0f}};
    for (const auto& [set, got] : absolute) {
        QJAVAAL_SetAbsVolume(inst, set);
        EXPECT_EQ(inst->volume, got) << set;
    }
    inst->volume = 0.04f;
    EXPECT_EQ(QJAVAAL_GetAbsVolume(inst), 0.0f);
    inst->volume = 0.5f;
    EXPECT_EQ(QJAVAAL_GetAbsVolume(inst), 50.0f);
    EXPECT_EQ(QJAVAAL_GetAbsVolume(nullptr), 0.0f);
    EXPECT_TRUE(logged("Volume = 50 percent"));
}

TEST_F(AdaptationLayer, PropertyChangesReopenThePcmStream)
{
    QJAVAAL_Instance_t* inst = startedDecoder(nullptr);
    QJAVAAL_SetAbsVolume(inst, 0.5f);
    EXPECT_EQ(QJAVAAL_AudioPropertiesChanged(inst, 44100, 2), TRUE);
    EXPECT_EQ(inst->state, QJAVAAL_ACTIVE);
    EXPECT_EQ(QJAVAAL_AudioPropertiesChanged(inst, 44100, 2), TRUE) << "the same values reopen too";
    ASSERT_TRUE(waitFor([&] { return owner_.eventCount() == 3; }));
    EXPECT_EQ(owner_.event(0).code, QJPCMEVT_WR_TO_HW_STREAM_OPEN);
    EXPECT_EQ(owner_.event(0).fs, 44100u);
    EXPECT_EQ(owner_.event(1).code, QJPCMEVT_WR_TO_HW_STREAM_CLOSE);
    EXPECT_EQ(owner_.event(2).code, QJPCMEVT_WR_TO_HW_STREAM_OPEN);
    {
        std::lock_guard<std::mutex> lock(owner_.mutex);
        ASSERT_FALSE(owner_.volumes.empty());
        EXPECT_EQ(owner_.volumes.back().second, 512) << "the instance's volume goes with the new stream";
    }
    QJAVAAL_Stop(inst);
    EXPECT_EQ(inst->state, QJAVAAL_INIT);
    // The close reaches the owner on the job queue; the case ends once it has, so that the
    // fixture's de-init never meets the close still queued.
    ASSERT_TRUE(waitFor([&] { return owner_.eventCount() == 4; }));
    EXPECT_EQ(owner_.event(3).code, QJPCMEVT_WR_TO_HW_STREAM_CLOSE);
    EXPECT_EQ(QJAVAAL_AudioPropertiesChanged(inst, 48000, 2), FALSE);
    EXPECT_TRUE(logged("Calling audio properties in a wrong state: 1"));
}

TEST_F(AdaptationLayer, DeInitWaitsForTheDeferredDeletion)
{
    QJAVAAL_Instance_t* inst = QJAVAAL_Create(kOwner, QUENTA_MEDIA_CODEC_SBC, QJAVCODECS_CodecRole_Encoder, nullptr);
    ASSERT_NE(inst, nullptr);
    QJAVAAL_Delete(inst);
    // The extra initialisation keeps the fixture's de-init balanced; this one is the last.
    QJAVAAL_DeInit();
    EXPECT_EQ(inst->state, 0u) << "the deletion ran before the de-init returned";
    table_ = QJAVAAL_Init();
}

} // namespace
} // namespace quenta::test
