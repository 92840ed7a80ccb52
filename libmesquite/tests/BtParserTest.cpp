// Tests of BtParser.
#include "testsupport/LogMatchers.h"
#include "libmesquite/include/AppMessages.h"
#include "libmesquite/include/TarqMessages.h"
#include "libmesquite/tests/KFrameFixture.h"
#include "platform/plumex/LogCapture.h"

#include <functional>

namespace mesquite::test {
namespace {

using namespace qlm;

// Delivers packets as the Bluetooth peer and checks which messages come out on the queues read by
// tarq() and app(). A table of packets with fixed outcomes serves two tests, one at the exact size
// and one with cut and lengthened packets. Packets whose outcome depends on earlier state, or
// needs many variations, have tests of their own further down. Each call of tarq() or app()
// answers what arrived since the last call, so a test reads both queues after a delivery before it
// judges the next one.
const uint8_t kRaw[6] = {0x66, 0x55, 0x44, 0x33, 0x22, 0x11};  // 11:22:33:44:55:66

// Clears the whole object with any padding, so that a byte comparison of records does not depend
// on leftovers. T has to be a plain record, since memset runs no constructor.
template <typename T>
T zeroed()
{
    T record;
    std::memset(&record, 0, sizeof(record));
    return record;
}

class BtParserTest : public KFrameTest {};

using Items = std::vector<Item>;

// An empty id list means that nothing may arrive on that queue. The check runs only after both id
// lists have matched, so it may index the items it expects without testing the size; a null check
// leaves the case at its ids.
struct SimpleCase {
    const char* name;
    std::string packet;
    std::vector<uint32_t> tarq;
    std::vector<uint32_t> app;
    std::function<void(const std::vector<Item>& tarq, const std::vector<Item>& app)> check;
};

// The cases run one after another on the same fixture, and one test delivers them both cut and
// lengthened. Each packet must therefore give the same messages whatever came before it; one that
// is passed on only when something changes does not belong here.
std::vector<SimpleCase> simpleCases()
{
    std::vector<SimpleCase> cases;
    {
        auto d = zeroed<Discovered_Device>();
        d.iteration = 3;
        std::memcpy(d.address, kRaw, 6);
        std::memset(d.name, 'N', sizeof(d.name));  // unterminated
        d.supportedServices = 0x21;
        cases.push_back({"start discovery", packet(BT_RESPONSE_START_DISCOVERY, d), {MSGID_K_BT_START_DISCOVER_DEVICE}, {},
                         [](const Items& t, const Items&) {
                             const auto m = t[0].as<DiscoveredDeviceMsg>();
                             EXPECT_EQ(m.header.origin, MSG_ORIGIN_KFRAME);
                             EXPECT_EQ(m.device.iteration, 3u);
                             EXPECT_EQ(m.device.supportedServices, 0x21u);
                             // The packet's name has no terminator, and std::string stops counting
                             // at one. Exactly 65 characters therefore show that the message ends
                             // its text itself.
                             EXPECT_EQ(std::string(m.device.name), std::string(65, 'N'));
                         }});
    }
    cases.push_back({"abort discovery", packet(BT_RESPONSE_ABORT_DISCOVERY, BtResultPayload{7}), {},
                     {MSGID_APP_RESPONSE_ABORT_DISCOVERY}, [](const Items&, const Items& a) {
                         const auto m = a[0].as<Int32Msg>();
                         // The loop over the cases checks the origin of the first queue's items
                         // only, so a case that posts to the app queue has to check its own.
                         EXPECT_EQ(m.header.origin, MSG_ORIGIN_TARQ);
                         EXPECT_EQ(m.value, 7);
                     }});
    // Copies at most the size of the field, so a long address cannot overrun it. A shorter one is
    // followed by the zeros of the cleared payload and thus ends properly.
    const auto deviceResponse = [](const char* address, int32_t type, int32_t status) {
        auto p = zeroed<BtDeviceResponsePayload>();
        std::memcpy(p.address, address, std::min(std::strlen(address), sizeof(p.address)));
        p.serviceType = type;
        p.serviceStatus = status;
        return p;
    };
    cases.push_back({"connect device", packet(BT_RESPONSE_CONNECT_DEVICE, deviceResponse("11:22:33:44:55:66", 1, 0)),
                     {MSGID_K_BT_DONE}, {}, [](const Items& t, const Items&) {
                         const auto m = t[0].as<BtDoneMsg>();
                         EXPECT_EQ(m.kind, BT_DONE_CONNECT);
                         // This payload carries the address as text, already in reading order:
                         // only the colons go. Payloads filled from kRaw carry bytes in reverse
                         // order instead, and 66 55 44 33 22 11 gives the same twelve digits.
                         EXPECT_STREQ(m.btAddress, "112233445566");
                         EXPECT_EQ(m.serviceType, 1);
                         EXPECT_EQ(m.serviceStatus, 0);
                     }});
    cases.push_back({"disconnect device", packet(BT_RESPONSE_DISCONNECT_DEVICE, deviceResponse("AA:BB:CC:DD:EE:FF", 9, 4)),
                     {MSGID_K_BT_DONE}, {}, [](const Items& t, const Items&) {
                         const auto m = t[0].as<BtDoneMsg>();
                         EXPECT_EQ(m.kind, BT_DONE_DISCONNECT);
                         EXPECT_STREQ(m.btAddress, "AABBCCDDEEFF");
                         EXPECT_EQ(m.serviceType, 9);
                         EXPECT_EQ(m.serviceStatus, 4);
                     }});
    // Both id lists are empty, so the packet must be accepted without reaching either queue.
    cases.push_back({"abort device is only logged", packet(BT_RESPONSE_ABORT_DEVICE, deviceResponse("11:22", 1, 0)), {}, {},
                     nullptr});
    {
        auto p = zeroed<BtRemoveDevicePayload>();
        std::memset(p.address, 'A', sizeof(p.address));  // unterminated text
        p.serviceStatus = 2;
        cases.push_back({"remove device", packet(BT_RESPONSE_REMOVE_DEVICE, p), {MSGID_K_BT_DONE}, {},
                         [](const Items& t, const Items&) {
                             const auto m = t[0].as<BtDoneMsg>();
                             EXPECT_EQ(m.kind, BT_DONE_REMOVE);
                             // Text without colons or an end is cut at twelve characters, the
                             // length of an address without separators.
                             EXPECT_EQ(std::string(m.btAddress), std::string(12, 'A'));
                             // The payload was cleared and no service type was set in it, so 255
                             // does not come from the packet: a removal is reported with this
                             // fixed value.
                             EXPECT_EQ(m.serviceType, 255);
                             EXPECT_EQ(m.serviceStatus, 2);
                         }});
    }
    cases.push_back({"factory setting", packet(BT_FACTORY_SETTING, BtResultPayload{1}), {MSGID_K_BT_FACTORY_SETTING}, {},
                     [](const Items& t, const Items&) { EXPECT_EQ(t[0].as<Int32Msg>().value, 1); }});
    {
        BtOobPayload ok{};
        std::memcpy(ok.address, kRaw, 6);
        cases.push_back({"oob complete", packet(BT_OOB_COMPLETE, ok), {MSGID_K_BT_OOB}, {},
                         [](const Items& t, const Items&) { EXPECT_STREQ(t[0].as<BtAddressMsg>().btAddress, "112233445566"); }});
        // Differs from the accepted packet in its status alone, which shows that a nonzero status
        // is enough to keep the address from being passed on.
        BtOobPayload failed = ok;
        failed.status = 1;
        cases.push_back({"oob failed", packet(BT_OOB_COMPLETE, failed), {}, {}, nullptr});
    }
    {
        auto p = zeroed<BtSppPayload>();
        std::memcpy(p.address, kRaw, 6);
        std::memset(p.nodePath, 'p', sizeof(p.nodePath));  // 22 characters, unterminated
        p.uuidType = 2;
        p.connectionStatus = 1;
        cases.push_back({"spp info", packet(BT_SPP_INFO, p), {MSGID_K_BT_SPP}, {}, [](const Items& t, const Items&) {
                             const auto m = t[0].as<SppInfoMsg>();
                             // Unlike the out-of-band message above, this one keeps the colons;
                             // the bytes are reversed in both.
                             EXPECT_STREQ(m.btAddress, "11:22:33:44:55:66");
                             // Of the 22 characters sent, 19 arrive, followed by a terminator. The
                             // path is shortened rather than the packet dropped.
                             EXPECT_EQ(std::string(m.nodePath), std::string(19, 'p'));
                             EXPECT_EQ(m.uuidType, 2);
                             EXPECT_EQ(m.connectionStatus, 1);
                         }});
    }
    {
        auto p = zeroed<BtAllowIncomingPayload>();
        std::strcpy(p.address, "11:22:33:44:55:66");
        p.isAllow = 1;
        p.result = 5;
        cases.push_back({"allow incoming", packet(ALLOW_BT_INCOMING, p), {MSGID_K_BT_ALLOW_INCOMING}, {},
                         [](const Items& t, const Items&) {
                             const auto m = t[0].as<AllowIncomingMsg>();
                             EXPECT_STREQ(m.btAddress, "112233445566");
                             EXPECT_EQ(m.isAllow, 1);
                             EXPECT_EQ(m.result, 5);
                         }});
    }
    cases.push_back({"end discovery", packet(BT_END_DISCOVERY_ITERATION, BtEndDiscoveryPayload{4, 1}),
                     {MSGID_K_BT_END_DISCOVER_DEVICE}, {}, [](const Items& t, const Items&) {
                         const auto m = t[0].as<EndDiscoverMsg>();
                         EXPECT_EQ(m.iteration, 4u);
                         EXPECT_EQ(m.reason, 1);
                     }});
    // The support value decides the outcome: 1 gives available and checkSuccess of 1, 2 gives 0
    // for both, and 3 gives no message at all. The direction only selects the name.
    const auto support = [](uint32_t value, uint32_t direction) {
        auto p = zeroed<CarplayWirelessSupportPayload>();
        std::memcpy(p.address, kRaw, 6);
        p.support = value;
        p.direction = direction;
        return p;
    };
    cases.push_back({"carplay wireless supported, incoming", packet(CARPLAY_WIRELESS_SUPPORT, support(1, 1)),
                     {MSGID_K_WIRELESS_CAPABILITY}, {}, [](const Items& t, const Items&) {
                         const auto m = t[0].as<WirelessCapabilityMsg>();
                         EXPECT_EQ(m.service, 2u);
                         // Compares all 16 bytes, so the whole field has to be zero and not just
                         // its first character.
                         EXPECT_EQ(std::string(m.wlanIp, sizeof(m.wlanIp)), std::string(16, '\0'));
                         EXPECT_STREQ(m.name, "in");
                         EXPECT_STREQ(m.address, "11:22:33:44:55:66");
                         EXPECT_EQ(m.available, 1);
                         EXPECT_EQ(m.checkSuccess, 1);
                     }});
    // Direction 0x101 is 257, but only its low byte, 0x01, counts. The name is therefore the same
    // as for a direction of 1.
    cases.push_back({"carplay wireless not supported, outgoing", packet(CARPLAY_WIRELESS_SUPPORT, support(2, 0x101)),
                     {MSGID_K_WIRELESS_CAPABILITY}, {}, [](const Items& t, const Items&) {
                         const auto m = t[0].as<WirelessCapabilityMsg>();
                         EXPECT_STREQ(m.name, "in");  // the low byte is 1
                         EXPECT_EQ(m.available, 0);
                         EXPECT_EQ(m.checkSuccess, 0);
                     }});
    cases.push_back({"carplay wireless support above 2", packet(CARPLAY_WIRELESS_SUPPORT, support(3, 0)), {}, {}, nullptr});
    {
        auto p = zeroed<BtIncomingLimitPayload>();
        std::memcpy(p.address, kRaw, 6);
        std::memset(p.name, 'n', sizeof(p.name));
        p.isConnect = 0;
        cases.push_back({"incoming limit exceeded", packet(BT_INCOMING_LIMIT_EXCEED, p), {MSGID_K_BT_INCOMING}, {},
                         [](const Items& t, const Items&) {
                             const auto m = t[0].as<BtIncomingMsg>();
                             EXPECT_STREQ(m.btAddress, "11:22:33:44:55:66");
                             // The message carries the address twice: as text with the bytes
                             // reversed, and raw in the order of the packet.
                             EXPECT_EQ(0, std::memcmp(m.rawAddress, kRaw, 6));
                             EXPECT_EQ(m.isConnect, 0);
                         }});
    }
    {
        auto p = zeroed<Iap2UsbSerialPayload>();
        std::memset(p.address, 'a', sizeof(p.address));
        std::memset(p.serial, 's', sizeof(p.serial));
        cases.push_back({"iap2 usb serial with unterminated texts", packet(IAP2_USBSERIAL, p), {MSGID_K_IAP2_USB_SERIAL}, {},
                         [](const Items& t, const Items&) {
                             const auto m = t[0].as<Iap2UsbSerialMsg>();
                             // Both texts arrive without an end. The address is cut at 17
                             // characters, the length of six pairs with five colons, and the
                             // serial at 63.
                             EXPECT_EQ(std::string(m.btAddress), std::string(17, 'a'));
                             EXPECT_EQ(std::string(m.serial), std::string(63, 's'));
                         }});
    }
    {
        auto p = zeroed<Indicat_BT_Passkey_State>();
        std::memcpy(p.address, kRaw, 6);
        std::strcpy(p.name, "Phone");
        p.passkeyState = 7;
        cases.push_back({"passkey state", packet(BT_PASSKEY_STATE, p), {MSGID_K_BT_PASSKEY}, {},
                         [](const Items& t, const Items&) {
                             // The address is added as text beside the state record, whose name
                             // and passkey state must arrive unchanged.
                             const auto m = t[0].as<PasskeyStateMsg>();
                             EXPECT_STREQ(m.btAddress, "11:22:33:44:55:66");
                             EXPECT_STREQ(m.state.name, "Phone");
                             EXPECT_EQ(m.state.passkeyState, 7);
                         }});
    }
    return cases;
}

TEST_F(BtParserTest, EachPacketBecomesItsMessages)
{
    for (const SimpleCase& c : simpleCases()) {
        SCOPED_TRACE(c.name);
        deliver(IPC_PEER_BT, c.packet);
        const auto t = tarq();
        const auto a = app();
        // A mismatch ends the whole test, not just this case, because the checks below index into
        // these items.
        ASSERT_EQ(ids(t), c.tarq);
        ASSERT_EQ(ids(a), c.app);
        for (const Item& item : t) {
            EXPECT_EQ(item.type, kInternalMsgEventType);
            EXPECT_EQ(item.origin(), MSG_ORIGIN_KFRAME);
        }
        if (c.check) {
            c.check(t, a);
        }
    }
}

// Sizes are a lower bound: one byte less than the payload drops the packet, and surplus bytes at
// the end are ignored.
TEST_F(BtParserTest, APacketShorterThanItsPayloadIsDroppedAndALongerOneIsRead)
{
    for (const SimpleCase& c : simpleCases()) {
        SCOPED_TRACE(c.name);
        // A capture for each case, so that the line logged for one packet cannot satisfy the
        // expectation of the next.
        plumex::LogCapture log;
        deliver(IPC_PEER_BT, c.packet.substr(0, c.packet.size() - 1));
        EXPECT_TRUE(tarq().empty());
        EXPECT_TRUE(app().empty());
        // Cases such as the aborted device post nothing at full length either. For them this line
        // is the only proof that the short packet was dropped.
        EXPECT_THAT(log, zorv::test::Logged("is too short for interfaceId:")) << c.name;

        // Only the ids are compared here; the contents were checked with the exact size.
        deliver(IPC_PEER_BT, c.packet + std::string(16, '\x7f'));
        EXPECT_EQ(ids(tarq()), c.tarq);
        EXPECT_EQ(ids(app()), c.app);
    }
}

TEST_F(BtParserTest, PacketsWithoutAKnownIdOrTooShortForOneAreOnlyLogged)
{
    plumex::LogCapture log;
    // The id takes four bytes, so with three there is no id to look up, and the log can name the
    // length only.
    deliver(IPC_PEER_BT, bytesOf({0x34, 0x08, 0x00}));  // three bytes
    deliver(IPC_PEER_BT, packet(9999, BtResultPayload{0}));
    // Four bytes are enough to find the id, so this packet fails at the later size check and its
    // log line names the id.
    deliver(IPC_PEER_BT, packet(BT_FACTORY_SETTING, BtResultPayload{0}).substr(0, 4));  // the id alone
    EXPECT_TRUE(tarq().empty());
    EXPECT_TRUE(app().empty());
    EXPECT_THAT(log, zorv::test::Logged("len:3 is invalid or no str("));
    EXPECT_THAT(log, zorv::test::Logged("callback for interfaceId:9999 doesn't exist"));
    EXPECT_THAT(log, zorv::test::Logged("len:4 is too short for interfaceId:2127"));
}

// Fills every record whatever the count says, so that reading past the count would yield plausible
// records and be noticed. The index goes into the first raw byte, which is the last pair of the
// text: record 1 reads 11:22:33:44:55:01.
Indicate_Update_BT_Trust_Device trustList(int32_t count)
{
    auto list = zeroed<Indicate_Update_BT_Trust_Device>();
    list.count = count;
    for (int i = 0; i < kMaxListRecords; ++i) {
        std::memcpy(list.devices[i].address, kRaw, 6);
        list.devices[i].address[0] = static_cast<uint8_t>(i);
    }
    return list;
}

// The disconnection state decides whether a link loss follows: in these rows only state 2 adds
// one, while states 1 and 3 give the app message alone. The service type depends on the state
// together with the position of the codes. Under state 3, code 19 in first place gives HFP and in
// second place A2DP, yet the same pair 0,19 under state 1 gives HFP. Under state 2, 1,14 gives
// A2DP but 14,8 gives HFP.
TEST_F(BtParserTest, TrustedDevicesReportDisconnectionsAndLinkLosses)
{
    struct Case {
        uint8_t state, first, second;
        int32_t serviceType;
        bool linkLoss;
    } cases[] = {
        {2, 8, 0, E_SERVICE_TYPE_HFP, true},   {2, 14, 8, E_SERVICE_TYPE_HFP, true},
        {2, 1, 14, E_SERVICE_TYPE_A2DP, true}, {2, 1, 2, E_SERVICE_TYPE_HFP, true},
        {3, 19, 0, E_SERVICE_TYPE_HFP, false}, {3, 0, 19, E_SERVICE_TYPE_A2DP, false},
        {1, 0, 19, E_SERVICE_TYPE_HFP, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "state " << int(c.state) << " codes " << int(c.first) << "," << int(c.second));
        // Two records count, but only the second gets a state. Record 0 keeps state 0 and must
        // produce nothing, so exactly one app message is expected, and its address ending in 01
        // shows which record it came from.
        auto list = trustList(2);
        list.devices[1].disconnectionState = c.state;
        list.devices[1].firstServiceCode = c.first;
        list.devices[1].secondServiceCode = c.second;
        deliver(IPC_PEER_BT, packet(BT_TRUST_DEVICE, list));
        const auto t = tarq();
        const auto a = app();
        const std::vector<uint32_t> expected =
            c.linkLoss ? std::vector<uint32_t>{MSGID_K_BT_TRUST_DEVICE, MSGID_K_BT_LINK_LOSS}
                       : std::vector<uint32_t>{MSGID_K_BT_TRUST_DEVICE};
        ASSERT_EQ(ids(t), expected);
        const auto forwarded = t[0].as<TrustDeviceMsg>();
        // With a count in range the list is passed on byte for byte.
        EXPECT_EQ(0, std::memcmp(&forwarded.list, &list, sizeof(list)));
        ASSERT_EQ(ids(a), std::vector<uint32_t>{MSGID_APP_INDICATE_DEVICE_DISCONNECTION_INFO});
        const auto info = a[0].as<DisconnectionInfoMsg>();
        EXPECT_EQ(info.header.origin, MSG_ORIGIN_TARQ);
        EXPECT_EQ(std::string(info.deviceId, 8), std::string(8, '\0'));
        EXPECT_STREQ(info.btAddress, "11:22:33:44:55:01");
        EXPECT_EQ(info.serviceType, c.serviceType);
        // The app's result is one below the state: 2 becomes 1, 3 becomes 2 and 1 becomes 0.
        EXPECT_EQ(info.result, c.state - 1);
        if (c.linkLoss) {
            // The link loss names the same device as the app message, but without colons.
            EXPECT_STREQ(t[1].as<BtAddressMsg>().btAddress, "112233445501");
        }
    }
}

// The count comes from the packet and is signed. Zero and -5 must read no record, while 12 and the
// largest 32-bit value must stop at kMaxListRecords.
TEST_F(BtParserTest, TrustedDeviceCountsOutsideTheRecordsAreClamped)
{
    for (int32_t count : {0, -5, 12, 0x7fffffff}) {
        SCOPED_TRACE(count);
        auto list = trustList(count);
        // State 2 makes each record that is read produce one link loss and one app message, so the
        // queue sizes tell how many records were visited.
        for (Trust_Device& record : list.devices) {
            record.disconnectionState = 2;
        }
        deliver(IPC_PEER_BT, packet(BT_TRUST_DEVICE, list));
        const std::size_t read = count > 0 ? kMaxListRecords : 0;
        const auto t = tarq();
        ASSERT_EQ(t.size(), 1 + read);  // the list, then one link loss per record read
        // The forwarded list holds the corrected count, not the received one: -5 arrives as 0.
        // Receivers can use it as their loop bound.
        EXPECT_EQ(t[0].as<TrustDeviceMsg>().list.count, static_cast<int32_t>(read));
        EXPECT_EQ(app().size(), read);
    }
}

// The steps build on each other, since each packet is compared with the state the one before it
// left; their order matters. In the flags, bit 0 is reconnect and bit 1 is functional.
TEST_F(BtParserTest, SwitchStateIsPassedOnOnlyWhenItChanges)
{
    const auto state = [](uint32_t status, uint8_t flags) { return packet(BT_SWITCH_STATE, BtSwitchStatePayload{status, flags}); };
    deliver(IPC_PEER_BT, state(eBT_SWITCH_ON, 0x03));  // reconnect, functional
    auto t = tarq();
    auto a = app();
    // The stored state starts as off and not alive, so the first packet changes both and gives two
    // messages. The app queue hears of the switch state only.
    ASSERT_EQ(ids(t), (std::vector<uint32_t>{MSGID_K_BT_STATE, MSGID_K_BT_ALIVE}));
    EXPECT_EQ(t[0].as<Uint32Msg>().value, E_BT_STATE_ON_BY_USER);
    EXPECT_EQ(t[1].as<Uint8Msg>().value, 1);
    ASSERT_EQ(ids(a), std::vector<uint32_t>{MSGID_APP_UPDATE_BT_STATE});
    EXPECT_EQ(a[0].origin(), MSG_ORIGIN_APP);
    EXPECT_EQ(a[0].as<Int32Msg>().value, static_cast<int32_t>(E_BT_STATE_ON_BY_USER));

    // The same packet again: neither value changes, so both queues stay empty.
    deliver(IPC_PEER_BT, state(eBT_SWITCH_ON, 0x03));
    EXPECT_TRUE(tarq().empty());
    EXPECT_TRUE(app().empty());

    // Flags 0x02 clear reconnect but keep functional. The state moves from on by user to on, while
    // the alive flag stays set and is not reported again.
    deliver(IPC_PEER_BT, state(eBT_SWITCH_ON, 0x02));  // ON without reconnect: a change to ON
    EXPECT_EQ(ids(tarq()), std::vector<uint32_t>{MSGID_K_BT_STATE});
    EXPECT_EQ(ids(app()), std::vector<uint32_t>{MSGID_APP_UPDATE_BT_STATE});
    // Status 7 yields no state message on either queue. Flags 0x00 turn alive from true to false,
    // which is a change of its own and is still reported.
    deliver(IPC_PEER_BT, state(7, 0x00));  // invalid status; the alive flag still counts
    EXPECT_EQ(ids(tarq()), std::vector<uint32_t>{MSGID_K_BT_ALIVE});
    EXPECT_TRUE(app().empty());
}

// This answer leaves the process: it goes to the other peers over IPC, chosen by their codings,
// and puts nothing on the first in-process queue.
TEST_F(BtParserTest, HeadUnitAddressGoesToTheTechnologiesNotCodedOff)
{
    jorn::test::Peer aa(IPC_PEER_ANDROIDAUTO), cp(IPC_PEER_CARPLAY), ml(IPC_PEER_MIRRORLINK), cl(IPC_PEER_CARLIFE),
        hc(IPC_PEER_HICAR);
    // Raw addresses are reversed, so byte 0 becomes the last pair of the text. Giving each packet
    // its own value there tells the three deliveries apart.
    const auto addressPacket = [](uint8_t last) {
        BtHeadAddressPayload p{};
        std::memcpy(p.address, kRaw, 6);
        p.address[0] = last;
        return packet(BT_RESPONSE_GET_HEAD_ADDRESS, p);
    };
    const auto expectAddress = [](jorn::test::Peer& peer, const char* text) {
        const auto received = peer.next();
        ASSERT_TRUE(received.has_value());
        EXPECT_EQ(received->source, IPC_PEER_QLM);
        // Starts from zeros because the whole packet is compared, including the bytes behind the
        // text.
        HeadUnitAddressPacket expected{};
        expected.id = BT_RESPONSE_GET_HEAD_ADDRESS;
        std::strcpy(expected.address, text);
        EXPECT_EQ(received->bytes, bytesOf(expected));
    };
    // No coding yet: every technology but HiCar.
    deliver(IPC_PEER_BT, addressPacket(0x01));
    // Taking one packet from each of these peers also empties their queues for the count at the
    // end.
    for (auto* peer : {&aa, &cp, &ml, &cl}) {
        expectAddress(*peer, "11:22:33:44:55:01");
    }
    // Every coding OFF: nobody; then CarPlay ON: CarPlay alone gets the next address.
    codeAll(0x00, 0x00, 0x00);
    deliver(IPC_PEER_BT, addressPacket(0x02));
    codeAll(0x04, 0x00, 0x00);
    deliver(IPC_PEER_BT, addressPacket(0x03));
    // The next packet waiting must be the one ending in 03. Had the address ending in 02 been sent
    // while everything was coded off, it would be found here first.
    expectAddress(cp, "11:22:33:44:55:03");
    EXPECT_TRUE(tarq().empty());
    // The first round was already read, so anything waiting now would be a second or third address
    // sent to a peer coded off, or any address at all for HiCar.
    EXPECT_EQ(aa.waiting() + ml.waiting() + cl.waiting() + hc.waiting(), 0u);
}

} // namespace
} // namespace mesquite::test
