// Tests the daemon's adapter against a peer that plays the daemon.

#include "selkra/src/jorn/CarLifeJORNFromQLM.h"

#include "libmesquite/include/BtWifiPackets.h"
#include "platform/jorn/testing/JornPeer.h"
#include "platform/plumex/LogCapture.h"
#include "selkra/src/core/CarLifeCoreManager.h"
#include "selkra/src/headunit/CHeadUnit.h"
#include "selkra/tests/RecordingSession.h"

#include "testsupport/LogMatchers.h"
#include "testsupport/PacketBytes.h"

#include <array>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

// Builds a connect request as the daemon would send it. The record starts zeroed and each text is
// copied with one byte less than its field, so the last byte stays zero and a text that is too
// long is cut but still terminated.
qlm::PontiloConnectRequestPacket connectRequest(const char* id, int32_t type, const char* ip = "")
{
    qlm::PontiloConnectRequestPacket request{};
    request.id = qlm::eSERVICE_REQUEST_PONTILO_CONNECT;
    strncpy(request.deviceId, id, sizeof(request.deviceId) - 1);
    request.serviceType = type;
    strncpy(request.interfaceName, "usb0", sizeof(request.interfaceName) - 1);
    strncpy(request.wlanIp, ip, sizeof(request.wlanIp) - 1);
    return request;
}

// The adapter of a service with the endpoint 1013 and the daemon played by a peer on 12.
class CarLifeQlmAdapter : public ::testing::Test {
protected:
    // The adapter, core manager and head unit are reached through getInstance-style calls and
    // outlive a test, so each is put back to a known state here. The two ASSERTs come first:
    // without both endpoints open, no later expectation could mean anything.
    void SetUp() override
    {
        ASSERT_TRUE(mDaemon.isOpen());
        ASSERT_NE(mEndpoint, nullptr);
        mAdapter->reset();
        mAdapter->setJornInterface(mEndpoint.get());
        CarLifeCoreManager::getInstance()->setSessionCore(&mSession);
        CarLifeCoreManager::getInstance()->initState();
        CHeadUnit::get_instance()->init();
    }
    // mEndpoint and mSession die with the fixture while the adapter and core manager live on. Both
    // pointers are withdrawn here, before the members are destroyed, so that neither singleton
    // keeps a dangling one.
    void TearDown() override
    {
        mAdapter->setJornInterface(nullptr);
        CarLifeCoreManager::getInstance()->setSessionCore(nullptr);
        mAdapter->reset();
    }
    // Hands the record's bytes straight to the adapter's entry point on the test's own thread, so
    // the effects of the call can be checked on the next line. Only the adapter's answers travel
    // through the peer.
    template <typename Record>
    void receive(const Record& record, std::size_t length = sizeof(Record))
    {
        const std::string bytes = bytesOf(record, length);
        mAdapter->receive_message(bytes.data(), static_cast<unsigned int>(bytes.size()));
    }
    // Takes one packet from the peer and checks its sender and the id in its first four bytes.
    // EXPECT is used because a fatal ASSERT cannot stand in a function that returns a value; with
    // no packet the test is marked failed and the caller gets an empty string.
    std::string nextPacket(int32_t expectedId)
    {
        auto packet = mDaemon.next();
        EXPECT_TRUE(packet.has_value());
        if (!packet) {
            return {};
        }
        EXPECT_EQ(packet->source, 1013);
        int32_t id = 0;
        memcpy(&id, packet->bytes.data(), sizeof(id));
        EXPECT_EQ(id, expectedId);
        return packet->bytes;
    }

    jorn::test::Peer mDaemon{12};
    std::shared_ptr<jorn::Interface> mEndpoint = jorn::Interface::open(1013);
    CarLifeJORNFromQLM* mAdapter = CarLifeJORNFromQLM::getInstance();
    RecordingSession mSession;
};

TEST_F(CarLifeQlmAdapter, ConnectRequestsBecomeSessionRequestsByServiceType)
{
    qlm::PontiloClUsbDeviceInfoPacket usb{qlm::eSERVICE_INDICATE_PONTILO_CL_USB_DEVICE_INFO, 1, 5, 2};
    receive(usb);

    struct Case {
        int32_t serviceType;
        const char* ip;
        bool requested;
        uint8_t deviceType, connectionType, bus, device, port;
        const char* requestIp;
    };
    const Case cases[] = {
        {9, "", true, 1, 1, 1, 5, 2, ""},
        {11, "", true, 2, 3, 1, 5, 2, ""},
        {10, "192.168.43.20", true, 0, 4, 0, 0, 0, "192.168.43.20"},
        {8, "10.0.0.7", true, 0, 4, 0, 0, 0, "10.0.0.7"},
        {14, "0.0.0.0", false, 0, 0, 0, 0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.serviceType);
        receive(connectRequest("D1", c.serviceType, c.ip));
        // Taking the requests empties the list, so each case counts only its own. The ASSERT on
        // the size also guards the requests[0] below.
        const auto requests = mSession.takeRequests();
        ASSERT_EQ(requests.size(), c.requested ? 1U : 0U);
        if (!c.requested) {
            continue;
        }
        // The comparison covers the whole struct, so the adapter must zero its record before
        // filling it. A leftover byte behind the address text or in a field not listed here fails
        // the case.
        stSessionInfo_t expected{};
        expected.request = 1;
        expected.usbBus = c.bus;
        expected.usbDevice = c.device;
        expected.usbPort = c.port;
        expected.deviceType = c.deviceType;
        expected.connectionType = c.connectionType;
        strncpy(expected.ipAddress, c.requestIp, sizeof(expected.ipAddress) - 1);
        EXPECT_EQ(memcmp(&requests[0], &expected, sizeof(expected)), 0) << "every other byte zero";
    }
}

// Each pair is a message id and the full length of its record. For example, 3111 needs 7 bytes, is
// sent with 6, and must be logged as "message 3111 of 6 bytes is shorter than its 7 bytes;
// dropped".
TEST_F(CarLifeQlmAdapter, PacketsShorterThanTheirRecordAreDroppedWithALogLine)
{
    const std::pair<int32_t, unsigned int> lengths[] = {
        {3000, 236}, {3001, 16}, {3005, 92}, {3111, 7}, {3113, 14}, {2111, 22}, {3108, 64},
    };
    // A known address is set beforehand so that the last expectation can tell an untouched value
    // from one overwritten by a short packet.
    CHeadUnit::get_instance()->setHuBtAddress("AA:BB:CC:DD:EE:FF");
    for (const auto& [id, length] : lengths) {
        SCOPED_TRACE(id);
        // A full-length packet of the id, ones everywhere after it, cut one byte short.
        std::string bytes(length, '\x01');
        memcpy(&bytes[0], &id, sizeof(id));
        plumex::LogCapture log;
        mAdapter->receive_message(bytes.data(), length - 1);
        EXPECT_THAT(log, zorv::test::Logged("[CARLIFE] message " + std::to_string(id) + " of " + std::to_string(length - 1) +
                                 " bytes is shorter than its " + std::to_string(length) + " bytes; dropped"));
    }
    // Two bytes cannot hold the four-byte id, so this packet must be refused before any id is
    // read, with a log line that names none.
    plumex::LogCapture log;
    mAdapter->receive_message("\x01\x02", 2);
    EXPECT_THAT(log, zorv::test::Logged("[CARLIFE] packet of 2 bytes without a message id dropped"));
    EXPECT_TRUE(mSession.takeRequests().empty());
    EXPECT_EQ(mSession.stops, 0);
    EXPECT_EQ(CHeadUnit::get_instance()->getHuBtAddress(), "AA:BB:CC:DD:EE:FF");
}

// A disconnect request from the daemon replaces the reported id with its own, D2, and gives reason
// 0. Without one, the end goes out under the connect request's D1 with reason 8. The daemon's case
// runs first, so the second also shows that neither its id nor its reason carries over.
TEST_F(CarLifeQlmAdapter, SessionEndIsReportedWithTheRequestersIdAndReason)
{
    struct Case {
        const char* name;
        bool daemonAsked;
        const char* expectedId;
        int32_t expectedReason;
    };
    const Case cases[] = {
        {"ended by the daemon", true, "D2", 0},
        {"ended by the phone", false, "D1", 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        receive(connectRequest("D1", 9));
        mAdapter->notifyConnected(true, qlm::ePONTILO_TECH_CARLIFE_ANDROID_WIRED);
        auto connected = recordFrom<qlm::PontiloConnectPacket>(nextPacket(qlm::PONTILO_CONNECT));
        EXPECT_STREQ(connected.deviceId, "D1");
        EXPECT_EQ(connected.serviceType, 9);
        EXPECT_EQ(connected.result, 0);
        if (c.daemonAsked) {
            qlm::PontiloDisconnectRequestPacket request{qlm::eSERVICE_REQUEST_PONTILO_DISCONNECT, "D2", 9};
            // The request only asks the session to stop. The report to the daemon goes out later,
            // on notifyDisconnected().
            receive(request);
            EXPECT_EQ(mSession.stops, 1);
        }
        mAdapter->notifyDisconnected();
        const std::string bytes = nextPacket(qlm::PONTILO_DISCONNECT);
        EXPECT_EQ(bytes.size(), sizeof(qlm::PontiloDisconnectPacket));
        const auto ended = recordFrom<qlm::PontiloDisconnectPacket>(bytes);
        EXPECT_STREQ(ended.deviceId, c.expectedId);
        EXPECT_EQ(ended.serviceType, 9);
        EXPECT_EQ(ended.result, c.expectedReason);
        // The expectation of exactly one stop is meant per case, so the count starts again from
        // zero.
        mSession.stops = 0;
    }
}

// A connect request that arrives while connState is 1 belongs to the next session. It must neither
// rename the session that is ending nor get lost when that end is reported: D1 connects, D2 asks,
// D1's end is reported, and then D2 connects and ends.
TEST_F(CarLifeQlmAdapter, RequestDuringATearDownNamesTheNextSession)
{
    struct Case {
        const char* name;
        bool beforeTheEndIsReported;
    };
    const Case cases[] = {
        {"request before the end is reported", true},
        {"request after the end is reported, while the service still tears down", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        receive(connectRequest("D1", 9));
        mAdapter->notifyConnected(true, qlm::ePONTILO_TECH_CARLIFE_ANDROID_WIRED);
        EXPECT_STREQ(recordFrom<qlm::PontiloConnectPacket>(nextPacket(qlm::PONTILO_CONNECT)).deviceId, "D1");
        mSession.connState = 1;
        if (c.beforeTheEndIsReported) {
            receive(connectRequest("D2", 9));
        }
        mAdapter->notifyDisconnected();
        // In the first case D2 has already been received at this point, yet the report must still
        // say D1.
        EXPECT_STREQ(recordFrom<qlm::PontiloDisconnectPacket>(nextPacket(qlm::PONTILO_DISCONNECT)).deviceId, "D1");
        if (!c.beforeTheEndIsReported) {
            receive(connectRequest("D2", 9));
        }
        // The kept request's session begins and ends under its own id.
        mSession.connState = 2;
        mAdapter->notifyConnected(true, qlm::ePONTILO_TECH_CARLIFE_ANDROID_WIRED);
        EXPECT_STREQ(recordFrom<qlm::PontiloConnectPacket>(nextPacket(qlm::PONTILO_CONNECT)).deviceId, "D2");
        mSession.connState = 1;
        mAdapter->notifyDisconnected();
        EXPECT_STREQ(recordFrom<qlm::PontiloDisconnectPacket>(nextPacket(qlm::PONTILO_DISCONNECT)).deviceId, "D2");
        // Back to 0, or the next case's request for D1 would arrive in the tear-down state and be
        // treated as a kept one.
        mSession.connState = 0;
    }
}

// An end without a preceding connect request must neither send a report nor clear what the adapter
// remembers. Silence is shown by order: the ready packet has to be the first one the peer hands
// out, as a disconnect packet sent earlier would be taken in its place.
TEST_F(CarLifeQlmAdapter, SessionEndWithoutAConnectRequestSendsNothing)
{
    qlm::PontiloClUsbDeviceInfoPacket usb{qlm::eSERVICE_INDICATE_PONTILO_CL_USB_DEVICE_INFO, 1, 5, 2};
    receive(usb);
    mAdapter->notifyDisconnected();
    // The USB numbers stay: the reset of a session end did not run.
    receive(connectRequest("D1", 9));
    const auto requests = mSession.takeRequests();
    ASSERT_EQ(requests.size(), 1U);
    EXPECT_EQ(requests[0].usbDevice, 5);
    mAdapter->notifyReadyToConnect();
    const std::string ready = nextPacket(qlm::PONTILO_HMI_READY);
    EXPECT_EQ(ready, bytesOf(qlm::PontiloHmiReadyPacket{qlm::PONTILO_HMI_READY, {}})) << "nothing went out before";
}

// The same change from D1 to D9 is sent twice. With connState 0 it is ignored and the connect
// report says D1; with connState 2 it takes effect, and both the following connect report and the
// disconnect report say D9.
TEST_F(CarLifeQlmAdapter, DeviceIdChangeAppliesOnlyDuringASession)
{
    receive(connectRequest("D1", 11));
    qlm::PontiloChangeDeviceIdPacket change{qlm::eSERVICE_INDICATE_PONTILO_CHANGE_DEVICEID, "D1", "D9"};
    mSession.connState = 0;
    receive(change);
    mAdapter->notifyConnected(true, qlm::ePONTILO_TECH_CARLIFE_IOS_WIRED);
    EXPECT_STREQ(recordFrom<qlm::PontiloConnectPacket>(nextPacket(qlm::PONTILO_CONNECT)).deviceId, "D1");

    mSession.connState = 2;
    receive(change);
    // A failed connection is reported too, with result 1 where a successful one gives 0.
    mAdapter->notifyConnected(false, qlm::ePONTILO_TECH_CARLIFE_IOS_WIRED);
    const auto record = recordFrom<qlm::PontiloConnectPacket>(nextPacket(qlm::PONTILO_CONNECT));
    EXPECT_STREQ(record.deviceId, "D9");
    EXPECT_EQ(record.result, 1);
    mAdapter->notifyDisconnected();
    EXPECT_STREQ(recordFrom<qlm::PontiloDisconnectPacket>(nextPacket(qlm::PONTILO_DISCONNECT)).deviceId, "D9");
}

// The text becomes six raw bytes in reading order, so "A4:5E:60:0B:1C:FF" gives 0xA4 first and
// 0xFF last. The placeholder address is logged but still sent.
TEST_F(CarLifeQlmAdapter, BluetoothConnectCarriesTheAddressBytesOrThePlaceholder)
{
    receive(connectRequest("D1", 9));
    const std::pair<const char*, std::array<uint8_t, 6>> cases[] = {
        {"A4:5E:60:0B:1C:FF", {0xA4, 0x5E, 0x60, 0x0B, 0x1C, 0xFF}},
        {"02:00:00:00:00:00", {0x02, 0, 0, 0, 0, 0}},
    };
    for (const auto& [text, bytes] : cases) {
        SCOPED_TRACE(text);
        plumex::LogCapture log;
        mAdapter->requestBtConnect(text);
        const std::string packet = nextPacket(qlm::PONTILO_BT_CONNECT);
        ASSERT_EQ(packet.size(), sizeof(qlm::PontiloBtAddressPacket));
        const auto record = recordFrom<qlm::PontiloBtAddressPacket>(packet);
        EXPECT_STREQ(record.deviceId, "D1");
        // Compared as bytes because an address may contain zeros, at which a text comparison would
        // stop.
        EXPECT_EQ(memcmp(record.address, bytes.data(), 6), 0);
        // The log line is expected for the placeholder and must be absent for the real address.
        // The capture is created anew in each round, so the cases cannot see each other's lines.
        EXPECT_EQ(log.contains("[CARLIFE] the phone did not send the bt mac address(02:00:00:00:00:00)"),
                  bytes[0] == 0x02);
    }
}

// The address of 21 characters is cut to its first 15 and the name of 40 to 31, while the MAC text
// of 17 fits whole. No connect request came before, so the device id stays empty.
TEST_F(CarLifeQlmAdapter, CapabilityAnswerCutsItsTexts)
{
    mAdapter->notifyCapability(true, "192.168.100.200.12345", "11:22:33:44:55:66", std::string(40, 'n').c_str());
    const auto record = recordFrom<qlm::PontiloUpnpDevicePacket>(nextPacket(qlm::PONTILO_RESPONSE_UPNP_DEVICE));
    EXPECT_EQ(std::string(record.wlanIp), "192.168.100.200");
    EXPECT_EQ(std::string(record.upnpName), std::string(31, 'n'));
    EXPECT_STREQ(record.wifiMac, "11:22:33:44:55:66");
    EXPECT_EQ(record.available, 1);
    EXPECT_EQ(record.serviceType, 14);
    EXPECT_EQ(record.deviceId[0], 0);
}

// The second address also begins with 00 and must be accepted, so only a text that is zero
// throughout may be ignored.
TEST_F(CarLifeQlmAdapter, HeadUnitAddressIgnoresAnAllZeroText)
{
    qlm::AddressText18Packet zero{qlm::BT_RESPONSE_GET_HEAD_ADDRESS, "00:00:00:00:00:00"};
    receive(zero);
    EXPECT_EQ(CHeadUnit::get_instance()->getHuBtAddress(), "");
    qlm::AddressText18Packet address{qlm::BT_RESPONSE_GET_HEAD_ADDRESS, "00:1A:7D:DA:71:13"};
    receive(address);
    EXPECT_EQ(CHeadUnit::get_instance()->getHuBtAddress(), "00:1A:7D:DA:71:13");
}

TEST_F(CarLifeQlmAdapter, UnknownIdsAndCapabilityQuestionsWithoutAPhoneAreOnlyLogged)
{
    plumex::LogCapture log;
    // Sent as a bare integer, the packet is just long enough to hold an id, so it gets past the
    // length check and reaches the lookup of ids.
    const int32_t unknown = 4242;
    receive(unknown);
    EXPECT_THAT(log, zorv::test::Logged("[CARLIFE] Undefined interfaceid : 4242"));
    // The record is zeroed and its device id never filled, which is why the expected log line has
    // nothing after "id:".
    qlm::PontiloUpnpDevicePacket question{};
    question.id = qlm::eSERVICE_REQUEST_PONTILO_UPNP_DEVICE;
    strcpy(question.wlanIp, "192.168.43.20");
    strcpy(question.wifiMac, "11:22:33:44:55:66");
    receive(question);
    EXPECT_THAT(log, zorv::test::Logged("[CARLIFE] PONTILO_UPNP_DEVICE id: wLanIP:192.168.43.20 wifiMacAdrr:11:22:33:44:55:66"));
    qlm::PontiloDeviceInfoPacket info{};
    info.id = qlm::eSERVICE_INDICATE_PONTILO_DEVICE_INFO;
    info.status = 9;
    receive(info);
    EXPECT_THAT(log, zorv::test::Logged("[CARLIFE] Unknown status"));
    // None of the three packets may have produced an answer to the daemon.
    EXPECT_EQ(mDaemon.waiting(), 0U);
}

} // namespace
