// Process tests of the service's features in a session, driven through peers and the stand-in.

#include "common/VynPackets.h"
#include "libmesquite/include/TechnologyPackets.h"
#include "platform/jorn/testing/JornPeer.h"
#include "platform/mediasdk/control/ControlClient.h"
#include "selkra/tests/DaemonRecords.h"
#include "selkra/tests/FileContents.h"
#include "selkra/tests/HeadUnitServices.h"
#include "testsupport/BusNameOwner.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/PacketBytes.h"
#include "testsupport/PrivateDbus.h"
#include "testsupport/SemaphoreSet.h"
#include "testsupport/TempDir.h"
#include "testsupport/LogMatchers.h"
#include "testsupport/WaitFor.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <algorithm>
#include <vector>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace {

namespace audio = selkra::test::audio;

// selkra as a process with the projection service played by a peer on 40, the daemon by a peer
// on 12, the engine and the phone through the stand-in's control socket, and the audio
// management and phone service by their doubles.
class CarLifeFeaturesProcess : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mDaemon.isOpen());
        ASSERT_TRUE(mProjection.isOpen());
        ASSERT_TRUE(zorv::test::waitFor([&] { return mediasdk::sendControlCommand(mSocket, "calls").has_value(); }));
        selkra::test::audioService().log.clear();
        selkra::test::phoneService().log.clear();
    }

    std::string control(const std::string& line)
    {
        return mediasdk::sendControlCommand(mSocket, line).value_or("no answer");
    }
    template <typename Record>
    void toService(jorn::test::Peer& peer, int32_t id, const Record& record)
    {
        ASSERT_TRUE(zorv::test::waitFor([&] { return peer.send(1013, bytesOf(id) + bytesOf(record)); }));
    }
    // The payload of the next packet of that id to the projection service; others are passed.
    std::string nextToProjection(int32_t id)
    {
        for (;;) {
            auto packet = mProjection.next(std::chrono::milliseconds(zorv::test::kEventLimit));
            EXPECT_TRUE(packet.has_value()) << "no packet " << id;
            if (!packet) {
                return {};
            }
            int32_t sent = 0;
            memcpy(&sent, packet->bytes.data(), sizeof(sent));
            if (sent == id) {
                return packet->bytes.substr(4);
            }
        }
    }
    // The `count`-th wired Android session of the test, begun by the phone, the daemon's
    // notices of it taken.
    void beginWiredSession(const char* id, int count = 1)
    {
        ASSERT_TRUE(mDaemon.send(1013, bytesOf(qlm::PontiloClUsbDeviceInfoPacket{
                                           qlm::eSERVICE_INDICATE_PONTILO_CL_USB_DEVICE_INFO, 1, 5, 2})));
        ASSERT_TRUE(mDaemon.send(1013, bytesOf(daemonConnectRequest(id, 9))));
        ASSERT_EQ(control("wait CarLife.QueryInterface " + std::to_string(4 * count)), "ok");
        ASSERT_EQ(control("callback onBeginSession"), "ok 0");
        ASSERT_EQ(nextIdToDaemon(), qlm::PONTILO_CONNECT);
        ASSERT_EQ(nextIdToDaemon(), qlm::PONTILO_BT_CONNECT);
    }
    // The ids of the packets to the projection service up to and with the next one of `last`.
    std::vector<int32_t> idsToProjectionUntil(int32_t last)
    {
        std::vector<int32_t> ids;
        while (ids.empty() || ids.back() != last) {
            auto packet = mProjection.next(std::chrono::milliseconds(zorv::test::kEventLimit));
            EXPECT_TRUE(packet.has_value()) << "no packet " << last;
            if (!packet) {
                break;
            }
            int32_t id = 0;
            memcpy(&id, packet->bytes.data(), sizeof(id));
            ids.push_back(id);
        }
        return ids;
    }
    int32_t nextIdToDaemon()
    {
        auto packet = mDaemon.next(std::chrono::milliseconds(zorv::test::kEventLimit));
        EXPECT_TRUE(packet.has_value());
        int32_t id = 0;
        if (packet) {
            memcpy(&id, packet->bytes.data(), sizeof(id));
        }
        return id;
    }

    zorv::test::TempDir mCoverDir;
    // The audio management and phone service the started service reaches: this program's doubles.
    bool mServices = (selkra::test::audioService(), selkra::test::phoneService(), true);
    std::string mSocket = "selkra-features-" + std::to_string(::getpid());
    // The daemon's bus name, owned on a bus of the test's own while the daemon is there.
    zorv::test::PrivateDbus mBus;
    std::string mDaemonBusName = "com.zorv.test.daemon" + std::to_string(::getpid());
    std::unique_ptr<zorv::test::BusNameOwner> mDaemonName =
        std::make_unique<zorv::test::BusNameOwner>(mDaemonBusName);
    jorn::test::Peer mDaemon{12};
    jorn::test::Peer mProjection{40};
    // The iPhone set-up's lock, of this test alone: cleared before the service starts and removed
    // after it ends (the service keeps the set, as every iAP user does).
    zorv::test::SemaphoreSet mLock{0x5E7};
    zorv::test::ChildProcess mService{
        SELKRA_PROGRAM,
        {},
        {"MEDIASDK_CONTROL_SOCKET=" + mSocket, "TARQ_DBUS_NAME=" + mDaemonBusName, "SELKRA_WAIT_DIVISOR=100", "SELKRA_COVER_ART_DIR=" + mCoverDir.path(),
         "IAP_SEMAPHORE_KEY=" + std::to_string(mLock.key())}};
};

TEST_F(CarLifeFeaturesProcess, ProjectionAudioAndPhoneServicesInASession)
{
    // Two screen records: the daemon hears once that the service is ready.
    vyn::stResolution resolution{};
    resolution.canvasWidthInPx = 1280;
    resolution.canvasHeightInPx = 720;
    toService(mProjection, qlm::E_RESOLUTION, resolution);
    toService(mProjection, qlm::E_RESOLUTION, resolution);
    vyn::stRenderingSurfaceID surface{};
    strcpy(surface.renderingSurfaceID, "1300");
    toService(mProjection, qlm::E_RENDERING_SURFACE_ID, surface);
    EXPECT_EQ(nextIdToDaemon(), qlm::PONTILO_HMI_READY);

    // A wired Android session.
    ASSERT_TRUE(mDaemon.send(
        1013, bytesOf(qlm::PontiloClUsbDeviceInfoPacket{qlm::eSERVICE_INDICATE_PONTILO_CL_USB_DEVICE_INFO, 1, 5, 2})));
    ASSERT_TRUE(mDaemon.send(1013, bytesOf(daemonConnectRequest("D1", 9))));
    ASSERT_EQ(control("wait CarLife.QueryInterface 4"), "ok");
    EXPECT_NE(control("calls").find("URL.SetURLParameter ivi-app-id=1300"), std::string::npos);
    ASSERT_EQ(control("callback onBeginSession"), "ok 0");
    EXPECT_EQ(nextIdToDaemon(), qlm::PONTILO_CONNECT) << "no second ready notice came before";
    EXPECT_EQ(nextIdToDaemon(), qlm::PONTILO_BT_CONNECT);
    EXPECT_EQ(recordFrom<vyn::stResolution>(nextToProjection(qlm::E_RESOLUTION)).canvasWidthInPx, 1280);

    // A touch on the CarLife window reaches the phone scaled to its video.
    ASSERT_EQ(control("callback onVideoEncoderEvent [0, 800, 480, 30]"), "ok 0");
    EXPECT_EQ(nextToProjection(qlm::E_VIDEO_AVAILABLE), std::string(1, '\1'));
    vyn::stTouchPanelStates touch{};
    touch.totalTouchCount = 1;
    touch.totalFingerCount = 1;
    touch.touchesClientX[0] = 640;
    touch.touchesClientY[0] = 360;
    touch.touchIds[0] = 1;
    toService(mProjection, qlm::E_TOUCH_PANEL_STATES, touch);
    ASSERT_EQ(control("wait CarLifeInput.SendTouch"), "ok");
    EXPECT_NE(control("calls").find("CarLifeInput.SendTouch action=6 x=400 y=240"), std::string::npos);

    // A media item with cover art: the now-playing record, the cover path and one file.
    ASSERT_EQ(control(R"(callback onMediaInfo {"source": "/music", "song": "Song", "artist": "Artist", )"
                      R"("album": "Album", "albumArt": "JPEGBYTES", "duration": 200})"),
              "ok 0");
    const auto meta = recordFrom<vyn::stPlaybackMetaInfo>(nextToProjection(qlm::E_PLAYBACK_META_INFO));
    EXPECT_STREQ(meta.title, "Song");
    EXPECT_EQ(meta.duration, 200000);
    const std::string cover = nextToProjection(qlm::E_COVER_PATH);
    EXPECT_EQ(std::string(cover.c_str()), "http://[::1]:49252/cdn/images/carlife_coverart1.jpg");
    EXPECT_EQ(fileContents(mCoverDir.file("carlife_coverart1.jpg")), "JPEGBYTES");

    // The phone's media starts: the audio management is asked for the media connection.
    ASSERT_EQ(control("callback onAudioPlaybackStart 0"), "ok 0");
    EXPECT_TRUE(selkra::test::audioService().log.waitFor(
        {std::string("POST /audiomanagement/connections/") + audio::kMedia, "\"status\":\"started\""}));

    // A DTMF tone of the phone goes to the phone service for the active call.
    selkra::test::phoneService().setCalls(200, R"({"data": [{"callState": "active", "uri": "/phone/calls/7"}]})");
    ASSERT_EQ(control(R"(callback onBTHFPRequest {"command": 5, "dtmfCode": 53})"), "ok 0");
    EXPECT_TRUE(
        selkra::test::phoneService().log.waitFor({"POST /phone/dtmfTones/", R"("call":"/phone/calls/7")", R"("tone":"5")"}));

    ASSERT_EQ(control("callback onEndSession"), "ok 0");
    EXPECT_EQ(nextRecordFrom<qlm::PontiloDisconnectPacket>(mDaemon, qlm::PONTILO_DISCONNECT).result, 8);
}

TEST_F(CarLifeFeaturesProcess, ADaemonThatComesBackHearsThatTheServiceIsReadyAndGetsTheRunningSessionAtOnce)
{
    // A daemon that comes back before the service has its screen record hears nothing.
    ASSERT_TRUE(mService.waitForLine("owned by")) << "the service watches the daemon's name";
    mDaemonName.reset();
    mDaemonName = std::make_unique<zorv::test::BusNameOwner>(mDaemonBusName);
    ASSERT_TRUE(mService.waitForLine("the daemon is back"));
    vyn::stResolution resolution{};
    resolution.canvasWidthInPx = 1280;
    resolution.canvasHeightInPx = 720;
    toService(mProjection, qlm::E_RESOLUTION, resolution);
    EXPECT_EQ(nextIdToDaemon(), qlm::PONTILO_HMI_READY);

    // The daemon started again: it hears again that the service is ready, once, and its session
    // request then starts a session.
    mDaemonName.reset();
    mDaemonName = std::make_unique<zorv::test::BusNameOwner>(mDaemonBusName);
    EXPECT_EQ(nextIdToDaemon(), qlm::PONTILO_HMI_READY);
    beginWiredSession("D1");

    // Started again during the session, the daemon hears that the service is ready, and its
    // connect of the phone is answered by the session that goes on.
    mDaemonName.reset();
    mDaemonName = std::make_unique<zorv::test::BusNameOwner>(mDaemonBusName);
    EXPECT_EQ(nextIdToDaemon(), qlm::PONTILO_HMI_READY);
    ASSERT_TRUE(mDaemon.send(1013, bytesOf(daemonConnectRequest("D2", 9))));
    const auto connect = mDaemon.next(std::chrono::milliseconds(zorv::test::kEventLimit));
    ASSERT_TRUE(connect.has_value()) << mService.output();
    const auto answer = recordFrom<qlm::PontiloConnectPacket>(connect->bytes);
    EXPECT_EQ(answer.id, qlm::PONTILO_CONNECT);
    EXPECT_STREQ(answer.deviceId, "D2");
    EXPECT_EQ(answer.result, 0);
    EXPECT_EQ(nextIdToDaemon(), qlm::PONTILO_BT_CONNECT);
}

TEST_F(CarLifeFeaturesProcess, TouchIdsBeyondTheTableNeverReachThePhone)
{
    beginWiredSession("D4");
    ASSERT_EQ(control("callback onVideoEncoderEvent [0, 800, 480, 30]"), "ok 0");
    const auto touchDown = [](int32_t id, int32_t x) {
        vyn::stTouchPanelStates touch{};
        touch.totalTouchCount = 1;
        touch.totalFingerCount = 1;
        touch.touchesClientX[0] = x;
        touch.touchesClientY[0] = 100;
        touch.touchIds[0] = id;
        return touch;
    };
    const int32_t beyond[] = {6, 7, 100, -1, INT32_MAX};
    for (const int32_t id : beyond) {
        toService(mProjection, qlm::E_TOUCH_PANEL_STATES, touchDown(id, 10));
    }
    // A touch of a finger the table holds comes after them and is the only one the phone sees.
    toService(mProjection, qlm::E_TOUCH_PANEL_STATES, touchDown(1, 640));
    ASSERT_EQ(control("wait CarLifeInput.SendTouch"), "ok");
    const std::string calls = control("calls");
    EXPECT_EQ(calls.find("CarLifeInput.SendTouch action=6 x=5 "), std::string::npos) << calls;
    EXPECT_EQ(calls.find("CarLifeInput.SendTouch"), calls.rfind("CarLifeInput.SendTouch")) << calls;
    EXPECT_TRUE(zorv::test::eventuallyMatches([&] { return mService.countLines("beyond the touch table"); },
                                              ::testing::Ge(std::size(beyond))));
    EXPECT_EQ(mService.countLines("beyond the touch table"), std::size(beyond));
    ASSERT_EQ(control("callback onEndSession"), "ok 0");
}

TEST_F(CarLifeFeaturesProcess, FadeAnswerGoesToTheSourceOfTheSubscription)
{
    beginWiredSession("D5");
    // The speech connection runs, so that a main source's "readyToFade" is answered.
    selkra::test::audioService().pushConnection(audio::kSpeech, "started");
    ASSERT_TRUE(selkra::test::audioService().log.waitFor(
        {std::string("POST /audiomanagement/sources/") + audio::kMainSource, "\"playing\""}));
    struct Case {
        const char* subscribed;     // the source whose subscription carries the report
        Poco::Dynamic::Var shownId;  // the element's "id" in it; the empty text: its own
        Poco::Dynamic::Var audioStatus;
        const char* answer;          // null: none, the report is dropped with an error line
    };
    const std::string own;
    const std::string relative = std::string("../connections/") + audio::kMedia;
    const Case cases[] = {
        {audio::kMainSource, relative, "muted", "idle"},
        {audio::kMainSource, audio::kAnnSource, "muted", "idle"},
        {audio::kMainSource, audio::kAnnSource, "readyToFade", "playing"},
        {audio::kAnnSource, audio::kMainSource, "readyToFade", "playing"},
        {audio::kAnnSource, own, "muted", "idle"},
        {audio::kMainSource, own, "muted", "idle"},
        {audio::kMainSource, true, "muted", "idle"},
        {audio::kAnnSource, true, "readyToFade", "playing"},
        {audio::kMainSource, 7, "readyToFade", "playing"},
        {audio::kAnnSource, 7, "muted", "idle"},
        {audio::kMainSource, own, 3, nullptr},
        {audio::kAnnSource, own, false, nullptr},
    };
    std::size_t foreign = 0;
    std::size_t dropped = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.subscribed) + " shown as " + c.shownId.toString() + ": " + c.audioStatus.toString());
        selkra::test::audioService().log.clear();
        const bool ownId = c.shownId.isString() && c.shownId.extract<std::string>().empty();
        selkra::test::audioService().pushSourceShownAs(c.subscribed, c.shownId, c.audioStatus);
        if (c.answer == nullptr) {
            ++dropped;
            EXPECT_TRUE(zorv::test::eventuallyMatches([&] { return mService.countLines("without a text audioStatus"); },
                                                      ::testing::Ge(dropped)));
            EXPECT_EQ(selkra::test::audioService().log.count({"POST /audiomanagement/sources/"}), 0U);
            continue;
        }
        foreign += ownId ? 0 : 1;
        EXPECT_TRUE(selkra::test::audioService().log.waitFor(
            {std::string("POST /audiomanagement/sources/") + c.subscribed, std::string("\"") + c.answer + "\""}));
        EXPECT_EQ(selkra::test::audioService().log.count({"POST /audiomanagement/sources/"}), 1U);
    }
    EXPECT_TRUE(zorv::test::eventuallyMatches([&] { return mService.countLines("answered for that source"); },
                                              ::testing::Ge(foreign)));
    EXPECT_EQ(mService.countLines("answered for that source"), foreign);
    EXPECT_EQ(mService.countLines("without a text audioStatus"), dropped);
    // The audio double lives as long as this process: its sources show their own ids and the
    // status of their start again, as the last rows left statuses that are no text, which the
    // next session of a later case's service would read and drop.
    for (const char* source : {audio::kMainSource, audio::kAnnSource}) {
        selkra::test::audioService().pushSourceShownAs(source, own, "init");
    }
    selkra::test::audioService().pushConnection(audio::kSpeech, "stopped");
    ASSERT_EQ(control("callback onEndSession"), "ok 0");
}

// The speech grant is the projection service's to give and take back: the service keeps the
// last one it was sent from one session to the next and asks for it only while none is held.
TEST_F(CarLifeFeaturesProcess, SpeechGrantOutlivesTheSessionUntilTheProjectionServiceRevokesIt)
{
    const auto grantEvent = [](int32_t permission) {
        vyn::stAsrGrantEvent event{};
        event.isActive = 1;
        event.permission = permission;
        event.type = 2;
        return event;
    };
    const auto endSession = [&] {
        ASSERT_EQ(control("callback onEndSession"), "ok 0");
        EXPECT_EQ(nextRecordFrom<qlm::PontiloDisconnectPacket>(mDaemon, qlm::PONTILO_DISCONNECT).result, 8);
    };
    // First session: the phone's voice recognition opens the microphone, which asks for the grant.
    beginWiredSession("D6", 1);
    ASSERT_EQ(control(R"(callback onModuleStatus {"vr": 1})"), "ok 0");
    const auto asked = recordFrom<vyn::stAsrGrantEvent>(nextToProjection(qlm::E_ASR_GRANT_EVENT));
    EXPECT_TRUE(asked.isActive);
    EXPECT_EQ(asked.permission, 0);
    EXPECT_EQ(asked.type, 2);
    toService(mProjection, qlm::E_ASR_GRANT_EVENT, grantEvent(2));
    ASSERT_TRUE(mService.waitForLine("[CARLIFE] permission: 2"));
    endSession();

    // Second session: the grant held from the first is not asked for again.
    beginWiredSession("D7", 2);
    ASSERT_EQ(control(R"(callback onModuleStatus {"vr": 1})"), "ok 0");
    ASSERT_EQ(control("callback onEndSession"), "ok 0");
    const std::vector<int32_t> sent = idsToProjectionUntil(qlm::E_VIDEO_AVAILABLE);
    EXPECT_EQ(std::count(sent.begin(), sent.end(), qlm::E_ASR_GRANT_EVENT), 0);
    EXPECT_EQ(nextRecordFrom<qlm::PontiloDisconnectPacket>(mDaemon, qlm::PONTILO_DISCONNECT).result, 8);

    // Revoked between sessions: the third session asks again.
    toService(mProjection, qlm::E_ASR_GRANT_EVENT, grantEvent(1));
    ASSERT_TRUE(mService.waitForLine("[CARLIFE] permission: 1"));
    beginWiredSession("D8", 3);
    ASSERT_EQ(control(R"(callback onModuleStatus {"vr": 1})"), "ok 0");
    EXPECT_EQ(recordFrom<vyn::stAsrGrantEvent>(nextToProjection(qlm::E_ASR_GRANT_EVENT)).permission, 0);
    endSession();
}

TEST_F(CarLifeFeaturesProcess, AnIPhoneConnectsOverItsNativeSession)
{
    ASSERT_EQ(control("neap entry 0 com.example.navigation 1 /dev/other"), "ok");
    ASSERT_EQ(control("neap entry 1 com.example.carlife.accessory 0"), "ok");
    ASSERT_TRUE(mDaemon.send(
        1013, bytesOf(qlm::PontiloClUsbDeviceInfoPacket{qlm::eSERVICE_INDICATE_PONTILO_CL_USB_DEVICE_INFO, 1, 5, 2})));
    ASSERT_TRUE(mDaemon.send(1013, bytesOf(daemonConnectRequest("D2", 11))));
    // CarLife opens its session on the phone while the service watches.
    ASSERT_EQ(control("wait VFS.Watch"), "ok");
    ASSERT_EQ(control("neap entry 1 com.example.carlife.accessory 1 /dev/carlife-neap"), "ok");
    ASSERT_EQ(control("wait CarLife.Connect"), "ok");
    const std::string calls = control("calls");
    EXPECT_NE(calls.find("CarLife.Connect /dev/carlife-neap"), std::string::npos);
    EXPECT_NE(calls.find("IAP.Open iap://usb:///dev/bus/usb/001/005 flags=0x27 identification=1 "
                         "options=?usb_mode=host&otg_port=2"),
              std::string::npos);
    EXPECT_NE(calls.find("IAP.RequestAppLaunch com.example.carlife flags=0"), std::string::npos);
    ASSERT_EQ(control("callback onBeginSession"), "ok 0");
    const auto connected = nextRecordFrom<qlm::PontiloConnectPacket>(mDaemon, qlm::PONTILO_CONNECT);
    EXPECT_EQ(connected.serviceType, 11);
    ASSERT_EQ(control("callback onEndSession"), "ok 0");
}

} // namespace
