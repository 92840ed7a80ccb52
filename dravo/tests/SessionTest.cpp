#include "common/VynPackets.h"
#include "dravo/src/JORNservice/HC_hmi.h"
#include "dravo/src/JORNservice/HC_qorvant.h"
#include "dravo/src/JORNservice/HC_service.h"
#include "dravo/tests/PeerPackets.h"
#include "dravo/tests/RunningFrame.h"
#include "dravo/tests/engine/EngineDouble.h"
#include "libmesquite/include/ServiceTypes.h"
#include "libmesquite/include/TechnologyPackets.h"
#include "platform/jorn/testing/JornPeer.h"
#include "platform/plumex/LogCapture.h"
#include "testsupport/PacketBytes.h"
#include "testsupport/LogMatchers.h"
#include "testsupport/WaitFor.h"

#include <cstring>
#include <functional>
#include <stdexcept>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace {

using dravo::test::EngineDouble;

// A session driven as the engine drives it: the projection service (a peer on 40) registers
// the listener, the daemon (a peer on 12) asks for the phone, and the engine's notices come on
// threads of their own.
class HiCarSessionTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(dravo::test::runServiceFrame()); }

    void SetUp() override
    {
        ASSERT_TRUE(mDaemon.isOpen());
        ASSERT_TRUE(mHmi.isOpen());
        EngineDouble::instance().clearCalls();
        ASSERT_TRUE(mHmi.send(1020, bytesOf(int32_t{qlm::E_SPEECH_CONTROLLER_AVAILABLE})));
        // The engine's listener is registered at the first notice of the process; a later one
        // keeps it. Every notice ends with the SDK version read for the engineering menu: waited
        // for, so that no case sees this notice's calls.
        ASSERT_TRUE(EngineDouble::instance().waitForCalledOnce("hiCarEngineRegisterListener"));
        ASSERT_TRUE(EngineDouble::instance().waitForCall("hiCarEngineGetHiCarSDKVersion"));
        EngineDouble::instance().clearCalls();
    }

    void TearDown() override
    {
        // Every case leaves the process without a session.
        if (CIPChmi::GetInstance()->getHCsessionStatus()) {
            fire([](HiCar_CarListener* l) { l->HiCarDisconnectReason(static_cast<HiCar_DisconnectReason>(5)); });
        }
    }

    static void fire(const std::function<void(HiCar_CarListener*)>& notice)
    {
        std::thread engineThread(notice, EngineDouble::instance().listener());
        engineThread.join();
    }

    // The daemon's request for the phone and the engine's session up to the daemon's answers;
    // without the request when the case has already had its start made.
    void connectPhone(const char* deviceId, bool request = true)
    {
        // The session's start hands the vehicle data on from the sensor thread, the gyroscope last:
        // the connection is made once that has come, so that no case sees it after its own start.
        const std::size_t gyroscopeBefore = callsOf("hiCarEngineChangeGyroscope");
        // A case's second connection waits for its own start, not for the first one's.
        const std::size_t startsBefore = callsOf("hiCarEngineStartConnection(SER)");
        if (request) {
            ASSERT_TRUE(mDaemon.send(1020, bytesOf(connectRequest(deviceId))));
            ASSERT_TRUE(zorv::test::eventuallyMatches([&] { return callsOf("hiCarEngineStartConnection(SER)"); },
                                                      ::testing::Gt(startsBefore)));
        }
        fire([](HiCar_CarListener* l) {
            l->HiCarConnectStateChanged(HICAR_CONNECT_STATE_CONNECTING);
            l->HiCarConnectStateChanged(HICAR_CONNECT_STATE_CONNECTED);
        });
        fire([](HiCar_CarListener* l) { l->HiCarProjectionStateChanged(HICAR_PROJECTION_START); });
        for (int32_t id : {qlm::PONTILO_CONNECT, qlm::PONTILO_BT_CONNECT, qlm::PONTILO_BT_DISABLE}) {
            const auto packet = mDaemon.next();
            ASSERT_TRUE(packet.has_value());
            EXPECT_EQ(recordFrom<int32_t>(packet->bytes), id);
            if (id == qlm::PONTILO_CONNECT) {
                EXPECT_EQ(std::string(recordFrom<qlm::PontiloConnectPacket>(packet->bytes).deviceId, 4), deviceId);
            }
        }
        ASSERT_TRUE(CIPChmi::GetInstance()->getHCsessionStatus());
        // The connected phone's stream parameters went back to the projection service.
        std::string packet;
        while (packet.size() != 96 || recordFrom<int32_t>(packet) != qlm::E_RESOLUTION) {
            packet = nextToHmi();
        }
        ASSERT_TRUE(zorv::test::eventuallyMatches([&] { return callsOf("hiCarEngineChangeGyroscope"); },
                                                  ::testing::Gt(gyroscopeBefore)));
    }

    static qlm::PontiloConnectRequestPacket connectRequest(const char* deviceId)
    {
        return dravo::test::connectRequest(deviceId, "SER");
    }

    static std::size_t callsOf(const char* prefix)
    {
        std::size_t count = 0;
        for (const std::string& call : EngineDouble::instance().calls()) {
            count += call.rfind(prefix, 0) == 0 ? 1 : 0;
        }
        return count;
    }

    qlm::PontiloDisconnectPacket nextDisconnect()
    {
        const auto packet = mDaemon.next();
        EXPECT_TRUE(packet.has_value());
        return packet ? recordFrom<qlm::PontiloDisconnectPacket>(packet->bytes) : qlm::PontiloDisconnectPacket{};
    }

    std::string nextToHmi()
    {
        const auto packet = mHmi.next();
        if (!packet) {
            ADD_FAILURE() << "no packet to the projection service";
            throw std::runtime_error("no packet");
        }
        return packet->bytes;
    }

    jorn::test::Peer mDaemon{12};
    jorn::test::Peer mHmi{40};
};

TEST_F(HiCarSessionTest, DisconnectEndsTheSessionWithTheDaemonsResult)
{
    struct Case {
        int reason;
        int32_t expectedResult;
    };
    // Permissions are not granted yet, so a disconnect asked by the daemon is not retried.
    const Case cases[] = {{7, 8}, {6, 9}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        connectPhone("D010");
        qlm::PontiloDisconnectRequestPacket request{qlm::eSERVICE_REQUEST_PONTILO_DISCONNECT, "D010", 13};
        ASSERT_TRUE(mDaemon.send(1020, bytesOf(request)));
        ASSERT_TRUE(EngineDouble::instance().waitForCall("hiCarEngineDisconnect(6)"));
        EXPECT_EQ(CIPCqorvant::GetInstance()->getDeviceConnectionReqSts(), E_REQ_DISCONNECT);
        const int reason = c.reason;
        fire([reason](HiCar_CarListener* l) { l->HiCarDisconnectReason(static_cast<HiCar_DisconnectReason>(reason)); });
        const auto answer = nextDisconnect();
        EXPECT_EQ(answer.id, qlm::PONTILO_DISCONNECT);
        EXPECT_EQ(std::string(answer.deviceId, 4), "D010");
        EXPECT_EQ(answer.result, c.expectedResult);
        EXPECT_FALSE(CIPChmi::GetInstance()->getHCsessionStatus());
        EngineDouble::instance().clearCalls();
    }
}

// A phone plugged back in during a session: the daemon asks for it again while the engine still
// ends the old session, which it refuses to connect then. The request waits for the engine to
// have the phone waiting again, and the daemon's disconnect withdraws it.
TEST_F(HiCarSessionTest, ConnectDuringTheTearDownStartsOnceTheEngineWaitsAgain)
{
    for (const bool withdrawn : {false, true}) {
        SCOPED_TRACE(withdrawn ? "withdrawn" : "kept");
        connectPhone("D030");
        const qlm::PontiloDisconnectRequestPacket end{qlm::eSERVICE_REQUEST_PONTILO_DISCONNECT, "D030", 13};
        ASSERT_TRUE(mDaemon.send(1020, bytesOf(end)));
        ASSERT_TRUE(EngineDouble::instance().waitForCall("hiCarEngineDisconnect(6)"));
        // Until its tear-down is over the engine has no phone waiting and refuses a connect.
        EngineDouble::instance().setResult("hiCarEngineStartConnection", 1);
        fire([](HiCar_CarListener* l) { l->HiCarConnectStateChanged(HICAR_CONNECT_STATE_DISCONNECTING); });
        EngineDouble::instance().clearCalls();
        plumex::LogCapture log;
        ASSERT_TRUE(mDaemon.send(1020, bytesOf(connectRequest("D031"))));
        ASSERT_THAT(log, zorv::test::EventuallyLogged("[QLM] connect id:D031"));
        if (withdrawn) {
            const qlm::PontiloDisconnectRequestPacket again{qlm::eSERVICE_REQUEST_PONTILO_DISCONNECT, "D031", 13};
            ASSERT_TRUE(mDaemon.send(1020, bytesOf(again)));
            ASSERT_TRUE(EngineDouble::instance().waitForCall("hiCarEngineDisconnect(6)"));
        }
        // The old session's end is told with its own id.
        fire([](HiCar_CarListener* l) { l->HiCarDisconnectReason(static_cast<HiCar_DisconnectReason>(6)); });
        EXPECT_EQ(std::string(nextDisconnect().deviceId, 4), "D030");
        EngineDouble::instance().setResult("hiCarEngineStartConnection", 0);
        fire([](HiCar_CarListener* l) {
            l->HiCarConnectStateChanged(HICAR_CONNECT_STATE_DISCONNECTED_WITH_DEVICE);
        });
        // The notice thread makes the start before its notice returns.
        ASSERT_EQ(callsOf("hiCarEngineStartConnection(SER)"), withdrawn ? 0U : 1U);
        if (!withdrawn) {
            connectPhone("D031", false);
            fire([](HiCar_CarListener* l) { l->HiCarDisconnectReason(static_cast<HiCar_DisconnectReason>(5)); });
            EXPECT_EQ(std::string(nextDisconnect().deviceId, 4), "D031");
        }
        EngineDouble::instance().clearCalls();
    }
}

// A refusal for another reason than the tear-down stays the engine's answer: nothing is started
// when a phone is waiting later.
TEST_F(HiCarSessionTest, ConnectRefusedWithoutATearDownIsNotStartedLater)
{
    fire([](HiCar_CarListener* l) {
        l->HiCarConnectStateChanged(HICAR_CONNECT_STATE_DISCONNECTED_WITHOUT_DEVICE);
    });
    EngineDouble::instance().setResult("hiCarEngineStartConnection", 1);
    ASSERT_TRUE(mDaemon.send(1020, bytesOf(connectRequest("D040"))));
    ASSERT_TRUE(EngineDouble::instance().waitForCall("hiCarEngineStartConnection(SER)"));
    EngineDouble::instance().setResult("hiCarEngineStartConnection", 0);
    EngineDouble::instance().clearCalls();
    fire([](HiCar_CarListener* l) {
        l->HiCarConnectStateChanged(HICAR_CONNECT_STATE_DISCONNECTED_WITH_DEVICE);
    });
    EXPECT_EQ(callsOf("hiCarEngineStartConnection(SER)"), 0U);
}

TEST_F(HiCarSessionTest, DeviceIdChangesOnlyDuringASession)
{
    qlm::PontiloChangeDeviceIdPacket change{qlm::eSERVICE_INDICATE_PONTILO_CHANGE_DEVICEID, "D020", "D021"};
    // Without a session the id is kept: the answer to the next request still names the old one.
    qlm::PontiloDisconnectRequestPacket request{qlm::eSERVICE_REQUEST_PONTILO_DISCONNECT, "D020", 13};
    connectPhone("D020");
    fire([](HiCar_CarListener* l) { l->HiCarDisconnectReason(static_cast<HiCar_DisconnectReason>(5)); });
    EXPECT_EQ(std::string(nextDisconnect().deviceId, 4), "D020");
    ASSERT_TRUE(mDaemon.send(1020, bytesOf(change)));
    ASSERT_TRUE(mDaemon.send(1020, bytesOf(request)));
    EXPECT_EQ(std::string(nextDisconnect().deviceId, 4), "D020");

    connectPhone("D020");
    // The change reaches the service on its IPC thread; the phone's end is fired once it is taken.
    plumex::LogCapture log;
    ASSERT_TRUE(mDaemon.send(1020, bytesOf(change)));
    ASSERT_THAT(log, zorv::test::EventuallyLogged("[QLM] device id D020 -> D021"));
    fire([](HiCar_CarListener* l) { l->HiCarDisconnectReason(static_cast<HiCar_DisconnectReason>(7)); });
    EXPECT_EQ(std::string(nextDisconnect().deviceId, 4), "D021");
}

TEST_F(HiCarSessionTest, ProjectionStatesMoveTheScreenOwnerAndVideo)
{
    connectPhone("D030");
    struct Case {
        HiCar_DeviceProjection state;
        std::vector<std::string> toHmi;
    };
    const std::string phoneOwner = bytesOf(int32_t{qlm::E_SCREEN_OWNER}) + '\x02';
    const std::string nativeOwner = bytesOf(int32_t{qlm::E_SCREEN_OWNER}) + '\x01';
    const std::string video = bytesOf(int32_t{qlm::E_VIDEO_AVAILABLE}) + '\x01';
    const std::string noVideo = bytesOf(int32_t{qlm::E_VIDEO_AVAILABLE}) + '\x00';
    // The head unit shows the screen, whoever showed it before.
    fire([](HiCar_CarListener* l) { l->HiCarProjectionStateChanged(HICAR_PROJECTION_PAUSE); });
    while (nextToHmi() != noVideo) {
    }
    const Case cases[] = {
        {HICAR_PROJECTION_START, {phoneOwner, video}},
        {HICAR_PROJECTION_PAUSE, {nativeOwner, noVideo}},
        {HICAR_PROJECTION_STOP, {noVideo}},  // the owner is native already
        {HICAR_PROJECTION_START, {phoneOwner, video}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        const auto state = c.state;
        fire([state](HiCar_CarListener* l) { l->HiCarProjectionStateChanged(state); });
        for (const auto& expected : c.toHmi) {
            EXPECT_EQ(nextToHmi(), expected);
        }
    }
    EXPECT_EQ(CIPChmi::GetInstance()->getCurrentScreenOwner(), SCREEN_OWNER_PHONE);
}

TEST_F(HiCarSessionTest, OverlayPausesAndResumesTheProjection)
{
    connectPhone("D040");
    // The phone shows the screen, whoever showed it before.
    fire([](HiCar_CarListener* l) {
        l->HiCarProjectionStateChanged(HICAR_PROJECTION_PAUSE);
        l->HiCarProjectionStateChanged(HICAR_PROJECTION_START);
    });
    const std::string video = bytesOf(int32_t{qlm::E_VIDEO_AVAILABLE}) + '\x01';
    while (nextToHmi() != video) {
    }
    ASSERT_EQ(CIPChmi::GetInstance()->getCurrentScreenOwner(), SCREEN_OWNER_PHONE);
    EngineDouble::instance().clearCalls();
    const std::string highOverlay = bytesOf(int32_t{qlm::E_TEMP_SCREEN_OVERLAY}) + std::string("\x00\x00\x02", 3);
    const std::string noOverlay = bytesOf(int32_t{qlm::E_TEMP_SCREEN_OVERLAY}) + std::string("\x00\x00\x00", 3);
    ASSERT_TRUE(mHmi.send(1020, highOverlay));
    EXPECT_EQ(nextToHmi(), bytesOf(int32_t{qlm::E_SCREEN_OWNER}) + '\x01');
    ASSERT_TRUE(mHmi.send(1020, noOverlay));
    EXPECT_EQ(nextToHmi(), bytesOf(int32_t{qlm::E_SCREEN_OWNER}) + '\x02');
    EXPECT_EQ(EngineDouble::instance().calls(),
              (std::vector<std::string>{"hiCarEngineChangeProjectionState(0)", "hiCarEngineChangeProjectionState(1)"}));
}

TEST_F(HiCarSessionTest, ScreenOwnerFromTheHeadUnitActsOnlyInASession)
{
    const std::string toPhone = bytesOf(int32_t{qlm::E_SCREEN_OWNER}) + std::string("\x02\x01\x00", 3);
    const std::string toNative = bytesOf(int32_t{qlm::E_SCREEN_OWNER_TARGETAPP}) + std::string("\x01\x05\x00", 3);
    ASSERT_TRUE(mHmi.send(1020, toPhone));
    connectPhone("D050");
    EngineDouble::instance().clearCalls();
    ASSERT_TRUE(mHmi.send(1020, toNative));
    ASSERT_TRUE(EngineDouble::instance().waitForCall("hiCarEngineChangeProjectionState(0)"));
    EXPECT_EQ(CIPChmi::GetInstance()->getCurrentScreenOwner(), SCREEN_OWNER_NATIVE);
    ASSERT_TRUE(mHmi.send(1020, toPhone));
    ASSERT_TRUE(EngineDouble::instance().waitForCall("hiCarEngineChangeProjectionState(1)"));
    EXPECT_EQ(CIPChmi::GetInstance()->getCurrentScreenOwner(), SCREEN_OWNER_PHONE);
    EXPECT_EQ(EngineDouble::instance().calls().size(), 2U);
    EXPECT_EQ(mHmi.waiting(), 0U);
}

} // namespace
