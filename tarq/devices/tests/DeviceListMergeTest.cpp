// Tests of DeviceListMerge.
#include "testsupport/LogMatchers.h"
#include <cstring>

#include "tarq/devices/tests/DeviceListTestSupport.h"

using devicetest::DeviceListTest;
using devicetest::expectLines;
using devicetest::kInfoLevel;
using devicetest::makeDevice;

namespace {

// A source record with something in every group that a merge may take.
DEVICE fullSource()
{
    DEVICE source = makeDevice("src");
    setAttributeText(source, ATTR_BT_MAC, "AA:AA:AA:AA:AA:AA");
    setAttributeText(source, ATTR_VENDOR_ID_BT, "76");
    setAttributeText(source, ATTR_SERIAL, "SRC-SERIAL");
    setAttributeText(source, ATTR_WLAN_MAC, "11:11:11:11:11:11");
    setAttributeText(source, ATTR_WLAN_SSID, "ssid");
    writeDeviceText(source.mUuid[UUID_CP].serialPort, "src-port");
    source.mBtLinkKey[0] = 0x5A;
    source.mDeviceType = USB_DEVICE_TYPE_APPLE;
    source.mSupportUpdateCnt[TECH_HFP] = 3;
    source.mSupportUpdateCnt[TECH_CARPLAY_WIRED] = 4;
    source.mSessionState[TECH_BCL_IOS_WIRELESS] = SESSION_STATE_SUPPORTED;
    return source;
}

} // namespace

TEST_F(DeviceListTest, MergeBranches)
{
    struct Case {
        const char* name;
        bool onlyWifi;
        bool onlyUsb;
        bool identity;   // Bluetooth attributes, serial-port entries, link key, HFP count
        bool usb;        // serial number, device type, wired count
        bool wifi;       // WLAN address
        bool carLife;    // wireless CarLife states
    };
    const Case cases[] = {
        {"full", false, false, true, true, true, false},
        {"usb only", false, true, false, true, false, false},
        {"both flags: usb wins", true, true, false, true, false, false},
        {"wifi only", true, false, false, false, true, true},
    };
    for (const Case& c : cases) {
        const DEVICE source = fullSource();
        DEVICE destination = makeDevice("dest");
        list.mergeData(source, destination, c.onlyWifi, c.onlyUsb);

        EXPECT_EQ(getAttributeText(destination, ATTR_BT_MAC), c.identity ? "AA:AA:AA:AA:AA:AA" : "") << c.name;
        EXPECT_EQ(getAttributeText(destination, ATTR_VENDOR_ID_BT), c.identity ? "76" : "") << c.name;
        EXPECT_EQ(readBoundedText(destination.mUuid[UUID_CP].serialPort), c.identity ? "src-port" : "") << c.name;
        EXPECT_EQ(destination.mBtLinkKey[0], c.identity ? 0x5A : 0) << c.name;
        EXPECT_EQ(destination.mSupportUpdateCnt[TECH_HFP], c.identity ? 3 : 0) << c.name;

        EXPECT_EQ(getAttributeText(destination, ATTR_SERIAL), c.usb ? "SRC-SERIAL" : "") << c.name;
        EXPECT_EQ(destination.mDeviceType, c.usb ? USB_DEVICE_TYPE_APPLE : USB_DEVICE_TYPE_NONE) << c.name;
        EXPECT_EQ(destination.mSupportUpdateCnt[TECH_CARPLAY_WIRED], c.usb ? 4 : 0) << c.name;

        EXPECT_EQ(getAttributeText(destination, ATTR_WLAN_MAC), c.wifi ? "11:11:11:11:11:11" : "") << c.name;
        EXPECT_EQ(destination.mSessionState[TECH_BCL_IOS_WIRELESS], c.carLife ? SESSION_STATE_SUPPORTED : 0)
            << c.name;

        // Never merged: the credentials and the destination's own id.
        EXPECT_EQ(getAttributeText(destination, ATTR_WLAN_SSID), "") << c.name;
        EXPECT_EQ(getAttributeText(destination, ATTR_UNIQUE_ID), "dest") << c.name;
    }
}

TEST_F(DeviceListTest, MergeKeepsTheTargetKeyAgainstAnEmptySource)
{
    DEVICE source = makeDevice("src");
    DEVICE destination = makeDevice("dest");
    destination.mBtLinkKey[9] = 0x11;
    const DEVICE sourceBefore = source;
    list.mergeData(source, destination, false, false);
    EXPECT_EQ(destination.mBtLinkKey[9], 0x11);
    EXPECT_EQ(std::memcmp(&source, &sourceBefore, sizeof(DEVICE)), 0);
}

TEST_F(DeviceListTest, MergeNeverWithdrawsDataConfirmation)
{
    struct Case {
        uint8_t source;
        uint8_t destination;
        uint8_t after;
    };
    const Case cases[] = {{1, 0, 1}, {0, 1, 1}, {0, 0, 0}, {1, 1, 1}};
    for (bool onlyWifi : {false, true}) {
        for (bool onlyUsb : {false, true}) {
            for (const Case& c : cases) {
                DEVICE source = makeDevice("src");
                DEVICE destination = makeDevice("dest");
                for (uint32_t t = 0; t < kTechnologyCount; ++t) {
                    source.mDataConfirmation[t] = c.source;
                    destination.mDataConfirmation[t] = c.destination;
                }
                list.mergeData(source, destination, onlyWifi, onlyUsb);
                for (uint32_t t = 0; t < kTechnologyCount; ++t) {
                    const bool projection = t >= TECH_CARPLAY_WIRELESS && t <= TECH_HICAR_WIRED;
                    EXPECT_EQ(destination.mDataConfirmation[t], projection ? c.after : c.destination) << t;
                }
            }
        }
    }
}

TEST_F(DeviceListTest, MergeLogsItsFlagsAndTheAcceptedTechnologies)
{
    DEVICE source = makeDevice("src");
    DEVICE destination = makeDevice("dest");
    source.mDataConfirmation[TECH_ANDROIDAUTO_WIRED] = TRANSFER_DATA_ACCEPTED;
    plumex::LogCapture capture;
    list.mergeData(source, destination, true, false);
    expectLines(capture, {
                             {"[P_LIST][K][mergeData] _onlyWifiData:1, _onlyUsbData:0", kInfoLevel},
                             {"[P_LIST][K][mergeData] technology:7(AA.WD), dataConfirmation:(accepted)", kInfoLevel},
                         });
    EXPECT_THAT(capture, ::testing::Not(zorv::test::Logged("technology:6(AA.WL), dataConfirmation:")));
}
