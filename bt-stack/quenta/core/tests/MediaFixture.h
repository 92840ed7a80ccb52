/*
 * Collects what the library reports into shared lists that the cases then search. The two
 * callbacks append to those lists under one mutex, and the query helpers hand back copies, so a
 * case can poll them with waitFor while events still arrive. The library is started once per
 * suite, while the media module is initialised and deinitialised around each case. A case normally
 * calls create, then phoneOpens, then phoneStreams, and TearDown takes the service down again.
 */
#pragma once

// The media service's tests share one library on the fake controller: the events it reports, the
// scripted phones' media sources and AVRCP sides, and the service's creation and a phone's stream.

#include "bt-stack/quenta/avaal/tests/LibsbcStreams.h"
#include "bt-stack/quenta/avaal/tests/PcmOwner.h"
#include "bt-stack/quenta/core/tests/CallLibrary.h"

#include <stackkit/a2dp.h>
#include <stackkit/avrcp_control.h>
#include <stackkit/media_control.h>
#include <stackkit/osapi.h>

#include <quenta/qjavaal.h>
#include <quenta/qjlog.h>
#include <quenta/qjmediamgr.h>
#include <quenta/qjosal.h>
#include <quenta/qjpcm.h>

#include "bt-stack/quenta/core/qjservice_modules.h"

#include <iostream>

namespace quenta::test {

inline const uint8_t kPhone[7] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x00};
inline const uint8_t kOther[7] = {0x21, 0x32, 0x43, 0x54, 0x65, 0x76, 0x00};
// 44.1 kHz, joint stereo, 16 blocks, 8 subbands, loudness, bitpool 2..53.
inline const uint8_t kSbc44[4] = {0x21, 0x15, 2, 53};
inline constexpr uint16_t kOpA2dpHint = 0xFD1A;

// One flat record for several parameter types. Fields that an event does not carry keep their
// defaults, so a status of 0 means something only for function-complete and disconnected events.
struct MediaEvent {
    uint32_t event;
    uint32_t fid;
    uint8_t id = 255;
    uint32_t kind = 0;
    uint32_t value = 0;
    uint32_t data = 0;
    uint32_t status = 0;
    uint64_t userData = 0;
};

// Guards both mediaEvents and audioEvents; pcmOwner is not covered by it.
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
    // Read before the event is told apart, so this relies on each media parameter struct beginning
    // with a QUENTA_ServiceId.
    e.id = static_cast<const QUENTA_ServiceId*>(param)->id;
    if (event == QUENTA_EVENT_SERVICE_UPDATED) {
        const auto* u = static_cast<const QJMEDIA_ServiceUpdate*>(param);
        e.kind = u->kind;
        e.value = u->value;
        e.data = u->data;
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

// Takes no lock itself: events() locks the mutex, and std::mutex must not be locked twice by one
// thread.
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

// Looks at the whole case, not at the latest state. After connected, disconnected, a query for
// connected is still true, so waiting this way for a second connection returns at once.
inline bool hasUpdate(uint32_t kind, uint32_t value)
{
    for (const MediaEvent& e : updates(kind)) {
        if (e.value == value) {
            return true;
        }
    }
    return false;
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
        // Set before the start so that events reported during it already have their receiver.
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
        // Each case leaves the module deinitialised, so it is set up again here to give stop() the
        // state that start() had left.
        QJMEDIA_Init(onAudioEvent);
        lib().stop();
        CallLibrary::otherServices = nullptr;
    }

    void SetUp() override
    {
        lib().forget();
        {
            // The inner scope releases the mutex before the calls below, since a callback running
            // during them would need it.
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
        // The wait applies only if there was something to disconnect. A disconnection the case has
        // already recorded satisfies it immediately.
        if (QJMEDIA_ServiceDisconnect(kMedia) == QJSTATUS_OK) {
            EXPECT_TRUE(advanceUntil([] { return !events(QUENTA_EVENT_SERVICE_DISCONNECTED).empty(); }, 100));
        }
        STACKKIT_MediaReset();
        STACKKIT_AvrcpReset();
        // Comes after the disconnection and the phones' reset; settle() then lets outstanding work
        // finish before the module goes away.
        QJMEDIA_ServiceDelete(kMedia);
        settle();
        EXPECT_EQ(QJMEDIA_DeInit(), QJSTATUS_OK);
        EXPECT_FALSE(lib().logHas("Assert failed"));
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
        // Starts with an id of 255, so the check for 0 below proves that the call filled it in.
        // TearDown relies on that id too, as it addresses the service through kMedia.
        QUENTA_ServiceId id{255, 0};
        ASSERT_EQ(QJMEDIA_ServiceCreate(&settings, &id, 0xABCDu), QJSTATUS_OK);
        ASSERT_EQ(id.id, 0);
        ASSERT_EQ(id.service, QUENTA_SERVICE_MEDIA_AUDIO);
    }

    // The phone opens its stream with `config` and the head unit reports it connected.
    void phoneOpens(const uint8_t* phone = kPhone, const uint8_t* config = kSbc44)
    {
        // Passes a fixed length of 4, so a caller's own config must hold at least four bytes.
        STACKKIT_MediaOpen(phone, 0, config, 4);
        ASSERT_TRUE(waitFor([] { return hasUpdate(QJMEDIA_UPDATE_A2DP_CONNECTION, QJMEDIA_A2DP_CONNECTED); }));
    }

    // Starts kPhone's stream whichever phone was given to phoneOpens. A failed assertion here ends
    // only this helper, and the calling case runs on.
    void phoneStreams()
    {
        STACKKIT_MediaStart(kPhone);
        ASSERT_TRUE(waitFor([] { return hasUpdate(QJMEDIA_UPDATE_A2DP_STREAM, QJMEDIA_A2DP_STREAM_STARTED); }));
    }

    std::vector<Bytes> hints() const { return lib().sent(kOpA2dpHint); }
};

} // namespace quenta::test
