// Tests the user-interface handler: each request type's packet or log line.

#include "vynd/hmi/HandlerHmi.h"

#include "testsupport/LogMatchers.h"
#include "vynd/common/QueueMsg.h"
#include "vynd/core/EventDispatch.h"
#include "vynd/jorn/AndroidAuto.h"
#include "vynd/jorn/CarLife.h"
#include "vynd/jorn/CarPlay.h"
#include "vynd/jorn/HiCar.h"
#include "vynd/jorn/IpcFrame.h"

#include "platform/jorn/testing/JornPeer.h"
#include "platform/plumex/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace vyn::core {
namespace {

int32_t packetId(const jorn::test::Packet& packet)
{
    int32_t id = 0;
    std::memcpy(&id, packet.bytes.data(), sizeof(id));
    return id;
}

// Every type of the table, with a payload, against the connection manager as peer 12: the
// phone-connection requests reach it as packets, everything else stays a log line.
class HandlerHmiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CIpcFrame::create();
        ASSERT_TRUE(daemon.isOpen());
    }

    // Proves that nothing reached the daemon before: a discovery sent now is the next packet.
    void expectNothingSentBefore(const std::string& what)
    {
        const qlm::QlmBraxDiscovery marker{};
        CHandlerHmi::getInstance().msgHandler(eHmiDiscovery, &marker, technologyNone);
        const auto packet = daemon.next();
        ASSERT_TRUE(packet.has_value()) << what;
        EXPECT_EQ(packetId(*packet), 1005) << what;
    }

    jorn::test::Peer daemon{12};
};

TEST_F(HandlerHmiTest, EachTypeSendsItsPacketOrOnlyLogs)
{
    qlm::QlmBraxConnection connection{};
    std::memcpy(connection.mDeviceId, "A1B2", 5);
    connection.mServiceType = 2;
    connection.mType = 0;
    qlm::QlmBraxDeviceRemoval removal{};
    std::memcpy(removal.mDeviceId, "A1B2", 5);
    removal.mErrorCode = 0xFF;
    qlm::QlmBraxDiscovery discovery{};
    discovery.mRemainingIterations = 3;
    const stKeyEvent key{3, {}, 0};
    const char text[] = "4f1c";
    const char record[64] = {1};

    struct Case {
        int32_t type;
        const void* payload;
        int32_t packet;        // id the daemon receives; 0: none
        std::size_t bytes;     // its length
        const char* logLine;   // a line of the call; null: none checked
    };
    std::vector<Case> cases = {
        {0, &discovery, 1005, 16, "[VYN][Jorn] Received handleDiscovery event"},
        {1, &connection, 1001, 272, "[VYN][Jorn] Type is 0 and ServiceType is 2"},
        {2, &removal, 1002, 10, "[VYN][Jorn] Received handleDevRemoval event"},
        {3, record, 0, 0, nullptr},
        // No session: the key event is logged with technology 5 and dropped.
        {4, &key, 0, 0, "[VYN][Jorn] technolygy is 5, eKeycode is 3, eKeyState is 0"},
        {5, &key, 0, 0, "[VYN][Jorn] technolygy is 5, eKeycode is 3, eKeyState is 0"},
        {6, nullptr, 0, 0, nullptr},
        {7, text, 0, 0, "[VYN][Jorn] serviceUuid is 4f1c"},
        {30, record, 0, 0, nullptr},
        {31, record, 0, 0, nullptr},
        {32, record, 0, 0, nullptr},
        {33, text, 0, 0, "[VYN][Jorn] notiElementUuid is 4f1c, refActElementUuid is "},
        {60, record, 0, 0, "[VYN][Jorn] Received unhandled event"},
        {-1, record, 0, 0, "[VYN][Jorn] Received unhandled event"},
    };
    for (int32_t type = 8; type <= 52; ++type) {
        if (type < 30 || type > 33) {
            cases.push_back({type, record, 0, 0, "[VYN][Jorn] Received unhandled event"});
        }
    }
    for (const Case& c : cases) {
        plumex::LogCapture log;
        const eHmiMsgType type = static_cast<eHmiMsgType>(c.type);
        CHandlerHmi::getInstance().msgHandler(type, c.payload, technologyNone);
        EXPECT_THAT(log, zorv::test::Logged("[VYN][Jorn] Jorn receive message: " + std::to_string(c.type))) << c.type;
        EXPECT_THAT(log, ::testing::Not(zorv::test::Logged("[VYN][Jorn] data null"))) << c.type;
        if (c.logLine != nullptr) {
            EXPECT_THAT(log, zorv::test::LoggedTimes(c.logLine, 1u)) << c.type;
        } else {
            EXPECT_THAT(log, ::testing::Not(zorv::test::Logged("Received unhandled event"))) << c.type;
        }
        if (c.packet == 0) {
            expectNothingSentBefore("type " + std::to_string(c.type));
            continue;
        }
        const auto packet = daemon.next();
        ASSERT_TRUE(packet.has_value()) << c.type;
        EXPECT_EQ(packetId(*packet), c.packet) << c.type;
        ASSERT_EQ(packet->bytes.size(), c.bytes) << c.type;
    }
}

TEST_F(HandlerHmiTest, TheRecordReachesTheDaemonAsGiven)
{
    qlm::QlmBraxConnection connection{};
    std::memcpy(connection.mDeviceId, "A1B2", 5);
    std::memcpy(connection.mReplaceDeviceId, "C3D4", 5);
    connection.mServiceType = 0;
    connection.mErrorCode = 0xFF;
    connection.mType = 1;
    CHandlerHmi::getInstance().msgHandler(eHmiConnection, &connection, technologyNone);
    const auto packet = daemon.next();
    ASSERT_TRUE(packet.has_value());
    ASSERT_EQ(packet->bytes.size(), 4 + sizeof(connection));
    EXPECT_EQ(std::memcmp(packet->bytes.data() + 4, &connection, sizeof(connection)), 0);
}

TEST_F(HandlerHmiTest, ANullPayloadIsLoggedAndSendsNothing)
{
    for (int32_t type : {0, 1, 2, 3, 4, 5, 7, 30, 31, 32, 33}) {
        plumex::LogCapture log;
        CHandlerHmi::getInstance().msgHandler(static_cast<eHmiMsgType>(type), nullptr, technologyNone);
        EXPECT_EQ(log.levelOf("[VYN][Jorn] data null"), 160) << type;
        EXPECT_THAT(log, ::testing::Not(zorv::test::Logged("Type is"))) << type;
        expectNothingSentBefore("null payload of type " + std::to_string(type));
    }
}

TEST_F(HandlerHmiTest, QueuedUserInterfaceRecordsReachTheTable)
{
    CHandlerHmi::getInstance();
    QueueMsg msg;
    msg.type = kQueueHmi;
    msg.subtype = eHmiDeviceRemoval;
    msg.technology = technologyNone;
    qlm::QlmBraxDeviceRemoval removal{};
    std::memcpy(removal.mDeviceId, "A1B2", 5);
    std::memcpy(msg.data, &removal, sizeof(removal));
    msg.len = sizeof(removal);
    dispatchQueueMsg(msg);
    const auto packet = daemon.next();
    ASSERT_TRUE(packet.has_value());
    EXPECT_EQ(packetId(*packet), 1002);
    EXPECT_EQ(std::string(packet->bytes.data() + 4), "A1B2");
}

TEST(HandlerHmiKeyEventTest, TheSessionTechnologyChoosesTheBridge)
{
    struct Case {
        eTechnology technology;
        int32_t keyState;
        CIpcService* bridge;
    };
    const Case cases[] = {
        {androidAuto, 0, CAndroidauto::getInstance()}, {androidAuto, 2, CAndroidauto::getInstance()},
        {appleCarPlay, 0, CCarplay::getInstance()},    {appleCarPlay, 1, CCarplay::getInstance()},
        {appleCarPlay, 2, nullptr},                    {baiduCarlife, 2, CCarlife::getInstance()},
        {huaweiHiCar, 1, CHicar::getInstance()},       {mirrorlink, 0, nullptr},
        {technologyNone, 0, nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CHandlerHmi::keyEventBridge(c.technology, c.keyState), c.bridge)
            << c.technology << " " << c.keyState;
    }
}

} // namespace
} // namespace vyn::core
