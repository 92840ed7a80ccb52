#include "dravo/tests/PeerPackets.h"
#include "dravo/tests/SuiteProcess.h"
#include "libmesquite/include/BtWifiPackets.h"
#include "libmesquite/include/ServiceTypes.h"
#include "libmesquite/include/TechnologyPackets.h"
#include "platform/jorn/testing/JornPeer.h"
#include "testsupport/TempDir.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

using dravo::test::diagPacket;
using dravo::test::resolutionPacket;
using dravo::test::SuiteProcess;

// dravo on the real engine and the HiCar SDK stand-in, the engine's USB link on a scripted bus:
// the phone is played through the stand-in's control socket, its USB side through the bus's,
// and dravo's peers here. One process serves the whole road.
class EndToEndTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        sData = new zorv::test::TempDir();
        sProcess.start(DRAVO_PROGRAM, {"HICARSDK_PHONE_SOCKET=" + phoneSocket(), "HICAR_USB_SOCKET=" + usbSocket(),
                                       "HICAR_DATA_DIR=" + sData->path() + "/", "HICAR_SYS_ROOT=" + sData->path() + "/",
                                       "HICARSDK_DEVICE_PLUGIN=" HICAR_DEVICE_PLUGIN});
    }
    static void TearDownTestSuite()
    {
        sProcess.stop();
        delete sData;
    }

    static std::string phoneSocket() { return SuiteProcess::socketName("dravo-phone"); }
    static std::string usbSocket() { return SuiteProcess::socketName("dravo-usb"); }
    static void command(const std::string& socket, const std::string& line)
    {
        EXPECT_EQ(SuiteProcess::control(socket, line), "ok\n");
    }
    static int32_t nextId(jorn::test::Peer& peer, std::string* bytes = nullptr)
    {
        const auto packet = peer.next();
        EXPECT_TRUE(packet.has_value());
        if (bytes != nullptr && packet) {
            *bytes = packet->bytes;
        }
        return packet ? recordFrom<int32_t>(packet->bytes) : -1;
    }

    static zorv::test::TempDir* sData;
    static SuiteProcess sProcess;
};

zorv::test::TempDir* EndToEndTest::sData = nullptr;
SuiteProcess EndToEndTest::sProcess;

TEST_F(EndToEndTest, PhoneConnectsThroughTheEngineAndTheDaemonHearsItInOrder)
{
    jorn::test::Peer bt{8};
    jorn::test::Peer daemon{12};
    jorn::test::Peer network{26};
    jorn::test::Peer hmi{40};
    jorn::test::Peer diag{59};

    // The head unit's start: its address, HiCar coded on, the speech controller and the screen.
    ASSERT_TRUE(bt.send(1020, bytesOf(int32_t{qlm::BT_RESPONSE_GET_HEAD_ADDRESS}) + "\x11\x22\x33\x44\x55\x66"));
    ASSERT_TRUE(diag.send(1020, diagPacket(0x0582, "\x01")));
    ASSERT_TRUE(hmi.send(1020, bytesOf(int32_t{qlm::E_SPEECH_CONTROLLER_AVAILABLE})));
    ASSERT_TRUE(hmi.send(1020, resolutionPacket(1280, 720)));
    EXPECT_EQ(nextId(daemon), qlm::PONTILO_HMI_READY);
    // The engine runs and reports the head unit's address on the phone's link.
    const auto firewall = network.next();
    ASSERT_TRUE(firewall.has_value());
    EXPECT_EQ(firewall->bytes, std::string("\xF3\x01\x00\x05wwan0\x00\x00\x00\x00\x00\xC0\xA8\x01\x01", 18));
    EXPECT_EQ(SuiteProcess::versionBlock(), "1.0.0.302");  // no SDK version outside a connection

    // A phone on USB, the daemon's request, the phone's side of the session.
    command(usbSocket(), "usb attach 12d1 107e SER-E2E");
    ASSERT_TRUE(sProcess.service().waitForLine("[HC] state:2 ( 0:unk"));  // the phone waits on USB
    command(phoneSocket(), "trusted P1 Mate AA:BB:CC:DD:EE:FF 1");
    qlm::PontiloConnectRequestPacket request{};
    request.id = qlm::eSERVICE_REQUEST_PONTILO_CONNECT;
    std::strcpy(request.deviceId, "D100");
    request.serviceType = qlm::ePONTILO_TECH_HICAR_WIRED;
    std::strcpy(request.interfaceName, "usb0");
    std::strcpy(request.usbSerial, "SER-E2E");
    ASSERT_TRUE(daemon.send(1020, bytesOf(request)));
    ASSERT_TRUE(sProcess.service().waitForLine("[QLM] usb serial:SER-E2E"));
    ASSERT_TRUE(sProcess.service().waitForLine("[HC] state:3 ( 0:unk"));
    command(phoneSocket(), "device 101");
    ASSERT_TRUE(sProcess.service().waitForLine("[HC] state:4 ( 0:unk"));
    std::string stream;
    EXPECT_EQ(nextId(hmi, &stream), qlm::E_RESOLUTION);
    EXPECT_EQ(recordFrom<vyn::stResolution>(stream.substr(4)).codecWidthInPx, 1280);

    command(phoneSocket(), "service 203");
    std::string connect;
    EXPECT_EQ(nextId(daemon, &connect), qlm::PONTILO_CONNECT);
    const auto answer = recordFrom<qlm::PontiloConnectPacket>(connect);
    EXPECT_STREQ(answer.deviceId, "D100");
    EXPECT_STREQ(answer.name, "Mate");
    EXPECT_EQ(answer.result, 0);
    for (int32_t id : {qlm::PONTILO_BT_CONNECT, qlm::PONTILO_BT_DISABLE}) {
        std::string bytes;
        EXPECT_EQ(nextId(daemon, &bytes), id);
        const auto bt = recordFrom<qlm::PontiloBtAddressPacket>(bytes);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(bt.address), 6), "\xAA\xBB\xCC\xDD\xEE\xFF");
    }
    // The next projection start gives the screen to the phone.
    command(phoneSocket(), "service 203");
    std::string owner;
    EXPECT_EQ(nextId(hmi, &owner), qlm::E_SCREEN_OWNER);
    EXPECT_EQ(owner, bytesOf(int32_t{qlm::E_SCREEN_OWNER}) + '\x02');
    std::string video;
    EXPECT_EQ(nextId(hmi, &video), qlm::E_VIDEO_AVAILABLE);
    EXPECT_EQ(video, bytesOf(int32_t{qlm::E_VIDEO_AVAILABLE}) + '\x01');

    // The phone ends the session; the daemon hears who ended it.
    command(phoneSocket(), "device 106");
    std::string end;
    EXPECT_EQ(nextId(daemon, &end), qlm::PONTILO_DISCONNECT);
    EXPECT_STREQ(recordFrom<qlm::PontiloDisconnectPacket>(end).deviceId, "D100");
}

} // namespace
