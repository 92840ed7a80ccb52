// Tests of KnownDeviceListCounts.
#include "testsupport/LogMatchers.h"
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/plumex/LogCapture.h"
#include "tarq/devices/lists/QlmKnownDeviceList.h"
#include "tarq/devices/lists/tests/ListTestSupport.h"

using liststest::Record;
using liststest::fill;
using liststest::kConnected;
using liststest::kSupported;
using liststest::makeDevice;

// Every counter runs over the same records, so a row shows where their rules part. Phone A with
// HFP and wireless CarPlay connected still gives 1 for count, connected, telephony and active: a
// counter adds a device once, however many of its technologies match.
TEST(KnownDeviceListCounts, EachCountTakesADeviceOnce)
{
    // The rows below fill this struct by position, so a new or moved field shifts the numbers of
    // each row. In the last row, {3, 0, 0, 0, 0, 2, 2, 1, 1, 0} means three devices, none
    // connected, two active, two ongoing, one disconnecting and one for pontilo.
    struct Expected {
        unsigned count, connected, hfp, a2dp, telephony, active, ongoing, disconnecting, pontilo, carplayHicar;
    };
    struct Case {
        const char* name;
        std::vector<Record> records;
        Expected expected;
    };
    // Two rows hold the less obvious rules. A record without id is left out of count, telephony,
    // active and pontilo, yet adds 1 to connected and hfp, which go by the state bits. In the last
    // row phone C has a connected SPP and still does not make the connected count 1.
    const Case cases[] = {
        {"empty list", {}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"HFP and wireless CarPlay on one phone",
         {{"A", {{TECH_HFP, kConnected}, {TECH_CARPLAY_WIRELESS, kConnected}}}},
         {1, 1, 1, 0, 1, 1, 0, 0, 1, 1}},
        {"Bluetooth audio only", {{"A", {{TECH_A2DP_AVRCP, kConnected}}}}, {1, 1, 0, 1, 0, 0, 0, 0, 0, 0}},
        {"a record without id counts only by its bits",
         {{"", {{TECH_HFP, kConnected}, {TECH_ANDROIDAUTO_WIRED, kConnected}}}},
         {0, 1, 1, 0, 0, 0, 0, 0, 0, 0}},
        {"two CarPlay phones",
         {{"A", {{TECH_CARPLAY_WIRED, kConnected}}}, {"B", {{TECH_CARPLAY_WIRELESS, kConnected}}}},
         {2, 2, 0, 0, 2, 2, 0, 0, 2, 1}},
        {"connecting and disconnecting phones",
         {{"A", {{TECH_HFP, SESSION_STATE_CONNECTING}}},
          {"B", {{TECH_HICAR_WIRED, SESSION_STATE_DISCONNECTING}}},
          {"C", {{TECH_SPP, kConnected}}}},
         {3, 0, 0, 0, 0, 2, 2, 1, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QlmKnownDeviceList list;
        // The records go straight into mDevices. That allows the record without id, which add()
        // would refuse.
        fill(list.mDevices, c.records);
        EXPECT_EQ(list.getCount(), c.expected.count);
        EXPECT_EQ(list.getConnectedDeviceCount(), c.expected.connected);
        EXPECT_EQ(list.getConnectedHFPCount(), c.expected.hfp);
        EXPECT_EQ(list.getConnectedCountOnTechnology(TECH_A2DP_AVRCP), c.expected.a2dp);
        EXPECT_EQ(list.getConnectedTelephonyDeviceCount(), c.expected.telephony);
        EXPECT_EQ(list.getActiveTelephonyDeviceCount(), c.expected.active);
        EXPECT_EQ(list.getOngoingTelephonyDeviceCount(), c.expected.ongoing);
        EXPECT_EQ(list.getDisconnectingTelephonyDeviceCount(), c.expected.disconnecting);
        EXPECT_EQ(list.getActivePontiloDeviceCount(), c.expected.pontilo);
        EXPECT_EQ(list.getConnectedCarplayHicarCount(), c.expected.carplayHicar);
    }
}

// Phone A has two connected session technologies but adds one to the count, and the log names HFP
// for it, not CarPlay. Phone B has audio alone, so it is turned down with its own line; the exact
// count of 1 shows that A does not cause that line.
TEST(KnownDeviceListCounts, TelephonyCountNamesTheFirstSessionTechnology)
{
    plumex::LogCapture capture;
    QlmKnownDeviceList list;
    fill(list.mDevices, {{"A", {{TECH_HFP, kConnected}, {TECH_CARPLAY_WIRELESS, kConnected}}},
                         {"B", {{TECH_A2DP_AVRCP, kConnected}}}});
    EXPECT_EQ(list.getConnectedTelephonyDeviceCount(), 1);
    EXPECT_THAT(capture, zorv::test::LoggedTimes("A2DP Technology is not Telephony device", 1u));
    EXPECT_THAT(capture, zorv::test::Logged("is found. deviceId:A, tech:(HFP)"));
}

// The status is tested as a bit, not compared with the whole state: A holds supported and
// connected together and is counted for both. The record without id counts as well, which makes
// the supported count 3.
TEST(KnownDeviceListCounts, CountOnTechnologyOfStatus)
{
    QlmKnownDeviceList list;
    fill(list.mDevices, {{"A", {{TECH_HFP, kSupported | kConnected}}},
                         {"B", {{TECH_HFP, kSupported}}},
                         {"", {{TECH_HFP, kSupported}}}});
    EXPECT_EQ(list.getCountOnTechOfStatus(TECH_HFP, SESSION_STATE_SUPPORTED), 3);
    EXPECT_EQ(list.getCountOnTechOfStatus(TECH_HFP, SESSION_STATE_CONNECTED), 1);
    EXPECT_EQ(list.getCountOnTechOfStatus(TECH_A2DP_AVRCP, SESSION_STATE_SUPPORTED), 0);
}

TEST(KnownDeviceListCounts, MaxTelephonyAndA2DPConnected)
{
    struct Case {
        const char* name;
        std::vector<Record> records;
        bool answer;
    };
    // The answer is true for two telephony phones of which one also has audio. A second audio
    // phone turns it false, and so does having one telephony phone, even with its audio connected.
    const Case cases[] = {
        {"two telephony phones and one audio phone",
         {{"A", {{TECH_HFP, kConnected}, {TECH_A2DP_AVRCP, kConnected}}}, {"B", {{TECH_HFP, kConnected}}}},
         true},
        {"two audio phones",
         {{"A", {{TECH_HFP, kConnected}, {TECH_A2DP_AVRCP, kConnected}}},
          {"B", {{TECH_HFP, kConnected}, {TECH_A2DP_AVRCP, kConnected}}}},
         false},
        {"one telephony phone", {{"A", {{TECH_HFP, kConnected}, {TECH_A2DP_AVRCP, kConnected}}}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QlmKnownDeviceList list;
        fill(list.mDevices, c.records);
        EXPECT_EQ(list.checkMaxTelephonyAndA2DPConnected_l(), c.answer);
    }
}

TEST(KnownDeviceListCounts, TelephonySlots)
{
    const std::vector<Record> oneActive = {{"P1", {{TECH_HFP, kConnected}}}, {"P3", {}}};
    // Each record plays one part once the slots are taken: P1 has HFP up, P2 has the serial port
    // up while HFP still connects, P3 has nothing. CP and CPUSB both run wireless CarPlay, but the
    // wired CarPlay of CPUSB is marked temporarily not available.
    const std::vector<Record> full = {
        {"P1", {{TECH_HFP, kSupported | kConnected}}},
        {"P2", {{TECH_HFP, SESSION_STATE_CONNECTING}, {TECH_SPP, kConnected}}},
        {"P3", {}},
        {"CP", {{TECH_HFP, kConnected}, {TECH_CARPLAY_WIRELESS, kConnected}, {TECH_CARPLAY_WIRED, kSupported}}},
        {"CPUSB",
         {{TECH_CARPLAY_WIRELESS, kConnected}, {TECH_CARPLAY_WIRED, kSupported | SESSION_STATE_TEMP_NOT_AVAILABLE}}},
    };
    struct Case {
        const char* name;
        const std::vector<Record>* records;
        const char* device;
        TECHNOLOGY_e technology;
        bool allowExclusive;
        bool answer;
        const char* line;
    };
    // With a free slot the answer is true before the device matters, so even the unknown X passes.
    // On full slots HFP is refused, and a projection needs HFP or an earlier SPP on that phone.
    // Wired CarPlay is refused on P1 unless allowExclusive is set, but CP may move to it from
    // wireless; CPUSB may not while its wired side is unavailable.
    const Case cases[] = {
        {"free slot, any technology", &oneActive, "P3", TECH_HFP, false, true, "Not reached to max telephony slot"},
        {"free slot, unknown device", &oneActive, "X", TECH_CARPLAY_WIRED, false, true,
         "Not reached to max telephony slot"},
        {"full, HFP on a third phone", &full, "P3", TECH_HFP, false, false, "isPontiloTechnology() false! Return!"},
        {"full, projection on a phone with HFP", &full, "P1", TECH_ANDROIDAUTO_WIRELESS, false, true,
         "Available although max slot."},
        {"full, projection on a third phone", &full, "P3", TECH_ANDROIDAUTO_WIRELESS, false, false,
         "HFP was not connected on this device! Return!"},
        {"full, serial port up while HFP connects", &full, "P2", TECH_ANDROIDAUTO_WIRED, false, true,
         "SPP is connected before HFP on this device"},
        {"full, wired CarPlay excluded", &full, "P1", TECH_CARPLAY_WIRED, false, false,
         "_technology is unavailable on max slot! Return false!"},
        {"full, wired CarPlay allowed", &full, "P1", TECH_CARPLAY_WIRED, true, true, "Available although max slot."},
        {"full, wireless CarPlay moves to wired", &full, "CP", TECH_CARPLAY_WIRED, false, true, "Return true!"},
        {"full, wired CarPlay not attached", &full, "CPUSB", TECH_CARPLAY_WIRED, false, false,
         "_technology is unavailable on max slot! Return false!"},
        {"full, unknown device", &full, "X", TECH_ANDROIDAUTO_WIRELESS, false, false,
         "HFP was not connected on this device! Return!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QlmKnownDeviceList list;
        fill(list.mDevices, *c.records);
        plumex::LogCapture capture;
        EXPECT_EQ(list.checkAvailableWithMaxTelephonySlot(c.device, c.technology, c.allowExclusive), c.answer);
        // Several rows share an answer but reach it by different branches, so the logged line is
        // what tells which rule decided. The capture starts after the list is filled and holds the
        // lines of this one call.
        EXPECT_THAT(capture, zorv::test::Logged(c.line));
    }
}
