// Tests of DeviceListAttributes.
#include "testsupport/LogMatchers.h"
#include <algorithm>
#include <iterator>
#include <string>

#include "tarq/devices/tests/DeviceListTestSupport.h"

using devicetest::DeviceListTest;
using devicetest::expectLines;
using devicetest::kDebugLevel;
using devicetest::kErrorLevel;
using devicetest::kInfoLevel;
using devicetest::kWarnLevel;
using devicetest::makeDevice;
using NameUpdate = _DeviceList_::NameUpdate;

TEST_F(DeviceListTest, OverwriteAndClearAttribute)
{
    DEVICE& phone = add("phone");
    setAttributeText(phone, ATTR_USB_CLASS, "239");
    EXPECT_TRUE(list.overwriteAttribute("phone", ATTR_USB_CLASS, ""));
    EXPECT_EQ(getAttributeText(phone, ATTR_USB_CLASS), "239");
    EXPECT_TRUE(list.overwriteAttribute("phone", ATTR_USB_CLASS, std::string(300, 'c')));
    EXPECT_EQ(getAttributeText(phone, ATTR_USB_CLASS), std::string(255, 'c'));
    EXPECT_TRUE(list.clearAttribute("phone", ATTR_USB_CLASS));
    EXPECT_EQ(getAttributeText(phone, ATTR_USB_CLASS), "");

    EXPECT_FALSE(list.overwriteAttribute("absent", ATTR_USB_CLASS, "1"));
    EXPECT_FALSE(list.clearAttribute("absent", ATTR_USB_CLASS));
    EXPECT_FALSE(list.overwriteAttribute("phone", ATTR_MAX, "1"));
    EXPECT_FALSE(list.clearAttribute("phone", ATTR_MAX));

    DEVICE outside = makeDevice("outside");
    EXPECT_TRUE(list.overwriteAttribute("absent", ATTR_SIM_NAME, "sim", &outside));
    EXPECT_EQ(getAttributeText(outside, ATTR_SIM_NAME), "sim");
    EXPECT_TRUE(list.clearAttribute("absent", ATTR_SIM_NAME, &outside));
    EXPECT_EQ(getAttributeText(outside, ATTR_SIM_NAME), "");
}

TEST_F(DeviceListTest, ClearingNeverLeavesARecordWithoutId)
{
    DEVICE& phone = add("phone");
    DEVICE outside = makeDevice("outside");
    plumex::LogCapture capture;
    EXPECT_FALSE(list.clearAttribute("phone", ATTR_UNIQUE_ID));
    EXPECT_FALSE(list.clearAttribute("", ATTR_UNIQUE_ID, &outside));
    EXPECT_EQ(getAttributeText(phone, ATTR_UNIQUE_ID), "phone");
    EXPECT_EQ(getAttributeText(outside, ATTR_UNIQUE_ID), "outside");
    EXPECT_TRUE(list.findDevice("phone"));
    expectLines(capture, {{"[P_LIST][K][clearAttribute] @@@ ERR. _attribute is the device id! Return!", kErrorLevel}});
}

TEST_F(DeviceListTest, AttributeTextsAreCutAfter255Characters)
{
    DEVICE& phone = add("phone");
    for (std::size_t length : {1u, 254u, 255u, 256u, 300u}) {
        const std::string text(length, 'n');
        ASSERT_TRUE(list.overwriteAttribute("phone", ATTR_DEVICE_NAME, text)) << length;
        EXPECT_EQ(getAttributeText(phone, ATTR_DEVICE_NAME), text.substr(0, 255)) << length;
        EXPECT_EQ(phone.mAttribute[ATTR_DEVICE_NAME][DEVICE_TEXT_SIZE - 1], '\0') << length;
        EXPECT_EQ(phone.mAttribute[ATTR_DEVICE_NAME + 1][0], '\0') << length;
    }
}

TEST_F(DeviceListTest, OverwriteWithAnEmptyTextLogsTheKeptValue)
{
    DEVICE& phone = add("phone");
    setAttributeText(phone, ATTR_WLAN_SSID, "HomeNet");
    plumex::LogCapture capture;
    EXPECT_TRUE(list.overwriteAttribute("phone", ATTR_WLAN_SSID, ""));
    EXPECT_THAT(capture, zorv::test::Logged("[overwriteAttribute] log : HomeNet"));
    EXPECT_EQ(getAttributeText(phone, ATTR_WLAN_SSID), "HomeNet");
}

TEST_F(DeviceListTest, ChangeAttributeTakesOnlyNonEmptySourceValues)
{
    DEVICE source = makeDevice("src");
    DEVICE destination = makeDevice("dest");
    setAttributeText(destination, ATTR_BT_MAC, "kept");
    EXPECT_FALSE(list.changeAttribute_l(ATTR_BT_MAC, source, destination));
    EXPECT_EQ(getAttributeText(destination, ATTR_BT_MAC), "kept");
    setAttributeText(source, ATTR_BT_MAC, "new");
    EXPECT_TRUE(list.changeAttribute_l(ATTR_BT_MAC, source, destination));
    EXPECT_EQ(getAttributeText(destination, ATTR_BT_MAC), "new");
}

TEST_F(DeviceListTest, WifiDataMergeTakesItsSevenAttributes)
{
    DEVICE source = makeDevice("src");
    DEVICE destination = makeDevice("dest");
    for (uint32_t a = 0; a < ATTR_MAX; ++a) {
        if (a != ATTR_UNIQUE_ID) {
            setAttributeText(source, static_cast<ATTRIBUTE_e>(a), "src" + std::to_string(a));
        }
    }
    list.changeWifiData_l(source, destination);
    const ATTRIBUTE_e merged[] = {ATTR_WLAN_INTERFACE_NAME, ATTR_WLAN_MAC,        ATTR_WLAN_IP,
                                  ATTR_WLAN_CHANNEL,        ATTR_UPNP_FRIENDLY_NAME, ATTR_IAP_DEVICE_NAME,
                                  ATTR_BT_FRIENDLY_NAME};
    for (uint32_t a = 0; a < ATTR_MAX; ++a) {
        const bool isMerged = std::find(std::begin(merged), std::end(merged), a) != std::end(merged);
        const std::string expected = isMerged ? "src" + std::to_string(a) : (a == ATTR_UNIQUE_ID ? "dest" : "");
        EXPECT_EQ(getAttributeText(destination, static_cast<ATTRIBUTE_e>(a)), expected) << a;
    }
}

TEST_F(DeviceListTest, SettersOfAddressesAndSerial)
{
    using Setter = bool (_DeviceList_::*)(const std::string&, const std::string&);
    struct Case {
        Setter setter;
        ATTRIBUTE_e attribute;
    };
    const Case cases[] = {{&_DeviceList_::updateBTMacAddress, ATTR_BT_MAC},
                          {&_DeviceList_::updateWIFIMacAddress, ATTR_WLAN_MAC},
                          {&_DeviceList_::updateUsbSerial, ATTR_SERIAL},
                          {&_DeviceList_::updateIpAddress, ATTR_WLAN_IP}};
    DEVICE& phone = add("phone");
    for (const Case& c : cases) {
        EXPECT_TRUE((list.*c.setter)("phone", "value-a"));
        EXPECT_EQ(getAttributeText(phone, c.attribute), "value-a");
        EXPECT_TRUE((list.*c.setter)("phone", ""));
        EXPECT_EQ(getAttributeText(phone, c.attribute), "value-a");
        EXPECT_FALSE((list.*c.setter)("absent", "value-b"));
    }
}

TEST_F(DeviceListTest, WlanReaders)
{
    DEVICE& phone = add("phone");
    std::string mac = "caller";
    std::string ip = "caller";
    std::string ifName = "caller";
    EXPECT_FALSE(list.getWLanMacAddress("phone", mac));
    EXPECT_FALSE(list.getWLanIp("phone", ip));
    EXPECT_FALSE(list.getWLanInterfaceName("phone", ifName));
    EXPECT_EQ(mac, "caller");
    EXPECT_EQ(ip, "caller");
    EXPECT_EQ(ifName, "");

    setAttributeText(phone, ATTR_WLAN_MAC, "11:22:33:44:55:66");
    setAttributeText(phone, ATTR_WLAN_IP, "192.168.1.9");
    setAttributeText(phone, ATTR_WLAN_INTERFACE_NAME, "wlan0");
    EXPECT_TRUE(list.getWLanMacAddress("phone", mac));
    EXPECT_TRUE(list.getWLanIp("phone", ip));
    EXPECT_TRUE(list.getWLanInterfaceName("phone", ifName));
    EXPECT_EQ(mac, "11:22:33:44:55:66");
    EXPECT_EQ(ip, "192.168.1.9");
    EXPECT_EQ(ifName, "wlan0");
    EXPECT_FALSE(list.getWLanInterfaceName("absent", ifName));
    EXPECT_EQ(ifName, "wlan0");
}

TEST_F(DeviceListTest, BandModeFromTheStoredChannel)
{
    struct Case {
        const char* stored;
        bool found;
        uint32_t mode;
        bool on24;
    };
    const Case cases[] = {
        {"1", true, 1, true}, {"2", true, 2, false}, {"36", true, 36, false},
        {"0", false, 9, false}, {"", false, 9, false}, {"x1", false, 9, false},
    };
    DEVICE& phone = add("phone");
    for (const Case& c : cases) {
        clearDeviceText(phone.mAttribute[ATTR_WLAN_CHANNEL]);
        setAttributeText(phone, ATTR_WLAN_CHANNEL, c.stored);
        WIFI_MODE_TYPE_e mode = static_cast<WIFI_MODE_TYPE_e>(9);
        EXPECT_EQ(list.getWLanChannel("phone", mode), c.found) << c.stored;
        EXPECT_EQ(static_cast<uint32_t>(mode), c.mode) << c.stored;
        EXPECT_EQ(list.checkConnectedOn2D4GHz("phone"), c.on24) << c.stored;
    }
    EXPECT_FALSE(list.checkConnectedOn2D4GHz("absent"));
}

TEST_F(DeviceListTest, WifiReportIsStored)
{
    DEVICE& phone = add("phone");
    setAttributeText(phone, ATTR_WLAN_MAC, "stored-mac");
    DEVICE_WIFI wifi;
    wifi.wLanIP = "10.0.0.2";
    wifi.uPnpDevName = "upnp";
    wifi.interfaceName = "p2p0";
    wifi.wLanMode = WIFI_MODE_NONE;
    EXPECT_TRUE(list.updateWifiInfo("phone", wifi));
    EXPECT_EQ(getAttributeText(phone, ATTR_WLAN_MAC), "stored-mac");
    EXPECT_EQ(getAttributeText(phone, ATTR_UPNP_FRIENDLY_NAME), "upnp");
    EXPECT_EQ(getAttributeText(phone, ATTR_WLAN_INTERFACE_NAME), "p2p0");
    EXPECT_EQ(getAttributeText(phone, ATTR_WLAN_CHANNEL), "0");
    EXPECT_EQ(getAttributeText(phone, ATTR_WLAN_IP), "");
    plumex::LogCapture capture;
    EXPECT_FALSE(list.checkConnectedOn2D4GHz("phone"));
    EXPECT_THAT(capture, zorv::test::Logged("(channel != 0) is false!"));
    EXPECT_THAT(capture, zorv::test::Logged("getWLanChannel false!"));
    EXPECT_FALSE(list.updateWifiInfo("absent", wifi));
}

TEST_F(DeviceListTest, DisplayNameFollowsThePreferenceOrder)
{
    // Attributes from the most preferred kind down to the least.
    const ATTRIBUTE_e order[] = {ATTR_IAP_DEVICE_NAME,    ATTR_BT_FRIENDLY_NAME,     ATTR_ANDROIDAUTO_FRIENDLY_NAME,
                                 ATTR_UPNP_FRIENDLY_NAME, ATTR_WLAN_P2P_DEVICE_NAME, ATTR_USB_PRODUCT_STRING_DESCRIPTOR,
                                 ATTR_DEVICE_NAME};
    const char* kinds[] = {"[Name.iAP2]", "[Name.BT]", "[Name.AA]", "[Name.UPNP]",
                           "[Name.WLAN.P2P]", "[Name.USB.PRODUCT]", "[Name.USB.INFO]"};
    for (std::size_t first = 0; first < 7; ++first) {
        _DeviceList_ names(DLIST_DISCOVERED);
        names.mDevices.push_back(makeDevice("phone"));
        for (std::size_t k = first; k < 7; ++k) {
            setAttributeText(names.mDevices.back(), order[k], "name" + std::to_string(k));
        }
        plumex::LogCapture capture;
        std::string name;
        EXPECT_TRUE(names.selectDeviceName("phone", name));
        EXPECT_EQ(name, "name" + std::to_string(first));
        EXPECT_THAT(capture, zorv::test::Logged(std::string(kinds[first]) + "name" + std::to_string(first)));
    }
}

TEST_F(DeviceListTest, DisplayNameWithoutAnyName)
{
    add("phone");
    plumex::LogCapture capture;
    std::string name;
    EXPECT_TRUE(list.selectDeviceName("phone", name));
    EXPECT_EQ(name, "");
    EXPECT_THAT(capture, zorv::test::LoggedTimes("No effective name!", 1u));
    name = "given";
    EXPECT_TRUE(list.selectDeviceName("phone", name));
    EXPECT_EQ(name, "given");
    EXPECT_THAT(capture, zorv::test::LoggedTimes("No effective name!", 1u));
    EXPECT_FALSE(list.selectDeviceName("absent", name));
}

TEST_F(DeviceListTest, FriendlyNamePerTechnology)
{
    struct Case {
        TECHNOLOGY_e technology;
        ATTRIBUTE_e attribute;  // ATTR_MAX: refused
    };
    const Case cases[] = {
        {TECH_CARPLAY_WIRELESS, ATTR_IAP_DEVICE_NAME},         {TECH_CARPLAY_WIRED, ATTR_IAP_DEVICE_NAME},
        {TECH_ANDROIDAUTO_WIRELESS, ATTR_ANDROIDAUTO_FRIENDLY_NAME},
        {TECH_ANDROIDAUTO_WIRED, ATTR_ANDROIDAUTO_FRIENDLY_NAME},
        {TECH_MIRRORLINK_WIRELESS, ATTR_UPNP_FRIENDLY_NAME},   {TECH_BCL_IOS_WIRED, ATTR_UPNP_FRIENDLY_NAME},
        {TECH_HICAR_WIRED, ATTR_UPNP_FRIENDLY_NAME},           {TECH_BCL_UNKNOWN_WIRELESS, ATTR_UPNP_FRIENDLY_NAME},
        {TECH_HFP, ATTR_MAX},                                  {TECH_IPOD_WIRELESS, ATTR_MAX},
    };
    for (const Case& c : cases) {
        _DeviceList_ names(DLIST_KNOWN);
        names.mDevices.push_back(makeDevice("phone"));
        DEVICE& phone = names.mDevices.back();
        const bool accepted = c.attribute != ATTR_MAX;
        EXPECT_EQ(names.updateFriendlyName("phone", c.technology, "Pixel"),
                  accepted ? NameUpdate::kStored : NameUpdate::kRefused)
            << c.technology;
        if (!accepted) {
            continue;
        }
        EXPECT_EQ(getAttributeText(phone, c.attribute), "Pixel");
        EXPECT_EQ(names.updateFriendlyName("phone", c.technology, "Pixel"), NameUpdate::kSame);
        EXPECT_EQ(names.updateFriendlyName("phone", c.technology, ""), NameUpdate::kStored);
        EXPECT_EQ(getAttributeText(phone, c.attribute), "Pixel");
    }
    _DeviceList_ names(DLIST_KNOWN);
    names.mDevices.push_back(makeDevice("phone"));
    EXPECT_EQ(names.updateFriendlyName("phone", TECH_CARPLAY_WIRED, ""), NameUpdate::kSame);
    EXPECT_EQ(names.updateFriendlyName("absent", TECH_CARPLAY_WIRED, "x"), NameUpdate::kRefused);
}

TEST_F(DeviceListTest, DeviceIdChangeRefusesEmptyEqualAndTakenIds)
{
    DEVICE& phone = add("old");
    add("taken");
    struct Case {
        const char* newId;
        const char* currentId;
    };
    const Case refused[] = {{"", "old"}, {"old", "old"}, {"taken", "old"}, {"fresh", "absent"}};
    for (const Case& c : refused) {
        EXPECT_FALSE(list.updateDeviceId(c.newId, c.currentId)) << c.newId;
        EXPECT_EQ(getAttributeText(phone, ATTR_UNIQUE_ID), "old");
        EXPECT_EQ(getAttributeText(at(1), ATTR_UNIQUE_ID), "taken");
    }
    EXPECT_TRUE(list.updateDeviceId("fresh", "old"));
    EXPECT_FALSE(list.findDevice("old"));
    EXPECT_TRUE(list.findDevice("fresh"));
    EXPECT_EQ(&phone, &at(0));
}

TEST_F(DeviceListTest, DeviceIdSwap)
{
    DEVICE& first = add("one");
    setAttributeText(first, ATTR_BT_MAC, "first-mac");
    DEVICE& second = add("two");
    EXPECT_FALSE(list.changeDeviceId("one", "one"));
    EXPECT_FALSE(list.changeDeviceId("one", "absent"));
    EXPECT_EQ(getAttributeText(first, ATTR_UNIQUE_ID), "one");
    EXPECT_TRUE(list.changeDeviceId("one", "two"));
    EXPECT_EQ(getAttributeText(first, ATTR_UNIQUE_ID), "two");
    EXPECT_EQ(getAttributeText(second, ATTR_UNIQUE_ID), "one");
    EXPECT_EQ(getAttributeText(first, ATTR_BT_MAC), "first-mac");
}

TEST_F(DeviceListTest, AttributeOperationsLogTheirLines)
{
    DEVICE& phone = add("phone");
    add("taken");
    setAttributeText(phone, ATTR_BT_FRIENDLY_NAME, "Pixel");
    plumex::LogCapture capture;
    list.clearAttribute("phone", ATTR_USB_CLASS);
    list.overwriteAttribute("absent", ATTR_USB_CLASS, "1");
    DEVICE source = makeDevice("src");
    DEVICE destination = makeDevice("dest");
    setAttributeText(destination, ATTR_BT_MAC, "kept");
    list.changeAttribute_l(ATTR_BT_MAC, source, destination);
    list.updateBTMacAddress("phone", "AA:BB");
    std::string text = "caller";
    list.getWLanMacAddress("phone", text);
    list.getWLanIp("phone", text);
    list.getWLanInterfaceName("phone", text);
    list.checkConnectedOn2D4GHz("phone");
    list.selectDeviceName("phone", text);
    list.updateFriendlyName("phone", TECH_HFP, "x");
    DEVICE_WIFI wifi;
    wifi.wLanMacAddr = "11:22";
    wifi.uPnpDevName = "upnp";
    wifi.interfaceName = "p2p0";
    wifi.wLanMode = WIFI_MODE_2_4GHZ;
    list.updateWifiInfo("phone", wifi);
    list.getWLanChannel("phone", wifi.wLanMode);
    list.getWLanMacAddress("phone", text);
    list.updateDeviceId("phone", "phone");
    list.updateDeviceId("fresh", "absent");
    list.updateDeviceId("taken", "phone");
    list.updateDeviceId("fresh", "phone");
    list.changeDeviceId("fresh", "fresh");
    list.changeDeviceId("absent", "taken");
    list.changeDeviceId("fresh", "absent");
    list.changeDeviceId("fresh", "taken");
    expectLines(
        capture,
        {
            {"[P_LIST][K][clearAttribute] _targetDevice:0, _attribute:36(ATTR.USB.CLASS)", kInfoLevel},
            {"[P_LIST][K][overwriteAttribute] @@@ ERR. findDevice() failed! Return!", kErrorLevel},
            {"[P_LIST][K][changeAttribute_l] _attribute:19(ATTR.BT.MAC)", kInfoLevel},
            {"[P_LIST][K][changeAttribute_l] attribute(src):, attribute(dest):kept", kInfoLevel},
            {"[P_LIST][K][changeAttribute_l] attribute(src) is empty! Return!", kInfoLevel},
            {"[P_LIST][K][updateBTMacAddress] _deviceId:phone, _macAddr:AA:BB", kDebugLevel},
            {"[P_LIST][K][getWLanMacAddress] _deviceId:phone, _wLanMacAddr:caller", kDebugLevel},
            {"[P_LIST][K][getWLanMacAddress] (wLanMacAddr.length() > 0) is false!", kDebugLevel},
            {"[P_LIST][K][getWLanIp] _deviceId:phone, _ip:caller", kDebugLevel},
            {"[P_LIST][K][getWLanIp] (ip.length() > 0) is false!", kDebugLevel},
            {"[P_LIST][K][getWLanInterfaceName] _deviceId:phone", kInfoLevel},
            {"[P_LIST][K][getWLanInterfaceName] @@@ ERR. interfaceName is empty! Return!", kErrorLevel},
            {"[P_LIST][K][checkConnectedOn2D4GHz] _deviceId:phone", kInfoLevel},
            {"[P_LIST][K][getWLanChannel] _deviceId:phone, _channel:5", kInfoLevel},
            {"[P_LIST][K][getWLanChannel] @@@ ERR. (channel != 0) is false!", kErrorLevel},
            {"[P_LIST][K][checkConnectedOn2D4GHz] @@@ ERR. getWLanChannel false!", kErrorLevel},
            {"[P_LIST][K][selectDeviceName] _deviceId:phone", kDebugLevel},
            {"[P_LIST][K][selectDeviceName] [Name.BT]Pixel", kDebugLevel},
            {"[P_LIST][K][updateFriendlyName] _deviceId:phone, _technology:0(HFP), _friendlyName:x", kDebugLevel},
            {"[P_LIST][K][updateFriendlyName] @@@ ERR. unexpected technology! Return!", kErrorLevel},
            {"[P_LIST][K][updateWifiInfo] _deviceId:phone, wLanMacAddr:11:22, uPnpDevName:upnp, "
             "interfaceName:p2p0, wLanMode:1",
             kInfoLevel},
            {"[P_LIST][K][getWLanChannel] Found channel : 1", kInfoLevel},
            {"[P_LIST][K][getWLanMacAddress] mac : 11:22", kDebugLevel},
            {"[P_LIST][K][updateDeviceId] _srcDeviceId:phone, _destDeviceId:phone", kInfoLevel},
            {"[P_LIST][K][updateDeviceId] @@@ ERR. (_srcDeviceId.compare(_destDeviceId) == 0) is true.",
             kErrorLevel},
            {"[P_LIST][K][updateDeviceId] @@@ ERR. findDevice() failed on _destDeviceId:absent", kErrorLevel},
            {"[P_LIST][K][updateDeviceId] @@@ WARN. Already exist with _srcDeviceId:taken", kWarnLevel},
            {"[P_LIST][K][updateDeviceId] deviceId.phone was changed to deviceId.fresh", kInfoLevel},
            {"[P_LIST][K][changeDeviceId] _deviceId_1:fresh, _deviceId_2:taken", kInfoLevel},
            {"[P_LIST][K][changeDeviceId] @@@ ERR. (_deviceId_1.compare(_deviceId_2) == 0) is true.", kErrorLevel},
            {"[P_LIST][K][changeDeviceId] @@@ ERR. findDevice() failed on _deviceId_1:absent", kErrorLevel},
            {"[P_LIST][K][changeDeviceId] @@@ ERR. findDevice() failed on _deviceId_2:absent", kErrorLevel},
            {"[P_LIST][K][changeDeviceId] changed (fresh->taken, taken->fresh)", kInfoLevel},
        });
}

TEST_F(DeviceListTest, NameWarnings)
{
    add("phone");
    plumex::LogCapture capture;
    std::string name;
    list.selectDeviceName("phone", name);
    list.updateFriendlyName("phone", TECH_CARPLAY_WIRED, "");
    expectLines(capture, {
                             {"[P_LIST][K][selectDeviceName] @@@ WARN. No effective name!", kWarnLevel},
                             {"[P_LIST][K][updateFriendlyName] The same name has been set already! Return!",
                              kDebugLevel},
                         });
}
