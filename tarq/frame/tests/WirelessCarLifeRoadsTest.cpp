// A wireless CarLife phone connected by the user, the daemon a program of its own: the CarLife
// service (IPC id 1013) is played over jorn. The phone's announcement names no system (the
// unknown wireless CarLife technology), so the daemon connects it through its reconnector; the
// service then reports the session under the system the phone told (Android). The reconnector
// has to take that result for its request: a reconnector left waiting holds the daemon in its
// reconnect mode, and every later request of the user is postponed until it is given up. The
// projection service asks for CarLife as the wired Android variant, which the daemon changes to
// the one the phone offers: the user's request is answered by the session all the same.
#include "common/DeviceEnums.h"
#include "common/IpcPeerId.h"
#include "common/Technology.h"
#include "common/VoskRequest.h"
#include "libmesquite/include/BtWifiPackets.h"
#include "libmesquite/include/ServiceTypes.h"
#include "libmesquite/include/TechnologyPackets.h"
#include "platform/jorn/testing/JornPeer.h"
#include "tarq/frame/tests/ListedDevice.h"
#include "tarq/frame/tests/PairedAndroidPhone.h"
#include "tarq/frame/tests/PeerPackets.h"
#include "tarq/frame/tests/ProjectionRequests.h"
#include "tarq/frame/tests/WifiServicePackets.h"
#include "tarq/frame/tests/UsbRoadsBoot.h"
#include "tarq/frame/tests/UserRequest.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/IsolatedCases.h"
#include "testsupport/PrivateDbus.h"
#include "testsupport/TestIsolation.h"
#include "testsupport/WaitFor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using jorn::test::Peer;
using tarq::test::actionFromApp;
using tarq::test::nextFromDaemon;
using tarq::test::peerPacket;
using zorv::test::ChildProcess;

constexpr auto kLimit = zorv::test::kEventLimit;
const char* const kPhoneName = "Wireless CarLife Phone";
const char* const kPhoneIp = "192.168.43.20";
// The error code of a connection record that answers a request with success.
constexpr uint8_t kNoConnectError = 255;

// A record the diagnosis gateway reports: read data (0x22) of an identifier, high byte first.
std::string gatewayRecord(uint16_t identifier, const std::string& data)
{
    return std::string{'\x83', '\x60', '\x22', static_cast<char>(identifier >> 8),
                       static_cast<char>(identifier & 0xFF)} +
           data;
}

class WirelessCarLifeRoadsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(bluetooth.isOpen() && projection.isOpen() && gateway.isOpen() && carlife.isOpen() && wifi.isOpen());
        std::ofstream(zorv::test::isolatedSettings().bootKpiFile) << "";
        tarq = std::make_unique<ChildProcess>(TARQ_PROGRAM, std::vector<std::string>{},
                                              std::vector<std::string>{"PLUMEX_LOG_LEVEL=debug"});
        usbroads::bootWithPeers(bluetooth, projection, *tarq);
        ASSERT_FALSE(HasFatalFailure());
        // A car coded for CarLife over USB and Wi-Fi.
        ASSERT_TRUE(gateway.send(IPC_PEER_QLM, gatewayRecord(0x0582, "\x03")));
        ASSERT_TRUE(gateway.send(IPC_PEER_QLM, gatewayRecord(0x0B33, "\x01")));
        ASSERT_TRUE(gateway.send(IPC_PEER_QLM, gatewayRecord(0x0555, std::string("\x00\x54\x00\x00\x30\x00", 6))));
        // The Wi-Fi service: the head unit's access point on, which the phone's session runs over.
        for (const std::string& packet : tarq::test::wifiAccessPointPackets()) {
            ASSERT_TRUE(wifi.send(IPC_PEER_QLM, packet));
        }
        ASSERT_TRUE(tarq->waitForLine("wlanBand:", kLimit)) << tarq->output();
        // The CarLife service is up: the daemon takes its core and application clients.
        qlm::PontiloHmiReadyPacket ready{};
        ready.id = qlm::PONTILO_HMI_READY;
        ASSERT_TRUE(carlife.send(IPC_PEER_QLM, peerPacket(ready.id, &ready.reserved, sizeof(ready.reserved))));
        ASSERT_TRUE(tarq->waitForLine("_name:CarlifeApp", kLimit)) << tarq->output();
        ASSERT_TRUE(zorv::test::waitFor([&] { return usbroads::startUpReconnectionEnded(*tarq); }, kLimit))
            << tarq->output();
    }

    // The service's report of a phone announcing CarLife on the head unit's network, with the
    // Wi-Fi address its DHCP lease gave (none when the lease has no hardware address).
    bool announce(bool available, const char* wifiAddress = "3c:2e:ff:5a:0c:01")
    {
        qlm::PontiloUpnpDevicePacket record{};
        record.id = qlm::PONTILO_RESPONSE_UPNP_DEVICE;
        std::strcpy(record.wlanIp, kPhoneIp);
        std::strcpy(record.upnpName, kPhoneName);
        std::strcpy(record.wifiMac, wifiAddress);
        record.available = available ? 1 : 0;
        record.serviceType = qlm::ePONTILO_TECH_CARLIFE_UNKNOWN_WIRELESS;
        return carlife.send(IPC_PEER_QLM, peerPacket(record.id, &record.deviceId, sizeof(record) - sizeof(record.id)));
    }

    // The service's report that the session of the device is up, under the system the phone told.
    bool reportConnected(const std::string& deviceId, int serviceType)
    {
        qlm::PontiloConnectPacket record{};
        record.id = qlm::PONTILO_CONNECT;
        std::strncpy(record.deviceId, deviceId.c_str(), sizeof(record.deviceId) - 1);
        std::strcpy(record.name, kPhoneName);
        record.serviceType = serviceType;
        record.result = 0;
        return carlife.send(IPC_PEER_QLM, peerPacket(record.id, &record.deviceId, sizeof(record) - sizeof(record.id)));
    }

    // The service's report of the phone's Bluetooth address, which follows its connected report;
    // a phone that told none is reported with the placeholder 02:00:00:00:00:00, so the daemon
    // has no Bluetooth profile of the phone to connect after the session.
    bool reportNoBluetoothAddress(const std::string& deviceId)
    {
        qlm::PontiloBtAddressPacket record{};
        record.id = qlm::PONTILO_BT_CONNECT;
        std::strncpy(record.deviceId, deviceId.c_str(), sizeof(record.deviceId) - 1);
        const uint8_t address[6] = {0x02, 0x00, 0x00, 0x00, 0x00, 0x00};
        std::memcpy(record.address, address, sizeof(address));
        return carlife.send(IPC_PEER_QLM, peerPacket(record.id, &record.deviceId, sizeof(record) - sizeof(record.id)));
    }

    // The phone announced, connected by the user through the reconnector and reported up by the
    // service under Android; `id` receives its id.
    void connectSession(std::string& id)
    {
        ASSERT_TRUE(announce(true));
        std::optional<DEVICE> phone;
        ASSERT_TRUE(zorv::test::waitFor([&] { return (phone = listed(DLIST_DISCOVERED)).has_value(); }, kLimit))
            << tarq->output();
        id = phone->mAttribute[ATTR_UNIQUE_ID];

        ASSERT_TRUE(actionFromApp(APPREQ_TECHNOLOGY_START, id, TECH_BCL_UNKNOWN_WIRELESS)) << tarq->output();
        const auto asked =
            nextServiceRequest<qlm::PontiloConnectRequestPacket>(qlm::eSERVICE_REQUEST_PONTILO_CONNECT);
        ASSERT_TRUE(asked) << tarq->output();
        EXPECT_EQ(std::string(asked->deviceId, strnlen(asked->deviceId, sizeof(asked->deviceId))), id.substr(0, 4));
        EXPECT_EQ(asked->serviceType, qlm::ePONTILO_TECH_CARLIFE_UNKNOWN_WIRELESS);
        EXPECT_EQ(std::string(asked->wlanIp), kPhoneIp);

        ASSERT_TRUE(reportConnected(id, qlm::ePONTILO_TECH_CARLIFE_ANDROID_WIRELESS));
        ASSERT_TRUE(reportNoBluetoothAddress(id));
        // The reconnector is answered with the session's success at once, not after its wait ran out.
        EXPECT_TRUE(tarq->waitForLine("Awaked now ~ (mResultOnRequestDone:0)", kLimit)) << tarq->output();
        EXPECT_TRUE(zorv::test::waitFor(
            [&] {
                const auto known = listed(DLIST_KNOWN);
                return known && (known->mSessionState[TECH_BCL_ANDROID_WIRELESS] & SESSION_STATE_CONNECTED) != 0;
            },
            kLimit))
            << tarq->output();
    }

    // The service's report that the session of the device ended.
    bool reportDisconnected(const std::string& deviceId, int serviceType)
    {
        qlm::PontiloDisconnectPacket record{};
        record.id = qlm::PONTILO_DISCONNECT;
        std::strncpy(record.deviceId, deviceId.c_str(), sizeof(record.deviceId) - 1);
        record.serviceType = serviceType;
        record.result = 0;
        return carlife.send(IPC_PEER_QLM, peerPacket(record.id, &record.deviceId, sizeof(record) - sizeof(record.id)));
    }

    // The daemon's next request of this kind to the CarLife service, if one of its size comes.
    template <typename Packet>
    std::optional<Packet> nextServiceRequest(int32_t id)
    {
        const auto bytes = nextFromDaemon(carlife, id, kLimit);
        if (!bytes || bytes->size() != sizeof(Packet)) {
            return std::nullopt;
        }
        Packet packet{};
        std::memcpy(&packet, bytes->data(), sizeof(packet));
        return packet;
    }

    // The phone the Bluetooth application paired; `id` receives its id.
    void pairPhone(std::string& id)
    {
        const auto paired = [] {
            return tarq::test::listedDevice(DLIST_KNOWN, ATTR_BT_MAC, "22:33:44:55:66:88", "WirelessCarLifeRoadsTest");
        };
        ASSERT_TRUE(bluetooth.send(IPC_PEER_QLM, peerPacket(qlm::BT_TRUST_DEVICE, tarq::test::pairedAndroidPhone())));
        ASSERT_TRUE(zorv::test::waitFor([&] { return paired().has_value(); }, kLimit)) << tarq->output();
        id = paired()->mAttribute[ATTR_UNIQUE_ID];
    }

    // The phone's record in one of the daemon's lists, or nothing.
    static std::optional<DEVICE> listed(DEVICE_LIST_TYPE list)
    {
        return tarq::test::listedDevice(list, ATTR_WLAN_IP, kPhoneIp, "WirelessCarLifeRoadsTest");
    }

    zorv::test::PrivateDbus bus;
    Peer bluetooth{IPC_PEER_BT};
    Peer projection{IPC_PEER_VYN};
    Peer gateway{IPC_PEER_DIAG};
    Peer carlife{IPC_PEER_CARLIFE};
    Peer wifi{IPC_PEER_WIFI};
    std::unique_ptr<ChildProcess> tarq;
};

// Each case starts the daemon on this process's data directory and shared-memory names.
ZORV_ISOLATED_CASES("WirelessCarLifeRoadsTest.*");

TEST_F(WirelessCarLifeRoadsTest, TheSessionReportedUnderThePhonesSystemAnswersTheReconnectorAndFreesTheUsersNextRequest)
{
    std::string id;
    connectSession(id);
    ASSERT_FALSE(HasFatalFailure());

    // The user's disconnect is handled: the daemon asks the service to end the session.
    ASSERT_TRUE(actionFromApp(APPREQ_TECHNOLOGY_STOP, id, TECH_BCL_ANDROID_WIRELESS)) << tarq->output();
    const auto end = nextServiceRequest<qlm::PontiloDisconnectRequestPacket>(qlm::eSERVICE_REQUEST_PONTILO_DISCONNECT);
    ASSERT_TRUE(end) << tarq->output();
    EXPECT_EQ(end->serviceType, qlm::ePONTILO_TECH_CARLIFE_ANDROID_WIRELESS);
}

// The CarLife service dies in the session and its unit starts it again: the new process says it
// is ready and registers the service anew. It carries no session, so the session its dead
// process held ends at once, in the lists every client reads, instead of showing connected
// until the phone leaves.
TEST_F(WirelessCarLifeRoadsTest, TheSessionOfAServiceThatRegistersAgainEnds)
{
    std::string id;
    connectSession(id);
    ASSERT_FALSE(HasFatalFailure());

    qlm::PontiloHmiReadyPacket ready{};
    ready.id = qlm::PONTILO_HMI_READY;
    ASSERT_TRUE(carlife.send(IPC_PEER_QLM, peerPacket(ready.id, &ready.reserved, sizeof(ready.reserved))));

    EXPECT_TRUE(tarq->waitForLine("The core registered again; its earlier session ends: " + id, kLimit))
        << tarq->output();
    EXPECT_TRUE(zorv::test::waitFor(
        [&] {
            const auto known = listed(DLIST_KNOWN);
            return known && (known->mSessionState[TECH_BCL_ANDROID_WIRELESS] & SESSION_STATE_CONNECTED) == 0;
        },
        kLimit))
        << tarq->output();
}

// A phone the Bluetooth application paired, hands-free up, announces CarLife without a Wi-Fi
// address and the service reports its Bluetooth address in the session: the daemon merges the
// CarLife record into the paired one. When the user ends the session the phone keeps its record,
// with hands-free up, in the lists every client reads: only its CarLife service goes.
TEST_F(WirelessCarLifeRoadsTest, TheEndOfASessionWithoutWifiAddressKeepsAPairedPhonesRecord)
{
    const char* const address = "22:33:44:55:66:88";
    const auto paired = [&] {
        return tarq::test::listedDevice(DLIST_KNOWN, ATTR_BT_MAC, address, "WirelessCarLifeRoadsTest");
    };
    ASSERT_TRUE(bluetooth.send(IPC_PEER_QLM, peerPacket(qlm::BT_TRUST_DEVICE, tarq::test::pairedAndroidPhone())));
    ASSERT_TRUE(zorv::test::waitFor([&] { return paired().has_value(); }, kLimit)) << tarq->output();
    // The user connects hands-free; the Bluetooth application connects it.
    ASSERT_TRUE(actionFromApp(APPREQ_TECHNOLOGY_START, paired()->mAttribute[ATTR_UNIQUE_ID], TECH_HFP))
        << tarq->output();
    ASSERT_TRUE(nextFromDaemon(bluetooth, qlm::CONNECTSERVICE, kLimit)) << tarq->output();
    qlm::BtDeviceResponsePayload handsFree{};
    std::strcpy(handsFree.address, address);
    handsFree.serviceType = 1;  // hands-free
    handsFree.serviceStatus = 0;
    ASSERT_TRUE(bluetooth.send(IPC_PEER_QLM, peerPacket(qlm::BT_RESPONSE_CONNECT_DEVICE, handsFree)));
    ASSERT_TRUE(zorv::test::waitFor(
        [&] {
            const auto phone = paired();
            return phone && (phone->mSessionState[TECH_HFP] & SESSION_STATE_CONNECTED) != 0;
        },
        kLimit))
        << tarq->output();

    ASSERT_TRUE(announce(true, ""));
    std::optional<DEVICE> discovered;
    ASSERT_TRUE(zorv::test::waitFor([&] { return (discovered = listed(DLIST_DISCOVERED)).has_value(); }, kLimit))
        << tarq->output();
    const std::string id = discovered->mAttribute[ATTR_UNIQUE_ID];
    ASSERT_TRUE(actionFromApp(APPREQ_TECHNOLOGY_START, id, TECH_BCL_UNKNOWN_WIRELESS)) << tarq->output();
    ASSERT_TRUE(nextFromDaemon(carlife, qlm::eSERVICE_REQUEST_PONTILO_CONNECT, kLimit)) << tarq->output();
    ASSERT_TRUE(reportConnected(id, qlm::ePONTILO_TECH_CARLIFE_ANDROID_WIRELESS));
    qlm::PontiloBtAddressPacket bluetoothAddress{};
    bluetoothAddress.id = qlm::PONTILO_BT_CONNECT;
    std::strncpy(bluetoothAddress.deviceId, id.c_str(), sizeof(bluetoothAddress.deviceId) - 1);
    const uint8_t rendered[6] = {0x22, 0x33, 0x44, 0x55, 0x66, 0x88};
    std::memcpy(bluetoothAddress.address, rendered, sizeof(rendered));
    ASSERT_TRUE(carlife.send(IPC_PEER_QLM, peerPacket(bluetoothAddress.id, &bluetoothAddress.deviceId,
                                                      sizeof(bluetoothAddress) - sizeof(bluetoothAddress.id))));
    const auto carLifeUp = [&] {
        const auto phone = paired();
        return phone && (phone->mSessionState[TECH_BCL_ANDROID_WIRELESS] & SESSION_STATE_CONNECTED) != 0;
    };
    ASSERT_TRUE(zorv::test::waitFor(carLifeUp, kLimit)) << tarq->output();
    const std::string mergedId = paired()->mAttribute[ATTR_UNIQUE_ID];

    // The user ends the session; the service ends it and reports it ended.
    ASSERT_TRUE(actionFromApp(APPREQ_TECHNOLOGY_STOP, mergedId, TECH_BCL_ANDROID_WIRELESS)) << tarq->output();
    ASSERT_TRUE(nextFromDaemon(carlife, qlm::eSERVICE_REQUEST_PONTILO_DISCONNECT, kLimit)) << tarq->output();
    ASSERT_TRUE(reportDisconnected(mergedId, qlm::ePONTILO_TECH_CARLIFE_ANDROID_WIRELESS));
    EXPECT_TRUE(tarq->waitForLine("Known by another technology: only its CarLife wireless service is removed", kLimit))
        << tarq->output();
    EXPECT_TRUE(zorv::test::waitFor(
        [&] {
            const auto phone = paired();
            return phone && phone->mSessionState[TECH_BCL_ANDROID_WIRELESS] == 0 &&
                   (phone->mSessionState[TECH_HFP] & SESSION_STATE_CONNECTED) != 0;
        },
        kLimit))
        << tarq->output();
}

// The user asks for CarLife through the projection service, which names no system: the daemon
// asks for the wired Android variant, changes it to the unknown wireless one the phone announced,
// and the service reports the session under the system the phone told. The user's request is
// answered with the session's result, and after the phone ended the session the user's next
// request, of another phone, is served.
TEST_F(WirelessCarLifeRoadsTest, TheUsersConnectOfAnotherTechnologyThanTheSessionsIsAnsweredAndHoldsNoLaterRequest)
{
    std::string pairedId;
    pairPhone(pairedId);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(announce(true));
    std::optional<DEVICE> phone;
    ASSERT_TRUE(zorv::test::waitFor([&] { return (phone = listed(DLIST_DISCOVERED)).has_value(); }, kLimit))
        << tarq->output();
    const std::string id = phone->mAttribute[ATTR_UNIQUE_ID];

    ASSERT_TRUE(projection.send(IPC_PEER_QLM, tarq::test::connectRequest(id, qlm::E_CONNECTION_SERVICETYPE_CL)));
    ASSERT_TRUE(tarq::test::grantAskedPermissions(projection, qlm::E_PERM_SERVICE_CARLIFE)) << tarq->output();
    const auto asked = nextServiceRequest<qlm::PontiloConnectRequestPacket>(qlm::eSERVICE_REQUEST_PONTILO_CONNECT);
    ASSERT_TRUE(asked) << tarq->output();
    EXPECT_EQ(asked->serviceType, qlm::ePONTILO_TECH_CARLIFE_UNKNOWN_WIRELESS);
    ASSERT_TRUE(reportConnected(id, qlm::ePONTILO_TECH_CARLIFE_ANDROID_WIRELESS));
    ASSERT_TRUE(reportNoBluetoothAddress(id));

    const auto answer = tarq::test::nextConnectionRecord(projection);
    ASSERT_TRUE(answer) << tarq->output();
    EXPECT_EQ(std::string(answer->mDeviceId), id);
    EXPECT_EQ(answer->mServiceType, qlm::E_CONNECTION_SERVICETYPE_CL);
    EXPECT_EQ(answer->mErrorCode, kNoConnectError) << tarq->output();

    // The phone ends the session; the user then asks for hands-free on the paired phone, which
    // the daemon has the Bluetooth application connect.
    ASSERT_TRUE(reportDisconnected(id, qlm::ePONTILO_TECH_CARLIFE_ANDROID_WIRELESS));
    ASSERT_TRUE(
        projection.send(IPC_PEER_QLM, tarq::test::connectRequest(pairedId, qlm::E_CONNECTION_SERVICETYPE_HFP)));
    EXPECT_TRUE(nextFromDaemon(bluetooth, qlm::CONNECTSERVICE, kLimit)) << tarq->output();
}

} // namespace
