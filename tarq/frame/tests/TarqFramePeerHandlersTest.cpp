// Tests of TarqFramePeerHandlers.
#include "testsupport/LogMatchers.h"
#include "tarq/frame/tests/TarqFrameFixture.h"

#include "common/FrameEnums.h"
#include "libmesquite/include/AppMessages.h"
#include "libmesquite/include/BtWifiPackets.h"
#include "platform/plumex/LogCapture.h"
#include "tarq/frame/QlmInfo.h"
#include "testsupport/IsolatedCases.h"

#include <functional>

namespace frame_test {
namespace {

using namespace qlm;

// The handlers of what the technology services, Bluetooth, Wi-Fi and the vehicle report.
class PeerHandlersTest : public TarqFrameTest {};

template <typename T>
std::function<std::string()> with(E_MSGID id, std::function<void(T&)> fill)
{
    return [id, fill] {
        T msg = message<T>(id);
        fill(msg);
        return bytesOf(msg);
    };
}

std::function<std::string()> empty(E_MSGID id)
{
    return [id] { return bytesOf(message<EmptyMsg>(id)); };
}

// Its cases need a process of their own: the frame runs on the process's IPC hub (IPC id 12, once
// per process) and its queues, and each case's start-up packet to the Bluetooth peer is the hub's first.
ZORV_ISOLATED_CASES("PeerHandlersTest.*");

TEST_F(PeerHandlersTest, TechnologyAndMediaReportsReachTheStub)
{
    run({
        {"register CarPlay", with<Uint32Msg>(MSGID_K_REGISTER_SERVICE, [](auto& m) { m.value = 4; }),
         {"registerMe 101 CarplayApp"}},
        {"register Android Auto", with<Uint32Msg>(MSGID_K_REGISTER_SERVICE, [](auto& m) { m.value = 3; }),
         {"registerMe 102 AndroidAutoApp"}},
        {"register MirrorLink", with<Uint32Msg>(MSGID_K_REGISTER_SERVICE, [](auto& m) { m.value = 5; }),
         {"registerMe 203 mirrorLink", "registerMe 103 MirrorlinkApp"}},
        {"register CarLife", with<Uint32Msg>(MSGID_K_REGISTER_SERVICE, [](auto& m) { m.value = 6; }),
         {"registerMe 204 carlife", "registerMe 104 CarlifeApp"}},
        {"register HiCar", with<Uint32Msg>(MSGID_K_REGISTER_SERVICE, [](auto& m) { m.value = 10; }),
         {"registerMe 205 hicar", "registerMe 105 HicarApp"}},
        {"register unknown", with<Uint32Msg>(MSGID_K_REGISTER_SERVICE, [](auto& m) { m.value = 1; }), {}},
        {"iAP2 serial", with<Iap2UsbSerialMsg>(MSGID_K_IAP2_USB_SERIAL, [](auto& m) {
             std::strcpy(m.btAddress, "AA:BB:CC:DD:EE:FF");
             std::strcpy(m.serial, "00008-0301-A");
         }),
         {"informFromCore 7 13 900 id=AA:BB:CC:DD:EE:FF 30 s1=000080301A s2= 0"}},
        {"iAP2 name", with<Iap2NameMsg>(MSGID_K_IAP2_NAME, [](auto& m) {
             std::strcpy(m.serial, "SER");
             std::strcpy(m.name, "My iPhone");
         }),
         {"informFromCore 4 13 900 id=SER 5 s1=My iPhone s2= 0"}},
        {"media released", with<ReleaseMediaMsg>(MSGID_K_RELEASE_MEDIA_DONE, [](auto& m) { std::strcpy(m.deviceId, "0006"); }),
         {"informResultFromMedia 0 id=0006 0"}},
        {"media release failed", with<ReleaseMediaMsg>(MSGID_K_RELEASE_MEDIA_DONE, [](auto& m) { m.result = 3; }),
         {"informResultFromMedia 0 id= 100"}},
        {"e-call indicator", empty(MSGID_K_ECALL_INDICATOR), {"controlMode noclient 0x14a01 0x18001 1"}},
        {"connect done", with<ConnectDoneMsg>(MSGID_K_CON_DONE, [](auto& m) {
             std::strcpy(m.deviceId, "0001");
             std::strcpy(m.name, "Phone");
             m.service = ePONTILO_TECH_CARPLAY_WIRED;
         }),
         {"informFromCore 0 1 0 id=0001 5 s1=Phone s2= 0"}},
        {"disconnect done failed", with<DisconnectDoneMsg>(MSGID_K_DISCON_DONE, [](auto& m) {
             std::strcpy(m.deviceId, "0001");
             m.service = ePONTILO_TECH_ANDROIDAUTO_WIRED;
             m.result = ePONTILO_RESULT_FAIL;
         }),
         {"informFromCore 0 3 100 id=0001 7 s1= s2= 0"}},
        {"Bluetooth address of a session", with<DeviceBtMacMsg>(MSGID_K_BT_MAC, [](auto& m) {
             std::strcpy(m.deviceId, "0001");
             std::strcpy(m.btAddress, "AABBCCDDEEFF");
         }),
         {"informFromCore 2 13 900 id=0001 30 s1=AABBCCDDEEFF s2= 0"}},
        {"last navigation by id", with<LastUsedNaviMsg>(MSGID_K_LAST_USED_NAVI, [](auto& m) {
             m.technology = 4;
             std::strcpy(m.deviceId, "0001");
             std::strcpy(m.btAddress, "AA");
             m.lastUsedNavi = 1;
         }),
         {"informFromApp noclient 2 p1=1,0001,5 p2="}},
        {"last navigation by serial", with<LastUsedNaviMsg>(MSGID_K_LAST_USED_NAVI, [](auto& m) {
             m.technology = 3;
             std::strcpy(m.serial, "A-B-C");
         }),
         {"informFromApp noclient 2 p1=0,ABC,7 p2="}},
        {"last navigation without a key", with<LastUsedNaviMsg>(MSGID_K_LAST_USED_NAVI, [](auto&) {}), {}},
        {"door", empty(MSGID_K_TRIGGER_DOOR), {"controlMode noclient 0x400 0x18001 5"}},
        {"clear device list", empty(MSGID_K_CLEAR_DEVICE_LIST), {"controlMode noclient 0x2 0x18001 7"}},
        {"diagnosis reconnection", empty(MSGID_K_DIAG_RECONNECTION), {"controlMode noclient 0x400 0x18001 7"}},
        {"disable Bluetooth", with<DeviceBtMacMsg>(MSGID_K_BT_DISABLE, [](auto& m) { std::strcpy(m.btAddress, "AABB"); }),
         {"actionFromCore 205 0 info=AABB 0"}},
        {"driving", with<Uint8Msg>(MSGID_K_DRIVING_INFO, [](auto& m) { m.value = 1; }), {}},
    });
    EXPECT_TRUE(QlmInfo::GetInstance()->GetDrivingInfo());
}

TEST_F(PeerHandlersTest, DiagnosisCodingsBecomeControlModes)
{
    run({
        {"codings", with<DiagStatusMsg>(MSGID_K_DIAG_STATUS, [](auto& m) {
             m.androidAuto = 0;
             m.carplay = 3;  // not a CarPlay coding
             m.mirrorlink = 1;
             m.carlife = 2;
             m.hicar = 3;
             m.bluetooth = 1;
         }),
         {"controlMode noclient 0x14 0x10003 3", "controlMode noclient 0x20 0x10030 3",
          "controlMode noclient 0x20 0x10040 3", "controlMode noclient 0x14 0x10080 3",
          "controlMode noclient 0x14 0x10100 3", "controlMode noclient 0x20 0x10200 3",
          "controlMode noclient 0x20 0x11000 3"}},
    });
}

TEST_F(PeerHandlersTest, BluetoothReportsReachTheStub)
{
    auto done = [](uint32_t kind, int32_t type, int32_t status) {
        return with<BtDoneMsg>(MSGID_K_BT_DONE, [=](auto& m) {
            m.kind = kind;
            std::strcpy(m.btAddress, "AABBCCDDEEFF");
            m.serviceType = type;
            m.serviceStatus = status;
        });
    };
    run({
        {"link loss", with<BtAddressMsg>(MSGID_K_BT_LINK_LOSS, [](auto& m) { std::strcpy(m.btAddress, "AABBCCDDEEFF"); }),
         {"informFromBT 3 devices=0 13 900 mac=AABBCCDDEEFF 30"}},
        {"connected", done(BT_DONE_CONNECT, 1, 0), {"informFromBT 2 devices=0 1 0 mac=AABBCCDDEEFF 0"}},
        {"disconnect failed", done(BT_DONE_DISCONNECT, 2, 4), {"informFromBT 2 devices=0 3 304 mac=AABBCCDDEEFF 1"}},
        {"removed", done(BT_DONE_REMOVE, 255, 0), {"informFromBT 2 devices=0 8 0 mac=AABBCCDDEEFF 30"}},
        {"unknown action", done(9, 1, 0), {}},
        {"serial port", with<SppInfoMsg>(MSGID_K_BT_SPP, [](auto& m) {
             std::strcpy(m.btAddress, "AA:BB");
             std::strcpy(m.nodePath, "/dev/rfcomm0");
             m.uuidType = 2;
             m.connectionStatus = 4;
         }),
         {"sppInformFromBT mac=AA:BB path=/dev/rfcomm0 2 4"}},
        {"out-of-band pairing", with<BtAddressMsg>(MSGID_K_BT_OOB, [](auto& m) { std::strcpy(m.btAddress, "AB"); }),
         {"informFromBT 5 devices=0 13 900 mac=AB 30"}},
        {"incoming allowed", with<AllowIncomingMsg>(MSGID_K_BT_ALLOW_INCOMING, [](auto& m) {
             std::strcpy(m.btAddress, "AB");
             m.isAllow = 1;
         }),
         {"informFromBT 2 devices=0 11 0 mac=AB 30"}},
        {"factory reset done", with<Int32Msg>(MSGID_K_BT_FACTORY_SETTING, [](auto&) {}),
         {"informFromBT 2 devices=0 7 0 mac=temp 30"}},
    });
}

TEST_F(PeerHandlersTest, BluetoothStateIsAnnouncedOnlyWhenItChanges)
{
    auto state = [](uint32_t value) { return with<Uint32Msg>(MSGID_K_BT_STATE, [=](auto& m) { m.value = value; }); };
    auto alive = [](uint8_t value) { return with<Uint8Msg>(MSGID_K_BT_ALIVE, [=](auto& m) { m.value = value; }); };
    auto refresh = [](uint32_t item) { return with<Uint32Msg>(MSGID_TARQ_BT_STATE, [=](auto& m) { m.value = item; }); };
    run({
        {"switched on by the user", state(3), {"mediumOpMode noclient 0 1 2 5"}},
        {"same state", state(3), {}},
        {"switching", state(1), {}},
        {"on", state(2), {"mediumOpMode noclient 0 1 1 5"}},
        {"out of range", state(7), {}},
        {"alive", alive(1), {"mediumOpMode noclient 0 0 1 5"}},
        {"alive again", alive(1), {}},
        {"daemon asks for the boot state", refresh(MF_BOOT), {"mediumOpMode noclient 0 0 1 5"}},
        {"daemon asks for the switch", refresh(MF_SWITCH), {"mediumOpMode noclient 0 1 1 5"}},
        {"daemon asks for an unknown item", refresh(MF_AP_BAND), {}},
        {"off", state(0), {"mediumOpMode noclient 0 1 0 5"}},
        {"daemon asks for the switch while off", refresh(MF_SWITCH), {}},
    });
}

TEST_F(PeerHandlersTest, WlanStateIsAnnouncedOnEveryMessage)
{
    auto band = [](uint32_t value) { return with<Uint32Msg>(MSGID_K_WIFI_BAND, [=](auto& m) { m.value = value; }); };
    auto ap = [](uint32_t value) { return with<Uint32Msg>(MSGID_K_WIFI_AP_STATE, [=](auto& m) { m.value = value; }); };
    auto alive = [](uint8_t value) { return with<Uint8Msg>(MSGID_K_WIFI_ALIVE, [=](auto& m) { m.value = value; }); };
    auto refresh = [](uint32_t item) { return with<Uint32Msg>(MSGID_TARQ_WLAN_STATE, [=](auto& m) { m.value = item; }); };
    run({
        {"band nothing", band(3), {"mediumOpMode noclient 1 3 1 3"}},
        {"daemon asks for the band while nothing", refresh(MF_AP_BAND), {}},
        {"band both", band(4), {"mediumOpMode noclient 1 3 1 4"}},
        {"daemon asks for the band", refresh(MF_AP_BAND), {"mediumOpMode noclient 1 3 1 4"}},
        {"access point on by user", ap(3), {"mediumOpMode noclient 1 2 2 5"}},
        {"access point switching", ap(1), {}},
        {"access point on", ap(2), {"mediumOpMode noclient 1 2 1 5"}},
        {"daemon asks for the switch", refresh(MF_SWITCH), {"mediumOpMode noclient 1 1 1 5"}},
        {"daemon asks for the access point", refresh(MF_AP_MODE), {"mediumOpMode noclient 1 2 1 5"}},
        {"alive", alive(1), {"mediumOpMode noclient 1 0 1 5"}},
        {"alive again is announced again", alive(1), {"mediumOpMode noclient 1 0 1 5"}},
        {"daemon asks for the boot state", refresh(MF_BOOT), {"mediumOpMode noclient 1 0 1 5"}},
        {"daemon asks for an unknown item", refresh(9), {}},
        {"country code changes", with<Uint8Msg>(MSGID_K_WIFI_CHANGE_MODE, [](auto& m) { m.value = 1; }),
         {"countryCodeChange 1"}},
        {"device joins", with<WifiDeviceMsg>(MSGID_K_WIFI_DISCOVERED_DEVICE, [](auto& m) {
             m.isAdd = 1;
             std::strcpy(m.wlanMac, "AABBCCDDEEFF");
             std::strcpy(m.ipv4, "192.168.1.20");
             std::strcpy(m.interfaceName, "wlan1");
             m.wlanMode = 3;
         }),
         {"noticeFromWifi 0 mac=AABBCCDDEEFF ip=192.168.1.20 upnp= if=wlan1 5"}},
        {"device leaves", with<WifiDeviceMsg>(MSGID_K_WIFI_DISCOVERED_DEVICE, [](auto& m) { m.wlanMode = 2; }),
         {"noticeFromWifi 1 mac= ip= upnp= if= 2"}},
    });
}

TEST_F(PeerHandlersTest, WifiCredentialsAreConvertedAndThePassphraseIsNotLogged)
{
    WifiCredentialMsg msg = message<WifiCredentialMsg>(MSGID_K_WIFI_CREDENTIAL);
    WiFiCredentialSet& set = msg.info.sets[0];
    std::strcpy(set.ssid, "Car");
    std::strcpy(set.passphrase, "secret-pass");
    set.securityType = 4;
    set.channel = 36;
    const uint8_t mac[6] = {0x0a, 0x1b, 0x2c, 0x3d, 0x4e, 0x5f};
    std::memcpy(set.mac, mac, 6);
    const uint8_t ip[4] = {192, 168, 43, 1};
    std::memcpy(set.ipv4, ip, 4);
    std::strcpy(msg.info.sets[1].ssid, "Second");

    plumex::LogCapture capture;
    deliver(msg);
    EXPECT_EQ(recorder.take(),
              std::vector<std::string>{"credentials [Car secret-pass 36 3 49150 192.168.43.1 0A:1B:2C:3D:4E:5F]"});
    msg.secondSetPresent = 1;
    deliver(msg);
    EXPECT_EQ(recorder.take(),
              std::vector<std::string>{"credentials [Car secret-pass 36 3 49150 192.168.43.1 0A:1B:2C:3D:4E:5F] "
                                       "[Second  0 0 49150 0.0.0.0 00:00:00:00:00:00]"});
    EXPECT_THAT(capture, ::testing::Not(zorv::test::Logged("secret-pass")));
    EXPECT_THAT(capture, zorv::test::Logged("1 ssid:Car passphrase:********"));
}

TEST_F(PeerHandlersTest, PowerChangesAfterStartUpSleepAndWakeTheBus)
{
    auto power = [](uint8_t value) { return with<Uint8Msg>(MSGID_K_POWER_STATE, [=](auto& m) { m.value = value; }); };
    run({
        {"power lost before start-up", power(0), {}},
        {"scan finished without power", [] { return bytesOf(message<Int32Msg>(MSGID_USB_SCAN_FINISHED)); },
         {"notiFromUSB 4 30 " + usbText(USB_INFO_s())}},
        {"power arrives and completes the start-up", power(1), {"systemBootOn"}},
        {"same power", power(1), {}},
        {"power lost", power(0), {"busSleepState 1"}},
        {"power back", power(1), {"busSleepState 0"}},
    });
}

TEST_F(PeerHandlersTest, HardwareMutePinGoesToARunningCarPlaySessionFirst)
{
    jorn::test::Peer carplay(9);
    ASSERT_TRUE(carplay.isOpen());
    QlmInfo::GetInstance()->SetUsbScanDone(true);
    auto pin = [](uint8_t state, uint8_t fromPower) {
        return with<HwMutePinMsg>(MSGID_K_POWER_HW_MUTE_PIN, [=](auto& m) {
            m.pinState = state;
            m.fromPower = fromPower;
        });
    };
    // Without a CarPlay or HiCar session the pin is the e-call state itself.
    run({{"pin without session", pin(1, 1), {"controlMode noclient 0x14a01 0x18001 1"}},
         {"pin released", pin(0, 1), {"controlMode noclient 0x22500 0x18001 1"}}});

    AdapterDevice phone = device("0001", "11:11:11:11:11:11");
    phone.mStateCp = 0x08;
    setKnownDevices({phone});
    run({{"pin during CarPlay", pin(1, 1), {}}});
    const auto packet = carplay.next();
    ASSERT_TRUE(packet);
    EmergencyCallIndicatorPacket expected{EMERGENCY_CALL_INDICATOR, 1, 11};
    EXPECT_EQ(packet->bytes, bytesOf(expected));
    // CarPlay's e-call result comes back with the from-power byte clear.
    run({{"result of CarPlay", pin(1, 0), {"controlMode noclient 0x14a01 0x18001 1"}}});
}

BtIncomingMsg incoming(uint8_t isConnect)
{
    BtIncomingMsg msg = message<BtIncomingMsg>(MSGID_K_BT_INCOMING);
    std::strcpy(msg.btAddress, "66:55:44:33:22:11");
    const uint8_t raw[6] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
    std::memcpy(msg.rawAddress, raw, 6);
    msg.isConnect = isConnect;
    return msg;
}

std::string decision(uint8_t limit)
{
    IncomingLimitDecisionPacket packet{};
    packet.id = BT_RESPONSE_INCOMING_LIMIT_EXCEED;
    const uint8_t raw[6] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
    std::memcpy(packet.address, raw, 6);
    packet.decision = limit;
    return bytesOf(packet);
}

TEST_F(PeerHandlersTest, IncomingConnectionsAreAnsweredByTheTelephonySlots)
{
    plumex::LogCapture capture;
    deliver(incoming(0));
    EXPECT_EQ(recorder.take(), std::vector<std::string>{"checkBTMax 0"});
    EXPECT_EQ(nextBtPacket(), decision(0));
    EXPECT_THAT(capture, zorv::test::Logged("Response BT Incoming limit exceed mac:665544332211 limit:0"));

    deliver(incoming(1));
    EXPECT_EQ(recorder.take(),
              (std::vector<std::string>{"checkBTMax 0", "informFromBT 4 devices=0 13 900 mac=66:55:44:33:22:11 30"}));

    recorder.btMax = true;
    deliver(incoming(1));
    EXPECT_EQ(recorder.take(), std::vector<std::string>{"checkBTMax 0"});
    LimitExceededMsg limit = message<LimitExceededMsg>(MSGID_APP_INDICATE_INCOMING_SERVICE_REQUEST_LIMIT_EXCEEDED);
    limit.header.origin = MSG_ORIGIN_TARQ;
    limit.serviceType = 1;
    std::strcpy(limit.btAddress, "66:55:44:33:22:11");
    EXPECT_EQ(drain(QlmMessage::INDEX_APP), std::vector<std::string>{bytesOf(limit)});

    // While the user interface runs a request of its own, an inward request is denied unasked.
    recorder.btMax = false;
    QlmInfo::GetInstance()->SetHMIRequest(true);
    deliver(incoming(0));
    EXPECT_EQ(recorder.count(), 0u);
    EXPECT_EQ(nextBtPacket(), decision(1));
    EXPECT_EQ(btPeer->waiting(), 0u);
}

TEST_F(PeerHandlersTest, WirelessCarPlayOverTheLimitIsReportedToTheUserInterface)
{
    auto capability = [](uint32_t service, uint8_t available, const char* name) {
        return with<WirelessCapabilityMsg>(MSGID_K_WIRELESS_CAPABILITY, [=](auto& m) {
            m.service = service;
            std::strcpy(m.wlanIp, "10.0.0.3");
            std::strcpy(m.name, name);
            std::strcpy(m.address, "AA:BB:CC:DD:EE:FF");
            m.available = available;
            m.checkSuccess = 1;
        });
    };
    recorder.btMax = true;
    run({
        {"CarLife iOS", capability(10, 1, "x"), {"informFromCore 5 13 0 id=AA:BB:CC:DD:EE:FF 12 s1=x s2=10.0.0.3 1"}},
        {"other technology", capability(6, 1, "x"), {"informFromCore 5 13 0 id=AA:BB:CC:DD:EE:FF 29 s1=x s2=10.0.0.3 1"}},
        {"CarPlay available", capability(2, 1, "in"), {"informFromCore 5 13 0 id=AA:BB:CC:DD:EE:FF 4 s1=in s2=10.0.0.3 1"}},
        {"CarPlay not available inward", capability(2, 0, "in"),
         {"informFromCore 5 13 0 id=AA:BB:CC:DD:EE:FF 4 s1=in s2=10.0.0.3 0", "checkBTMax 0"}},
    });
    LimitExceededMsg limit = message<LimitExceededMsg>(MSGID_APP_INDICATE_INCOMING_SERVICE_REQUEST_LIMIT_EXCEEDED);
    limit.header.origin = MSG_ORIGIN_TARQ;
    limit.serviceType = 1;
    std::strcpy(limit.btAddress, "AA:BB:CC:DD:EE:FF");
    EXPECT_EQ(drain(QlmMessage::INDEX_APP), std::vector<std::string>{bytesOf(limit)});

    QlmInfo::GetInstance()->SetHMIRequest(true);
    run({{"CarPlay not available during a user request", capability(2, 0, "in"),
          {"informFromCore 5 13 0 id=AA:BB:CC:DD:EE:FF 4 s1=in s2=10.0.0.3 0"}}});
    EXPECT_TRUE(drain(QlmMessage::INDEX_APP).empty());
}

Discovered_Device found(uint32_t iteration, uint8_t lastByte)
{
    Discovered_Device device;
    std::memset(&device, 0, sizeof(device));
    device.iteration = iteration;
    const uint8_t raw[6] = {lastByte, 2, 3, 4, 5, 6};
    std::memcpy(device.address, raw, 6);
    std::strcpy(device.name, "Phone");
    device.supportedServices = 1;
    return device;
}

TEST_F(PeerHandlersTest, InquiryAndPasskeyKeepTheDiscoveredList)
{
    auto start = [](uint32_t iteration, uint8_t lastByte) {
        return with<DiscoveredDeviceMsg>(MSGID_K_BT_START_DISCOVER_DEVICE,
                                         [=](auto& m) { m.device = found(iteration, lastByte); });
    };
    auto end = [](uint32_t iteration, uint8_t reason) {
        return with<EndDiscoverMsg>(MSGID_K_BT_END_DISCOVER_DEVICE, [=](auto& m) {
            m.iteration = iteration;
            m.reason = reason;
        });
    };
    auto passkey = [](int32_t state) {
        return with<PasskeyStateMsg>(MSGID_K_BT_PASSKEY, [=](auto& m) {
            std::strcpy(m.btAddress, "06:05:04:03:02:09");
            const uint8_t raw[6] = {9, 2, 3, 4, 5, 6};
            std::memcpy(m.state.address, raw, 6);
            std::strcpy(m.state.name, "Pairing phone");
            m.state.passkeyState = state;
        });
    };
    run({
        {"first result", start(2, 1), {"informFromBT 0 devices=1 13 900 mac= 30"}},
        {"same result again", start(2, 1), {}},
        {"second result", start(3, 7), {"informFromBT 0 devices=2 13 900 mac= 30"}},
        {"iteration 3 ends", end(3, 0), {"informFromBT 0 devices=1 13 900 mac= 30"}},
        {"passkey shown", passkey(2), {"informFromBT 0 devices=2 13 900 mac= 30", "reconnectSuspend 1 0"}},
        {"daemon refreshes", empty(MSGID_TARQ_REFRESH_DISCOVERED), {"informFromBT 0 devices=2 13 900 mac= 30"}},
        {"passkey ended", passkey(0), {"informFromBT 0 devices=1 13 900 mac= 30", "reconnectSuspend 0 0"}},
        {"inquiry iterations restart", end(5, 1), {}},
    });
    EXPECT_FALSE(QlmInfo::GetInstance()->GetPasskeyShown());

    // A passkey for a phone that is already connecting changes only the shown flag.
    AdapterDevice connecting = device("0001", "06:05:04:03:02:09");
    connecting.mStateHfp = 0x04;
    setKnownDevices({connecting});
    run({{"passkey while connecting", passkey(7), {}}});
    EXPECT_TRUE(QlmInfo::GetInstance()->GetPasskeyShown());
}

TEST_F(PeerHandlersTest, TrustedDevicesAreSentUnlessAFactoryResetRuns)
{
    auto trusted = [](int32_t count) {
        return with<TrustDeviceMsg>(MSGID_K_BT_TRUST_DEVICE, [=](auto& m) {
            m.list.count = count;
            for (auto& device : m.list.devices) {
                std::strcpy(reinterpret_cast<char*>(&device) + 14, "Phone");
            }
        });
    };
    run({{"two trusted phones", trusted(2), {"informFromBT 1 devices=2 13 900 mac= 30"}},
         {"a count beyond the record", trusted(40), {"informFromBT 1 devices=11 13 900 mac= 30"}}});
    deliver(message<EmptyMsg>(MSGID_APP_FACTORY_SETTING));
    recorder.take();
    run({{"during the factory reset", trusted(1), {}},
         {"the Bluetooth reset is done", with<Int32Msg>(MSGID_K_BT_FACTORY_SETTING, [](auto&) {}),
          {"informFromBT 2 devices=0 7 0 mac=temp 30"}},
         {"after the factory reset", trusted(1), {"informFromBT 1 devices=1 13 900 mac= 30"}}});
}

// While the user interface has the access point activated, the discovered phones stay listed
// until it asks for a connection.
TEST_F(PeerHandlersTest, AccessPointRequestOfTheUserInterfaceKeepsTheDiscoveredList)
{
    auto activate = [](uint8_t on, uint8_t byHmi) {
        return with<ApActivateMsg>(MSGID_K_AP_ACTIVATE_REQUESTED, [=](auto& m) {
            m.isSwitchOn = on;
            m.isRequestedByHmi = byHmi;
        });
    };
    run({
        {"inquiry result", with<DiscoveredDeviceMsg>(MSGID_K_BT_START_DISCOVER_DEVICE,
                                                     [](auto& m) { m.device = found(2, 1); }),
         {"informFromBT 0 devices=1 13 900 mac= 30"}},
        {"switched on, not by the user interface", activate(1, 0), {}},
        {"activated by the user interface", activate(1, 1), {}},
        {"abort discovery keeps the list", empty(MSGID_APP_ABORT_DISCOVERY),
         {"controlMode noclient 0x100 0x18001 7", "reconnectSuspend 0 1"}},
        {"the connect request drops it", [] {
             ServiceConnectMsg msg = message<ServiceConnectMsg>(MSGID_APP_CONNECT);
             msg.serviceType = 3;
             std::strcpy(msg.deviceId, "0002");
             return bytesOf(msg);
         },
         {"reconnectSuspend 1 0", "actionFromApp noclient 0 id=0002 7 replace=",
          "informFromBT 0 devices=0 13 900 mac= 30"}},
    });
    EXPECT_FALSE(QlmInfo::GetInstance()->GetAPActivateRequestedByHmi());
}

} // namespace
} // namespace frame_test
