// A paired phone's Android Auto serial port as the Bluetooth application reports it, end to end:
// the daemon runs as a program of its own on a private bus; the Bluetooth application, the
// Wi-Fi service and the projection service are played over jorn by the test.
#include "common/VynPackets.h"
#include "libmesquite/include/BtWifiPackets.h"
#include "tarq/communicator/tests/InterfaceClient.h"
#include "tarq/frame/tests/DaemonRoadsFixture.h"
#include "tarq/frame/tests/PairedAndroidPhone.h"
#include "tarq/frame/tests/PeerPackets.h"
#include "tarq/frame/tests/WifiServicePackets.h"
#include "testsupport/LogMatchers.h"
#include "testsupport/WaitFor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <string>

namespace {

using tarq::test::nextFromDaemon;
using tarq::test::peerPacket;

using tarq::test::androidSerialPort;
using tarq::test::pairedAndroidPhone;

constexpr unsigned short kDaemon = 12;
// Session state bits of the daemon's lists.
constexpr uint8_t kSupported = 0x02;
constexpr uint8_t kConnected = 0x08;

class SerialPortRoadsTest : public tarq::test::DaemonRoadsFixture {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(wifi.isOpen());
        DaemonRoadsFixture::SetUp();
        // The Wi-Fi service: access point on by the user, both bands, one credential set; the
        // capability check of a wireless Android Auto phone hands these to its core.
        for (const std::string& packet : tarq::test::wifiAccessPointPackets()) {
            ASSERT_TRUE(wifi.send(kDaemon, packet));
        }
        EXPECT_TRUE(tarq->waitForLine("wlanBand:")) << tarq->output();

        ASSERT_TRUE(bluetooth.send(kDaemon, peerPacket(qlm::BT_RESPONSE_GET_HEAD_ADDRESS, "\x66\x55\x44\x33\x22\x11", 6)));
        ASSERT_TRUE(bluetooth.send(kDaemon, peerPacket(qlm::BT_SWITCH_STATE, "\x02\x00\x00\x00\x02", 5)));
        ASSERT_TRUE(bluetooth.send(kDaemon, peerPacket(qlm::BT_TRUST_DEVICE, pairedAndroidPhone())));
        // The projection service asks for the known list, as its phone server does when it starts.
        ASSERT_TRUE(projection.send(kDaemon, peerPacket(qlm::E_KNOWN_DEVICES, "", 0)));
        ASSERT_TRUE(phoneInKnownList([](uint8_t spp) { return (spp & kSupported) != 0 && (spp & kConnected) == 0; }))
            << tarq->output();
    }

    // Whether a known list the daemon sends the projection service within the bound holds the
    // phone with a serial-port state that passes the check.
    bool phoneInKnownList(const std::function<bool(uint8_t)>& check)
    {
        while (const auto packet = nextFromDaemon(projection, qlm::E_KNOWN_DEVICES)) {
            if (packet->size() != 4 + sizeof(qlm::QlmBraxKnownDevices)) {
                continue;
            }
            qlm::QlmBraxKnownDevices list;
            std::memcpy(&list, packet->data() + 4, sizeof(list));
            if (list.mNumDevices >= 1 && std::strncmp(list.mDevices[0].mDeviceName, "Android", 64) == 0 &&
                check(list.mDevices[0].mStateSPP)) {
                return true;
            }
        }
        return false;
    }

    jorn::test::Peer wifi{51};
};

TEST_F(SerialPortRoadsTest, AnAndroidAutoSerialPortIsConnectedAndGoneInTheKnownList)
{
    ASSERT_TRUE(bluetooth.send(kDaemon, peerPacket(qlm::BT_SPP_INFO, androidSerialPort(1, 2))));
    EXPECT_TRUE(phoneInKnownList([](uint8_t spp) { return (spp & kConnected) != 0; })) << tarq->output();
    EXPECT_TRUE(tarq->waitForLine("_serialPort:/dev/rfcomm1/4DE17A00-52CB-11E6-BDF4-0800200C9A66")) << tarq->output();
    // The phone may do Android Auto over the air: its core is asked, once it is registered.
    EXPECT_TRUE(tarq->waitForLine("[sendCheckWirelessCapabilityToCore] _deviceId:1, _technology:6(AA.WL)"))
        << tarq->output();
    EXPECT_TRUE(tarq->waitForLine("checkPreConditionOnClients_l() failed! Return!")) << tarq->output();

    ASSERT_TRUE(bluetooth.send(kDaemon, peerPacket(qlm::BT_SPP_INFO, androidSerialPort(1, 4))));
    EXPECT_TRUE(phoneInKnownList([](uint8_t spp) { return (spp & kConnected) == 0; })) << tarq->output();
    // The Android Auto core hears that the port is gone (condition 11, reason 6).
    EXPECT_TRUE(tarq->waitForLine("eTechnology:2, eVoskRequest:3, deviceId:1, devicePath:/dev/rfcomm1, "
                                  "CONNECT_CONDITION_e:11, reason:6"))
        << tarq->output();
}

TEST_F(SerialPortRoadsTest, ARegisteredAndroidAutoCoreIsAskedForTheCapabilityOverTheBus)
{
    // A core registers once the daemon owns its name; the fixture is set up as soon as the
    // daemon frame runs, which comes before.
    ASSERT_TRUE(tarq->waitForLine("[COMM][onDbusNameAcquired_l]")) << tarq->output();
    tarq::test::InterfaceClient androidAutoCore(bus.address());
    ASSERT_TRUE(androidAutoCore.registerMe(202, "aa-core")) << tarq->output();

    ASSERT_TRUE(bluetooth.send(kDaemon, peerPacket(qlm::BT_SPP_INFO, androidSerialPort(1, 2))));
    ASSERT_TRUE(androidAutoCore.waitForSignal("checkCapability")) << tarq->output();
    std::string body;
    for (const auto& received : androidAutoCore.signals()) {
        if (received.name == "checkCapability") {
            body = received.body;
        }
    }
    // The phone, the technology, the port's node, the phone's address and the access point's
    // credentials (channel 36, the security type, the port, its address and BSSID).
    EXPECT_EQ(body, "('1', uint32 6, '/dev/rfcomm1', '22:33:44:55:66:88', "
                    "[('HU', 'passphrase', byte 0x24, uint32 2, uint32 49150, '192.168.43.1', '02:11:22:33:44:55')])")
        << tarq->output();
    // A notice of the known list carries the list as it is when the notice goes out, so a port
    // that ended before the connected list went out would never show as connected, and its end
    // would change nothing the projection service holds: the end is sent once the list shows
    // the port connected.
    ASSERT_TRUE(phoneInKnownList([](uint8_t spp) { return (spp & kConnected) != 0; })) << tarq->output();
    // The daemon goes on: the port's end reaches the core too.
    ASSERT_TRUE(bluetooth.send(kDaemon, peerPacket(qlm::BT_SPP_INFO, androidSerialPort(1, 4))));
    EXPECT_TRUE(androidAutoCore.waitForSignal("actionToCoreWireless")) << tarq->output();
    EXPECT_TRUE(phoneInKnownList([](uint8_t spp) { return (spp & kConnected) == 0; })) << tarq->output();
}

TEST_F(SerialPortRoadsTest, ABadSerialPortReportIsLoggedAndDropped)
{
    const uint8_t stranger[6] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06};
    struct Case {
        const char* name;
        qlm::BtSppPayload report;
        const char* line;
    } cases[] = {
        {"unknown phone", androidSerialPort(1, 2, stranger), "There is none of this mac! Return!"},
        {"unknown profile", androidSerialPort(7, 2), "unknown uuid type 7"},
        {"unknown state", androidSerialPort(1, 9), "unknown connection status:9"},
    };
    for (const Case& c : cases) {
        const std::size_t before = tarq->countLines(c.line);
        ASSERT_TRUE(bluetooth.send(kDaemon, peerPacket(qlm::BT_SPP_INFO, c.report))) << c.name;
        EXPECT_TRUE(zorv::test::eventuallyMatches([&] { return tarq->countLines(c.line); }, ::testing::Gt(before)))
            << c.name << tarq->output();
    }
    // None of them connected the phone's port; a good report is still served.
    EXPECT_EQ(tarq->countLines("_technology:2(SPP), _state:8, ON"), 0u) << tarq->output();
    ASSERT_TRUE(bluetooth.send(kDaemon, peerPacket(qlm::BT_SPP_INFO, androidSerialPort(1, 2))));
    EXPECT_TRUE(phoneInKnownList([](uint8_t spp) { return (spp & kConnected) != 0; })) << tarq->output();
}

} // namespace
