#include "common/VynPackets.h"
#include "common/VynTechnologyPackets.h"
#include "libmesquite/include/BtWifiPackets.h"
#include "libmesquite/include/ServiceTypes.h"
#include "libmesquite/include/TechnologyPackets.h"
#include "platform/jorn/testing/JornPeer.h"
#include "dravo/tests/PeerPackets.h"
#include "dravo/tests/SuiteProcess.h"
#include "testsupport/PacketBytes.h"
#include "testsupport/WaitFor.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

using dravo::test::diagPacket;
using dravo::test::resolutionPacket;

using dravo::test::SuiteProcess;

// dravo on the engine double, from its start to a connected phone, its peers played here and
// the engine through the double's control socket. One process serves the whole road.
class StartupRoadTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        sProcess.start(DRAVO_PROGRAM, {"DRAVO_ENGINE_DOUBLE_SOCKET=" + engineSocket(), "DRAVO_BRAND_TABLE=Platform X,Alpha",
                                       "DRAVO_CAR_ID=ABCDE-1234-ABCDEFGHIJKL", "PLUMEX_LOG_LEVEL=verbose"});
    }
    static void TearDownTestSuite() { sProcess.stop(); }

    static std::string engineSocket() { return SuiteProcess::socketName("dravo-engine"); }
    static std::string engine(const std::string& line) { return SuiteProcess::control(engineSocket(), line); }

    // Waits for an engine call that begins with the text; answers the whole call.
    static std::string waitForCall(const std::string& prefix)
    {
        std::string found;
        zorv::test::waitFor([&] {
            const std::string calls = engine("calls");
            const std::size_t at = calls.find("\n" + prefix);
            if (at == std::string::npos) {
                return false;
            }
            found = calls.substr(at + 1, calls.find('\n', at + 1) - at - 1);
            return true;
        });
        return found;
    }

    static SuiteProcess sProcess;
};

SuiteProcess StartupRoadTest::sProcess;

TEST_F(StartupRoadTest, EngineStartsOnceTheCodingCameThenReadinessThenAPhoneConnects)
{
    jorn::test::Peer bt{8};
    jorn::test::Peer daemon{12};
    jorn::test::Peer network{26};
    jorn::test::Peer hmi{40};
    jorn::test::Peer diag{59};
    EXPECT_EQ(SuiteProcess::versionBlock(), "1.0.0.302");

    // A display record before the coding is kept: started now, HiCar would stay off.
    ASSERT_TRUE(hmi.send(1020, resolutionPacket(2240, 1260)));
    ASSERT_TRUE(sProcess.service().waitForLine("[HMI] display record kept until the HiCar function configuration comes"));
    EXPECT_EQ(engine("calls").find("hiCarEngineInit"), std::string::npos);

    ASSERT_TRUE(bt.send(1020, bytesOf(int32_t{qlm::BT_RESPONSE_GET_HEAD_ADDRESS}) + "\x11\x22\x33\x44\x55\x66"));
    ASSERT_TRUE(diag.send(1020, diagPacket(0x0600, std::string("\x14\x26\x3B\x08", 4))));
    ASSERT_TRUE(diag.send(1020, diagPacket(0x0582, "\x01")));
    EXPECT_EQ(waitForCall("hiCarEngineInit("),
              "hiCarEngineInit(flag=1,carId=ABCDE-1234-ABCDEFGHIJKL,brand=Alpha,btMac=66:55:44:33:22:11,"
              "model=00048304,screen=300x170,video=2240x1260,dayNight=1,dpi=205,gop=30,device=B/Alpha/B/8.1.0)");

    // The projection service's speech controller registers the listener and publishes the SDK's
    // version; the next display record starts the engine again (it refuses), and now the daemon
    // hears that the service is ready.
    engine("text hiCarEngineGetHiCarSDKVersion 11.2.1.300");
    engine("clear");
    ASSERT_TRUE(hmi.send(1020, bytesOf(int32_t{qlm::E_SPEECH_CONTROLLER_AVAILABLE})));
    ASSERT_TRUE(hmi.send(1020, resolutionPacket(1280, 720)));
    const auto ready = daemon.next();
    ASSERT_TRUE(ready.has_value());
    EXPECT_EQ(ready->bytes.size(), 4100u);
    EXPECT_EQ(recordFrom<int32_t>(ready->bytes), qlm::PONTILO_HMI_READY);
    EXPECT_EQ(daemon.waiting(), 0u);
    EXPECT_NE(waitForCall("hiCarEngineInit(").find("video=1280x720,dayNight=1,dpi=117"), std::string::npos);
    EXPECT_EQ(engine("calls").rfind("ok\nhiCarEngineRegisterListener(listener)\n", 0), 0u);
    EXPECT_EQ(SuiteProcess::versionBlock(), "11.2.1.300");

    // The projection service tells of the controller again with the next display record: the
    // daemon hears again that the service is ready, the engine keeps its one listener, and the
    // block takes the version the SDK names now.
    engine("clear");
    engine("text hiCarEngineGetHiCarSDKVersion 11.2.2.301");
    ASSERT_TRUE(hmi.send(1020, bytesOf(int32_t{qlm::E_SPEECH_CONTROLLER_AVAILABLE})));
    ASSERT_TRUE(hmi.send(1020, resolutionPacket(1280, 720)));
    const auto readyAgain = daemon.next();
    ASSERT_TRUE(readyAgain.has_value());
    EXPECT_EQ(recordFrom<int32_t>(readyAgain->bytes), qlm::PONTILO_HMI_READY);
    EXPECT_NE(waitForCall("hiCarEngineInit("), "");
    EXPECT_EQ(engine("calls").find("hiCarEngineRegisterListener"), std::string::npos);
    EXPECT_EQ(SuiteProcess::versionBlock(), "11.2.2.301");

    // The daemon asks for the phone; the engine connects it on its two notice threads.
    engine("trusted SER-7 Phone-seven");
    engine("text hiCarEngineGetCurrentDeviceBtMacAddress A0:B1:C2:D3:E4:F5");
    qlm::PontiloConnectRequestPacket request{};
    request.id = qlm::eSERVICE_REQUEST_PONTILO_CONNECT;
    std::strcpy(request.deviceId, "D077");
    request.serviceType = qlm::ePONTILO_TECH_HICAR_WIRED;
    std::strcpy(request.usbSerial, "SER-7");
    ASSERT_TRUE(daemon.send(1020, bytesOf(request)));
    EXPECT_EQ(waitForCall("hiCarEngineStartConnection("), "hiCarEngineStartConnection(SER-7)");
    engine("fire completion connect 3");
    engine("fire completion connect 4");
    engine("fire event ip 192.168.1.1 5555");
    engine("fire completion projection 0");
    const auto connect = daemon.next();
    ASSERT_TRUE(connect.has_value());
    const auto answer = recordFrom<qlm::PontiloConnectPacket>(connect->bytes);
    EXPECT_EQ(answer.id, qlm::PONTILO_CONNECT);
    EXPECT_STREQ(answer.deviceId, "D077");
    EXPECT_STREQ(answer.name, "Phone-seven");
    for (int32_t id : {qlm::PONTILO_BT_CONNECT, qlm::PONTILO_BT_DISABLE}) {
        const auto packet = daemon.next();
        ASSERT_TRUE(packet.has_value());
        const auto bt = recordFrom<qlm::PontiloBtAddressPacket>(packet->bytes);
        EXPECT_EQ(bt.id, id);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(bt.address), 6), "\xA0\xB1\xC2\xD3\xE4\xF5");
    }
    const auto firewall = network.next();
    ASSERT_TRUE(firewall.has_value());
    EXPECT_EQ(firewall->bytes, std::string("\xF3\x01\x00\x05wwan0\x00\x00\x00\x00\x00\xC0\xA8\x01\x01", 18));
}

} // namespace
