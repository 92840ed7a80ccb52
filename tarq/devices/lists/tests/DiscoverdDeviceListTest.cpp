// Tests of DiscoverdDeviceList.
#include <list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/plumex/LogCapture.h"
#include "tarq/devices/lists/QlmDiscoverdDeviceList.h"
#include "tarq/devices/lists/tests/ListTestSupport.h"

using liststest::idsOf;
using liststest::makeDevice;
using liststest::readDiscoveredSharedMemory;

namespace {

using Ids = std::vector<std::string>;

enum Kind { USB, BLUETOOTH, BOTH, OTHER };

DEVICE makeOfKind(const std::string& id, Kind kind, const std::string& port = "")
{
    DEVICE device = makeDevice(id);
    if (kind == USB || kind == BOTH) {
        device.mMediumState[TECH_ANDROIDAUTO_WIRED] = MEDIUM_STATE_INSERTED;
    }
    if (kind == BLUETOOTH || kind == BOTH) {
        device.mSessionState[TECH_PBAP] = SESSION_STATE_SUPPORTED;
    }
    if (kind == OTHER) {
        // Announced over Wi-Fi only; an inserted medium of a wireless technology is no USB link.
        device.mMediumState[TECH_ANDROIDAUTO_WIRELESS] = MEDIUM_STATE_INSERTED;
    }
    setAttributeText(device, ATTR_PORT_NUM, port);
    return device;
}

DEVICE_BT inquiryResult(const std::string& address)
{
    DEVICE_BT bt{};
    address.copy(bt.dev_addr, sizeof(bt.dev_addr) - 1);
    return bt;
}

DEVICE bluetoothDevice(const std::string& id, const std::string& address,
                       std::initializer_list<std::pair<TECHNOLOGY_e, uint8_t>> states)
{
    DEVICE device = makeDevice(id, states);
    setAttributeText(device, ATTR_BT_MAC, address);
    return device;
}

} // namespace

TEST(DiscoverdDeviceList, StartEmptiesTheStoredList)
{
    {
        QlmDiscoverdDeviceList previousRun;
        ASSERT_TRUE(previousRun.add(makeOfKind("A", BLUETOOTH)));
        ASSERT_TRUE(previousRun.updateList(true));
        ASSERT_EQ(idsOf(readDiscoveredSharedMemory()), Ids{"A"});
    }
    QlmDiscoverdDeviceList list;
    EXPECT_EQ(list.getCount(), 0u);
    EXPECT_TRUE(readDiscoveredSharedMemory().empty());
}

TEST(DiscoverdDeviceList, AddKeepsPortOneThenUsbThenBluetoothInquiryOrder)
{
    struct Case {
        const char* name;
        std::vector<DEVICE> initial;
        DEVICE added;
        Ids expected;
    };
    const std::vector<DEVICE> mixed = {makeOfKind("U", USB), makeOfKind("B", BLUETOOTH), makeOfKind("O", OTHER)};
    const Case cases[] = {
        {"USB device", mixed, makeOfKind("new", USB), {"U", "new", "B", "O"}},
        {"Bluetooth device", mixed, makeOfKind("new", BLUETOOTH), {"U", "B", "new", "O"}},
        {"neither", mixed, makeOfKind("new", OTHER), {"U", "B", "new", "O"}},
        {"USB port 1", mixed, makeOfKind("new", OTHER, "1"), {"new", "U", "B", "O"}},
        {"port 01 is not port 1", mixed, makeOfKind("new", OTHER, "01"), {"U", "B", "new", "O"}},
        {"port '1 ' is not port 1", mixed, makeOfKind("new", OTHER, "1 "), {"U", "B", "new", "O"}},
        {"counted twice", {makeOfKind("X", BOTH)}, makeOfKind("new", BLUETOOTH), {"X", "new"}},
        {"empty list", {}, makeOfKind("new", BLUETOOTH), {"new"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QlmDiscoverdDeviceList list;
        list.mDevices.assign(c.initial.begin(), c.initial.end());
        EXPECT_TRUE(list.add(c.added));
        EXPECT_EQ(idsOf(list.mDevices), c.expected);
    }
}

TEST(DiscoverdDeviceList, ClientsReadTheListInItsOrder)
{
    QlmDiscoverdDeviceList list;
    const DEVICE arrivals[] = {makeOfKind("bt1", BLUETOOTH), makeOfKind("usb1", USB),       makeOfKind("wifi", OTHER),
                               makeOfKind("bt2", BLUETOOTH), makeOfKind("port1", USB, "1"), makeOfKind("usb2", USB)};
    for (const DEVICE& device : arrivals) {
        ASSERT_TRUE(list.add(device));
        ASSERT_TRUE(list.updateList(true));
        EXPECT_EQ(idsOf(readDiscoveredSharedMemory()), idsOf(list.mDevices));
    }
    EXPECT_EQ(idsOf(list.mDevices), (Ids{"port1", "usb1", "usb2", "bt1", "bt2", "wifi"}));
    EXPECT_EQ(list.getCount(), 6u);
}

TEST(DiscoverdDeviceList, RemoveTakesTheFirstRecordOfAnId)
{
    QlmDiscoverdDeviceList list;
    DEVICE first = makeOfKind("twin", BLUETOOTH);
    setAttributeText(first, ATTR_BT_MAC, "first");
    ASSERT_TRUE(list.add(first));
    ASSERT_TRUE(list.add(makeOfKind("twin", BLUETOOTH)));
    EXPECT_FALSE(list.remove("unknown"));
    EXPECT_TRUE(list.remove("twin"));
    ASSERT_EQ(list.mDevices.size(), 1u);
    EXPECT_EQ(getAttributeText(list.mDevices.front(), ATTR_BT_MAC), "");
}

TEST(DiscoverdDeviceList, ClearBTDevicesKeepsWhatTheInquiryCannotSee)
{
    struct Entry {
        DEVICE device;
        bool stays;
    };
    const uint8_t supported = SESSION_STATE_SUPPORTED;
    const std::vector<Entry> entries = {
        {bluetoothDevice("inquired", "AA:BB:CC:DD:EE:01", {{TECH_HFP, supported}}), true},
        {bluetoothDevice("gone", "AA:BB:CC:DD:EE:02", {{TECH_HFP, supported}}), false},
        {bluetoothDevice("", "AA:BB:CC:DD:EE:03", {{TECH_HFP, supported}}), true},
        {bluetoothDevice("wired", "AA:BB:CC:DD:EE:04", {{TECH_CARPLAY_WIRED, supported}}), true},
        {bluetoothDevice("cpwl", "AA:BB:CC:DD:EE:05",
                         {{TECH_CARPLAY_WIRELESS, supported}, {TECH_CARPLAY_WIRED, supported}}),
         false},
        {bluetoothDevice("carlife", "", {{TECH_BCL_UNKNOWN_WIRELESS, supported}}), true},
        {bluetoothDevice("connecting", "", {{TECH_HFP, SESSION_STATE_CONNECTING}}), true},
        {bluetoothDevice("lowercase", "aa:bb:cc:dd:ee:01", {{TECH_HFP, supported}}), false},
        {bluetoothDevice("twin", "AA:BB:CC:DD:EE:01", {{TECH_HFP, supported}}), true},
        {bluetoothDevice("twin", "AA:BB:CC:DD:EE:09", {{TECH_HFP, supported}}), false},
        {bluetoothDevice("mtp", "", {{TECH_USB_MTP, supported}, {TECH_IPOD_WIRED, supported}}), false},
    };
    struct Case {
        const char* name;
        std::list<DEVICE_BT> result;
    };
    const Case cases[] = {
        {"new inquiry result", {inquiryResult("AABBCCDDEE01"), inquiryResult("112233445566")}},
        {"empty inquiry result", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QlmDiscoverdDeviceList list;
        Ids expected;
        for (const Entry& entry : entries) {
            list.mDevices.push_back(entry.device);
            if (entry.stays) {
                expected.push_back(getAttributeText(entry.device, ATTR_UNIQUE_ID) + "/" +
                                   getAttributeText(entry.device, ATTR_BT_MAC));
            }
        }
        if (c.result.empty()) {
            // Without an inquiry result even the inquired devices leave.
            expected.erase(expected.begin());
            expected.erase(std::find(expected.begin(), expected.end(), "twin/AA:BB:CC:DD:EE:01"));
        }
        list.clearBTDevices(c.result);
        Ids remaining;
        for (const DEVICE& device : list.mDevices) {
            remaining.push_back(getAttributeText(device, ATTR_UNIQUE_ID) + "/" + getAttributeText(device, ATTR_BT_MAC));
        }
        EXPECT_EQ(remaining, expected);
    }
}

TEST(DiscoverdDeviceList, ClearEmptiesTheListAndTheStoredList)
{
    QlmDiscoverdDeviceList list;
    EXPECT_TRUE(list.clear());
    ASSERT_TRUE(list.add(makeOfKind("A", USB)));
    ASSERT_TRUE(list.updateList(true));
    ASSERT_EQ(readDiscoveredSharedMemory().size(), 1u);
    EXPECT_TRUE(list.clear());
    EXPECT_TRUE(list.mDevices.empty());
    EXPECT_TRUE(readDiscoveredSharedMemory().empty());
}

TEST(DiscoverdDeviceList, InquiryAddressesAreComparedInColonForm)
{
    QlmDiscoverdDeviceList list;
    const std::list<DEVICE_BT> result = {inquiryResult("AABBCCDDEEFF")};
    EXPECT_TRUE(list.checkExistInUpdatedBtList_l("AA:BB:CC:DD:EE:FF", result));
    EXPECT_FALSE(list.checkExistInUpdatedBtList_l("aa:bb:cc:dd:ee:ff", result));
    EXPECT_FALSE(list.checkExistInUpdatedBtList_l("AA:BB:CC:DD:EE:FF", {}));
}
