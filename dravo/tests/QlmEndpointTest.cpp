#include "dravo/src/JORNservice/HC_qorvant.h"
#include "dravo/src/JORNservice/HC_service.h"
#include "dravo/tests/RunningFrame.h"
#include "dravo/tests/engine/EngineDouble.h"
#include "libmesquite/include/BtWifiPackets.h"
#include "libmesquite/include/ServiceTypes.h"
#include "libmesquite/include/TechnologyPackets.h"
#include "platform/jorn/testing/JornPeer.h"
#include "testsupport/PacketBytes.h"
#include "testsupport/WaitFor.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using dravo::test::EngineDouble;

qlm::PontiloConnectRequestPacket connectRequest(const char* deviceId, int32_t serviceType, const char* serial)
{
    qlm::PontiloConnectRequestPacket request{};
    request.id = qlm::eSERVICE_REQUEST_PONTILO_CONNECT;
    std::strcpy(request.deviceId, deviceId);
    request.serviceType = serviceType;
    std::strcpy(request.interfaceName, "usb0");
    std::strcpy(request.usbSerial, serial);
    return request;
}

HiCar_TrustPhoneInfo trustedPhone(const std::string& serial, const std::string& name)
{
    HiCar_TrustPhoneInfo phone;
    phone.serialNum = serial;
    phone.deviceNameLen = static_cast<uint32_t>(name.size());
    std::memcpy(phone.deviceName, name.data(), name.size());
    return phone;
}

// The service's endpoint runs in this process on the engine double; the daemon is a peer on 12.
class QlmEndpointTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(dravo::test::runServiceFrame()); }

    void SetUp() override
    {
        ASSERT_TRUE(mDaemon.isOpen());
        EngineDouble::instance().clearCalls();
    }

    // Sends one packet that causes nothing, then a factory reset: packets are handled in
    // arrival order, so once the engine sees the reset the first packet has been handled.
    void sendAndSettle(const std::string& packet)
    {
        ASSERT_TRUE(mDaemon.send(1020, packet));
        ASSERT_TRUE(mDaemon.send(1020, bytesOf(int32_t{qlm::FACTORY_RESET})));
        ASSERT_TRUE(EngineDouble::instance().waitForCall("hiCarEngineFactoryReset()"));
        EXPECT_EQ(EngineDouble::instance().calls(), std::vector<std::string>{"hiCarEngineFactoryReset()"});
        EXPECT_EQ(mDaemon.waiting(), 0U);
        EngineDouble::instance().clearCalls();
    }

    std::string nextFromService()
    {
        auto packet = mDaemon.next();
        EXPECT_TRUE(packet.has_value());
        if (!packet) {
            return {};
        }
        EXPECT_EQ(packet->source, 1020);
        EXPECT_EQ(packet->bytes.size(), 4100U);
        return packet->bytes;
    }

    jorn::test::Peer mDaemon{12};
};

TEST_F(QlmEndpointTest, ConnectStartsTheEngineAndTheAnswerNamesTheTrustedPhone)
{
    struct Case {
        const char* serial;
        std::string trustedName;
        std::string expectedName;
    };
    const Case cases[] = {
        {"SER-1", "Phone one", "Phone one"},
        {"SER-2", std::string(40, 'n'), std::string(31, 'n')},
        {"UNKNOWN", "Phone one", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.serial);
        auto& engine = EngineDouble::instance();
        engine.clearCalls();
        engine.setTrustedPhones({trustedPhone("OTHER", "x"), trustedPhone(c.serial == std::string("UNKNOWN") ? "SER-1" : c.serial, c.trustedName)});
        engine.setText("hiCarEngineGetCurrentDeviceBtMacAddress", "A1:b2:0C:3:FF");
        ASSERT_TRUE(mDaemon.send(1020, bytesOf(connectRequest("D001", qlm::ePONTILO_TECH_HICAR_WIRED, c.serial))));
        ASSERT_TRUE(engine.waitForCall(std::string("hiCarEngineStartConnection(") + c.serial + ")"));
        EXPECT_EQ(CIPCqorvant::GetInstance()->getDeviceConnectionReqSts(), E_REQ_CONNECT);

        CIPCqorvant::GetInstance()->connectedNotification(true);
        const auto connect = recordFrom<qlm::PontiloConnectPacket>(nextFromService());
        EXPECT_EQ(connect.id, qlm::PONTILO_CONNECT);
        EXPECT_STREQ(connect.deviceId, "D001");
        EXPECT_EQ(std::string(connect.name), c.expectedName);
        EXPECT_EQ(connect.serviceType, qlm::ePONTILO_TECH_HICAR_WIRED);
        EXPECT_EQ(connect.result, 0);
        EXPECT_EQ(CIPCqorvant::GetInstance()->getDeviceConnectionReqSts(), E_RESP_CONNECTED);

        // Lower-case letters are not digits of the engine's address text; a one-digit part is its
        // value; missing parts are 0.
        const uint8_t address[6] = {0xA1, 0x02, 0x0C, 0x03, 0xFF, 0x00};
        for (int32_t id : {qlm::PONTILO_BT_CONNECT, qlm::PONTILO_BT_DISABLE}) {
            const auto bt = recordFrom<qlm::PontiloBtAddressPacket>(nextFromService());
            EXPECT_EQ(bt.id, id);
            EXPECT_EQ(std::string(bt.deviceId, 4), "D001");
            EXPECT_EQ(0, std::memcmp(bt.address, address, sizeof(address)));
        }
    }
}

TEST_F(QlmEndpointTest, ConnectForAnotherTechnologyIsRecordedButStartsNothing)
{
    sendAndSettle(bytesOf(connectRequest("D002", 9, "SER-9")));
    EXPECT_EQ(CIPCqorvant::GetInstance()->getDeviceConnectionReqSts(), E_REQ_CONNECT);
}

TEST_F(QlmEndpointTest, DisconnectWithoutASessionIsAnsweredAtOnceWithTheLastRequestsId)
{
    ASSERT_TRUE(mDaemon.send(1020, bytesOf(connectRequest("D003", 9, "S"))));
    qlm::PontiloDisconnectRequestPacket request{qlm::eSERVICE_REQUEST_PONTILO_DISCONNECT, "X999", 12};
    ASSERT_TRUE(mDaemon.send(1020, bytesOf(request)));
    const auto answer = recordFrom<qlm::PontiloDisconnectPacket>(nextFromService());
    EXPECT_EQ(answer.id, qlm::PONTILO_DISCONNECT);
    EXPECT_EQ(std::string(answer.deviceId, 4), "D003");
    EXPECT_EQ(answer.serviceType, qlm::ePONTILO_TECH_HICAR_WIRED);
    EXPECT_EQ(answer.result, 0);
    // The state follows the answer's send on the service's IPC thread.
    EXPECT_TRUE(zorv::test::waitFor(
        [] { return CIPCqorvant::GetInstance()->getDeviceConnectionReqSts() == E_RESP_DISCONNECTED; }));
    EXPECT_TRUE(EngineDouble::instance().calls().empty());
}

TEST_F(QlmEndpointTest, EmergencyCallIsAnsweredOnlyWhenActive)
{
    const qlm::EmergencyCallIndicatorPacket inactive{qlm::EMERGENCY_CALL_INDICATOR, 0, 0};
    sendAndSettle(bytesOf(inactive));

    const qlm::EmergencyCallIndicatorPacket active{qlm::EMERGENCY_CALL_INDICATOR, 1, 11};
    ASSERT_TRUE(mDaemon.send(1020, bytesOf(active)));
    const auto result = recordFrom<qlm::EmergencyCallResultPacket>(nextFromService());
    EXPECT_EQ(result.id, qlm::EMERGENCY_CALL_RESULT);
    EXPECT_EQ(result.result, 0U);
}

TEST_F(QlmEndpointTest, ShortPacketsAreDroppedBeforeAnyFieldIsRead)
{
    const auto request = connectRequest("D004", qlm::ePONTILO_TECH_HICAR_WIRED, "SER-4");
    const qlm::EmergencyCallIndicatorPacket active{qlm::EMERGENCY_CALL_INDICATOR, 1, 11};
    qlm::PontiloDisconnectRequestPacket disconnect{qlm::eSERVICE_REQUEST_PONTILO_DISCONNECT, "D004", 13};
    const std::string cases[] = {
        bytesOf(request, sizeof(request) - 1),
        bytesOf(active, 4),
        bytesOf(disconnect, sizeof(disconnect) - 1),
        std::string("\x01\x02\x03", 3),
    };
    for (const auto& packet : cases) {
        sendAndSettle(packet);
    }
}

TEST_F(QlmEndpointTest, FactoryResetReachesTheEngine)
{
    ASSERT_TRUE(mDaemon.send(1020, bytesOf(int32_t{qlm::FACTORY_RESET})));
    EXPECT_TRUE(EngineDouble::instance().waitForCall("hiCarEngineFactoryReset()"));
}

} // namespace
