// Tests of WifiParser.
#include "testsupport/LogMatchers.h"
#include "libmesquite/include/AppMessages.h"
#include "libmesquite/include/TarqMessages.h"
#include "libmesquite/tests/KFrameFixture.h"
#include "platform/plumex/LogCapture.h"

namespace mesquite::test {
namespace {

using namespace qlm;

class WifiParserTest : public KFrameTest {
protected:
    void switchState(uint32_t status, uint8_t flags1, uint8_t flags2 = 0)
    {
        deliver(IPC_PEER_WIFI, packet(WIFI_SWITCH_STATE, WifiSwitchStatePayload{status, flags1, flags2}));
    }
    void changingMode(bool changing) { deliver(IPC_PEER_WIFI, packet(CHANGING_WIFI_MODE, WifiModePayload{changing})); }
};

// Flag bits of WIFI_SWITCH_STATE.
constexpr uint8_t kUserOn = 0x01, kFunctional = 0x08, k24 = 0x10 | 0x40, k5 = 0x20 | 0x80;
constexpr uint8_t kPower = 0x02;

Indicate_BT_WIFI_Information credentials(const char* secondSsid)
{
    Indicate_BT_WIFI_Information info;
    std::memset(&info, 0, sizeof(info));
    std::strcpy(info.sets[0].ssid, "HeadUnit");
    std::strcpy(info.sets[0].passphrase, "s3cret-pass");
    info.sets[0].ipv4[0] = 192;
    std::strcpy(info.sets[1].ssid, secondSsid);
    std::memset(info.sets[1].passphrase, 'Q', sizeof(info.sets[1].passphrase));  // unterminated
    return info;
}

TEST_F(WifiParserTest, CredentialsArePassedOnWhenTheyChangeAndNeverLogged)
{
    plumex::LogCapture log;
    deliver(IPC_PEER_WIFI, packet(WIFI_INFORMATION, credentials("")));
    auto t = tarq();
    ASSERT_EQ(ids(t), std::vector<uint32_t>{MSGID_K_WIFI_CREDENTIAL});
    auto m = t[0].as<WifiCredentialMsg>();
    EXPECT_EQ(m.secondSetPresent, 0);
    EXPECT_STREQ(m.info.sets[0].passphrase, "s3cret-pass");
    EXPECT_EQ(std::string(m.info.sets[1].passphrase), std::string(66, 'Q'));

    deliver(IPC_PEER_WIFI, packet(WIFI_INFORMATION, credentials("")));
    EXPECT_TRUE(tarq().empty());

    deliver(IPC_PEER_WIFI, packet(WIFI_INFORMATION, credentials("Second")));
    t = tarq();
    ASSERT_EQ(ids(t), std::vector<uint32_t>{MSGID_K_WIFI_CREDENTIAL});
    EXPECT_EQ(t[0].as<WifiCredentialMsg>().secondSetPresent, 1);

    EXPECT_THAT(log, zorv::test::Logged("WIFI_INFORMATION1 WiFiSSID:HeadUnit Passphrase:"));
    EXPECT_THAT(log, ::testing::Not(zorv::test::Logged("s3cret")));
    EXPECT_THAT(log, ::testing::Not(zorv::test::Logged("QQQQ")));
}

TEST_F(WifiParserTest, ChangingModeReportsTheChangeAndWlanAliveInOrder)
{
    plumex::LogCapture log;
    changingMode(true);
    auto t = tarq();
    // WLAN alive starts false, so only the mode change is reported.
    ASSERT_EQ(ids(t), std::vector<uint32_t>{MSGID_K_WIFI_CHANGE_MODE});
    EXPECT_EQ(t[0].as<Uint8Msg>().value, 1);

    changingMode(true);
    EXPECT_TRUE(tarq().empty());
    EXPECT_THAT(log, zorv::test::Logged("skip because no change"));

    changingMode(false);
    t = tarq();
    ASSERT_EQ(ids(t), (std::vector<uint32_t>{MSGID_K_WIFI_ALIVE, MSGID_K_WIFI_CHANGE_MODE}));
    EXPECT_EQ(t[0].as<Uint8Msg>().value, 1);
    EXPECT_EQ(t[1].as<Uint8Msg>().value, 0);

    changingMode(true);
    t = tarq();
    ASSERT_EQ(ids(t), (std::vector<uint32_t>{MSGID_K_WIFI_CHANGE_MODE, MSGID_K_WIFI_ALIVE}));
    EXPECT_EQ(t[1].as<Uint8Msg>().value, 0);
}

TEST_F(WifiParserTest, SwitchStateReportsBandAccessPointAndAliveChanges)
{
    switchState(eWIFI_SWITCH_ON, kUserOn | kFunctional | k24 | k5);
    auto t = tarq();
    auto a = app();
    ASSERT_EQ(ids(t), (std::vector<uint32_t>{MSGID_K_WIFI_BAND, MSGID_K_WIFI_AP_STATE, MSGID_K_WIFI_ALIVE}));
    EXPECT_EQ(t[0].as<Uint32Msg>().value, E_WLAN_BAND_BOTH);
    EXPECT_EQ(t[1].as<Uint32Msg>().value, E_WLAN_AP_STATE_ON_BY_USER);
    EXPECT_EQ(t[2].as<Uint8Msg>().value, 1);
    ASSERT_EQ(ids(a), std::vector<uint32_t>{MSGID_APP_UPDATE_SINGLE_DEVICE_COEX_MODE});
    EXPECT_EQ(a[0].as<Uint8Msg>().value, 0);

    // The same state again: nothing.
    switchState(eWIFI_SWITCH_ON, kUserOn | kFunctional | k24 | k5);
    EXPECT_TRUE(tarq().empty());
    EXPECT_TRUE(app().empty());

    // 2.4 GHz only, access point switching off while functional: not fully booted up.
    switchState(eWIFI_SWITCH_OFFING, kFunctional | k24);
    t = tarq();
    ASSERT_EQ(ids(t), (std::vector<uint32_t>{MSGID_K_WIFI_BAND, MSGID_K_WIFI_AP_STATE, MSGID_K_WIFI_ALIVE}));
    EXPECT_EQ(t[0].as<Uint32Msg>().value, E_WLAN_BAND_2_4G);
    EXPECT_EQ(t[1].as<Uint32Msg>().value, E_WLAN_AP_STATE_OFFING);
    EXPECT_EQ(t[2].as<Uint8Msg>().value, 0);
    a = app();
    ASSERT_EQ(ids(a), std::vector<uint32_t>{MSGID_APP_UPDATE_SINGLE_DEVICE_COEX_MODE});
    EXPECT_EQ(a[0].as<Uint8Msg>().value, 1);

    // No band, not functional, power available: the band goes OFF; the power bit alone makes
    // WLAN alive.
    switchState(eWIFI_SWITCH_OFF, 0, kPower);
    t = tarq();
    ASSERT_EQ(ids(t), (std::vector<uint32_t>{MSGID_K_WIFI_BAND, MSGID_K_WIFI_AP_STATE, MSGID_K_WIFI_ALIVE}));
    EXPECT_EQ(t[0].as<Uint32Msg>().value, E_WLAN_BAND_OFF);
    EXPECT_EQ(t[2].as<Uint8Msg>().value, 1);
    EXPECT_TRUE(app().empty());  // no coexistence message for OFF
}

TEST_F(WifiParserTest, DuringACountryCodeChangeTheBandIsAnnouncedAndAliveIsLeftAlone)
{
    codeAll(0x10 | 0x04, 0, 0);  // Android Auto and CarPlay ON
    changingMode(true);
    tarq();
    switchState(eWIFI_SWITCH_ON, kFunctional | k5, kPower);
    const auto t = tarq();
    EXPECT_EQ(ids(t), (std::vector<uint32_t>{MSGID_K_WIFI_BAND, MSGID_K_WIFI_AP_STATE}));
    const auto a = app();
    ASSERT_EQ(ids(a), (std::vector<uint32_t>{MSGID_APP_UPDATE_SINGLE_DEVICE_COEX_MODE,
                                              MSGID_APP_INDICATE_CHANGING_WIFI_MODE}));
    const auto mode = a[1].as<WifiModeMsg>();
    EXPECT_EQ(mode.androidAutoDiag, static_cast<int32_t>(E_DIAG_STATUS_ON));
    EXPECT_EQ(mode.carplayDiag, static_cast<int32_t>(E_DIAG_STATUS_ON));
    EXPECT_EQ(mode.wlanBand, static_cast<int32_t>(E_WLAN_BAND_5G));
    EXPECT_FALSE(mFrame->getInfo().isWlanAlive());
}

WlanDeviceList wlanList(std::initializer_list<uint8_t> lastMacBytes)
{
    WlanDeviceList list;
    std::memset(&list, 0, sizeof(list));
    list.count = static_cast<int32_t>(lastMacBytes.size());
    int i = 0;
    for (uint8_t last : lastMacBytes) {
        WlanDevice& d = list.devices[i++];
        const uint8_t mac[6] = {0xA0, 0x00, 0x00, 0x00, 0x00, last};  // a NUL inside the address
        std::memcpy(d.mac, mac, 6);
        const uint8_t ip[4] = {192, 168, 1, last};
        std::memcpy(d.ipv4, ip, 4);
        std::memset(d.interfaceName, 'w', sizeof(d.interfaceName));  // unterminated
        d.wlanMode = last;
    }
    return list;
}

TEST_F(WifiParserTest, WlanDevicesThatComeAndGoAreReportedOnce)
{
    deliver(IPC_PEER_WIFI, packet(UPDATE_WLAN_DEVICE, wlanList({1, 2})));
    auto t = tarq();
    ASSERT_EQ(ids(t), (std::vector<uint32_t>{MSGID_K_WIFI_DISCOVERED_DEVICE, MSGID_K_WIFI_DISCOVERED_DEVICE}));
    auto m = t[0].as<WifiDeviceMsg>();
    EXPECT_EQ(m.isAdd, 1);
    EXPECT_STREQ(m.wlanMac, "A00000000001");
    EXPECT_STREQ(m.ipv4, "192.168.1.1");
    EXPECT_EQ(std::string(m.interfaceName), std::string(7, 'w'));
    EXPECT_EQ(m.wlanMode, 1u);

    // The same devices, one with another IP address: nothing.
    auto same = wlanList({2, 1});
    same.devices[0].ipv4[3] = 99;
    deliver(IPC_PEER_WIFI, packet(UPDATE_WLAN_DEVICE, same));
    EXPECT_TRUE(tarq().empty());

    // Device 1 leaves, device 3 comes: the removal first. Addresses that differ only after a
    // zero byte are different devices.
    deliver(IPC_PEER_WIFI, packet(UPDATE_WLAN_DEVICE, wlanList({2, 3})));
    t = tarq();
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].as<WifiDeviceMsg>().isAdd, 0);
    EXPECT_STREQ(t[0].as<WifiDeviceMsg>().wlanMac, "A00000000001");
    EXPECT_EQ(t[1].as<WifiDeviceMsg>().isAdd, 1);
    EXPECT_STREQ(t[1].as<WifiDeviceMsg>().wlanMac, "A00000000003");
}

TEST_F(WifiParserTest, WlanDeviceCountsOutsideTheRecordsAreClamped)
{
    auto list = wlanList({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
    list.count = 5000;
    deliver(IPC_PEER_WIFI, packet(UPDATE_WLAN_DEVICE, list));
    EXPECT_EQ(tarq().size(), 11u);
    list.count = -1;
    deliver(IPC_PEER_WIFI, packet(UPDATE_WLAN_DEVICE, list));
    EXPECT_EQ(tarq().size(), 11u);  // every device left
    list.count = 0;
    deliver(IPC_PEER_WIFI, packet(UPDATE_WLAN_DEVICE, list));
    EXPECT_TRUE(tarq().empty());
}

TEST_F(WifiParserTest, AccessPointActivationRequestIsPassedOn)
{
    deliver(IPC_PEER_WIFI, packet(AP_ACTIVATE_CHANGE_REQUESTED, ApActivatePayload{1, 0}));
    const auto t = tarq();
    ASSERT_EQ(ids(t), std::vector<uint32_t>{MSGID_K_AP_ACTIVATE_REQUESTED});
    EXPECT_EQ(t[0].as<ApActivateMsg>().isSwitchOn, 1);
    EXPECT_EQ(t[0].as<ApActivateMsg>().isRequestedByHmi, 0);

    plumex::LogCapture log;
    deliver(IPC_PEER_WIFI, packet(AP_ACTIVATE_CHANGE_REQUESTED, ApActivatePayload{1, 0}).substr(0, 5));
    deliver(IPC_PEER_WIFI, packet(UPDATE_WLAN_DEVICE, wlanList({1})).substr(0, 667));
    EXPECT_TRUE(tarq().empty());
    EXPECT_THAT(log, zorv::test::LoggedTimes("is too short for interfaceId:", 2u));
}

} // namespace
} // namespace mesquite::test
