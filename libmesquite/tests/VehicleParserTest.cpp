// Tests of VehicleParser.
#include "testsupport/LogMatchers.h"
#include "testsupport/ScopedSetting.h"
#include "libmesquite/include/AppMessages.h"
#include "libmesquite/include/TarqMessages.h"
#include "libmesquite/include/TechnologyPackets.h"
#include "libmesquite/include/VehiclePackets.h"
#include "libmesquite/tests/KFrameFixture.h"
#include "platform/plumex/LogCapture.h"

#include <cstdlib>

namespace mesquite::test {
namespace {

using namespace qlm;

// Sends packets of the vehicle's services through the frame and checks three results: the raw copy
// on the USB queue, the translated messages on the daemon's and the adaptor's queue, and the
// packets sent out to other peers. Small builders lay out the bytes by position, so an argument's
// place in the list is its offset in the packet. The frame keeps the vehicle's state between
// packets, so what a packet produces depends on those before it, and the order of deliveries
// within a test matters. Tests that expect an outgoing packet open the receiving peer before they
// deliver.
class VehicleParserTest : public KFrameTest {};

// Seven bytes with the four values at index 3 to 6; a packet of six is refused as cut short.
std::string powerState(uint8_t state, uint8_t event, uint8_t mmi, uint8_t mmiEvent)
{
    return bytesOf({0x83, 0x91, 0x01, state, event, mmi, mmiEvent});
}

// Eight bytes; just the last one varies, so a different outcome between two such packets is due to
// comfort ready.
std::string clamps(uint8_t comfortReady)
{
    return bytesOf({0x83, 0x91, 0x03, 1, 0, 1, 0, comfortReady});
}

// The pin is at index 6, the last byte, so cutting one byte removes the very value to be reported.
std::string muteCall(uint8_t pin)
{
    return bytesOf({0x83, 0x91, 0x91, 0, 0, 0, pin});
}

TEST_F(VehicleParserTest, PowerPacketsAreForwardedRawThenTranslated)
{
    // MMI ON: power stays available (it starts so): only the power state reaches the adaptor.
    deliver(IPC_PEER_POWER, powerState(1, 2, 9, 0));
    auto u = usb();
    ASSERT_EQ(u.size(), 1u);
    // A raw copy carries its sender's id as type, which tells the reader of the queue whose format
    // the bytes have.
    EXPECT_EQ(u[0].type, IPC_PEER_POWER);
    EXPECT_EQ(u[0].bytes, powerState(1, 2, 9, 0));
    auto a = app();
    ASSERT_EQ(ids(a), std::vector<uint32_t>{MSGID_APP_UPDATE_POWER_STATE});
    EXPECT_EQ(a[0].origin(), MSG_ORIGIN_APP);
    EXPECT_EQ(a[0].as<Int32Msg>().value, 1);
    EXPECT_TRUE(tarq().empty());

    // The same again still updates the adaptor.
    deliver(IPC_PEER_POWER, powerState(1, 2, 9, 0));
    // The power state goes out on each packet, whereas the daemon hears of power when its
    // availability changes.
    EXPECT_EQ(app().size(), 1u);

    // Standby without comfort ready: power is no longer available.
    deliver(IPC_PEER_POWER, powerState(2, 2, 8, 0));
    auto t = tarq();
    ASSERT_EQ(ids(t), std::vector<uint32_t>{MSGID_K_POWER_STATE});
    EXPECT_EQ(t[0].as<Uint8Msg>().value, 0);
    // Discards the adaptor's update from the same packet.
    app();
    // Comfort ready in standby makes it available again.
    deliver(IPC_PEER_POWER, clamps(1));
    t = tarq();
    ASSERT_EQ(ids(t), std::vector<uint32_t>{MSGID_K_POWER_STATE});
    EXPECT_EQ(t[0].as<Uint8Msg>().value, 1);
    deliver(IPC_PEER_POWER, clamps(1));
    // Comfort ready was 1 already, so availability did not change and the daemon is not told
    // again.
    EXPECT_TRUE(tarq().empty());
}

TEST_F(VehicleParserTest, TheMutePinIsReportedToTheDaemonAndTheBluetoothService)
{
    // Opened before the first delivery, as the indicator is sent to it while deliver() runs.
    jorn::test::Peer bt(IPC_PEER_BT);
    deliver(IPC_PEER_POWER, muteCall(1));
    auto t = tarq();
    ASSERT_EQ(ids(t), std::vector<uint32_t>{MSGID_K_POWER_HW_MUTE_PIN});
    EXPECT_EQ(t[0].as<HwMutePinMsg>().pinState, 1);
    // Tells the daemon that the pin came from the power manager; the report at the end of this
    // test, set off by CarPlay, has 0 here.
    EXPECT_EQ(t[0].as<HwMutePinMsg>().fromPower, 1);
    auto sent = bt.next();
    ASSERT_TRUE(sent.has_value());
    // The last field follows the pin: 11 while it is 1, and 0 once it is back at 0.
    EXPECT_EQ(sent->bytes, bytesOf(EmergencyCallIndicatorPacket{EMERGENCY_CALL_INDICATOR, 1, 11}));

    // The pin is cached, so the same value again is no news for the daemon.
    deliver(IPC_PEER_POWER, muteCall(1));
    EXPECT_TRUE(tarq().empty());
    deliver(IPC_PEER_POWER, muteCall(0));
    EXPECT_EQ(tarq().size(), 1u);
    // A packet sent for the repeated pin would be read here first, so this also shows that the
    // repeat sent none.
    sent = bt.next();
    ASSERT_TRUE(sent.has_value());
    EXPECT_EQ(sent->bytes, bytesOf(EmergencyCallIndicatorPacket{EMERGENCY_CALL_INDICATOR, 0, 0}));

    // An emergency-call result reports the cached pin with source 0.
    deliver(IPC_PEER_CARPLAY, bytesOf(EmergencyCallResultPacket{EMERGENCY_CALL_RESULT, 0}));
    t = tarq();
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].as<HwMutePinMsg>().pinState, 0);
    EXPECT_EQ(t[0].as<HwMutePinMsg>().fromPower, 0);
}

TEST_F(VehicleParserTest, ShortOrForeignVehiclePacketsProduceNoMessage)
{
    // The cut rows miss their full length by one byte, the tightest case for a length check: 6 of
    // 7 for the power state, 7 of 8 for the clamps, 12 of 13 for the door and 10 of 11 for the
    // coding.
    struct Case {
        const char* name;
        unsigned short peer;
        std::string packet;
        // Whether a raw copy is still expected on the USB queue. Forwarding does not depend on
        // parsing: power, diagnosis and media packets are passed on even when they are empty or
        // malformed, while CAN packets are not.
        bool forwarded;
    } cases[] = {
        {"empty power packet", IPC_PEER_POWER, "", true},
        {"power command of another kind", IPC_PEER_POWER, bytesOf({0x83, 0x92, 0x01, 1, 1, 1, 1}), true},
        {"power state cut short", IPC_PEER_POWER, powerState(1, 2, 9, 0).substr(0, 6), true},
        {"clamps cut short", IPC_PEER_POWER, clamps(1).substr(0, 7), true},
        {"mute pin cut short", IPC_PEER_POWER, muteCall(1).substr(0, 6), true},
        {"unknown power kind", IPC_PEER_POWER, bytesOf({0x83, 0x91, 0x07, 0, 0, 0, 0, 0}), true},
        {"CAN header only", IPC_PEER_CAN, bytesOf({0x83, 0x50, 0x10, 0x0A}), false},
        {"CAN door cut short", IPC_PEER_CAN, bytesOf({0x83, 0x50, 0x10, 0x0A, 0xFF, 0, 0x3D, 0, 0xFF, 1, 1, 1}), false},
        {"CAN other header", IPC_PEER_CAN, bytesOf({0x83, 0x51, 0x10, 0x0A, 0xFF, 0, 0x3D, 0, 0xFF, 1, 1, 1, 1}), false},
        {"diagnosis too short", IPC_PEER_DIAG, bytesOf({0x83, 0x60, 0x22, 0x05}), true},
        {"connectivity coding cut short", IPC_PEER_DIAG, connectivityCoding(0, 0x55, 0).substr(0, 10), true},
        {"routine with another value", IPC_PEER_DIAG, bytesOf({0x83, 0x60, 0x31, 0x01, 0x6F, 0x02}), true},
        {"routine cut short", IPC_PEER_DIAG, bytesOf({0x83, 0x60, 0x31, 0x01, 0x6F}), true},
        {"media too short", IPC_PEER_MEDIA, std::string(19, '\0'), true},
        {"media name cut short", IPC_PEER_MEDIA, bytesOf({0, 0, 0, 0, 7, 0, 0, 0}) + std::string(331, 'x'), true},
        {"media unknown command", IPC_PEER_MEDIA, bytesOf({0, 0, 0, 0, 9, 0, 0, 0}) + std::string(400, 'x'), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        deliver(c.peer, c.packet);
        EXPECT_TRUE(tarq().empty());
        EXPECT_TRUE(app().empty());
        const auto u = usb();
        // Must be fatal: with an empty queue the access to u[0] below would be out of bounds.
        ASSERT_EQ(u.size(), c.forwarded ? 1u : 0u);
        if (c.forwarded) {
            EXPECT_EQ(u[0].type, c.peer);
            EXPECT_EQ(u[0].bytes, c.packet);
        }
    }
}

// Thirteen bytes with the driver's door at index 9 and the other three doors at 0.
std::string door(uint8_t driverDoor)
{
    return bytesOf({0x83, 0x50, 0x10, 0x0A, 0xFF, 0, 0x3D, 0, 0xFF, driverDoor, 0, 0, 0});
}

TEST_F(VehicleParserTest, ADoorThatChangesWhilePowerIsAvailableTriggersReconnection)
{
    deliver(IPC_PEER_CAN, door(1));
    auto t = tarq();
    ASSERT_EQ(ids(t), std::vector<uint32_t>{MSGID_K_TRIGGER_DOOR});
    // A bare header: the message says that some door changed, not which one.
    EXPECT_EQ(t[0].bytes.size(), sizeof(BaseMsg));
    deliver(IPC_PEER_CAN, door(1));
    EXPECT_TRUE(tarq().empty());
    EXPECT_TRUE(usb().empty());  // CAN packets are not forwarded

    // Power gone: the change is stored, nothing is pushed, also not for the same doors again.
    deliver(IPC_PEER_POWER, powerState(2, 0, 8, 0));  // standby without comfort ready
    EXPECT_EQ(ids(tarq()), std::vector<uint32_t>{MSGID_K_POWER_STATE});
    app();
    deliver(IPC_PEER_CAN, door(0));
    deliver(IPC_PEER_CAN, door(0));
    EXPECT_TRUE(tarq().empty());
    // The second door signal.
    deliver(IPC_PEER_POWER, powerState(1, 0, 9, 0));
    // Drops the message that power is available again, so the door's id stands alone below.
    tarq();
    // The stored doors are all 0 by now, so the single 1 at index 15 is the change that triggers.
    deliver(IPC_PEER_CAN, bytesOf({0x83, 0x50, 0x10, 0x0A, 0, 0, 3, 0xDB, 0xFF, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0}));
    EXPECT_EQ(ids(tarq()), std::vector<uint32_t>{MSGID_K_TRIGGER_DOOR});
}

TEST_F(VehicleParserTest, CodingsAreSummarisedForTheDaemonTheAdaptorAndTheWirelessServices)
{
    jorn::test::Peer bt(IPC_PEER_BT), aa(IPC_PEER_ANDROIDAUTO);
    // CarPlay ON, Android Auto ON, CarLife ON over Wi-Fi (stored USB only), MirrorLink ON
    // (stored OFF); Bluetooth available. HiCar still missing: no summary for the adaptor.
    const uint8_t projection = 0x01 | 0x04 | 0x10 | 0x40;
    // The projection byte is 0x55, which packs the four codings of 1 into one byte; the first
    // argument is the Wi-Fi part and the last the Bluetooth part.
    deliver(IPC_PEER_DIAG, connectivityCoding(0x01, projection, 0x08));
    auto t = tarq();
    ASSERT_EQ(ids(t), std::vector<uint32_t>{MSGID_K_DIAG_STATUS});
    auto diag = t[0].as<DiagStatusMsg>();
    EXPECT_EQ(diag.carplay, 1);
    EXPECT_EQ(diag.androidAuto, 1);
    EXPECT_EQ(diag.mirrorlink, 0);
    // Coding 1 together with Wi-Fi 1 is stored as USB only, which is 2, the same result as
    // SetDiagCL(1, 1) in QlmKInfoTest.
    EXPECT_EQ(diag.carlife, 2);
    // 4 stands for a coding that has not come in yet; the HiCar record follows in the next packet.
    EXPECT_EQ(diag.hicar, 4);
    EXPECT_EQ(diag.bluetooth, 4);  // the deactivation has not arrived
    // The daemon gets its status at once, gaps included, while the adaptor's summary waits until
    // the projection codings are complete.
    EXPECT_TRUE(app().empty());
    EXPECT_EQ(usb().size(), 1u);

    deliver(IPC_PEER_DIAG, hicarCoding(2));
    t = tarq();
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].as<DiagStatusMsg>().hicar, 3);  // 2 is wireless only
    auto a = app();
    ASSERT_EQ(ids(a), std::vector<uint32_t>{MSGID_APP_UPDATE_DIAG_STATUS});
    const auto summary = a[0].as<DiagStatusAppMsg>();
    EXPECT_EQ(summary.carplay, 1);
    EXPECT_EQ(summary.androidAuto, 1);
    EXPECT_EQ(summary.mirrorlink, 0);
    EXPECT_EQ(summary.carlife, 2);
    EXPECT_EQ(summary.hicar, 3);

    // Bluetooth deactivation ON with Bluetooth available: the Bluetooth coding becomes ON.
    deliver(IPC_PEER_DIAG, bytesOf({0x83, 0x60, 0x22, 0x0B, 0x33, 1}));
    t = tarq();
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].as<DiagStatusMsg>().bluetooth, 1);
    // Unlike the connectivity coding below, a repeated deactivation is not reported again.
    deliver(IPC_PEER_DIAG, bytesOf({0x83, 0x60, 0x22, 0x0B, 0x33, 1}));
    EXPECT_TRUE(tarq().empty());

    // The same connectivity coding again still pushes the summaries and the activation; the
    // band is not known yet, so a coding of exactly ON is active.
    deliver(IPC_PEER_DIAG, connectivityCoding(0x01, projection, 0x08));
    EXPECT_EQ(ids(tarq()), std::vector<uint32_t>{MSGID_K_DIAG_STATUS});
    EXPECT_EQ(ids(app()), std::vector<uint32_t>{MSGID_APP_UPDATE_DIAG_STATUS});
    auto sent = bt.next();
    ASSERT_TRUE(sent.has_value());
    // The flags after the id start with CarPlay and Android Auto; both have the coding 1, so both
    // are 1.
    EXPECT_EQ(sent->bytes, bytesOf(WirelessActivationPacket{eSERVICE_INDICATE_PONTILO_STATE, 1, 1, 0, 0}));
    sent = aa.next();
    ASSERT_TRUE(sent.has_value());
    // The same flags go to both services, each under an id of its own.
    EXPECT_EQ(sent->bytes, bytesOf(WirelessActivationPacket{PONTILO_WIRELESS_ACTIVATION, 1, 1, 0, 0}));

    // With the band 2.4 GHz, Android Auto is not active while CarPlay is.
    deliver(IPC_PEER_WIFI, packet(WIFI_SWITCH_STATE, WifiSwitchStatePayload{eWIFI_SWITCH_ON, 0x10 | 0x40, 0}));
    sent = bt.next();
    ASSERT_TRUE(sent.has_value());
    // The codings are as before and just the band is new: it alone takes the Android Auto flag
    // from 1 to 0.
    EXPECT_EQ(sent->bytes, bytesOf(WirelessActivationPacket{eSERVICE_INDICATE_PONTILO_STATE, 1, 0, 0, 0}));
    sent = aa.next();
    ASSERT_TRUE(sent.has_value());
    EXPECT_EQ(sent->bytes, bytesOf(WirelessActivationPacket{PONTILO_WIRELESS_ACTIVATION, 1, 0, 0, 0}));
}

TEST_F(VehicleParserTest, TheDiagnosticReconnectionRoutineIsAnswered)
{
    jorn::test::Peer diag(IPC_PEER_DIAG);
    // The last byte selects the reconnection: with 0x02 in its place, the table above expects no
    // message.
    deliver(IPC_PEER_DIAG, bytesOf({0x83, 0x60, 0x31, 0x01, 0x6F, 0x03}));
    EXPECT_EQ(ids(tarq()), std::vector<uint32_t>{MSGID_K_DIAG_RECONNECTION});
    const auto reply = diag.next();
    ASSERT_TRUE(reply.has_value());
    // The reply repeats the request's bytes at index 1 to 4; the first byte becomes 0x01 and the
    // last, 0x03 in the request, becomes 0x01.
    EXPECT_EQ(reply->bytes, bytesOf({0x01, 0x60, 0x31, 0x01, 0x6F, 0x01}));
}

// The serial has no terminator, so the parser must stop at the field's end. A name is cut to its
// field and, if it fills it, has no terminator either.
std::string friendlyName(const char* name)
{
    MediaFriendlyNamePacket p;
    std::memset(&p, 0, sizeof(p));
    p.command = MEDIA_CMD_IAP2_FRIENDLY_NAME;
    p.port = 2;
    std::memset(p.serial, 's', sizeof(p.serial));  // unterminated
    std::memcpy(p.friendlyName, name, std::min(std::strlen(name), sizeof(p.friendlyName)));
    return bytesOf(p);
}

TEST_F(VehicleParserTest, MediaPacketsBecomeNameAndReleaseMessages)
{
    deliver(IPC_PEER_MEDIA, friendlyName("My iPhone"));
    auto t = tarq();
    ASSERT_EQ(ids(t), std::vector<uint32_t>{MSGID_K_IAP2_NAME});
    // The message keeps 63 characters of the serial and a terminator.
    EXPECT_EQ(std::string(t[0].as<Iap2NameMsg>().serial), std::string(63, 's'));
    EXPECT_STREQ(t[0].as<Iap2NameMsg>().name, "My iPhone");
    EXPECT_EQ(usb().size(), 1u);

    // An empty name carries no news, so the daemon gets no message that could replace a name it
    // has.
    deliver(IPC_PEER_MEDIA, friendlyName(""));
    EXPECT_TRUE(tarq().empty());

    // A name filling its field: 256 characters and the terminator.
    deliver(IPC_PEER_MEDIA, friendlyName(std::string(256, 'N').c_str()));
    t = tarq();
    ASSERT_EQ(t.size(), 1u);
    // Building the string stops at the first zero, so a length of 256 shows that the parser added
    // the terminator the packet lacks.
    EXPECT_EQ(std::string(t[0].as<Iap2NameMsg>().name), std::string(256, 'N'));

    MediaReleasePacket release;
    std::memset(&release, 0, sizeof(release));
    release.command = MEDIA_CMD_RELEASE_MEDIA;
    release.port = 1;
    release.vendorId = 0x05AC;
    release.productId = 0x12A8;
    // Device id and path are filled to the last byte, so their copies must be cut to 31 and 127
    // characters to leave room for the terminator.
    std::memset(release.deviceId, 'd', sizeof(release.deviceId));
    std::strcpy(release.serial, "SER");
    std::memset(release.devicePath, 'p', sizeof(release.devicePath));
    release.result = -1;
    deliver(IPC_PEER_MEDIA, bytesOf(release));
    t = tarq();
    ASSERT_EQ(ids(t), std::vector<uint32_t>{MSGID_K_RELEASE_MEDIA_DONE});
    const auto m = t[0].as<ReleaseMediaMsg>();
    EXPECT_EQ(m.port, 1);
    EXPECT_EQ(m.vendorId, 0x05AC);
    EXPECT_EQ(m.productId, 0x12A8);
    EXPECT_EQ(std::string(m.deviceId), std::string(31, 'd'));
    EXPECT_STREQ(m.serial, "SER");
    EXPECT_EQ(std::string(m.devPath), std::string(127, 'p'));
    // The result is signed: a failure of -1 must arrive as -1.
    EXPECT_EQ(m.result, -1);
}

TEST_F(VehicleParserTest, TheTestInterfaceIsIgnoredUnlessTheSettingEnablesIt)
{
    const std::string clear = bytesOf({0x02, 0x19, 0x00});
    plumex::LogCapture log;
    deliver(IPC_PEER_TESTIFACE, clear);
    EXPECT_TRUE(tarq().empty());
    // Without the setting the frame has no route for this sender, so not even the raw copy is
    // made, unlike for a malformed power packet.
    EXPECT_TRUE(usb().empty());
    EXPECT_THAT(log, zorv::test::Logged("callback for src:2a doesn't exist"));

    // Must be in place before makeFrame(): the frame from SetUp() was built without it and would
    // go on ignoring the sender.
    const zorv::test::ScopedSetting testInterface(kTestInterfaceSetting, "1");
    makeFrame();
    deliver(IPC_PEER_TESTIFACE, clear);
    deliver(IPC_PEER_TESTIFACE, bytesOf({0x02, 0x19, 0x01}));
    // Two packets but one message: the one ending in 0x01 is forwarded and logged as unknown, not
    // translated.
    EXPECT_EQ(ids(tarq()), std::vector<uint32_t>{MSGID_K_CLEAR_DEVICE_LIST});
    const auto u = usb();
    ASSERT_EQ(u.size(), 2u);
    EXPECT_EQ(u[0].type, IPC_PEER_TESTIFACE);
    EXPECT_EQ(u[0].bytes, clear);
    EXPECT_THAT(log, zorv::test::Logged("unknown message"));
}

TEST_F(VehicleParserTest, ProjectionServiceAndShmNoticesAreOnlyForwarded)
{
    plumex::LogCapture log;
    deliver(IPC_PEER_VYN, bytesOf({0xE9, 0x03, 0, 0, 1}));
    deliver(IPC_PEER_VYN, "");
    deliver(IPC_PEER_XPM, bytesOf({1, 2}));
    // The hub's own id has no route, so a packet that claims to come from it is logged and
    // dropped.
    deliver(IPC_PEER_QLM, bytesOf({1, 2, 3, 4}));
    deliver(1234, bytesOf({1, 2, 3, 4}));
    const auto a = app();
    ASSERT_EQ(a.size(), 2u);
    EXPECT_EQ(a[0].type, IPC_PEER_VYN);
    EXPECT_EQ(a[0].bytes, bytesOf({0xE9, 0x03, 0, 0, 1}));
    // An empty packet still becomes an item, with length 0, so the adaptor sees that something was
    // sent.
    EXPECT_EQ(a[1].bytes, "");
    const auto u = usb();
    ASSERT_EQ(u.size(), 1u);
    EXPECT_EQ(u[0].type, IPC_PEER_XPM);
    EXPECT_TRUE(tarq().empty());
    EXPECT_THAT(log, zorv::test::Logged("callback for src:c doesn't exist"));
    // Sender ids are logged in hexadecimal: 1234 is 4d2, and the hub's 12 is c.
    EXPECT_THAT(log, zorv::test::Logged("callback for src:4d2 doesn't exist"));
}

TEST_F(VehicleParserTest, TheSecondRequesterRoadForwardsUnchangedAndNoSenderTakesIt)
{
    plumex::LogCapture log;
    std::string request = bytesOf({0xE9, 0x03, 0, 0, 0, 0x7F});
    // Called directly, because no sender's packets are routed to this method, as the last part of
    // the test shows.
    mFrame->ParsingYvxMsg(static_cast<unsigned int>(request.size()), request.data());
    // The pointer still refers to the request, so the length alone must decide that nothing is
    // copied.
    mFrame->ParsingYvxMsg(0, request.data());
    const auto a = app();
    ASSERT_EQ(a.size(), 2u);
    // The type is a fixed marker here, which lets the adaptor tell this road from the packets of
    // IPC_PEER_VYN.
    EXPECT_EQ(a[0].type, kYvxEventType);
    EXPECT_EQ(a[0].bytes, bytesOf({0xE9, 0x03, 0, 0, 0, 0x7F}));
    EXPECT_EQ(a[1].type, kYvxEventType);
    EXPECT_EQ(a[1].bytes, "");

    // A packet from IPC id 15 is not routed there.
    deliver(kYvxEventType, request);
    EXPECT_TRUE(app().empty());
    EXPECT_TRUE(tarq().empty());
    EXPECT_TRUE(usb().empty());
    EXPECT_THAT(log, zorv::test::Logged("callback for src:f doesn't exist"));
}

} // namespace
} // namespace mesquite::test
