// The daemon's inbound roads from its IPC peers, end to end: the daemon runs as a program of its
// own on a private bus and the peers are played over jorn by the test.
#include "common/VynPackets.h"
#include "libmesquite/include/BtWifiPackets.h"
#include "libmesquite/include/ServiceTypes.h"
#include "libmesquite/include/TechnologyPackets.h"
#include "platform/jorn/testing/JornPeer.h"
#include "tarq/frame/tests/DaemonRoadsFixture.h"
#include "tarq/frame/tests/PeerPackets.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>

namespace {

using namespace std::chrono_literals;
using jorn::test::Peer;
using tarq::test::nextFromDaemon;
using tarq::test::peerPacket;

// Sends packets to a running daemon as its peers would and judges the effect from outside, by the
// daemon's log lines and, for a connect, by the packet it sends back. The base fixture brings the
// daemon up and plays Bluetooth and projection; this class adds the peer with id 51 for the Wi-Fi
// cases. Handling is asynchronous, so each case waits for a line or an answer before it goes on to
// what depends on it.
class FrameRoadsTest : public tarq::test::DaemonRoadsFixture {
protected:
    void SetUp() override
    {
        // This check comes before the base SetUp because that call starts the daemon; if it fails,
        // the return here leaves no daemon started.
        ASSERT_TRUE(wifi.isOpen());
        DaemonRoadsFixture::SetUp();
    }

    Peer wifi{51};
};

TEST_F(FrameRoadsTest, ConnectRequestOfTheProjectionServiceReachesThePolicyThreadAndIsAnswered)
{
    qlm::QlmBraxConnection connect{};
    std::strcpy(connect.mDeviceId, "0001");
    connect.mServiceType = qlm::E_CONNECTION_SERVICETYPE_AA;
    connect.mType = 0;
    ASSERT_TRUE(projection.send(12, peerPacket(qlm::E_CONNECTION, connect)));

    EXPECT_TRUE(tarq->waitForLine("doServiceConnect()  _uniqueDeviceID:0001, _technology:7(AA.WD)", 30s))
        << tarq->output();
    EXPECT_TRUE(tarq->waitForLine("case QLM_COMM_MSG_ACTION_FROM_APP:", 30s)) << tarq->output();
    const auto answer = nextFromDaemon(projection, qlm::E_CONNECTION);
    ASSERT_TRUE(answer) << tarq->output();
    // The exact size is asserted before the copy, since memcpy reads sizeof(reply) bytes from the
    // answer, id and payload together.
    ASSERT_EQ(answer->size(), sizeof(qlm::VynPacket<qlm::QlmBraxConnection>));
    qlm::VynPacket<qlm::QlmBraxConnection> reply;
    std::memcpy(&reply, answer->data(), sizeof(reply));
    EXPECT_STREQ(reply.payload.mDeviceId, "0001");
}

TEST_F(FrameRoadsTest, BluetoothSwitchStateChangesTheMediumMode)
{
    qlm::BtSwitchStatePayload state{};
    state.status = qlm::eBT_SWITCH_ON;
    state.flags = 0x02;  // functional
    ASSERT_TRUE(bluetooth.send(12, peerPacket(qlm::BT_SWITCH_STATE, state)));

    EXPECT_TRUE(tarq->waitForLine("_medium:0(M_BT), _item:1(MF_SWITCH)", 30s)) << tarq->output();
    EXPECT_TRUE(tarq->waitForLine("_medium:0(M_BT), _item:0(MF_BOOT), _mode:1(FM_ON)", 30s)) << tarq->output();
    EXPECT_TRUE(tarq->waitForLine("case QLM_COMM_MSG_INFORM_MEDIUM_OPMODE:", 30s)) << tarq->output();

    // The same state again changes nothing.
    const std::size_t before = tarq->countLines("_medium:0(M_BT), _item:1(MF_SWITCH)");
    ASSERT_TRUE(bluetooth.send(12, peerPacket(qlm::BT_SWITCH_STATE, state)));
    // A zero-filled payload is the "off" state. It also serves as a marker: once its FM_OFF line
    // is seen, the repeated "on" sent before it has had its turn, so the count below is not taken
    // too early.
    qlm::BtSwitchStatePayload off{};
    ASSERT_TRUE(bluetooth.send(12, peerPacket(qlm::BT_SWITCH_STATE, off)));
    EXPECT_TRUE(tarq->waitForLine("_medium:0(M_BT), _item:1(MF_SWITCH), _mode:0(FM_OFF)", 30s)) << tarq->output();
    // The earlier count includes the first "on". If it was 1, the total must now be 2, for the
    // "off" alone; a third line would mean the repeated state was treated as a change.
    EXPECT_EQ(tarq->countLines("_medium:0(M_BT), _item:1(MF_SWITCH)"), before + 1) << tarq->output();
}

TEST_F(FrameRoadsTest, WifiDeviceListReachesTheDaemonAsDeviceNotices)
{
    qlm::WlanDeviceList list{};
    list.count = 1;
    // The log prints these bytes in order as upper-case hex without separators, so 02 1a 2b 3c 4d
    // 5e is awaited as 021A2B3C4D5E.
    const uint8_t mac[6] = {0x02, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e};
    std::memcpy(list.devices[0].mac, mac, sizeof(mac));
    const uint8_t ip[4] = {192, 168, 50, 20};
    std::memcpy(list.devices[0].ipv4, ip, sizeof(ip));
    std::strcpy(list.devices[0].interfaceName, "wlan0");
    list.devices[0].wlanMode = 2;
    ASSERT_TRUE(wifi.send(12, peerPacket(qlm::UPDATE_WLAN_DEVICE, list)));
    EXPECT_TRUE(tarq->waitForLine("IsAdd:1 mac:021A2B3C4D5E ip:192.168.50.20 interfaceName:wlan0 mode:2", 30s))
        << tarq->output();
    EXPECT_TRUE(tarq->waitForLine("handleMsgGrpWiFi_l", 30s)) << tarq->output();

    // An empty list takes the device away again.
    list.count = 0;
    // devices[0] still holds the old record in this packet; only the count of 0 makes the list
    // empty. The removal line must name the address that the first list announced.
    ASSERT_TRUE(wifi.send(12, peerPacket(qlm::UPDATE_WLAN_DEVICE, list)));
    EXPECT_TRUE(tarq->waitForLine("IsAdd:0 mac:021A2B3C4D5E", 30s)) << tarq->output();
}

TEST_F(FrameRoadsTest, ReadyCarPlayProcessIsRegisteredAsTheCarPlayApplication)
{
    // This peer is local to the case, so unlike the fixture's peers it opens while the daemon is
    // already running.
    Peer carplay(9);
    ASSERT_TRUE(carplay.isOpen());
    const int32_t ready = qlm::PONTILO_HMI_READY;
    // The packet is the bare 32-bit id with no payload behind it, so it is built directly from the
    // bytes of ready.
    ASSERT_TRUE(carplay.send(12, std::string(reinterpret_cast<const char*>(&ready), sizeof(ready))));
    EXPECT_TRUE(tarq->waitForLine("[ADRX] registerMe() _type:101, _name:CarplayApp", 30s)) << tarq->output();
    EXPECT_TRUE(tarq->waitForLine("type:101, name:CarplayApp", 30s)) << tarq->output();
}

TEST_F(FrameRoadsTest, PacketsFromAnUnknownIpcIdAreLoggedAndDropped)
{
    Peer stranger(77);
    ASSERT_TRUE(stranger.isOpen());
    qlm::BtSwitchStatePayload state{};
    state.status = qlm::eBT_SWITCH_ON;
    ASSERT_TRUE(stranger.send(12, peerPacket(qlm::BT_SWITCH_STATE, state)));
    // The log gives the sender in hex: 77 is 4d. Waiting here makes sure the stranger's packet has
    // been dealt with before the known peer sends the same state.
    EXPECT_TRUE(tarq->waitForLine("callback for src:4d doesn't exist", 30s)) << tarq->output();

    // The daemon goes on serving its known peers.
    ASSERT_TRUE(bluetooth.send(12, peerPacket(qlm::BT_SWITCH_STATE, state)));
    EXPECT_TRUE(tarq->waitForLine("_medium:0(M_BT), _item:1(MF_SWITCH)", 30s)) << tarq->output();
    EXPECT_EQ(tarq->countLines("_medium:0(M_BT), _item:1(MF_SWITCH)"), 1u) << tarq->output();
}

} // namespace
