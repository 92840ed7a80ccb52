// Process tests of whole sessions with the daemon's peer and the media-SDK stand-in.

#include "libmesquite/include/TechnologyPackets.h"
#include "platform/jorn/testing/JornPeer.h"
#include "platform/mediasdk/control/ControlClient.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/WaitFor.h"

#include "selkra/tests/DaemonRecords.h"
#include "testsupport/PacketBytes.h"
#include "testsupport/SemaphoreSet.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include "selkra/tests/HeadUnitServices.h"
#include "selkra/tests/ServiceStart.h"

#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace {

// selkra as a process, the daemon played by a peer on 12 and the phone and the engine through
// the media-SDK stand-in's control socket; every wait of the service a hundredth as long.
class CarLifeSessionProcess : public ::testing::Test {
protected:
    void SetUp() override { selkra::test::awaitStartedService(mDaemon, mSocket, mService); }

    std::string control(const std::string& line) { return selkra::test::controlLine(mSocket, line); }
    void sendUsbDevice()
    {
        ASSERT_TRUE(mDaemon.send(
            1013, bytesOf(qlm::PontiloClUsbDeviceInfoPacket{qlm::eSERVICE_INDICATE_PONTILO_CL_USB_DEVICE_INFO, 1, 5, 2})));
    }
    void requestSession(const char* id, int32_t type, const char* ip = "")
    {
        ASSERT_TRUE(mDaemon.send(1013, bytesOf(daemonConnectRequest(id, type, ip))));
    }
    // Starts a wired Android session and waits until the engine was asked to connect (count-th).
    void startWiredSession(const char* id, int connects = 1)
    {
        sendUsbDevice();
        requestSession(id, 9);
        ASSERT_EQ(control("wait CarLife.Connect " + std::to_string(connects)), "ok");
    }
    template <typename Record>
    Record nextFromService(int32_t expectedId)
    {
        return nextRecordFrom<Record>(mDaemon, expectedId);
    }

    std::string mSocket = "selkra-test-" + std::to_string(::getpid()) + "-" +
                          ::testing::UnitTest::GetInstance()->current_test_info()->name();
    jorn::test::Peer mDaemon{12};
    // The iPhone set-up's lock, of this test alone: cleared before the service starts and removed
    // after it ends (the service keeps the set, as every iAP user does).
    zorv::test::SemaphoreSet mLock{0x5E5};
    // The audio management and phone service the started service reaches: this program's doubles.
    bool mServices = (selkra::test::audioService(), selkra::test::phoneService(), true);
    zorv::test::ChildProcess mService{SELKRA_PROGRAM,
                                      {},
                                      {"PLUMEX_LOG_LEVEL=verbose", "MEDIASDK_CONTROL_SOCKET=" + mSocket,
                                       "SELKRA_WAIT_DIVISOR=100",
                                       "IAP_SEMAPHORE_KEY=" + std::to_string(mLock.key())}};
};

TEST_F(CarLifeSessionProcess, ConnectRequestsByServiceType)
{
    struct Case {
        int32_t type;
        const char* ip;
        const char* url;      // null: the engine is not asked to connect
        const char* refusal;  // the line of a request that connects nothing
        bool attempted;       // a session was set up and ends with a disconnection
    };
    const Case cases[] = {
        {9, "", "aoap://usb:///dev/bus/usb/001/005", nullptr, true},
        {10, "192.168.43.20", "ip://192.168.43.20", nullptr, true},
        {8, "10.0.0.7", "ip://10.0.0.7", nullptr, true},
        {10, "0.0.0.0", nullptr, "[CARLIFE] there is no available phone", false},
        // An iPhone's CarLife is reached over the native accessory session the phone lists.
        {11, "", "/dev/carlife-neap", nullptr, true},
    };
    ASSERT_EQ(control("neap entry 0 com.example.carlife.accessory 1 /dev/carlife-neap"), "ok");
    int connects = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " " + c.ip);
        sendUsbDevice();
        requestSession("D1", c.type, c.ip);
        if (c.url != nullptr) {
            ASSERT_EQ(control("wait CarLife.Connect " + std::to_string(++connects)), "ok");
            const std::string calls = control("calls");
            EXPECT_NE(calls.rfind(std::string("CarLife.Connect ") + c.url), std::string::npos);
            ASSERT_EQ(control("callback onEndSession"), "ok 0");
        } else {
            EXPECT_TRUE(mService.waitForLine(c.refusal));
        }
        if (c.attempted) {
            EXPECT_EQ(nextFromService<qlm::PontiloDisconnectPacket>(qlm::PONTILO_DISCONNECT).result, 8);
        }
    }
    EXPECT_EQ(control("wait CarLife.Connect 5 0"), "error timeout");
}

TEST_F(CarLifeSessionProcess, SessionBeginsAndIsEndedByThePhone)
{
    struct Case {
        const char* deviceInfo;  // null: the phone does not tell
        uint8_t address[6];
    };
    const Case cases[] = {
        {R"({"os": "Android", "bt_address": "A4:5E:60:0B:1C:FF", "token": "t0k3n"})",
         {0xA4, 0x5E, 0x60, 0x0B, 0x1C, 0xFF}},
        {nullptr, {0x02, 0, 0, 0, 0, 0}},
        {R"({"os": "Android", "bt_address": "unknown"})", {0x02, 0, 0, 0, 0, 0}},
    };
    int sessions = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.deviceInfo == nullptr ? "no device info" : c.deviceInfo);
        startWiredSession("D1", ++sessions);
        ASSERT_EQ(control("wait CarLife.QueryInterface " + std::to_string(4 * sessions)), "ok");
        if (c.deviceInfo != nullptr) {
            ASSERT_EQ(control(std::string("callback onDeviceInfo ") + c.deviceInfo), "ok 0");
        }
        ASSERT_EQ(control("callback onBeginSession"), "ok 0");
        const auto connected = nextFromService<qlm::PontiloConnectPacket>(qlm::PONTILO_CONNECT);
        EXPECT_STREQ(connected.deviceId, "D1");
        EXPECT_EQ(connected.serviceType, 9);
        EXPECT_EQ(connected.result, 0);
        const auto bt = nextFromService<qlm::PontiloBtAddressPacket>(qlm::PONTILO_BT_CONNECT);
        EXPECT_EQ(memcmp(bt.address, c.address, sizeof(c.address)), 0);

        ASSERT_EQ(control("callback onEndSession"), "ok 0");
        const auto ended = nextFromService<qlm::PontiloDisconnectPacket>(qlm::PONTILO_DISCONNECT);
        EXPECT_STREQ(ended.deviceId, "D1");
        EXPECT_EQ(ended.serviceType, 9);
        EXPECT_EQ(ended.result, 8);
    }
    EXPECT_EQ(mService.countLines("t0k3n"), 0U);
}

// The engine may begin a session it has begun already: the daemon hears of the session once.
TEST_F(CarLifeSessionProcess, SessionBegunTwiceIsReportedOnce)
{
    startWiredSession("D1");
    ASSERT_EQ(control("callback onBeginSession"), "ok 0");
    EXPECT_EQ(nextFromService<qlm::PontiloConnectPacket>(qlm::PONTILO_CONNECT).result, 0);
    nextFromService<qlm::PontiloBtAddressPacket>(qlm::PONTILO_BT_CONNECT);
    ASSERT_EQ(control("callback onBeginSession"), "ok 0");
    EXPECT_TRUE(mService.waitForLine("[CARLIFE] session already begun"));

    ASSERT_EQ(control("callback onEndSession"), "ok 0");
    EXPECT_EQ(nextFromService<qlm::PontiloDisconnectPacket>(qlm::PONTILO_DISCONNECT).result, 8);
}

TEST_F(CarLifeSessionProcess, WirelessPhoneIsReportedAsTheSystemItTells)
{
    // A wireless request does not say which system the phone runs; its device information does.
    struct Case {
        int32_t type;
        const char* ip;
        const char* deviceInfo;
        int32_t reported;
    };
    const Case cases[] = {
        {10, "192.168.43.11", R"({"os": "iOS 17"})", 10},
        // The iPhone before leaves nothing behind.
        {8, "192.168.43.12", R"({"os": "Android 14"})", 8},
        {10, "192.168.43.13", R"({"os": "iOS 16.4", "bt_address": "A4:5E:60:0B:1C:01"})", 10},
    };
    int sessions = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.deviceInfo);
        requestSession("W1", c.type, c.ip);
        ++sessions;
        ASSERT_EQ(control("wait CarLife.QueryInterface " + std::to_string(4 * sessions)), "ok");
        ASSERT_EQ(control(std::string("callback onDeviceInfo ") + c.deviceInfo), "ok 0");
        ASSERT_EQ(control("callback onBeginSession"), "ok 0");
        const auto connected = nextFromService<qlm::PontiloConnectPacket>(qlm::PONTILO_CONNECT);
        EXPECT_STREQ(connected.deviceId, "W1");
        EXPECT_EQ(connected.serviceType, c.reported);
        EXPECT_EQ(connected.result, 0);
        nextFromService<qlm::PontiloBtAddressPacket>(qlm::PONTILO_BT_CONNECT);
        ASSERT_EQ(control("callback onEndSession"), "ok 0");
        EXPECT_EQ(nextFromService<qlm::PontiloDisconnectPacket>(qlm::PONTILO_DISCONNECT).serviceType, c.reported);
    }
    EXPECT_EQ(mService.countLines("[CARLIFE] device type = 2"), 2U);
}

// The engine's own lines reach the service's log through the hook the service gave the
// configuration, each at the level its engine level maps to.
TEST_F(CarLifeSessionProcess, EngineLogItemsReachTheLogAtTheirLevel)
{
    ASSERT_EQ(control("wait Config.SetLog"), "ok");
    struct Case {
        int64_t level;
        const char* shown;  // the level as the line shows it
        const char* written;  // the level the line is written at
    };
    const Case cases[] = {
        {-1, "V1", "VERB "}, {0, "L0", "VERB "},  {1, "L1", "INFO "},  {2, "L2", "INFO "},
        {3, "L3", "WARN "},  {4, "L4", "ERROR"},  {5, "L5", "FATAL"},  {7, "L7", "VERB "},
        {INT32_MIN, "V2147483648", "VERB "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        const std::string text = "engine item " + std::to_string(c.level);
        ASSERT_EQ(control("log " + std::to_string(c.level) + " " + text), "ok");
        const std::string expected = std::string(c.written) + " [2048] [CARLIFE] [CinemoLog] " + c.shown +
                                     " 01:02:03.456 Z0 T0007 carlife engine.c:42  " + text;
        EXPECT_TRUE(mService.waitForLine(expected)) << expected;
    }
}

TEST_F(CarLifeSessionProcess, DaemonEndsTheSessionUnderTheChangedDeviceId)
{
    // Out of a session a device-id change is ignored.
    ASSERT_TRUE(mDaemon.send(
        1013, bytesOf(qlm::PontiloChangeDeviceIdPacket{qlm::eSERVICE_INDICATE_PONTILO_CHANGE_DEVICEID, "D0", "D9"})));
    EXPECT_TRUE(mService.waitForLine("[CARLIFE] not running -------------------------------"));

    startWiredSession("D1");
    ASSERT_EQ(control("callback onBeginSession"), "ok 0");
    EXPECT_STREQ(nextFromService<qlm::PontiloConnectPacket>(qlm::PONTILO_CONNECT).deviceId, "D1");
    nextFromService<qlm::PontiloBtAddressPacket>(qlm::PONTILO_BT_CONNECT);
    ASSERT_TRUE(mDaemon.send(
        1013, bytesOf(qlm::PontiloChangeDeviceIdPacket{qlm::eSERVICE_INDICATE_PONTILO_CHANGE_DEVICEID, "D1", "D7"})));
    ASSERT_TRUE(mService.waitForLine("[CARLIFE] oldUniqueQorvantID = D1, newUniqueQorvantID = D7"));
    ASSERT_TRUE(mDaemon.send(
        1013, bytesOf(qlm::PontiloDisconnectRequestPacket{qlm::eSERVICE_REQUEST_PONTILO_DISCONNECT, "D7", 9})));
    const auto ended = nextFromService<qlm::PontiloDisconnectPacket>(qlm::PONTILO_DISCONNECT);
    EXPECT_STREQ(ended.deviceId, "D7");
    EXPECT_EQ(ended.serviceType, 9);
    EXPECT_EQ(ended.result, 0);
}

TEST_F(CarLifeSessionProcess, EngineEventsByCode)
{
    struct Case {
        const char* event;
        bool authenticationLine;
    };
    const Case cases[] = {
        {"event 15 121", true}, {"event 15 3", false}, {"event 20", false},
        {"event 26", false},    {"event 4110", false}, {"event 4098 120", false},
    };
    int sessions = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event);
        startWiredSession("D2", ++sessions);
        ASSERT_EQ(control("wait Player.Open " + std::to_string(sessions)), "ok");
        // Events that do not end the session are read past.
        ASSERT_EQ(control("event 4098 121"), "ok");
        ASSERT_EQ(control("event 24 1"), "ok");
        ASSERT_EQ(control(c.event), "ok");
        EXPECT_EQ(nextFromService<qlm::PontiloDisconnectPacket>(qlm::PONTILO_DISCONNECT).result, 8);
    }
    EXPECT_EQ(mService.countLines("[CARLIFE] Baidu CarLife Authentication Failed!"), 1U);
}

TEST_F(CarLifeSessionProcess, AuthenticationFailureOfTheEngineEndsTheAttempt)
{
    ASSERT_EQ(control("fail Player.Open 121"), "ok");
    startWiredSession("D3");
    EXPECT_EQ(nextFromService<qlm::PontiloDisconnectPacket>(qlm::PONTILO_DISCONNECT).result, 8);
    EXPECT_TRUE(mService.waitForLine("[CARLIFE] initCinemoPlayer failed"));
    ASSERT_EQ(control("fail Player.Open 0"), "ok");
    startWiredSession("D3", 2);
    ASSERT_EQ(control("wait Player.Open 2"), "ok");
}

} // namespace
