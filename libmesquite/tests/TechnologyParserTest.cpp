// Tests of TechnologyParser.
#include "testsupport/LogMatchers.h"
#include "libmesquite/include/AppMessages.h"
#include "libmesquite/include/TarqMessages.h"
#include "libmesquite/include/TechnologyPackets.h"
#include "libmesquite/tests/KFrameFixture.h"
#include "platform/plumex/LogCapture.h"

namespace mesquite::test {
namespace {

using namespace qlm;

// Sends packets of the projection technologies through the whole frame, which picks the parser by
// sender id, and checks what lands in the daemon's and the adaptor's queue. The table from cases()
// serves two tests: one delivers each packet whole, the other cuts and pads it, so a new row must
// hold for both. Several builders fill text fields to the last byte without a terminator, which
// puts the parsers' bounded copies to the test. A test runs its rows against one frame, so state
// such as the ready marks carries over from row to row.
class TechnologyParserTest : public KFrameTest {};

template <typename T>
T record(int32_t id)
{
    T r;
    // Clears padding as well as fields, so the packet's bytes are fully defined and text fields
    // that are filled in part end with a zero.
    std::memset(&r, 0, sizeof(r));
    r.id = id;
    return r;
}

// An id longer than its field is cut to it, and one that fills the field has no terminator. The
// name field is full of 'n', so a copy that misses its bound shows up in the result.
std::string connectPacket(const char* id, int32_t service, int32_t result)
{
    auto p = record<PontiloConnectPacket>(PONTILO_CONNECT);
    std::memcpy(p.deviceId, id, std::min(std::strlen(id), sizeof(p.deviceId)));
    std::memset(p.name, 'n', sizeof(p.name));  // unterminated
    p.serviceType = service;
    p.result = result;
    return bytesOf(p);
}

// Service 0 is where the technologies differ: MirrorLink still reports the disconnect, while
// CarLife and HiCar drop it.
std::string disconnectPacket(int32_t service)
{
    auto p = record<PontiloDisconnectPacket>(PONTILO_DISCONNECT);
    std::memcpy(p.deviceId, "D001", 4);
    p.serviceType = service;
    p.result = 2;
    return bytesOf(p);
}

// Used for both enabling and disabling Bluetooth. The address is six raw bytes here, which the
// parser turns into the text 112233445566.
std::string btAddressPacket(int32_t id)
{
    auto p = record<PontiloBtAddressPacket>(id);
    std::memcpy(p.deviceId, "ABCDE", 5);  // unterminated
    const uint8_t raw[6] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
    std::memcpy(p.address, raw, 6);
    return bytesOf(p);
}

// Four bytes with no payload; the short-packet test relies on this size to tell these packets from
// the others.
std::string idOnly(int32_t id)
{
    return std::string(reinterpret_cast<const char*>(&id), sizeof(id));
}

// Carries no technology code, so the parser has to take it from the sender. Unlike the address in
// btAddressPacket(), this one is already text.
std::string lastNaviPacket()
{
    auto p = record<SetLastNaviPacket>(SET_LAST_NAVI);
    std::memcpy(p.deviceId, "D002", 4);
    std::strcpy(p.address, "11:22:33:44:55:66");
    std::strcpy(p.serial, "SER");
    p.lastUsedNavi = 2;
    return bytesOf(p);
}

std::string upnpPacket()
{
    auto p = record<PontiloUpnpDevicePacket>(PONTILO_RESPONSE_UPNP_DEVICE);
    std::strcpy(p.wlanIp, "10.0.0.7");
    std::strcpy(p.upnpName, "Phone");
    p.available = 1;
    p.serviceType = 8;
    std::strcpy(p.wifiMac, "aa:bb:cc:dd:ee:ff");
    return bytesOf(p);
}

// The two lists are the ids each queue must hold after this packet, in push order; an empty list
// means nothing may arrive there.
struct Case {
    const char* name;
    unsigned short peer;
    std::string packet;
    std::vector<uint32_t> tarq;
    std::vector<uint32_t> app;
};

// The order of the rows matters: "HC ready" comes after the ready rows of Android Auto, CarPlay
// and CarLife, so the announcement that the services are ready falls on it. Placed elsewhere, the
// special case in the first test would no longer fit.
std::vector<Case> cases()
{
    const std::vector<uint32_t> none;
    return {
        {"AA connect", IPC_PEER_ANDROIDAUTO, connectPacket("D001", 5, 0), none, {MSGID_APP_INDICATE_AA_CONNECTED}},
        {"AA ready", IPC_PEER_ANDROIDAUTO, idOnly(PONTILO_HMI_READY), {MSGID_K_REGISTER_SERVICE}, none},
        {"AA last navi", IPC_PEER_ANDROIDAUTO, lastNaviPacket(), {MSGID_K_LAST_USED_NAVI}, none},
        {"AA driving", IPC_PEER_ANDROIDAUTO, bytesOf(PontiloDrivingStatusPacket{PONTILO_DRIVING_STATUS, 1}),
         {MSGID_K_DRIVING_INFO}, none},
        {"AA disconnect is unknown", IPC_PEER_ANDROIDAUTO, disconnectPacket(5), none, none},
        {"CP iap2 serial", IPC_PEER_CARPLAY, idOnly(IAP2_USBSERIAL) + std::string(82, 'x'), {MSGID_K_IAP2_USB_SERIAL},
         none},
        {"CP emergency result", IPC_PEER_CARPLAY, bytesOf(EmergencyCallResultPacket{EMERGENCY_CALL_RESULT, 0}),
         {MSGID_K_POWER_HW_MUTE_PIN}, none},
        {"CP ready", IPC_PEER_CARPLAY, idOnly(PONTILO_HMI_READY), {MSGID_K_REGISTER_SERVICE}, none},
        {"CP last navi", IPC_PEER_CARPLAY, lastNaviPacket(), {MSGID_K_LAST_USED_NAVI}, none},
        {"CP connect is unknown", IPC_PEER_CARPLAY, connectPacket("D001", 3, 0), none, none},
        {"ML connect", IPC_PEER_MIRRORLINK, connectPacket("D001", 7, 0), {MSGID_K_CON_DONE}, none},
        {"ML disconnect without service", IPC_PEER_MIRRORLINK, disconnectPacket(0), {MSGID_K_DISCON_DONE}, none},
        {"ML bt connect", IPC_PEER_MIRRORLINK, btAddressPacket(PONTILO_BT_CONNECT), {MSGID_K_BT_MAC}, none},
        {"ML ready to connect", IPC_PEER_MIRRORLINK, idOnly(PONTILO_ML_READY_TO_CONNECT), {MSGID_K_REGISTER_SERVICE},
         none},
        {"ML activate status", IPC_PEER_MIRRORLINK, bytesOf(PontiloActivateStatusPacket{PONTILO_ACTIVATE_STATUS, 1}),
         none, none},
        {"CL connect", IPC_PEER_CARLIFE, connectPacket("D001", 9, 0), {MSGID_K_CON_DONE}, none},
        {"CL disconnect", IPC_PEER_CARLIFE, disconnectPacket(9), {MSGID_K_DISCON_DONE}, none},
        {"CL disconnect without service", IPC_PEER_CARLIFE, disconnectPacket(0), none, none},
        {"CL bt connect", IPC_PEER_CARLIFE, btAddressPacket(PONTILO_BT_CONNECT), {MSGID_K_BT_MAC}, none},
        {"CL upnp device", IPC_PEER_CARLIFE, upnpPacket(), {MSGID_K_WIRELESS_CAPABILITY}, none},
        {"CL ready", IPC_PEER_CARLIFE, idOnly(PONTILO_HMI_READY), {MSGID_K_REGISTER_SERVICE}, none},
        {"HC connect", IPC_PEER_HICAR, connectPacket("D001", 13, 1), {MSGID_K_CON_DONE}, none},
        {"HC disconnect without service", IPC_PEER_HICAR, disconnectPacket(0), none, none},
        {"HC bt disable", IPC_PEER_HICAR, btAddressPacket(PONTILO_BT_DISABLE), {MSGID_K_BT_DISABLE}, none},
        {"HC emergency result", IPC_PEER_HICAR, bytesOf(EmergencyCallResultPacket{EMERGENCY_CALL_RESULT, 0}),
         {MSGID_K_POWER_HW_MUTE_PIN}, none},
        {"HC last navi is unknown", IPC_PEER_HICAR, lastNaviPacket(), none, none},
        {"HC ready", IPC_PEER_HICAR, idOnly(PONTILO_HMI_READY), {MSGID_K_REGISTER_SERVICE}, none},
    };
}

TEST_F(TechnologyParserTest, EachTechnologyTranslatesItsOwnPackets)
{
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        deliver(c.peer, c.packet);
        EXPECT_EQ(ids(tarq()), c.tarq);
        // Draining empties the queue, so the result is kept for whichever branch checks it.
        const auto a = app();
        // The fourth of the four ready technologies also announces the services ready.
        if (std::string(c.name) == "HC ready") {
            EXPECT_EQ(ids(a), (std::vector<uint32_t>{MSGID_APP_INDICATE_SERVICES_READY}));
        } else {
            EXPECT_EQ(ids(a), c.app);
        }
    }
}

TEST_F(TechnologyParserTest, AShortPacketIsDroppedAndAPaddedOneIsRead)
{
    for (const Case& c : cases()) {
        // Cutting an id-only packet would damage the id itself; that case follows after the loop.
        // Skipping these rows also keeps the ready notices out, so no announcement disturbs the
        // expected app lists.
        if (c.packet.size() <= 4) {
            continue;
        }
        SCOPED_TRACE(c.name);
        // One byte less than the record is already too short, so no message may be built from the
        // part that did arrive.
        deliver(c.peer, c.packet.substr(0, c.packet.size() - 1));
        EXPECT_TRUE(tarq().empty());
        EXPECT_TRUE(app().empty());
        // The HiCar service sends every packet in a 4,100-byte buffer.
        std::string padded = c.packet;
        padded.resize(4100, '\0');
        deliver(c.peer, padded);
        EXPECT_EQ(ids(tarq()), c.tarq);
        EXPECT_EQ(ids(app()), c.app);
    }
    // Capturing starts after the loop, so the texts below come from these two deliveries and not
    // from the cut packets above.
    plumex::LogCapture log;
    deliver(IPC_PEER_CARLIFE, idOnly(PONTILO_HMI_READY).substr(0, 3));
    // The pointer is valid even here, so it is the length of 0 that gets the packet refused.
    deliver(IPC_PEER_ANDROIDAUTO, "");
    EXPECT_THAT(log, zorv::test::Logged("len(3) is invalid or no str("));
    EXPECT_THAT(log, zorv::test::Logged("or clMsg("));
    EXPECT_THAT(log, zorv::test::Logged("or aaMsg("));
    EXPECT_TRUE(tarq().empty());
}

TEST_F(TechnologyParserTest, FieldsAreCopiedWithinTheirBounds)
{
    // The five id characters fill the field without a terminator, so the two 'n' in the result
    // come from the name that follows it.
    deliver(IPC_PEER_ANDROIDAUTO, connectPacket("ABCDE", 5, 0));
    auto a = app();
    ASSERT_EQ(a.size(), 1u);
    // The Android Auto result may carry up to 7 characters of id.
    EXPECT_STREQ(a[0].as<DeviceIdMsg>().deviceId, "ABCDEnn");
    // Goes to the adaptor's queue but bears the TARQ origin, unlike the power state update, which
    // bears the APP origin.
    EXPECT_EQ(a[0].origin(), MSG_ORIGIN_TARQ);

    deliver(IPC_PEER_MIRRORLINK, connectPacket("ABCDE", 7, 3));
    auto t = tarq();
    ASSERT_EQ(t.size(), 1u);
    const auto con = t[0].as<ConnectDoneMsg>();
    // Here the id is cut to four characters and a terminator, and the name to 31 and a terminator.
    EXPECT_STREQ(con.deviceId, "ABCD");
    EXPECT_EQ(std::string(con.name), std::string(31, 'n'));
    EXPECT_EQ(con.service, 7);
    EXPECT_EQ(con.result, 3);

    deliver(IPC_PEER_CARLIFE, btAddressPacket(PONTILO_BT_CONNECT));
    t = tarq();
    ASSERT_EQ(t.size(), 1u);
    EXPECT_STREQ(t[0].as<DeviceBtMacMsg>().deviceId, "ABCD");
    EXPECT_STREQ(t[0].as<DeviceBtMacMsg>().btAddress, "112233445566");

    deliver(IPC_PEER_CARLIFE, upnpPacket());
    t = tarq();
    ASSERT_EQ(t.size(), 1u);
    const auto cap = t[0].as<WirelessCapabilityMsg>();
    EXPECT_EQ(cap.service, 8u);
    EXPECT_STREQ(cap.wlanIp, "10.0.0.7");
    EXPECT_STREQ(cap.name, "Phone");
    EXPECT_STREQ(cap.address, "aa:bb:cc:dd:ee:ff");
    EXPECT_EQ(cap.available, 1);
    // No field filled by upnpPacket() corresponds to this one; the parser sets it.
    EXPECT_EQ(cap.checkSuccess, 1);

    deliver(IPC_PEER_CARPLAY, lastNaviPacket());
    t = tarq();
    ASSERT_EQ(t.size(), 1u);
    const auto navi = t[0].as<LastUsedNaviMsg>();
    // Derived from the sender: 4 is also the code that CarPlay's ready notice registers with.
    EXPECT_EQ(navi.technology, 4u);
    EXPECT_STREQ(navi.deviceId, "D002");
    EXPECT_STREQ(navi.btAddress, "11:22:33:44:55:66");
    EXPECT_STREQ(navi.serial, "SER");
    EXPECT_EQ(navi.lastUsedNavi, 2);
}

TEST_F(TechnologyParserTest, ServicesReadyWhenTheFourTechnologiesHaveAnnouncedThemselves)
{
    // Not the order of the table: what counts is that the four have reported, not in which
    // sequence.
    const unsigned short order[] = {IPC_PEER_HICAR, IPC_PEER_CARLIFE, IPC_PEER_ANDROIDAUTO};
    for (unsigned short peer : order) {
        deliver(peer, idOnly(PONTILO_HMI_READY));
    }
    deliver(IPC_PEER_MIRRORLINK, idOnly(PONTILO_ML_READY_TO_CONNECT));  // does not count
    EXPECT_TRUE(app().empty());
    deliver(IPC_PEER_CARPLAY, idOnly(PONTILO_HMI_READY));
    auto a = app();
    ASSERT_EQ(ids(a), std::vector<uint32_t>{MSGID_APP_INDICATE_SERVICES_READY});
    EXPECT_EQ(a[0].bytes.size(), sizeof(BaseMsg));
    const auto t = tarq();
    // Five, because MirrorLink's notice registers its service too, although it does not count
    // towards the announcement.
    ASSERT_EQ(t.size(), 5u);
    // In order of delivery: HiCar 10, CarLife 6, Android Auto 3, MirrorLink 5, CarPlay 4.
    const uint32_t codes[] = {10, 6, 3, 5, 4};
    for (std::size_t i = 0; i < t.size(); ++i) {
        EXPECT_EQ(t[i].as<Uint32Msg>().value, codes[i]);
    }
    // A further ready announces it again.
    deliver(IPC_PEER_ANDROIDAUTO, idOnly(PONTILO_HMI_READY));
    // The four marks stay set after the first announcement, so a single further notice is enough.
    EXPECT_EQ(ids(app()), std::vector<uint32_t>{MSGID_APP_INDICATE_SERVICES_READY});
}

} // namespace
} // namespace mesquite::test
