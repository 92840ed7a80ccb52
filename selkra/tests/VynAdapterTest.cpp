// Tests the projection service's adapter against a peer that plays the projection service.

#include "selkra/src/jorn/CarLifeJORNFromVYN.h"

#include "common/VynPackets.h"
#include "platform/jorn/testing/JornPeer.h"
#include "platform/plumex/LogCapture.h"
#include "platform/plumex/TraceLevels.h"
#include "selkra/src/core/CarLifeCoreManager.h"
#include "selkra/tests/HeadUnitServices.h"
#include "selkra/tests/RecordingSession.h"
#include "testsupport/LogMatchers.h"
#include "testsupport/PacketBytes.h"

#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// A packet of the projection service: the id, then the record (or `length` bytes of it).
template <typename Record>
std::string packet(int32_t id, const Record& record, std::size_t length = sizeof(Record))
{
    return bytesOf(id) + bytesOf(record, length);
}

vyn::stScreenOwnerType owner(uint8_t screenOwner, uint8_t targetApp)
{
    return vyn::stScreenOwnerType{screenOwner, targetApp, 0};
}

vyn::stAsrGrantEvent speech(bool active, int32_t permission, int32_t type)
{
    vyn::stAsrGrantEvent event{};
    event.isActive = active;
    event.permission = permission;
    event.type = type;
    return event;
}

vyn::stKeyEvent key(uint8_t code, int32_t state)
{
    vyn::stKeyEvent event{};
    event.keycode = code;
    event.keyState = state;
    return event;
}

qlm::QlmBraxUpdatePermission permissions(uint8_t location, uint8_t mic, int32_t count,
                                         std::vector<qlm::QlmBraxPermissionInfo> entries)
{
    qlm::QlmBraxUpdatePermission record{};
    record.mLocationService = location;
    record.mMicService = mic;
    record.PermissionInfoSize = static_cast<uint32_t>(count);
    for (std::size_t index = 0; index < entries.size() && index < 8; ++index) {
        record.mPermissionInfo[index] = entries[index];
    }
    return record;
}

vyn::stTouchPanelStates touch(int32_t touches, int32_t fingers, int32_t x, int32_t y, uint8_t action)
{
    vyn::stTouchPanelStates record{};
    record.totalTouchCount = touches;
    record.totalFingerCount = fingers;
    record.touchesClientX[0] = x;
    record.touchesClientY[0] = y;
    record.touchIds[0] = 1;
    record.touchActions[0] = action;
    return record;
}

// The adapter of a service with the endpoint 1013, the projection service played by a peer on
// 40, the session core by a recording one.
class CarLifeVynAdapter : public ::testing::Test {
protected:
    void SetUp() override
    {
        selkra::test::audioService();
        mSession.reset();
        ASSERT_TRUE(mProjection.isOpen());
        ASSERT_NE(mEndpoint, nullptr);
        mAdapter->reset();
        mAdapter->setJornInterface(mEndpoint.get());
        CarLifeCoreManager::getInstance()->setSessionCore(&mSession);
        CarLifeCoreManager::getInstance()->touch_handler_reset();
    }
    void TearDown() override
    {
        mAdapter->setJornInterface(nullptr);
        CarLifeCoreManager::getInstance()->setSessionCore(nullptr);
        mAdapter->reset();
    }
    void receive(const std::string& bytes)
    {
        mAdapter->receive_message(bytes.data(), static_cast<unsigned int>(bytes.size()));
    }
    // The next packet to the projection service: its id and payload.
    std::pair<int32_t, std::string> next()
    {
        auto sent = mProjection.next();
        EXPECT_TRUE(sent.has_value());
        if (!sent || sent->bytes.size() < 4) {
            return {-1, ""};
        }
        EXPECT_EQ(sent->source, 1013);
        int32_t id = 0;
        memcpy(&id, sent->bytes.data(), sizeof(id));
        return {id, sent->bytes.substr(4)};
    }
    // Holds when nothing was sent before a marker packet sent now; else names the packet that came.
    ::testing::AssertionResult nothingSent()
    {
        mAdapter->updatePermissionStatus(false);
        const auto first = next();
        if (first == std::make_pair(int32_t{qlm::E_PERMISSIONMANAGER_LOCATION_ICON}, std::string(1, '\0'))) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "the first packet sent was message " << first.first << " with "
                                             << ::testing::PrintToString(first.second);
    }

    jorn::test::Peer mProjection{40};
    std::shared_ptr<jorn::Interface> mEndpoint = jorn::Interface::open(1013);
    CarLifeJORNFromVYN* mAdapter = CarLifeJORNFromVYN::getInstance();
    // The session core outlives every case: the process-wide audio-management client, which some
    // packets reach, asks it for the session's state from the library's thread whenever its data
    // come.
    static RecordingSession& sharedSession()
    {
        static auto* session = new RecordingSession();
        return *session;
    }
    RecordingSession& mSession = sharedSession();
};

TEST_F(CarLifeVynAdapter, ProjectionPacketsBecomeSessionRequests)
{
    vyn::stResolution resolution{};
    resolution.canvasWidthInPx = 1280;
    resolution.canvasHeightInPx = 720;
    vyn::stRenderingSurfaceID surface{};
    strcpy(surface.renderingSurfaceID, "42");
    vyn::stRenderingSurfaceID noDigits{};
    strcpy(noDigits.renderingSurfaceID, "abc");
    const uint8_t mediaRequest = 2;
    const int32_t pttPressed = 0;

    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"key pressed", packet(qlm::E_KEYEVENTS, key(4, 0)), {}},
        {"key released", packet(qlm::E_KEYEVENTS, key(4, 1)), {"checkKeyEvent(4)"}},
        {"key record cut short", packet(qlm::E_KEYEVENTS, key(4, 1), 6), {}},
        {"native screen owner", packet(qlm::E_SCREEN_OWNER, owner(1, 5)), {"startVideo(0)", "reqStopSpeech"}},
        {"phone screen owner", packet(qlm::E_SCREEN_OWNER, owner(2, 1)), {"startVideo(1)"}},
        {"phone navigation screen", packet(qlm::E_SCREEN_OWNER_TARGETAPP, owner(2, 3)), {"startVideo(1)"}},
        {"phone now-playing screen", packet(qlm::E_SCREEN_OWNER_TARGETAPP, owner(2, 2)),
         {"changeToMusicTab", "startVideo(1)"}},
        {"phone dialer screen", packet(qlm::E_SCREEN_OWNER_TARGETAPP, owner(2, 4)),
         {"changeToPhoneTab", "startVideo(1)"}},
        {"native target app", packet(qlm::E_SCREEN_OWNER_TARGETAPP, owner(1, 5)), {"reqStopSpeech"}},
        {"native guidance active", packet(qlm::E_GUIDANCE_ACTIVE_STS, vyn::stGuidanceMsg{1, 0}),
         {"reqStopNavigation"}},
        {"projection guidance active", packet(qlm::E_GUIDANCE_ACTIVE_STS, vyn::stGuidanceMsg{1, 1}), {}},
        {"native guidance inactive", packet(qlm::E_GUIDANCE_ACTIVE_STS, vyn::stGuidanceMsg{0, 0}), {}},
        {"native speech active", packet(qlm::E_SPEECH_ACTIVE_STS, speech(true, 0, 0)), {"reqStopSpeech"}},
        {"projection speech active", packet(qlm::E_SPEECH_ACTIVE_STS, speech(true, 0, 2)), {}},
        {"native speech inactive", packet(qlm::E_SPEECH_ACTIVE_STS, speech(false, 0, 0)), {}},
        {"resolution", packet(qlm::E_RESOLUTION, resolution), {"setScreenInfo(1280x720)"}},
        {"surface id", packet(qlm::E_RENDERING_SURFACE_ID, surface), {"setSurfaceID(42)"}},
        {"surface id without digits", packet(qlm::E_RENDERING_SURFACE_ID, noDigits), {"setSurfaceID(0)"}},
        {"speech granted", packet(qlm::E_ASR_GRANT_EVENT, speech(true, 2, 2)), {"reqEventPttKey(1)"}},
        {"speech granted again", packet(qlm::E_ASR_GRANT_EVENT, speech(true, 2, 2)), {}},
        {"speech requested", packet(qlm::E_ASR_GRANT_EVENT, speech(true, 0, 2)), {}},
        {"speech revoked", packet(qlm::E_ASR_GRANT_EVENT, speech(false, 1, 2)), {"reqStopSpeech"}},
        {"push-to-talk", packet(qlm::E_PTTKEY_EVENT, pttPressed), {}},
        {"media audio request", packet(qlm::E_MEDIAAUDIOSTARTREQUEST, mediaRequest), {}},
        {"unknown id", packet(int32_t{99}, mediaRequest), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        receive(c.bytes);
        EXPECT_EQ(mSession.takeCalls(), c.calls);
    }
    EXPECT_TRUE(nothingSent());
}

TEST_F(CarLifeVynAdapter, PermissionRecordsSetLocationAndMicrophone)
{
    using Entry = qlm::QlmBraxPermissionInfo;
    struct Case {
        const char* what;
        int32_t id;
        qlm::QlmBraxUpdatePermission record;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"two CarLife entries", qlm::E_PERMISSIONMANAGER_INIT,
         permissions(1, 1, 3, {Entry{2, 0, 1}, Entry{3, 1, 1}, Entry{2, 1, 0}}),
         {"setLocationPermission(1)", "setMicPermission(0)"}},
        {"master switches off", qlm::E_PERMISSIONMANAGER_UPDATE, permissions(0, 0, 0, {}),
         {"setLocationPermission(0)", "setMicPermission(0)"}},
        {"no CarLife entry keeps the earlier values", qlm::E_PERMISSIONMANAGER_UPDATE,
         permissions(1, 1, 1, {Entry{3, 1, 1}}), {"setLocationPermission(1)", "setMicPermission(0)"}},
        // A count beyond the record reads its eight entries and nothing past them.
        {"count above eight", qlm::E_PERMISSIONMANAGER_UPDATE,
         permissions(1, 1, 1000, {Entry{0, 0, 0}, Entry{0, 0, 0}, Entry{0, 0, 0}, Entry{0, 0, 0}, Entry{0, 0, 0},
                                  Entry{0, 0, 0}, Entry{0, 0, 0}, Entry{2, 1, 1}}),
         {"setLocationPermission(1)", "setMicPermission(1)"}},
        {"negative count", qlm::E_PERMISSIONMANAGER_UPDATE, permissions(1, 1, -1, {Entry{2, 0, 0}}),
         {"setLocationPermission(1)", "setMicPermission(1)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        receive(packet(c.id, c.record));
        EXPECT_EQ(mSession.takeCalls(), c.calls);
    }
    receive(packet(qlm::E_PERMISSIONMANAGER_UPDATE, permissions(1, 1, 1, {}), 20));
    EXPECT_TRUE(mSession.takeCalls().empty()) << "a record cut short is dropped";
}

TEST_F(CarLifeVynAdapter, TouchRecordsReachTheTouchTranslation)
{
    mSession.connState = 2;
    plumex::LogCapture log;
    receive(packet(qlm::E_TOUCH_PANEL_STATES, touch(1, 1, 640, 360, 0)));
    receive(packet(qlm::E_TOUCH_PANEL_STATES, touch(1, 0, 640, 360, 2)));
    receive(packet(qlm::E_TOUCH_PANEL_STATES, touch(3, 0, 10, 10, 0)));
    receive(packet(qlm::E_TOUCH_PANEL_STATES, touch(1, 1, -1, 10, 0)));
    EXPECT_EQ(mSession.touches, (std::vector<RecordingSession::Touch>{{640, 360, 0, 0, 6, false},
                                                                      {640, 360, 0, 0, 7, false}}));
    EXPECT_EQ(log.levelOf("[CARLIFE] touch count is not available"), plumex::kTraceError);
    EXPECT_THAT(log, zorv::test::Logged("[CARLIFE] HMI return !! touch_handler result false !!"));
}

TEST_F(CarLifeVynAdapter, SendsTheSessionStates)
{
    struct Case {
        const char* what;
        std::function<void()> send;
        int32_t id;
        std::string payload;
    };
    vyn::stPlaybackState playing{};
    playing.position = 5000;
    playing.state = 2;
    playing.mode = 9;
    vyn::stPlaybackState paused{};
    paused.position = 7;
    paused.state = 3;
    paused.mode = 9;
    const Case cases[] = {
        {"video available", [&] { mAdapter->notifyVideoAvailable(true); }, qlm::E_VIDEO_AVAILABLE, std::string(1, '\1')},
        {"video not available", [&] { mAdapter->notifyVideoAvailable(false); }, qlm::E_VIDEO_AVAILABLE,
         std::string(1, '\0')},
        {"playing", [&] { mAdapter->updateMediaStatus(5000, true, 9); }, qlm::E_PLAYBACK_STATE, bytesOf(playing)},
        {"paused", [&] { mAdapter->updateMediaStatus(7, false, 9); }, qlm::E_PLAYBACK_STATE, bytesOf(paused)},
        {"guidance active", [&] { mAdapter->notifyNaviStatus(true); }, qlm::E_GUIDANCE_ACTIVE_STS,
         std::string("\1\1", 2)},
        {"guidance inactive", [&] { mAdapter->notifyNaviStatus(false); }, qlm::E_GUIDANCE_ACTIVE_STS,
         std::string("\0\0", 2)},
        {"CarLife screen", [&] { mAdapter->notifyScreenOwner(true); }, qlm::E_SCREEN_OWNER, std::string("\2\1\0", 3)},
        {"native screen", [&] { mAdapter->notifyScreenOwner(false); }, qlm::E_SCREEN_OWNER, std::string("\1\5\0", 3)},
        {"location icon", [&] { mAdapter->updatePermissionStatus(true); }, qlm::E_PERMISSIONMANAGER_LOCATION_ICON,
         std::string(1, '\1')},
        {"speech grant asked while none is held", [&] { mAdapter->requestASRGrant(); }, qlm::E_ASR_GRANT_EVENT,
         bytesOf(speech(true, 0, 2))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.send();
        const auto [id, payload] = next();
        EXPECT_EQ(id, c.id);
        EXPECT_EQ(payload, c.payload);
    }
    // No end of voice input is told while no grant is held.
    mAdapter->updateVoiceInputActive(0);
    EXPECT_TRUE(nothingSent());
    receive(packet(qlm::E_ASR_GRANT_EVENT, speech(true, 2, 2)));
    mAdapter->requestASRGrant();
    EXPECT_TRUE(nothingSent()) << "a grant is held";
    mAdapter->updateVoiceInputActive(1);
    EXPECT_TRUE(nothingSent());
    mAdapter->updateVoiceInputActive(0);
    const auto [id, payload] = next();
    EXPECT_EQ(id, qlm::E_SPEECH_ACTIVE_STS);
    EXPECT_EQ(payload, bytesOf(speech(false, 0, 2)));
}

TEST_F(CarLifeVynAdapter, MediaRecordsAndCoverPath)
{
    vyn::stPlaybackMetaInfo info{};
    strcpy(info.title, "Song");
    info.duration = 180000;
    mAdapter->updateMediaInfo(&info);
    auto [metaId, meta] = next();
    EXPECT_EQ(metaId, qlm::E_PLAYBACK_META_INFO);
    EXPECT_EQ(meta, bytesOf(info));
    auto [requestId, request] = next();
    EXPECT_EQ(requestId, qlm::E_MEDIAAUDIOSTARTREQUEST);
    EXPECT_EQ(request, std::string(1, '\1'));

    // The 127 bytes sent come from a zero-filled copy of the text, never from what follows it.
    struct {
        char field[100];
        char after[60];
    } media{};
    memset(media.after, 'X', sizeof(media.after));
    const std::string path = "http://[::1]:49252/cdn/images/carlife_coverart1.jpg";
    memcpy(media.field, path.data(), path.size());
    mAdapter->updateMediaCoverArt(media.field, 127);
    auto [coverId, cover] = next();
    EXPECT_EQ(coverId, qlm::E_COVER_PATH);
    EXPECT_EQ(cover, path + std::string(127 - path.size(), '\0'));
}

} // namespace
