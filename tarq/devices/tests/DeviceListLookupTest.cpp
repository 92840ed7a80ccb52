// Tests of DeviceListLookup.
#include "testsupport/LogMatchers.h"
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "tarq/devices/tests/DeviceListTestSupport.h"
#include "tarq/devices/tests/StoredDeviceLists.h"

using devicetest::BlockedMetaBlock;
using devicetest::DeviceListTest;
using devicetest::expectLines;
using devicetest::kDebugLevel;
using devicetest::kErrorLevel;
using devicetest::kInfoLevel;
using devicetest::kWarnLevel;
using devicetest::makeDevice;
using storedlists::idsOf;
using storedlists::readDiscoveredSharedMemory;
using storedlists::readKnownDatabase;

namespace {

using Ids = std::vector<std::string>;

// The ids stored in a list if they hold this one record's id, else none.
Ids storedIfPresent(const std::list<DEVICE>& stored, const std::string& deviceId)
{
    const Ids ids = idsOf(stored);
    return std::find(ids.begin(), ids.end(), deviceId) != ids.end() ? ids : Ids{};
}

} // namespace

TEST(DeviceListConstruction, EachListTypeGetsItsTagAndItsOwnBackEnd)
{
    struct Case {
        DEVICE_LIST_TYPE type;
        const char* tag;
        const char* deviceId;
        bool inDatabase;
        bool inSharedMemory;
    };
    const Case cases[] = {{DLIST_KNOWN, "[K]", "known-phone", true, false},
                          {DLIST_DISCOVERED, "[D]", "discovered-phone", false, true},
                          {DLIST_MEDIA, "[M]", "media-phone", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        const bool keepsStorage = c.inDatabase || c.inSharedMemory;
        plumex::LogCapture capture;
        _DeviceList_ list(c.type);
        EXPECT_EQ(list.mChildTypeName, c.tag);
        EXPECT_EQ(capture.contains("Unexpected case. _type:2"), !keepsStorage);
        EXPECT_EQ(capture.contains("(mQlmStorage == nullptr) is false! Create failed!"), !keepsStorage);
        EXPECT_THAT(capture, zorv::test::Logged("[P_LIST][_DeviceList_] constructor. _type:"));

        list.mDevices.push_back(makeDevice(c.deviceId));
        EXPECT_EQ(list.updateList(true), keepsStorage);
        const Ids written{c.deviceId};
        EXPECT_EQ(storedIfPresent(readKnownDatabase(), c.deviceId), c.inDatabase ? written : Ids{});
        EXPECT_EQ(storedIfPresent(readDiscoveredSharedMemory(), c.deviceId), c.inSharedMemory ? written : Ids{});
    }
}

TEST(DeviceListConstruction, KnownListReachesTheDatabaseOnlyWhenAskedToSync)
{
    _DeviceList_ list(DLIST_KNOWN);
    list.mDevices.push_back(makeDevice("first"));
    ASSERT_TRUE(list.updateList(true));
    ASSERT_EQ(idsOf(readKnownDatabase()), (Ids{"first"}));

    list.mDevices.push_front(makeDevice("second"));
    EXPECT_TRUE(list.updateList(false));
    EXPECT_EQ(idsOf(readKnownDatabase()), (Ids{"first"}));

    EXPECT_TRUE(list.updateList(true));
    EXPECT_EQ(idsOf(readKnownDatabase()), (Ids{"second", "first"}));
}

TEST(DeviceListConstruction, DiscoveredListIsPublishedWhateverTheSyncFlag)
{
    _DeviceList_ list(DLIST_DISCOVERED);
    list.mDevices.push_back(makeDevice("near"));
    list.mDevices.push_back(makeDevice("far"));

    EXPECT_TRUE(list.updateList(false));

    const std::list<DEVICE> stored = readDiscoveredSharedMemory();
    ASSERT_EQ(stored.size(), list.mDevices.size());
    EXPECT_TRUE(std::equal(stored.begin(), stored.end(), list.mDevices.begin(), [](const DEVICE& a, const DEVICE& b) {
        return std::memcmp(&a, &b, sizeof(DEVICE)) == 0;
    }));
}

TEST(DeviceListConstruction, ListWithoutBackEndAnswersFalseOnWrite)
{
    _DeviceList_ list(DLIST_MEDIA);
    list.mDevices.push_back(makeDevice("one"));
    plumex::LogCapture capture;
    EXPECT_FALSE(list.updateList(false));
    EXPECT_THAT(capture, zorv::test::Logged("[P_LIST][M][updateList] @@@ ERR. "));
    EXPECT_EQ(list.mDevices.size(), 1u);
}

TEST(DeviceListConstruction, FailedWriteIsReportedAndKeepsTheListInMemory)
{
    BlockedMetaBlock blocked;
    _DeviceList_ list(DLIST_DISCOVERED);
    list.mDevices.push_back(makeDevice("one"));
    plumex::LogCapture capture;
    EXPECT_FALSE(list.updateList(false));
    EXPECT_THAT(capture, zorv::test::Logged("[P_LIST][D][updateList] @@@ ERR. mQlmStorage->doWrite() failed."));
    EXPECT_EQ(idsOf(list.mDevices), (Ids{"one"}));
}

TEST_F(DeviceListTest, FindDeviceTakesTheFrontmostExactMatch)
{
    DEVICE& first = add("phone");
    setAttributeText(first, ATTR_DEVICE_NAME, "first");
    DEVICE& second = add("phone");
    setAttributeText(second, ATTR_DEVICE_NAME, "second");

    _DeviceList_::Iterator it;
    ASSERT_TRUE(list.findDevice("phone", it));
    EXPECT_EQ(&*it, &first);
    DEVICE copy{};
    ASSERT_TRUE(list.getDevice(copy, "phone"));
    EXPECT_EQ(getAttributeText(copy, ATTR_DEVICE_NAME), "first");

    EXPECT_FALSE(list.findDevice("PHONE"));
    plumex::LogCapture capture;
    EXPECT_FALSE(list.findDevice(""));
    EXPECT_THAT(capture, zorv::test::Logged("[P_LIST][K][findDevice] @@@ WARN. _deviceId is empty !!!"));
    EXPECT_FALSE(list.getDevice(copy, "absent"));
    EXPECT_THAT(capture, zorv::test::Logged("findDevice false"));
}

TEST_F(DeviceListTest, AddressLookupsCompareStoredFormExactly)
{
    DEVICE& noMac = add("no-mac");
    (void)noMac;
    DEVICE& phone = add("phone");
    setAttributeText(phone, ATTR_BT_MAC, "AA:BB:CC:DD:EE:FF");
    setAttributeText(phone, ATTR_WLAN_MAC, "11:22:33:44:55:66");

    std::string id = "unchanged";
    EXPECT_FALSE(list.findDeviceWithMacBT("aa:bb:cc:dd:ee:ff", id));
    EXPECT_EQ(id, "unchanged");
    EXPECT_FALSE(list.findDeviceWithMacBT("", id));
    ASSERT_TRUE(list.findDeviceWithMacBT("AA:BB:CC:DD:EE:FF", id));
    EXPECT_EQ(id, "phone");

    id = "unchanged";
    EXPECT_FALSE(list.findDeviceWithWLanMac("", id));
    EXPECT_FALSE(list.findDeviceWithWLanMac("11:22:33:44:55:67", id));
    EXPECT_EQ(id, "unchanged");
    ASSERT_TRUE(list.findDeviceWithWLanMac("11:22:33:44:55:66", id));
    EXPECT_EQ(id, "phone");
}

TEST_F(DeviceListTest, AddressOfAnIdStopsAtTheFirstRecordWithThatId)
{
    add("phone");
    DEVICE& later = add("phone");
    setAttributeText(later, ATTR_BT_MAC, "AA:BB:CC:DD:EE:FF");
    setAttributeText(later, ATTR_SERIAL, "S1");

    std::string mac = "caller";
    plumex::LogCapture capture;
    EXPECT_FALSE(list.findMacBTWithDeviceId("phone", mac));
    EXPECT_EQ(mac, "");
    EXPECT_THAT(capture, zorv::test::Logged("_destMacAddress is empty! Return!"));
    std::string serial = "caller";
    EXPECT_FALSE(list.findUsbSerialWithDeviceId("phone", serial));
    EXPECT_EQ(serial, "");

    DEVICE& other = add("other");
    setAttributeText(other, ATTR_BT_MAC, "11:11:11:11:11:11");
    setAttributeText(other, ATTR_SERIAL, "S2");
    ASSERT_TRUE(list.findMacBTWithDeviceId("other", mac));
    EXPECT_EQ(mac, "11:11:11:11:11:11");
    ASSERT_TRUE(list.findUsbSerialWithDeviceId("other", serial));
    EXPECT_EQ(serial, "S2");
    serial = "kept";
    EXPECT_FALSE(list.findUsbSerialWithDeviceId("absent", serial));
    EXPECT_FALSE(list.findUsbSerialWithDeviceId("", serial));
    EXPECT_EQ(serial, "kept");
}

TEST_F(DeviceListTest, UsbSerialLookupUpdatesIdentityUnlessOnlyFinding)
{
    DEVICE& phone = add("phone");
    setAttributeText(phone, ATTR_SERIAL, "ABC123");
    setAttributeText(phone, ATTR_DEVPATH, "/old/path");
    USB_INFO_s info;
    info.serial = "ABC123";
    info.vid = 0x05AC;
    info.pid = 0x12A8;
    info.devNode = "/dev/bus/usb/001/004";

    std::string id;
    ASSERT_TRUE(list.findDeviceWithUsbSerial(info, id, true));
    EXPECT_EQ(id, "phone");
    EXPECT_EQ(getAttributeText(phone, ATTR_VENDOR_ID), "");

    ASSERT_TRUE(list.findDeviceWithUsbSerial(info, id, false));
    EXPECT_EQ(getAttributeText(phone, ATTR_VENDOR_ID), "1452");
    EXPECT_EQ(getAttributeText(phone, ATTR_PRODUCT_ID), "4776");
    EXPECT_EQ(getAttributeText(phone, ATTR_DEVPATH), "/old/path");
    EXPECT_EQ(getAttributeText(phone, ATTR_DEVNODE), "/dev/bus/usb/001/004");

    info.serial = "";
    EXPECT_FALSE(list.findDeviceWithUsbSerial(info, id, false));
    info.serial = "abc123";
    EXPECT_FALSE(list.findDeviceWithUsbSerial(info, id, true));
}

TEST_F(DeviceListTest, AnotherDeviceLookupsPassOverTheTarget)
{
    DEVICE& target = add("target");
    setAttributeText(target, ATTR_BT_MAC, "AA:AA:AA:AA:AA:AA");
    setAttributeText(target, ATTR_SERIAL, "SER");

    std::string found = "none";
    plumex::LogCapture capture;
    EXPECT_FALSE(list.findAnotherDeviceWithMacBT("target", "AA:AA:AA:AA:AA:AA", found));
    EXPECT_THAT(capture, zorv::test::LoggedTimes("Found id is same with _targetId. Try next item.", 1u));
    EXPECT_EQ(found, "none");

    DEVICE& twin = add("twin");
    setAttributeText(twin, ATTR_BT_MAC, "AA:AA:AA:AA:AA:AA");
    setAttributeText(twin, ATTR_SERIAL, "SER");
    ASSERT_TRUE(list.findAnotherDeviceWithMacBT("target", "AA:AA:AA:AA:AA:AA", found));
    EXPECT_EQ(found, "twin");
    found = "none";
    ASSERT_TRUE(list.findAnotherDeviceWithUsbSerial("target", "SER", found));
    EXPECT_EQ(found, "twin");

    EXPECT_FALSE(list.findAnotherDeviceWithUsbSerial("", "SER", found));
    EXPECT_THAT(capture, zorv::test::Logged("(_targetId.empty() || _serial.empty()) is true! Return!"));
    EXPECT_FALSE(list.findAnotherDeviceWithMacBT("target", "", found));
    EXPECT_THAT(capture, zorv::test::Logged("(_targetId.empty() || _mac.empty()) is true! Return!"));
}

TEST_F(DeviceListTest, KeyLookupTriesIdThenSerialThenAddress)
{
    DEVICE& byId = add("KEY-1");
    (void)byId;
    DEVICE& bySerial = add("serial-owner");
    setAttributeText(bySerial, ATTR_SERIAL, "KEY1");
    DEVICE& byMac = add("mac-owner");
    setAttributeText(byMac, ATTR_BT_MAC, "AA:BB:CC:DD:EE:FF");
    DEVICE& serialLikeAnId = add("other");
    setAttributeText(serialLikeAnId, ATTR_SERIAL, "mac-owner");

    struct Case {
        const char* key;
        bool found;
        const char* id;
    };
    const Case cases[] = {
        {"KEY-1", true, "KEY-1"},            // a device id wins over the serial it normalises to
        {"KEY1", true, "serial-owner"},
        {"K-E-Y-1", true, "serial-owner"},
        {"aabbccddeeff", true, "mac-owner"},
        {"aa:bb:cc:dd:ee:ff", true, "mac-owner"},
        {"mac-owner", true, "mac-owner"},    // an id wins over the same text as another's serial
        {"unknown", false, "before"},
        {"", false, "before"},
    };
    for (const Case& c : cases) {
        std::string id = "before";
        EXPECT_EQ(list.findDeviceIdWithKey(id, c.key), c.found) << c.key;
        EXPECT_EQ(id, c.id) << c.key;
    }
}

TEST_F(DeviceListTest, ConnectedLookups)
{
    DEVICE& idle = add("idle");
    idle.mSessionState[TECH_HFP] = SESSION_STATE_CONNECTED;
    idle.mSessionState[TECH_USB_STORAGE] = SESSION_STATE_CONNECTED;
    DEVICE& media = add("media");
    media.mSessionState[TECH_USB_MTP] = SESSION_STATE_CONNECTED;
    setAttributeText(media, ATTR_PORT_NUM, "2");

    std::string id;
    ASSERT_TRUE(list.findDeviceWithTechnologyConnected(TECH_HFP, id));
    EXPECT_EQ(id, "idle");
    EXPECT_FALSE(list.findDeviceWithTechnologyConnected(TECH_CARPLAY_WIRED, id));

    int port = -1;
    TECHNOLOGY_e technology = TECH_MAX;
    ASSERT_TRUE(list.findConnectedDevice(id, port, technology));
    EXPECT_EQ(id, "media");
    EXPECT_EQ(port, 2);
    EXPECT_EQ(technology, TECH_USB_MTP);

    // A port text that is not a decimal number gives port 0.
    for (const char* text : {"", "x7"}) {
        clearDeviceText(media.mAttribute[ATTR_PORT_NUM]);
        setAttributeText(media, ATTR_PORT_NUM, text);
        port = -1;
        ASSERT_TRUE(list.findConnectedDevice(id, port, technology));
        EXPECT_EQ(port, 0) << text;
    }
}

TEST_F(DeviceListTest, TechnologyClasses)
{
    for (uint32_t value = 0; value <= TECH_MAX; ++value) {
        const TECHNOLOGY_e technology = static_cast<TECHNOLOGY_e>(value);
        EXPECT_EQ(list.isPontiloTechnology(technology), value >= 4 && value <= 15) << value;
        EXPECT_EQ(list.isUsbMediaTechnology(technology), value == TECH_IPOD_WIRED || value == TECH_USB_MTP)
            << value;
    }
}

TEST_F(DeviceListTest, LogDeviceListNamesEveryRecordInOrder)
{
    add("first");
    add("second");
    plumex::LogCapture capture;
    list.logDeviceList();
    const std::vector<std::string> texts = capture.texts();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0], "[P_LIST][K][logDeviceList] ");
    EXPECT_EQ(texts[1], "[P_LIST][K][logDeviceList] Device list index = 1 deviceId: first");
    EXPECT_EQ(texts[2], "[P_LIST][K][logDeviceList] Device list index = 2 deviceId: second");
}

TEST_F(DeviceListTest, LogOfAnEmptyListIsItsPrefixAlone)
{
    plumex::LogCapture capture;
    list.logDeviceList();
    EXPECT_EQ(capture.texts(), std::vector<std::string>{"[P_LIST][K][logDeviceList] "});
}

TEST_F(DeviceListTest, LookupLinesCarryTheirLevels)
{
    DEVICE& phone = add("phone");
    setAttributeText(phone, ATTR_BT_MAC, "AA:BB:CC:DD:EE:FF");
    plumex::LogCapture capture;
    DEVICE copy{};
    std::string id;
    list.findDevice("");
    list.findDevice("phone");
    list.getDevice(copy, "absent");
    list.findDeviceWithMacBT("AA:BB:CC:DD:EE:FF", id);
    list.findDeviceIdWithKey(id, "");
    expectLines(capture,
                {
                    {"[P_LIST][K][findDevice] @@@ WARN. _deviceId is empty !!!", kWarnLevel},
                    {"[P_LIST][K][findDevice] Found. _deviceId:phone", kDebugLevel},
                    {"[P_LIST][K][findDevice] Device Not Found. (iterator) _deviceId:absent", kDebugLevel},
                    {"[P_LIST][K][getDevice] @@@ WARN. findDevice false", kWarnLevel},
                    {"[P_LIST][K][findDeviceWithMacBT] Found. _destDeviceId:phone, _srcMacAddress:AA:BB:CC:DD:EE:FF",
                     kDebugLevel},
                    {"[P_LIST][K][findDeviceWithMacBT] mac:AA:BB:CC:DD:EE:FF", kDebugLevel},
                    {"[P_LIST][K][findDeviceIdWithKey] @@@ WARN. _key is empty", kWarnLevel},
                });
}

TEST_F(DeviceListTest, ChildTagFollowsTheListType)
{
    struct Case {
        uint32_t type;
        const char* tag;
        bool expected;
    };
    const Case cases[] = {{2, "[M]", true}, {3, "[V]", true}, {0, "[K]", true}, {1, "[D]", true},
                          {4, "[D]", false}};
    for (const Case& c : cases) {
        plumex::LogCapture capture;
        list.setChildTypeName_l(static_cast<DEVICE_LIST_TYPE>(c.type));
        EXPECT_EQ(list.mChildTypeName, c.tag) << c.type;
        // An unknown type keeps the tag it had.
        EXPECT_EQ(capture.contains("Unexpected _type!"), !c.expected) << c.type;
        EXPECT_THAT(capture, zorv::test::Logged("[setChildTypeName_l] _type:" + std::to_string(c.type))) << c.type;
    }
}

TEST_F(DeviceListTest, AddressLookupPassesRecordsWithoutAddressSilently)
{
    add("no-mac");
    DEVICE& phone = add("phone");
    setAttributeText(phone, ATTR_BT_MAC, "AA:BB:CC:DD:EE:FF");
    plumex::LogCapture capture;
    std::string id;
    ASSERT_TRUE(list.findDeviceWithMacBT("AA:BB:CC:DD:EE:FF", id));
    EXPECT_THAT(capture, zorv::test::LoggedTimes("[findDeviceWithMacBT] mac:", 1u));
}

TEST_F(DeviceListTest, ConversionsOfPeerFields)
{
    char name[64];
    std::memset(name, 'n', sizeof(name));
    EXPECT_EQ(list.convertArrayToStringName(name, 64), std::string(64, 'n'));
    const char phone[] = {'P', 'h', 'o', 'n', 'e', 0, 'x', 'y'};
    EXPECT_EQ(list.convertArrayToStringName(phone, sizeof(phone)), "Phone");
    EXPECT_EQ(list.convertArrayToStringName(nullptr, 4), "");

    const unsigned char abc[] = {0x61, 0x62, 0x63};
    EXPECT_EQ(list.convertArrayToString(abc, 3), "636261");
    const unsigned char small[] = {0x01, 0x0F};
    EXPECT_EQ(list.convertArrayToString(small, 2), "0f01");
    plumex::LogCapture capture;
    EXPECT_EQ(list.convertArrayToString(abc, 0), "");
    EXPECT_EQ(list.convertArrayToString(nullptr, 3), "");
    EXPECT_THAT(capture, zorv::test::LoggedTimes("@@@ ERR. ", 1u));
}

TEST_F(DeviceListTest, PeerRecordIsLoggedWithBoundedTexts)
{
    DEVICE_BT peer{};
    std::memset(peer.dev_addr, 'A', sizeof(peer.dev_addr));
    std::memset(peer.device_name, 'N', sizeof(peer.device_name));
    std::memset(peer.id, 'Z', sizeof(peer.id));
    peer.service = 7;
    peer.vid = 76;
    plumex::LogCapture capture;
    list.logDeviceInfoBT(peer);
    const std::string expected = "[P_LIST][K][logDeviceInfoBT] service:7, dev_addr:" + std::string(13, 'A') +
                                 ", device_name:" + std::string(64, 'N') + ", link_key:" + std::string(32, '*') +
                                 ", connected_svc:0, disconnect_reason:0, device_HFP_status:0, "
                                 "device_A2DP_status:0, device_SPP_status:0, vid:76, pid:0, version:0";
    EXPECT_THAT(capture, zorv::test::Logged(expected));
}
