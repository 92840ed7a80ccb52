// Tests of KnownDeviceListMerge.
#include "testsupport/LogMatchers.h"
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/plumex/LogCapture.h"
#include "tarq/devices/lists/QlmKnownDeviceList.h"
#include "tarq/devices/lists/tests/ListTestSupport.h"
#include "testsupport/IsolatedCases.h"

using liststest::idOf;
using liststest::idsOf;
using liststest::kConnected;
using liststest::kLast;
using liststest::kSupported;
using liststest::kTempNotAvailable;
using liststest::makeDevice;
using liststest::sameBytes;

namespace {

using Ids = std::vector<std::string>;


// A phone seen over Bluetooth: address, link key, HFP.
DEVICE bluetoothRecord(const std::string& id)
{
    // HFP is in both this record and the USB one, but with different bits. That gives a merge two
    // states to reconcile, while the addresses and the key exist on this side alone.
    DEVICE device = makeDevice(id, {{TECH_HFP, kSupported | kConnected | kLast}});
    setAttributeText(device, ATTR_BT_MAC, "AA:BB:CC:DD:EE:FF");
    setAttributeText(device, ATTR_WLAN_MAC, "11:22:33:44:55:66");
    device.mBtLinkKey[0] = 0x42;
    return device;
}

// The same phone seen over USB: serial number, wired CarPlay waiting for its medium.
DEVICE usbRecord(const std::string& id)
{
    // HFP is supported but not available here, the weaker of the two states that the merge tests
    // bring together. The serial number is the identity that the Bluetooth record lacks.
    DEVICE device = makeDevice(
        id, {{TECH_HFP, kSupported | kTempNotAvailable}, {TECH_CARPLAY_WIRED, kSupported | kTempNotAvailable}});
    setAttributeText(device, ATTR_SERIAL, "00008030001");
    return device;
}

DEVICE_BT trustedDevice()
{
    // Zero-initialised, so services, profile states and the disconnect reason start at 0 and each
    // test sets just the ones it is about.
    DEVICE_BT bt{};
    std::strcpy(bt.dev_addr, "AABBCCDDEEFF");
    // Copies the twelve characters without a terminating zero; the bytes behind them are already
    // zero from the initialisation above.
    std::memcpy(bt.device_name, "Phone of Kim", 12);
    bt.vid = 0x05AC;
    bt.pid = 0x1234;
    bt.version = 7;
    bt.link_key[3] = 0x77;
    return bt;
}

} // namespace

// Its cases need a process of their own: each list reads the store of this process's data
// directory when it is made and publishes to the known-devices file, which a later case meets.
ZORV_ISOLATED_CASES("KnownDeviceListMerge.*");

TEST(KnownDeviceListMerge, MergeFoldsTheSourceIntoTheDestinationInBothDirections)
{
    struct Case {
        const char* name;
        bool bluetoothIntoUsb;
        bool updateId;
        Ids expected;
    };
    // The merged record always takes the place of the destination, here the second one, in
    // whichever direction the merge goes. updateId only decides the name: Bluetooth into USB gives
    // front, bt, rear with it and front, usb, rear without it.
    const Case cases[] = {
        {"Bluetooth into USB, id updated", true, true, {"front", "bt", "rear"}},
        {"Bluetooth into USB, id kept", true, false, {"front", "usb", "rear"}},
        {"USB into Bluetooth, id updated", false, true, {"front", "usb", "rear"}},
        {"USB into Bluetooth, id kept", false, false, {"front", "bt", "rear"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QlmKnownDeviceList list;
        list.mDevices.push_back(makeDevice("front"));
        if (c.bluetoothIntoUsb) {
            // The destination stands second and the source last, so a merged record left in the
            // source's place would show up as a wrong order.
            list.mDevices.push_back(usbRecord("usb"));
            list.mDevices.push_back(makeDevice("rear"));
            list.mDevices.push_back(bluetoothRecord("bt"));
        } else {
            list.mDevices.push_back(bluetoothRecord("bt"));
            list.mDevices.push_back(makeDevice("rear"));
            list.mDevices.push_back(usbRecord("usb"));
        }
        const std::string source = c.bluetoothIntoUsb ? "bt" : "usb";
        const std::string destination = c.bluetoothIntoUsb ? "usb" : "bt";

        ASSERT_TRUE(list.merge(source, destination, DeviceMerge().UpdatingDeviceId(c.updateId)));

        EXPECT_EQ(idsOf(list.mDevices), c.expected);
        const DEVICE& merged = *std::next(list.mDevices.begin());
        // Being available on one side wins. Supported with the waiting mark and supported,
        // connected, last connected merge into the latter, and the medium counts as inserted, in
        // both directions.
        EXPECT_EQ(merged.mSessionState[TECH_HFP], kSupported | kConnected | kLast);
        EXPECT_EQ(merged.mMediumState[TECH_HFP], MEDIUM_STATE_INSERTED);
        EXPECT_EQ(getAttributeText(merged, ATTR_BT_MAC), "AA:BB:CC:DD:EE:FF");
        EXPECT_EQ(getAttributeText(merged, ATTR_SERIAL), "00008030001");
        EXPECT_EQ(merged.mBtLinkKey[0], 0x42);
        EXPECT_TRUE(list.isMergedDevice(idOf(merged)));
    }
}

TEST(KnownDeviceListMerge, MergeIsRefusedWithoutTwoRecords)
{
    struct Case {
        const char* source;
        const char* destination;
        const char* line;
    };
    const Case cases[] = {
        {"A", "A", "_srcDeviceId is the same as _destDeviceId! Return!"},
        {"X", "A", "_srcDeviceId was not found!"},
        {"A", "X", "_destDeviceId was not found!"},
        {"", "A", "(_srcDeviceId.empty() || _destDeviceId.empty()) is true! Return!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.source) + " into " + c.destination);
        QlmKnownDeviceList list;
        list.mDevices.push_back(bluetoothRecord("A"));
        // A full copy taken before the calls. Comparing the bytes afterwards proves that a refused
        // merge leaves no partial change in any field.
        const DEVICE before = list.mDevices.front();
        plumex::LogCapture capture;
        // Both settings of the id option are tried, together with the sync of the last-connected
        // mark, because the refusal must come before any option takes effect.
        for (bool updateId : {false, true}) {
            EXPECT_FALSE(
                list.merge(c.source, c.destination, DeviceMerge().UpdatingDeviceId(updateId).SyncingLastConnected()));
        }
        EXPECT_THAT(capture, zorv::test::Logged(c.line));
        ASSERT_EQ(list.mDevices.size(), 1u);
        EXPECT_TRUE(sameBytes(list.mDevices.front(), before));
    }
}

TEST(KnownDeviceListMerge, OnlyWifiDataMovesTheWifiDataAndStillRemovesTheSource)
{
    QlmKnownDeviceList list;
    list.mDevices.push_back(usbRecord("usb"));
    list.mDevices.push_back(bluetoothRecord("bt"));
    // Only the WLAN address reaches the destination. The Bluetooth address, the link key and the
    // HFP state of the source are lost with its record, which is removed as in a full merge.
    ASSERT_TRUE(list.merge("bt", "usb", DeviceMerge().OnlyWifiData()));
    EXPECT_EQ(idsOf(list.mDevices), Ids{"usb"});
    const DEVICE& merged = list.mDevices.front();
    EXPECT_EQ(getAttributeText(merged, ATTR_WLAN_MAC), "11:22:33:44:55:66");
    EXPECT_EQ(getAttributeText(merged, ATTR_BT_MAC), "");
    EXPECT_EQ(merged.mSessionState[TECH_HFP], kSupported | kTempNotAvailable);
    EXPECT_EQ(merged.mBtLinkKey[0], 0);
}

TEST(KnownDeviceListMerge, StateMerge)
{
    struct Case {
        const char* name;
        uint8_t source;
        uint8_t destination;
        uint8_t expected;
        MEDIUM_STATE_e medium;
        unsigned usbAddedLines;
    };
    // Where neither side is supported, a connected bit of the source is still carried over, but
    // the medium stays removed and no line about USB is logged. The waiting mark survives when
    // both sides have it.
    const Case cases[] = {
        {"available on the source", kSupported | kConnected | kLast, kSupported | kTempNotAvailable,
         kSupported | kConnected | kLast, MEDIUM_STATE_INSERTED, 1},
        {"unavailable on both", kSupported | kTempNotAvailable, kSupported | kTempNotAvailable,
         kSupported | kTempNotAvailable, MEDIUM_STATE_REMOVED, 0},
        {"supported on neither", kConnected, 0, kConnected, MEDIUM_STATE_REMOVED, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QlmKnownDeviceList list;
        DEVICE source = makeDevice("S", {{TECH_HFP, c.source}});
        // The update counts of both sides are added and held at the top of the byte: 200 + 100 =
        // 300 becomes 255 and does not wrap round to 44.
        source.mSupportUpdateCnt[TECH_HFP] = 200;
        DEVICE destination = makeDevice("D", {{TECH_HFP, c.destination}});
        destination.mSupportUpdateCnt[TECH_HFP] = 100;
        const DEVICE sourceBefore = source;
        plumex::LogCapture capture;
        list.mergeStates_l(source, destination, false);
        EXPECT_EQ(destination.mSessionState[TECH_HFP], c.expected);
        EXPECT_EQ(destination.mMediumState[TECH_HFP], c.medium);
        EXPECT_EQ(destination.mSupportUpdateCnt[TECH_HFP], 255);
        EXPECT_THAT(capture, zorv::test::LoggedTimes("One of the merging devices is Usb Added", c.usbAddedLines));
        // mergeStates_l writes to the destination only; the caller's source record must come out
        // byte for byte as it went in.
        EXPECT_TRUE(sameBytes(source, sourceBefore));
    }
}

TEST(KnownDeviceListMerge, HfpLastConnectedFollowsCarPlayOnlyWhenAsked)
{
    struct Case {
        bool sync;
        bool validKey;
        bool carPlayConnected;
        bool expected;
    };
    // All three conditions are needed. The first row meets them, and each other row switches off
    // exactly one: the request to sync, the valid key or the CarPlay connection.
    const Case cases[] = {
        {true, true, true, true}, {false, true, true, false}, {true, false, true, false}, {true, true, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "sync " << c.sync << ", key " << c.validKey << ", CarPlay "
                                        << c.carPlayConnected);
        QlmKnownDeviceList list;
        const DEVICE source = makeDevice("S");
        // HFP starts without the last-connected mark on both sides, so a mark found afterwards was
        // set by the sync and not merged in from a record.
        DEVICE destination = makeDevice(
            "D", {{TECH_HFP, kSupported}, {TECH_CARPLAY_WIRED, c.carPlayConnected ? kConnected : kSupported}});
        destination.mBtLinkKey[9] = c.validKey ? 9 : 0;
        list.mergeStates_l(source, destination, c.sync);
        EXPECT_EQ((destination.mSessionState[TECH_HFP] & kLast) != 0, c.expected);
    }
}

TEST(KnownDeviceListMerge, TrustedDeviceUpdateOfAnUnknownDeviceChangesNothing)
{
    QlmKnownDeviceList list;
    list.mDevices.push_back(makeDevice("A"));
    const DEVICE before = list.mDevices.front();
    DEVICE_BT bt = trustedDevice();
    // Gives the update services and a connected HFP to write, so the untouched record shows that
    // the unknown id stopped it. No new record is made either.
    bt.service = 0x7F;
    bt.device_HFP_status = BT_CONN_STATUS_CONNECTED;
    EXPECT_FALSE(list.updateOnTrustedDeviceBT(bt, "unknown"));
    ASSERT_EQ(list.mDevices.size(), 1u);
    EXPECT_TRUE(sameBytes(list.mDevices.front(), before));
}

TEST(KnownDeviceListMerge, TrustedDeviceUpdateCopiesIdentityKeyAndServices)
{
    QlmKnownDeviceList list;
    list.mDevices.push_back(makeDevice("D", {{TECH_MAP, kLast}}));
    DEVICE_BT bt = trustedDevice();
    // Two service bits are set, and HFP and SPP become supported. A2DP, without its bit, stays at
    // 0, and MAP keeps the last-connected mark it had.
    bt.service = 0x41;
    ASSERT_TRUE(list.updateOnTrustedDeviceBT(bt, "D"));
    const DEVICE& device = list.mDevices.front();
    // Vendor and product are stored as decimal text: 0x05AC is 5 * 256 + 172 = 1452, and 0x1234 is
    // 4660.
    EXPECT_EQ(getAttributeText(device, ATTR_VENDOR_ID_BT), "1452");
    EXPECT_EQ(getAttributeText(device, ATTR_PRODUCT_ID_BT), "4660");
    EXPECT_EQ(getAttributeText(device, ATTR_VERSION_BT), "7");
    EXPECT_EQ(getAttributeText(device, ATTR_BT_FRIENDLY_NAME), "Phone of Kim");
    EXPECT_EQ(device.mBtLinkKey[3], 0x77);
    EXPECT_EQ(device.mSessionState[TECH_HFP], kSupported);
    EXPECT_EQ(device.mSessionState[TECH_SPP], kSupported);
    EXPECT_EQ(device.mSessionState[TECH_A2DP_AVRCP], 0);
    EXPECT_EQ(device.mSessionState[TECH_MAP], kLast);
}

TEST(KnownDeviceListMerge, TrustedDeviceUpdateOfProfileStates)
{
    struct Case {
        const char* name;
        uint8_t hfpStatus;
        uint8_t a2dpStatus;
        uint8_t disconnectReason;
        uint32_t service;
        uint8_t hfpBefore;
        uint8_t hfpAfter;
        uint8_t a2dpAfter;
        uint8_t otherA2dpAfter;  // the device that held the audio mark before
        uint8_t otherHfpAfter;
        uint8_t hfpReason;
        uint8_t a2dpReason;
    };
    const uint8_t connectedNow = kConnected | kLast;
    // Connecting A2DP takes the last-connected mark from the other device, while connecting HFP
    // leaves the other's mark in place. A connected report that arrives while HFP is disconnecting
    // does not change its state. Reason 5 is noted for both profiles, but link loss with only the
    // audio service set is noted for A2DP alone.
    const Case cases[] = {
        {"HFP connected", BT_CONN_STATUS_CONNECTED, 0, 0, 0, SESSION_STATE_CONNECTING, connectedNow, 0, kLast, kLast, 0,
         0},
        {"A2DP connected moves the audio mark", 0, BT_CONN_STATUS_CONNECTED, 0, 0, 0, 0, connectedNow, 0, kLast, 0, 0},
        {"HFP connected while disconnecting", BT_CONN_STATUS_CONNECTED, 0, 5, 0, SESSION_STATE_DISCONNECTING,
         SESSION_STATE_DISCONNECTING, 0, kLast, kLast, 5, 5},
        {"HFP disconnected", BT_CONN_STATUS_DISCONNECTED, 0, 0, 0, kConnected | SESSION_STATE_DISCONNECTING | kLast,
         kLast, 0, kLast, kLast, 0, 0},
        {"link loss on audio only", 0, 0, DISCONN_REASON_LINK_LOSS, 0x02, 0, 0, kSupported, kLast, kLast, 0,
         DISCONN_REASON_LINK_LOSS},
        {"unknown status changes nothing", 9, 9, 0, 0, kConnected, kConnected, 0, kLast, kLast, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QlmKnownDeviceList list;
        // Holds both marks from the start, so each row can tell whether an update of D has taken
        // one away.
        list.mDevices.push_back(makeDevice("other", {{TECH_HFP, kLast}, {TECH_A2DP_AVRCP, kLast}}));
        list.mDevices.push_back(makeDevice("D", {{TECH_HFP, c.hfpBefore}}));
        DEVICE_BT bt = trustedDevice();
        bt.service = c.service;
        bt.device_HFP_status = c.hfpStatus;
        bt.device_A2DP_status = c.a2dpStatus;
        bt.disconnect_reason = c.disconnectReason;
        // The answer is true even for the row with status 9: it says that the device was found,
        // not that a state changed.
        ASSERT_TRUE(list.updateOnTrustedDeviceBT(bt, "D"));
        const DEVICE& other = list.mDevices.front();
        const DEVICE& device = list.mDevices.back();
        EXPECT_EQ(device.mSessionState[TECH_HFP], c.hfpAfter);
        EXPECT_EQ(device.mSessionState[TECH_A2DP_AVRCP], c.a2dpAfter);
        EXPECT_EQ(other.mSessionState[TECH_A2DP_AVRCP], c.otherA2dpAfter);
        EXPECT_EQ(other.mSessionState[TECH_HFP], c.otherHfpAfter);
        EXPECT_EQ(device.mDisconnectReason[TECH_HFP], c.hfpReason);
        EXPECT_EQ(device.mDisconnectReason[TECH_A2DP_AVRCP], c.a2dpReason);
    }
}

TEST(KnownDeviceListMerge, TrustedDeviceUpdateOfIap2AndMessageProfiles)
{
    QlmKnownDeviceList list;
    // The starting states make the changes visible: the connecting bit of iAP2 has to give way to
    // connected, and the connected bit of MAP has to go.
    list.mDevices.push_back(makeDevice("D", {{TECH_MAP, kConnected}, {TECH_IAP2_WIRELESS, SESSION_STATE_CONNECTING}}));
    DEVICE_BT bt = trustedDevice();
    bt.device_PBAP_status = BT_CONN_STATUS_CONNECTED;
    bt.device_MAP_status = BT_CONN_STATUS_DISCONNECTED;
    bt.device_IAP2_status = BT_CONN_STATUS_CONNECTED;
    ASSERT_TRUE(list.updateOnTrustedDeviceBT(bt, "D"));
    const DEVICE& device = list.mDevices.front();
    EXPECT_EQ(device.mSessionState[TECH_PBAP], kConnected);
    EXPECT_EQ(device.mSessionState[TECH_MAP], 0);
    // A connected iAP2 also marks the technology as supported and raises its update count to 1.
    // PBAP gets the connected bit alone, as no service is reported.
    EXPECT_EQ(device.mSessionState[TECH_IAP2_WIRELESS], kSupported | kConnected);
    EXPECT_EQ(device.mSupportUpdateCnt[TECH_IAP2_WIRELESS], 1);

    // Only the iAP2 status changes for the second update. Support, once learned from a connection,
    // stays after the disconnect.
    bt.device_IAP2_status = BT_CONN_STATUS_DISCONNECTED;
    ASSERT_TRUE(list.updateOnTrustedDeviceBT(bt, "D"));
    EXPECT_EQ(list.mDevices.front().mSessionState[TECH_IAP2_WIRELESS], kSupported);
}

TEST(KnownDeviceListMerge, ServiceStateByServiceNumber)
{
    struct Case {
        unsigned int service;
        uint8_t status;
        const char* device;
        TECHNOLOGY_e technology;
        uint8_t before;
        uint8_t after;
        bool answer;
    };
    const uint8_t connecting = SESSION_STATE_CONNECTING;
    const uint8_t disconnecting = SESSION_STATE_DISCONNECTING;
    // Services 1 to 4 stand for HFP, A2DP, PBAP and MAP; 5 is refused. A known status replaces the
    // earlier connection bits and adds support: connecting followed by connected gives supported
    // and connected. Status 7 is refused before support is added, so a state that is merely
    // connected stays so.
    const Case cases[] = {
        {1, BT_CONN_STATUS_CONNECTING, "D", TECH_HFP, 0, kSupported | connecting, true},
        {2, BT_CONN_STATUS_CONNECTED, "D", TECH_A2DP_AVRCP, connecting, kSupported | kConnected, true},
        {3, BT_CONN_STATUS_DISCONNECTING, "D", TECH_PBAP, kConnected, kSupported | disconnecting, true},
        {4, BT_CONN_STATUS_DISCONNECTED, "D", TECH_MAP, disconnecting, kSupported, true},
        {2, 7, "D", TECH_A2DP_AVRCP, kSupported | kConnected, kSupported | kConnected, false},
        {2, 7, "D", TECH_A2DP_AVRCP, kConnected, kConnected, false},
        {5, BT_CONN_STATUS_CONNECTED, "D", TECH_SPP, 0, 0, false},
        {1, BT_CONN_STATUS_CONNECTED, "unknown", TECH_HFP, 0, 0, false},
    };
    for (const Case& c : cases) {
        // The status is converted for the message because a uint8_t would be printed as a
        // character and not as a number.
        SCOPED_TRACE(testing::Message() << "service " << c.service << ", status " << unsigned(c.status));
        QlmKnownDeviceList list;
        list.mDevices.push_back(makeDevice("D", {{c.technology, c.before}}));
        EXPECT_EQ(
            list.updateSerivceStateOnDeviceQVT(c.device, c.service, static_cast<BT_CONNECTION_STATUS_TYPE_e>(c.status)),
            c.answer);
        EXPECT_EQ(list.mDevices.front().mSessionState[c.technology], c.after);
    }
}

TEST(KnownDeviceListMerge, RemoveServiceClearsTheServiceBits)
{
    QlmKnownDeviceList list;
    const uint8_t everything = kSupported | kConnected | SESSION_STATE_CONNECTING | SESSION_STATE_DISCONNECTING | kLast;
    list.mDevices.push_back(makeDevice("D", {{TECH_PBAP, everything}}));
    // The refused calls come first, with service 9 and with an unknown device, and the state must
    // still be complete before the valid removal is tried.
    EXPECT_FALSE(list.removeSerivceOnDeviceQVT("D", 9));
    EXPECT_FALSE(list.removeSerivceOnDeviceQVT("unknown", 3));
    EXPECT_EQ(list.mDevices.front().mSessionState[TECH_PBAP], everything);
    EXPECT_TRUE(list.removeSerivceOnDeviceQVT("D", 3));
    // Removal takes away support and each connection bit but leaves the last-connected mark.
    EXPECT_EQ(list.mDevices.front().mSessionState[TECH_PBAP], kLast);
}

TEST(KnownDeviceListMerge, WifiCredentialsNeverReachTheLog)
{
    QlmKnownDeviceList list;
    DEVICE device = makeDevice("D");
    // The credentials below set no SSID, so the stored one must outlast the update.
    setAttributeText(device, ATTR_WLAN_SSID, "stored-ssid");
    list.mDevices.push_back(device);
    WIFI_CREDENTIALS_s credentials;
    credentials.mPassword = "s3cret-passphrase";
    credentials.mChannel = 6;
    credentials.mSecurityType = 4;
    plumex::LogCapture capture;
    list.updateWifiCredentials("D", credentials);
    // Repeated for an unknown device, since the path that finds no record must not print the
    // credentials either.
    list.updateWifiCredentials("unknown", credentials);
    const DEVICE& stored = list.mDevices.front();
    EXPECT_EQ(getAttributeText(stored, ATTR_WLAN_SSID), "stored-ssid");
    EXPECT_EQ(getAttributeText(stored, ATTR_WLAN_PASSWD), "s3cret-passphrase");
    EXPECT_EQ(getAttributeText(stored, ATTR_WLAN_CHANNEL), "6");
    EXPECT_EQ(getAttributeText(stored, ATTR_WLAN_SECURITY_TYPE), "4");
    // Looks for the beginning of the password only, so that a shortened print of it would be
    // caught as well.
    EXPECT_THAT(capture, ::testing::Not(zorv::test::Logged("s3cret")));
}

TEST(KnownDeviceListMerge, LastUsedNavigationIsWrittenWithItsPair)
{
    struct Case {
        TECHNOLOGY_e technology;
        TECHNOLOGY_e pair;  // TECH_MAX: none
    };
    // The wired and wireless forms of CarPlay share the last used navigation, and so do those of
    // BCL on iOS, in whichever direction it is set. Wireless HiCar is written alone.
    const Case cases[] = {{TECH_CARPLAY_WIRELESS, TECH_CARPLAY_WIRED},
                          {TECH_BCL_IOS_WIRED, TECH_BCL_IOS_WIRELESS},
                          {TECH_HICAR_WIRELESS, TECH_MAX}};
    for (const Case& c : cases) {
        SCOPED_TRACE(getTechnologyName(c.technology));
        QlmKnownDeviceList list;
        list.mDevices.push_back(makeDevice("D"));
        EXPECT_FALSE(list.setLastUsedNavi("unknown", c.technology, NAVI_TYPE_PHONE));
        EXPECT_TRUE(list.setLastUsedNavi("D", c.technology, NAVI_TYPE_PHONE));
        // Adds up the whole array to catch a write to a wrong technology: each proper entry adds
        // 1, so a pair must give exactly 2 and a single technology 1.
        unsigned written = 0;
        for (uint8_t value : list.mDevices.front().mLastUsedNavi) {
            written += value;
        }
        EXPECT_EQ(list.mDevices.front().mLastUsedNavi[c.technology], NAVI_TYPE_PHONE);
        if (c.pair != TECH_MAX) {
            EXPECT_EQ(list.mDevices.front().mLastUsedNavi[c.pair], NAVI_TYPE_PHONE);
        }
        EXPECT_EQ(written, c.pair != TECH_MAX ? 2u : 1u);
    }
}

TEST(KnownDeviceListMerge, MergedDeviceCarriesBothIdentities)
{
    QlmKnownDeviceList list;
    list.mDevices.push_back(bluetoothRecord("bt"));
    list.mDevices.push_back(usbRecord("usb"));
    EXPECT_FALSE(list.isMergedDevice("bt"));
    EXPECT_FALSE(list.isMergedDevice("usb"));
    EXPECT_FALSE(list.isMergedDevice("unknown"));
    // Giving the Bluetooth record a serial number is enough to turn the answer, with no merge
    // done. The answer follows from the two identities in the record, not from a note that a merge
    // took place.
    setAttributeText(list.mDevices.front(), ATTR_SERIAL, "serial");
    EXPECT_TRUE(list.isMergedDevice("bt"));
}
