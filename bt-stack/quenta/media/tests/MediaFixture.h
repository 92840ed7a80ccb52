#pragma once

// The media service's tests share one library on the fake controller: the events it reports, the
// scripted phones' media sources and AVRCP sides, and the service's creation and a phone's stream.

#include "bt-stack/quenta/avaal/tests/LibsbcStreams.h"
#include "bt-stack/quenta/avaal/tests/PcmOwner.h"
#include "bt-stack/quenta/call/tests/CallLibrary.h"

#include <stackkit/a2dp.h>
#include <stackkit/avrcp_control.h>
#include <stackkit/avrcp_metadata.h>
#include <stackkit/media_control.h>
#include <stackkit/osapi.h>
#include <stackkit/player_control.h>

#include <quenta/qjavaal.h>
#include <quenta/qjlog.h>
#include <quenta/qjmediamgr.h>
#include <quenta/qjosal.h>
#include <quenta/qjosal_heap.h>
#include <quenta/qjpcm.h>

#include "bt-stack/quenta/service/qjservice_modules.h"

#include <iostream>
#include <optional>
#include <string>

namespace quenta::test {

inline const uint8_t kPhone[7] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x00};
inline const uint8_t kOther[7] = {0x21, 0x32, 0x43, 0x54, 0x65, 0x76, 0x00};
// 44.1 kHz, joint stereo, 16 blocks, 8 subbands, loudness, bitpool 2..53.
inline const uint8_t kSbc44[4] = {0x21, 0x15, 2, 53};
inline constexpr uint16_t kOpA2dpHint = 0xFD1A;

// A player setting of the settings block as the application reads it.
struct SettingCopy {
    uint32_t current = 0;
    uint8_t count = 0;
    std::vector<uint32_t> values;
    std::optional<std::vector<std::string>> texts;
};

// What a data block held, read while the event was in hand (the block is then given back).
struct DataCopy {
    uint32_t kind = 0;
    uint16_t length = 0;
    QJMEDIA_NotifSupport support{};
    uint32_t settingsStatus = 0;
    SettingCopy settings[4];
    std::optional<std::string> title, artist, album, genre;
    uint32_t trackNumber = 0, totalTracks = 0, playingTimeMs = 0;
    std::string imageHandle;
    // Every pointer of the block points into it.
    bool pointersInside = true;
};

struct MediaEvent {
    uint32_t event;
    uint32_t fid;
    uint8_t id = 255;
    uint32_t kind = 0;
    uint32_t value = 0;
    uint32_t data = 0;
    uint32_t data2 = 0;
    uint32_t status = 0;
    uint64_t userData = 0;
    DataCopy block{};
};

inline bool inside(const void* pointer, const void* block, uint16_t length)
{
    const auto* p = static_cast<const uint8_t*>(pointer);
    const auto* b = static_cast<const uint8_t*>(block);
    return p >= b && p < b + length;
}

inline std::optional<std::string> textOf(const char* text, const void* block, uint16_t length, bool& ok)
{
    if (text == nullptr) {
        return std::nullopt;
    }
    ok = ok && inside(text, block, length);
    return ok ? std::optional<std::string>(text) : std::nullopt;
}

inline DataCopy copyData(const QJMEDIA_MediaData& d)
{
    DataCopy c;
    c.kind = d.kind;
    c.length = d.length;
    if (d.pData == nullptr) {
        return c;
    }
    if (d.kind == QJMEDIA_DATA_NOTIF_SUPPORT) {
        std::memcpy(&c.support, d.pData, sizeof c.support);
    } else if (d.kind == QJMEDIA_DATA_PLAYER_SETTINGS) {
        const auto* r = static_cast<const QJMEDIA_PlayerSettings*>(d.pData);
        c.settingsStatus = r->status;
        for (int i = 0; i < 4; ++i) {
            const QJMEDIA_PlayerSetting& s = r->setting[i];
            SettingCopy& out = c.settings[i];
            out.current = s.current;
            out.count = s.count;
            if (s.values != nullptr) {
                c.pointersInside = c.pointersInside && inside(s.values + s.count, d.pData, d.length + 1);
                out.values.assign(s.values, s.values + s.count);
            }
            if (s.texts != nullptr) {
                std::vector<std::string> texts;
                const char* t = s.texts;
                for (uint8_t k = 0; k < s.count && inside(t, d.pData, d.length); ++k) {
                    texts.emplace_back(t);
                    t += texts.back().size() + 1;
                }
                out.texts = texts;
            }
        }
    } else if (d.kind == QJMEDIA_DATA_MEDIA_INFO) {
        const auto* info = static_cast<const QJMEDIA_MediaInfo*>(d.pData);
        bool ok = true;
        c.title = textOf(info->title, d.pData, d.length, ok);
        c.artist = textOf(info->artist, d.pData, d.length, ok);
        c.album = textOf(info->album, d.pData, d.length, ok);
        c.genre = textOf(info->genre, d.pData, d.length, ok);
        c.pointersInside = ok;
        c.trackNumber = info->trackNumber;
        c.totalTracks = info->totalTracks;
        c.playingTimeMs = info->playingTimeMs;
        c.imageHandle.assign(info->imageHandle, strnlen(info->imageHandle, sizeof info->imageHandle));
    }
    return c;
}

// Guards the event records below; the library's threads record, the case's thread reads.
inline std::mutex eventsMutex;
inline std::vector<MediaEvent> mediaEvents;
inline std::vector<uint32_t> audioEvents;
inline PcmOwner pcmOwner;

inline void onMediaEvent(uint32_t event, uint32_t service, uint32_t fid, void* param)
{
    if (service != QUENTA_SERVICE_MEDIA_AUDIO || param == nullptr) {
        return;
    }
    MediaEvent e{event, fid};
    e.id = static_cast<const QUENTA_ServiceId*>(param)->id;
    if (event == QUENTA_EVENT_SERVICE_UPDATED) {
        const auto* u = static_cast<const QJMEDIA_ServiceUpdate*>(param);
        e.kind = u->kind;
        e.value = u->value;
        e.data = u->data;
        e.data2 = u->data2;
    } else if (event == QUENTA_EVENT_SERVICE_DATA) {
        const auto* d = static_cast<const QJMEDIA_MediaData*>(param);
        e.block = copyData(*d);
        QJOSAL_Free(d->pData);
    } else if (event == QUENTA_EVENT_FUNCTION_COMPLETE) {
        e.status = static_cast<const QJMEDIA_RequestResult*>(param)->status;
    } else if (event == QUENTA_EVENT_SERVICE_DISCONNECTED) {
        e.status = static_cast<const QJMEDIA_DisconnectInfo*>(param)->status;
    } else if (event == QUENTA_EVENT_SERVICE_CREATED) {
        e.userData = static_cast<const QJMEDIA_ServiceCreated*>(param)->userData;
    }
    std::lock_guard<std::mutex> lock(eventsMutex);
    mediaEvents.push_back(e);
}

inline void onAudioEvent(const QJMEDIA_AudioEvent_t* event)
{
    std::lock_guard<std::mutex> lock(eventsMutex);
    audioEvents.push_back(event->audioEvent);
}

inline std::vector<MediaEvent> events(uint32_t event)
{
    std::lock_guard<std::mutex> lock(eventsMutex);
    std::vector<MediaEvent> found;
    for (const MediaEvent& e : mediaEvents) {
        if (e.event == event) {
            found.push_back(e);
        }
    }
    return found;
}

inline std::vector<MediaEvent> updates(uint32_t kind)
{
    std::vector<MediaEvent> found;
    for (const MediaEvent& e : events(QUENTA_EVENT_SERVICE_UPDATED)) {
        if (e.kind == kind) {
            found.push_back(e);
        }
    }
    return found;
}

inline bool hasUpdate(uint32_t kind, uint32_t value)
{
    for (const MediaEvent& e : updates(kind)) {
        if (e.value == value) {
            return true;
        }
    }
    return false;
}

// The control channel is up: its last connection update names the phone's AVRCP version.
inline bool controlConnected()
{
    const std::vector<MediaEvent> u = updates(QJMEDIA_UPDATE_AVRCP_CONNECTION);
    return !u.empty() && u.back().value >= QJMEDIA_AVRCP_VERSION_1_0 && u.back().value <= QJMEDIA_AVRCP_VERSION_1_6;
}

inline std::vector<MediaEvent> completions(uint32_t fid)
{
    std::vector<MediaEvent> found;
    for (const MediaEvent& e : events(QUENTA_EVENT_FUNCTION_COMPLETE)) {
        if (e.fid == fid) {
            found.push_back(e);
        }
    }
    return found;
}

inline void clearEvents()
{
    std::lock_guard<std::mutex> lock(eventsMutex);
    mediaEvents.clear();
}

inline STACKKIT_MediaState phoneState(const uint8_t* phone)
{
    STACKKIT_MediaState s{};
    STACKKIT_MediaGetState(phone, &s);
    return s;
}

inline constexpr QUENTA_ServiceId kMedia{0, QUENTA_SERVICE_MEDIA_AUDIO};

class MediaFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        CallLibrary::otherServices = onMediaEvent;
        lib().start();
        // The library's own start set its media module up; the cases run it with their callback.
        ASSERT_EQ(QJMEDIA_DeInit(), QJSTATUS_OK);
        ASSERT_EQ(QJPCM_Init(), QJSTATUS_OK);
        QJPCM_EventCallbacks_t cbs = pcmOwner.callbacks();
        cbs.btToHwInterleaved = 1;
        cbs.hwToBtInterleaved = 1;
        ASSERT_EQ(QJPCM_RegisterEventCallbacks(QJPCM_ALL, &cbs, &pcmOwner), QJSTATUS_OK);
    }
    static void TearDownTestSuite()
    {
        QJPCM_DeInit();
        QJMEDIA_Init(onAudioEvent);
        lib().stop();
        CallLibrary::otherServices = nullptr;
    }

    void SetUp() override
    {
        lib().forget();
        {
            std::lock_guard<std::mutex> lock(eventsMutex);
            mediaEvents.clear();
            audioEvents.clear();
        }
        STACKKIT_MediaReset();
        STACKKIT_AvrcpReset();
        ASSERT_EQ(QJMEDIA_Init(onAudioEvent), QJSTATUS_OK);
    }

    void TearDown() override
    {
        if (HasFailure() && getenv("MEDIA_TEST_LOG") != nullptr) {
            std::cerr << lib().logText();
        }
        if (QJMEDIA_ServiceDisconnect(kMedia) == QJSTATUS_OK) {
            EXPECT_TRUE(advanceUntil([] { return !events(QUENTA_EVENT_SERVICE_DISCONNECTED).empty(); }, 100));
        }
        STACKKIT_MediaReset();
        STACKKIT_AvrcpReset();
        QJMEDIA_ServiceDelete(kMedia);
        settle();
        // The module's stop frees what its worker runs use: the runs the case started end first.
        EXPECT_TRUE(waitFor(librarySettled));
        EXPECT_EQ(QJMEDIA_DeInit(), QJSTATUS_OK);
        EXPECT_THAT(lib().logView(), ::testing::Not(zorv::test::Logged("Assert failed")));
    }

    static CallLibrary& lib() { return CallLibrary::get(); }

    static void settle()
    {
        EXPECT_TRUE(waitFor([] { return STACKKIT_Settled() != FALSE; }));
    }

    static QJMEDIA_ServiceSettings defaults()
    {
        QJMEDIA_ServiceSettings s{};
        QJMEDIA_GetDefaultServiceSettings(&s);
        return s;
    }

    void create(QJMEDIA_ServiceSettings settings = defaults())
    {
        QUENTA_ServiceId id{255, 0};
        ASSERT_EQ(QJMEDIA_ServiceCreate(&settings, &id, 0xABCDu), QJSTATUS_OK);
        ASSERT_EQ(id.id, 0);
        ASSERT_EQ(id.service, QUENTA_SERVICE_MEDIA_AUDIO);
    }

    // The phone opens its stream with `config` and the head unit reports it connected.
    void phoneOpens(const uint8_t* phone = kPhone, const uint8_t* config = kSbc44)
    {
        STACKKIT_MediaOpen(phone, 0, config, 4);
        ASSERT_TRUE(waitFor([] { return hasUpdate(QJMEDIA_UPDATE_A2DP_CONNECTION, QJMEDIA_A2DP_CONNECTED); }));
    }

    void phoneStreams()
    {
        STACKKIT_MediaStart(kPhone);
        ASSERT_TRUE(waitFor([] { return hasUpdate(QJMEDIA_UPDATE_A2DP_STREAM, QJMEDIA_A2DP_STREAM_STARTED); }));
    }

    // Ends and deletes the service and forgets the phone's stream and control side, so that the
    // next case of a table starts on a new service.
    void endService()
    {
        ASSERT_EQ(QJMEDIA_ServiceDisconnect(kMedia), QJSTATUS_OK);
        ASSERT_TRUE(advanceUntil([] { return !events(QUENTA_EVENT_SERVICE_DISCONNECTED).empty(); }, 100));
        ASSERT_EQ(QJMEDIA_ServiceDelete(kMedia), QJSTATUS_OK);
        settle();
        STACKKIT_AvrcpReset();
        STACKKIT_MediaReset();
    }

    // The control channel's bring-up is over: its last step, the registration for the player's
    // setting changes, has reached the phone, and what the earlier steps asked for has come (the
    // media information a first now-playing notification asks for among them). None of it then
    // comes later, among what a case checks.
    static void awaitBringUp()
    {
        ASSERT_TRUE(advanceUntil([] {
            STACKKIT_PlayerState state{};
            STACKKIT_PlayerGetState(kPhone, &state);
            return (state.registered & (1u << (AVRCP_EID_APP_SETTING_CHANGED - 1))) != 0;
        }));
        ASSERT_TRUE(waitFor(librarySettled));
    }

    // Once the control channel is up, the application opens browsing.
    static void openBrowsing()
    {
        ASSERT_TRUE(advanceUntil(controlConnected));
        const QUENTA_MediaControlAdv_t connect{{QJMEDIA_ADV_BROWSE_CHANNEL, QJMEDIA_FID_BROWSE_CONNECT}, {0, 0}};
        ASSERT_EQ(QJMEDIA_MediaControlAdv(kMedia, connect), QJSTATUS_OK);
        ASSERT_TRUE(advanceUntil([] { return hasUpdate(QJMEDIA_UPDATE_BROWSING, QJMEDIA_BROWSING_CONNECTED); }));
    }

    std::vector<Bytes> hints() const { return lib().sent(kOpA2dpHint); }
};

} // namespace quenta::test
