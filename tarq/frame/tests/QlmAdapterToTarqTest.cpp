// Tests of QlmAdapterToTarq: the inbound half of the daemon's frame adapter.
#include "testsupport/LogMatchers.h"
#include "tarq/frame/QlmAdapterToTarq.h"
#include "tarq/frame/tests/RecordingCallbacks.h"

#include "platform/plumex/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using frame_test::RecordingCallbacks;

// Each case gets its own recorder and adapter, so no callback line carries over from one test to
// the next. The recorder turns every callback into one line of text, and the cases compare those
// lines instead of inspecting arguments one by one.
class AdapterToTarqTest : public ::testing::Test {
protected:
    // The delay is set through the class, not through an adapter object, so it has to be zero
    // before a case sends a medium operation mode. The sendInformMediumOpMode row reads its
    // callback line straight after the call and would be slowed or upset by a wait.
    void SetUp() override { QlmAdapterToTarq::setMediumOpModeDelayForTest(0); }

    // Must stay declared before the adapter: members are built in declaration order and destroyed
    // in reverse, and the adapter's initializer takes the address of this recorder's record.
    RecordingCallbacks recorder;
    QlmAdapterToTarq adapter{&recorder.record()};
};

// One row of the operation table: a label for failure messages, the call to make, and the text the
// recorder must produce for it.
struct OperationCase {
    const char* name;
    // A std::function rather than a plain function pointer, because some rows capture the local
    // USB and WiFi structures.
    std::function<bool(QlmAdapterToTarq&)> call;
    std::string expected;  // the one callback line
};

// Each operation reaches exactly one member with the values the message implies; a request has
// no D-Bus client.
TEST_F(AdapterToTarqTest, EveryOperationCallsItsMemberWithTheImpliedValues)
{
    // Has to be filled before the table is built: usbText(usb) is evaluated while the rows are
    // constructed, whereas the lambdas read usb by reference later, when the loop calls them.
    // Changing usb in between would make the expected text and the actual call disagree.
    USB_INFO_s usb;
    usb.vid = 0x5ac;
    usb.serial = "SER";
    // The empty third field is deliberate test input: it must show up as "upnp=" with nothing
    // after it, while the mode arrives as the closing 2.
    DEVICE_WIFI wifi{"AA:BB", "10.0.0.2", "", "wlan0", WIFI_MODE_5GHZ};
    // Enumerators appear in the expected text as numbers. In informFromCore lines the third number
    // is the result and the one after the id is the technology: a failed disconnection of
    // TECH_MIRRORLINK_WIRED gives "0 3 100 id=0001 9". Operations without a result argument show
    // 900 there. For sendWirelessCapability the second flag picks the result, false giving 100 and
    // true 0, while the first flag is the closing 1 or 0. The navigation update joins type, key
    // and technology as "1,K,5"; an empty key keeps its place, as in "0,,7".
    const std::vector<OperationCase> cases = {
        {"doInitialize", [](auto& a) { return a.doInitialize(CLIENT_APP, "Client_APP"); }, "registerMe 100 Client_APP"},
        {"doServiceConnect", [](auto& a) { return a.doServiceConnect("0001", TECH_CARPLAY_WIRED, "0002"); },
         "actionFromApp noclient 0 id=0001 5 replace=0002"},
        {"doServiceDisconnect", [](auto& a) { return a.doServiceDisconnect("0001", TECH_HFP); },
         "actionFromApp noclient 1 id=0001 0 replace="},
        {"doBTServiceAbort", [](auto& a) { return a.doBTServiceAbort("11:22:33:44:55:66"); },
         "actionFromApp noclient 2 id=11:22:33:44:55:66 24 replace="},
        {"doRejectTechnologySelection", [](auto& a) { return a.doRejectTechnologySelection("0003"); },
         "actionFromApp noclient 5 id=0003 30 replace="},
        {"doRemoveDevice", [](auto& a) { return a.doRemoveDevice("0003"); }, "actionFromApp noclient 3 id=0003 30 replace="},
        {"doSetPrioritizedDevice", [](auto& a) { return a.doSetPrioritizedDevice("0003"); },
         "actionFromApp noclient 6 id=0003 30 replace="},
        {"doResponseUpdate", [](auto& a) { return a.doResponseUpdate("Client_APP"); },
         "informFromApp noclient 0 p1=Client_APP p2="},
        {"doUpdateLastUsedNaviType", [](auto& a) { return a.doUpdateLastUsedNaviType("K", TECH_CARPLAY_WIRED, NAVI_TYPE_PHONE); },
         "informFromApp noclient 2 p1=1,K,5 p2="},
        {"doUpdateLastUsedNaviType without key", [](auto& a) { return a.doUpdateLastUsedNaviType("", TECH_ANDROIDAUTO_WIRED, NAVI_TYPE_HEADUNIT); },
         "informFromApp noclient 2 p1=0,,7 p2="},
        {"doNotiFromUSB", [&](auto& a) { return a.doNotiFromUSB(DETECT_ADD, usb, TECH_CARPLAY_WIRED); },
         "notiFromUSB 0 5 " + frame_test::usbText(usb)},
        {"doInformResultFromUSB", [&](auto& a) { return a.doInformResultFromUSB(USBREQ_PORT_RESET, "0004", VOSKRES_FAIL, usb); },
         "informResultFromUSB 8 id=0004 100 " + frame_test::usbText(usb)},
        {"doInformResultFromMedia", [](auto& a) { return a.doInformResultFromMedia(MEDIAREQ_RELEASE, "0004", VOSKRES_SUCCESS); },
         "informResultFromMedia 0 id=0004 0"},
        {"responseConnectionDoneFromCore",
         [](auto& a) { return a.responseConnectionDoneFromCore(VOSKRES_SUCCESS, "0001", TECH_HICAR_WIRED, "Phone", COREINFO_ACTION_COMPLETE); },
         "informFromCore 0 1 0 id=0001 15 s1=Phone s2= 0"},
        {"responseDisconnectionDoneFromCore", [](auto& a) { return a.responseDisconnectionDoneFromCore(VOSKRES_FAIL, "0001", TECH_MIRRORLINK_WIRED); },
         "informFromCore 0 3 100 id=0001 9 s1= s2= 0"},
        {"sendFriendlyName", [](auto& a) { return a.sendFriendlyName("SER", TECH_CARPLAY_WIRED, "iPhone"); },
         "informFromCore 4 13 900 id=SER 5 s1=iPhone s2= 0"},
        {"sendBTMACAddress", [](auto& a) { return a.sendBTMACAddress("0001", "AABBCCDDEEFF"); },
         "informFromCore 2 13 900 id=0001 30 s1=AABBCCDDEEFF s2= 0"},
        {"sendUsbSerial", [](auto& a) { return a.sendUsbSerial("AA:BB", "SER"); }, "informFromCore 7 13 900 id=AA:BB 30 s1=SER s2= 0"},
        {"sendWirelessCapability failed check",
         [](auto& a) { return a.sendWirelessCapability(TECH_CARPLAY_WIRELESS, "AA", true, false, "in", "1.2.3.4"); },
         "informFromCore 5 13 100 id=AA 4 s1=in s2=1.2.3.4 1"},
        {"sendWirelessCapability passed check",
         [](auto& a) { return a.sendWirelessCapability(TECH_BCL_IOS_WIRELESS, "AA", false, true, "n", "ip"); },
         "informFromCore 5 13 0 id=AA 12 s1=n s2=ip 0"},
        {"sendReqDisableBT", [](auto& a) { return a.sendReqDisableBT(CLIENT_CORE_HICAR, COREREQ_DISABLE_BT, "AABB"); },
         "actionFromCore 205 0 info=AABB 0"},
        {"sendLinkLossFromBT", [](auto& a) { return a.sendLinkLossFromBT("AABBCCDDEEFF"); },
         "informFromBT 3 devices=0 13 900 mac=AABBCCDDEEFF 30"},
        {"sendIncomingConnectionFromBT", [](auto& a) { return a.sendIncomingConnectionFromBT("M"); },
         "informFromBT 4 devices=0 13 900 mac=M 30"},
        {"sendOobPariedDeviceFromBT", [](auto& a) { return a.sendOobPariedDeviceFromBT("M"); }, "informFromBT 5 devices=0 13 900 mac=M 30"},
        {"responseActionDoneFromBT", [](auto& a) { return a.responseActionDoneFromBT("M", VOSK_REQ_SESSION_ENABLE, VOSKRES_SUCCESS); },
         "informFromBT 2 devices=0 11 0 mac=M 30"},
        {"responseConnectionDoneFromBT", [](auto& a) { return a.responseConnectionDoneFromBT(VOSKRES_SUCCESS, "M", TECH_HFP); },
         "informFromBT 2 devices=0 1 0 mac=M 0"},
        {"responseDisconnectionDoneFromBT", [](auto& a) { return a.responseDisconnectionDoneFromBT(VOSKRES_FAIL, "M", TECH_A2DP_AVRCP); },
         "informFromBT 2 devices=0 3 100 mac=M 1"},
        {"responseDeleteDoneFromBT", [](auto& a) { return a.responseDeleteDoneFromBT(VOSKRES_SUCCESS, "M"); },
         "informFromBT 2 devices=0 8 0 mac=M 30"},
        {"responseFactoryResetFromBT", [](auto& a) { return a.responseFactoryResetFromBT(VOSKRES_SUCCESS); },
         "informFromBT 2 devices=0 7 0 mac=temp 30"},
        {"sendSppInfoFromBT", [](auto& a) { return a.sendSppInfoFromBT("M", "/dev/rfcomm0", UUID_AA, CONNECTION_CONNECTED); },
         "sppInformFromBT mac=M path=/dev/rfcomm0 1 2"},
        {"doSetPrioritizedDeviceWithMac", [](auto& a) { return a.doSetPrioritizedDeviceWithMac(" aabbccddeeff"); },
         "actionFromBT 0 mac=AA:BB:CC:DD:EE:FF 24"},
        {"sendDiscoveredDeviceFromWifi", [&](auto& a) { return a.sendDiscoveredDeviceFromWifi(wifi, DETECT_REMOVE); },
         "noticeFromWifi 1 mac=AA:BB ip=10.0.0.2 upnp= if=wlan0 2"},
        {"sendLinkLossFromWifi", [](auto& a) { return a.sendLinkLossFromWifi("10.0.0.9"); },
         "noticeFromWifi 5 mac= ip=10.0.0.9 upnp= if= 0"},
        {"sendCountryCodeChangeFromWifi_l", [](auto& a) { return a.sendCountryCodeChangeFromWifi_l(true); }, "countryCodeChange 1"},
        {"sendSystemBootOn", [](auto& a) { return a.sendSystemBootOn(); }, "systemBootOn"},
        {"sendBusSleepState", [](auto& a) { return a.sendBusSleepState(true); }, "busSleepState 1"},
        {"doReconnectSuspend", [](auto& a) { return a.doReconnectSuspend(ReconnectSuspension::Suspend()); },
         "reconnectSuspend 1 0"},
        {"sendInformMediumOpMode", [](auto& a) { return a.sendInformMediumOpMode(M_WLAN, MF_AP_BAND, FM_ON, WIFI_MODE_5GHZ); },
         "mediumOpMode noclient 1 3 1 2"},
        {"sendControlMode", [](auto& a) { return a.sendControlMode(0xA03, 0x18001, FUNC_FACTORY_RESET); },
         "controlMode noclient 0xa03 0x18001 2"},
        {"doTriggerReconnectByDoor", [](auto& a) { return a.doTriggerReconnectByDoor(); }, "controlMode noclient 0x400 0x18001 5"},
    };
    // All rows share one adapter and one recorder, so they run as a sequence: a callback left
    // unread by one row would turn up in the next row's comparison.
    for (const OperationCase& c : cases) {
        // Every row fails on the same source lines, so without this trace a failure would not tell
        // which operation caused it.
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(c.call(adapter));
        // take() must also empty the recorder for the next row. Comparing the whole vector with a
        // single element catches a missing callback and a surplus one alike.
        EXPECT_EQ(recorder.take(), std::vector<std::string>{c.expected});
    }
}

TEST_F(AdapterToTarqTest, AnsweringMembersGiveTheirAnswerBack)
{
    // The two prepared answers differ, so an adapter that returned a fixed value would fail one of
    // the checks. The confirmation call also passes true and expects false, which shows that the
    // result is the member's answer and not an echo of the argument.
    recorder.btMax = true;
    recorder.dataConfirmation = false;
    EXPECT_TRUE(adapter.checkBTMax(TECH_HFP));
    EXPECT_FALSE(adapter.setDataConfirmation("0001", TECH_CARPLAY_WIRED, true));
    EXPECT_EQ(recorder.take(), (std::vector<std::string>{"checkBTMax 0", "setDataConfirmation id=0001 5 1"}));
}

// The first number of the line tells the two lists apart, 0 for discovered and 1 for trusted. The
// mac field stays blank because the addresses travel inside the list.
TEST_F(AdapterToTarqTest, BluetoothListsReachTheMemberAsCopies)
{
    std::list<DEVICE_BT> devices(2);
    // strcpy also writes the terminating zero, so the twelve characters need thirteen bytes in
    // dev_addr. The second device keeps its initial contents; it only makes the count 2.
    std::strcpy(devices.front().dev_addr, "AABBCCDDEEFF");
    EXPECT_TRUE(adapter.sendDiscoveredDeviceListFromBT(&devices));
    EXPECT_TRUE(adapter.sendTrustedDeviceListFromBT(&devices));
    EXPECT_EQ(recorder.take(), (std::vector<std::string>{"informFromBT 0 devices=2 13 900 mac= 30",
                                                        "informFromBT 1 devices=2 13 900 mac= 30"}));
    // Reads the list itself, since the recorded line holds only its size. This relies on take()
    // leaving the recorded devices in place.
    EXPECT_STREQ(recorder.lastBtDevices().front().dev_addr, "AABBCCDDEEFF");

    // An empty list is still a valid message: the member is called with devices=0 and the
    // operation answers true.
    const std::list<DEVICE_BT> empty;
    EXPECT_TRUE(adapter.sendDiscoveredDeviceListFromBT(&empty));
    EXPECT_EQ(recorder.take(), std::vector<std::string>{"informFromBT 0 devices=0 13 900 mac= 30"});
}

// The whole list goes out in one callback, not one per entry. Only the names are set, so the
// remaining blanks and zeros in the text are the structure's initial values, and the names alone
// reveal the order.
TEST_F(AdapterToTarqTest, CredentialsArePassedInOrder)
{
    WIFI_CREDENTIALS_s first;
    first.mSsid = "one";
    WIFI_CREDENTIALS_s second;
    second.mSsid = "two";
    EXPECT_TRUE(adapter.sendWifiCredentials({first, second}));
    EXPECT_EQ(recorder.take(), std::vector<std::string>{"credentials [one  0 0 0  ] [two  0 0 0  ]"});
}

// Refused before the callback is reached, hence a count of zero as well as the false answer. By
// contrast, the table's " aabbccddeeff" is accepted and reaches the member as AA:BB:CC:DD:EE:FF.
TEST_F(AdapterToTarqTest, AnEmptyAddressIsNotPrioritised)
{
    EXPECT_FALSE(adapter.doSetPrioritizedDeviceWithMac(""));
    EXPECT_EQ(recorder.count(), 0u);
}

// With nothing bound, an operation writes its entry line and the line of the empty member and
// answers false; the USB results answer true all the same.
TEST(AdapterToTarqEmptyRecord, ReportsTheEmptyMemberAndAnswersFalse)
{
    // The record itself exists and only its members are unset, so the adapter has a valid pointer
    // to look at. It is declared before the adapter in order to outlive it.
    AdapterCallbackType empty;
    QlmAdapterToTarq adapter(&empty);
    // Starts after the adapter is built, so that lines logged by the constructor cannot disturb
    // the exact count of three below.
    plumex::LogCapture capture;
    EXPECT_FALSE(adapter.doServiceConnect("0001", TECH_CARPLAY_WIRED, ""));
    const std::vector<std::string> texts = capture.texts();
    // An ASSERT, because the next checks index the vector and would read past its end if fewer
    // lines had been logged.
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_NE(texts[0].find("[ADRX] doServiceConnect()  _uniqueDeviceID:0001, _technology:5(CP.WD)"), std::string::npos)
        << texts[0];
    // The second line comes from the helper that doServiceConnect goes through, which writes its
    // own entry line before the unset member is found.
    EXPECT_NE(texts[1].find("[ADRX] sendActionFromApp_l() _deviceId:0001"), std::string::npos) << texts[1];
    EXPECT_NE(texts[2].find("[ADRX] cbActionFromApp() is nullptr"), std::string::npos) << texts[2];

    EXPECT_FALSE(adapter.checkBTMax(TECH_HFP));
    EXPECT_FALSE(adapter.setDataConfirmation("0001", TECH_HFP, true));
    EXPECT_FALSE(adapter.sendWifiCredentials({}));
    EXPECT_FALSE(adapter.sendLinkLossFromBT("M"));
    EXPECT_THAT(capture, zorv::test::Logged("[ADRX] pDevList is nullptr!!"));
    // These two calls pin the exception to the rule above: the USB operations answer true even
    // though no member is bound, so their answer says nothing about delivery. The log line is what
    // shows the loss.
    EXPECT_TRUE(adapter.doNotiFromUSB(DETECT_ADD, USB_INFO_s(), TECH_MAX));
    EXPECT_TRUE(adapter.doInformResultFromUSB(USBREQ_PORT_RESET, "", VOSKRES_SUCCESS, USB_INFO_s()));
    EXPECT_THAT(capture, zorv::test::Logged("[ADRX] cbNotiFromUSB() is nullptr"));
}

} // namespace
