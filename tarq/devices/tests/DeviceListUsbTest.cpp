// Tests of DeviceListUsb.
#include "testsupport/LogMatchers.h"
#include "tarq/devices/tests/DeviceListTestSupport.h"

using devicetest::DeviceListTest;
using devicetest::expectLines;
using devicetest::kErrorLevel;
using devicetest::kInfoLevel;
using devicetest::makeDevice;

namespace {

USB_INFO_s sampleUsbInfo()
{
    USB_INFO_s info;
    info.vid = 0x05AC;
    info.pid = 0x12A8;
    info.pnum = 1;
    info.usbHub = 3;
    info.speed = 480;
    info.usbClass = "239";
    info.serial = "NEWSERIAL";
    info.usbID = "14524776SER";
    info.devpath = "/sys/bus/usb/1-1";
    info.devName = "Apple iPhone";
    info.devNode = "/dev/bus/usb/001/002";
    info.manufacturer = "Apple Inc.";
    info.devType = USB_DEVICE_TYPE_APPLE;
    info.version = 0x1234;
    return info;
}

} // namespace

TEST_F(DeviceListTest, UsbInformationIsStoredAsDecimalTextAndRebuilt)
{
    DEVICE& phone = add("phone");
    setAttributeText(phone, ATTR_SERIAL, "OLDSERIAL");
    ASSERT_TRUE(list.updateUsbInfo("phone", sampleUsbInfo()));
    EXPECT_EQ(getAttributeText(phone, ATTR_VENDOR_ID), "1452");
    EXPECT_EQ(getAttributeText(phone, ATTR_PRODUCT_ID), "4776");
    EXPECT_EQ(getAttributeText(phone, ATTR_PORT_NUM), "1");
    EXPECT_EQ(getAttributeText(phone, ATTR_PORT_LOCATION), "1");
    EXPECT_EQ(getAttributeText(phone, ATTR_HUB_NUM), "3");
    EXPECT_EQ(getAttributeText(phone, ATTR_USB_SPEED), "480");
    EXPECT_EQ(getAttributeText(phone, ATTR_VERSION), "4660");
    EXPECT_EQ(getAttributeText(phone, ATTR_SERIAL), "OLDSERIAL");
    EXPECT_EQ(phone.mDeviceType, USB_DEVICE_TYPE_APPLE);

    USB_INFO_s rebuilt;
    ASSERT_TRUE(list.getUsbInfo("phone", rebuilt));
    const USB_INFO_s stored = sampleUsbInfo();
    EXPECT_EQ(rebuilt.vid, stored.vid);
    EXPECT_EQ(rebuilt.pid, stored.pid);
    EXPECT_EQ(rebuilt.pnum, stored.pnum);
    EXPECT_EQ(rebuilt.usbHub, stored.usbHub);
    EXPECT_EQ(rebuilt.speed, stored.speed);
    EXPECT_EQ(rebuilt.version, stored.version);
    EXPECT_EQ(rebuilt.usbClass, stored.usbClass);
    EXPECT_EQ(rebuilt.serial, "OLDSERIAL");
    EXPECT_EQ(rebuilt.usbID, stored.usbID);
    EXPECT_EQ(rebuilt.devpath, stored.devpath);
    EXPECT_EQ(rebuilt.devName, stored.devName);
    EXPECT_EQ(rebuilt.devNode, stored.devNode);
    EXPECT_EQ(rebuilt.manufacturer, stored.manufacturer);
    EXPECT_EQ(rebuilt.devType, stored.devType);
}

TEST_F(DeviceListTest, UsbStoreKeepsStoredTextsForEmptyValues)
{
    DEVICE& phone = add("phone");
    ASSERT_TRUE(list.updateUsbInfo("phone", sampleUsbInfo()));
    USB_INFO_s sparse;
    sparse.pnum = 3;
    ASSERT_TRUE(list.updateUsbInfo("phone", sparse));
    EXPECT_EQ(getAttributeText(phone, ATTR_DEVPATH), "/sys/bus/usb/1-1");
    EXPECT_EQ(getAttributeText(phone, ATTR_DEVICE_NAME), "Apple iPhone");
    EXPECT_EQ(getAttributeText(phone, ATTR_VENDOR_ID), "0");
    EXPECT_EQ(getAttributeText(phone, ATTR_PORT_NUM), "3");
    EXPECT_EQ(getAttributeText(phone, ATTR_PORT_LOCATION), "6");
    EXPECT_EQ(phone.mDeviceType, USB_DEVICE_TYPE_NONE);

    EXPECT_FALSE(list.updateUsbInfo("absent", sparse));
    USB_INFO_s untouched;
    untouched.vid = 77;
    EXPECT_FALSE(list.getUsbInfo("absent", untouched));
    EXPECT_EQ(untouched.vid, 77u);
}

TEST_F(DeviceListTest, UsbRebuildReadsNumbersLeniently)
{
    DEVICE& phone = add("phone");
    setAttributeText(phone, ATTR_PORT_NUM, "2x");
    setAttributeText(phone, ATTR_USB_SPEED, "fast");
    setAttributeText(phone, ATTR_VENDOR_ID, "99999999999");
    USB_INFO_s info;
    ASSERT_TRUE(list.getUsbInfo("phone", info));
    EXPECT_EQ(info.vid, 0xFFFFFFFFu);
    EXPECT_EQ(info.pid, 0u);
    EXPECT_EQ(info.pnum, 2u);
    EXPECT_EQ(info.speed, 0u);
}

TEST_F(DeviceListTest, NativeIdsAreKeptOnceAndNeverFromAccessoryMode)
{
    struct Case {
        const char* name;
        const char* currentVid;
        const char* currentPid;
        const char* srcVid;
        const char* srcPid;
        const char* origVid;  // expected native ids afterwards
        const char* origPid;
    };
    const Case cases[] = {
        {"current ids", "1452", "4776", "", "", "1452", "4776"},
        {"caller ids win", "1452", "4776", "4817", "4097", "4817", "4097"},
        {"accessory first", "6353", "11520", "", "", "", ""},
        {"accessory last", "6353", "11525", "", "", "", ""},
        {"after accessory range", "6353", "11526", "", "", "6353", "11526"},
        {"other vendor", "6354", "11521", "", "", "6354", "11521"},
        {"only product given", "1452", "4776", "", "4097", "", ""},
        {"not a number", "1452", "4776", "abc", "12", "", ""},
        {"nothing known", "", "", "", "", "", ""},
    };
    for (const Case& c : cases) {
        _DeviceList_ usb(DLIST_KNOWN);
        usb.mDevices.push_back(makeDevice("phone"));
        DEVICE& phone = usb.mDevices.back();
        setAttributeText(phone, ATTR_VENDOR_ID, c.currentVid);
        setAttributeText(phone, ATTR_PRODUCT_ID, c.currentPid);
        usb.backupUsbInfo_l("phone", c.srcVid, c.srcPid);
        EXPECT_EQ(getAttributeText(phone, ATTR_VENDOR_ID_ORIG), c.origVid) << c.name;
        EXPECT_EQ(getAttributeText(phone, ATTR_PRODUCT_ID_ORIG), c.origPid) << c.name;
    }
}

TEST_F(DeviceListTest, NativeIdsAreNotReplacedOnceSet)
{
    DEVICE& phone = add("phone");
    list.backupUsbInfo_l("phone", "1452", "4776");
    list.backupUsbInfo_l("phone", "4817", "4097");
    EXPECT_EQ(getAttributeText(phone, ATTR_VENDOR_ID_ORIG), "1452");
    EXPECT_EQ(getAttributeText(phone, ATTR_PRODUCT_ID_ORIG), "4776");
}

TEST_F(DeviceListTest, UsbDataMerge)
{
    DEVICE source = makeDevice("src");
    DEVICE destination = makeDevice("dest");
    setAttributeText(destination, ATTR_SERIAL, "DEST-SERIAL");
    setAttributeText(destination, ATTR_HUB_NUM, "4");
    destination.mDeviceType = USB_DEVICE_TYPE_ANDROID_MTP;
    setAttributeText(source, ATTR_USB_ID, "usb-id");
    setAttributeText(source, ATTR_VENDOR_ID_ORIG, "6353");
    setAttributeText(source, ATTR_IAP_DEVICE_NAME, "iPhone");
    setAttributeText(source, ATTR_HUB_NUM, "9");
    setAttributeText(source, ATTR_USB_MANUFACTURER, "maker");

    list.changeUsbData_l(source, destination);
    EXPECT_EQ(getAttributeText(destination, ATTR_SERIAL), "DEST-SERIAL");
    EXPECT_EQ(getAttributeText(destination, ATTR_USB_ID), "usb-id");
    EXPECT_EQ(getAttributeText(destination, ATTR_VENDOR_ID_ORIG), "6353");
    EXPECT_EQ(getAttributeText(destination, ATTR_IAP_DEVICE_NAME), "iPhone");
    EXPECT_EQ(getAttributeText(destination, ATTR_HUB_NUM), "4");
    EXPECT_EQ(getAttributeText(destination, ATTR_USB_MANUFACTURER), "");
    EXPECT_EQ(destination.mDeviceType, USB_DEVICE_TYPE_NONE);
}

TEST_F(DeviceListTest, NativeIdsRefusalsAreReported)
{
    struct Case {
        const char* srcVid;
        const char* srcPid;
        const char* line;
    };
    const Case cases[] = {
        {"6353", "11521", "@@@ WARN. checkIdForAndroidAuto() is true! Return!"},
        {"", "4097", "@@@ ERR. srcVid.compare() == 0 || (srcPid.compare() == 0! Return!"},
        {"1452", "4776", "checkIdForAndroidAuto() is false. Set origVid and origPid!"},
    };
    for (const Case& c : cases) {
        _DeviceList_ usb(DLIST_KNOWN);
        usb.mDevices.push_back(makeDevice("phone"));
        plumex::LogCapture capture;
        usb.backupUsbInfo_l("phone", c.srcVid, c.srcPid);
        EXPECT_THAT(capture, zorv::test::Logged(c.line)) << c.line;
    }
    plumex::LogCapture capture;
    list.backupUsbInfo_l("absent", "1452", "4776");
    EXPECT_THAT(capture, zorv::test::Logged("@@@ ERR. findDevice() failed! Return!"));
}

TEST_F(DeviceListTest, UsbOperationsLogTheirLines)
{
    DEVICE& phone = add("phone");
    setAttributeText(phone, ATTR_SERIAL, "OLDSERIAL");
    plumex::LogCapture capture;
    list.updateUsbInfo("phone", sampleUsbInfo());
    USB_INFO_s info;
    list.getUsbInfo("phone", info);
    list.getUsbInfo("absent", info);
    list.updateUsbInfo("absent", info);
    list.backupUsbInfo_l("phone", "", "");
    list.backupUsbInfo_l("phone", "4817", "4097");
    DEVICE copy = makeDevice("copy");
    list.changeUsbData_l(phone, copy);
    expectLines(
        capture,
        {
            {"[P_LIST][K][updateUsbInfo] _deviceId:phone, _vid:1452, _pid:4776, _usbID:14524776SER", kDebugLevel},
            {"[P_LIST][K][getUsbInfo] _deviceId:phone", kDebugLevel},
            {"[P_LIST][K][getUsbInfo] Found device info() vid:1452, pid:4776, version:4660, pnum:1, "
             "serial:OLDSERIAL, devpath:/sys/bus/usb/1-1, devNode:/dev/bus/usb/001/002, devType:2",
             kDebugLevel},
            {"[P_LIST][K][getUsbInfo] @@@ ERR. getDevice() failed!", kErrorLevel},
            {"[P_LIST][K][updateUsbInfo] @@@ ERR. findDevice() failed! Return!", kErrorLevel},
            {"[P_LIST][K][backupUsbInfo_l] _deviceId:phone, _srcVid:, _srcPid:", kInfoLevel},
            {"[P_LIST][K][backupUsbInfo_l] @@@ ERR. srcVid:1452, srcPid:4776", kErrorLevel},
            {"[P_LIST][K][backupUsbInfo_l] (!origVid.empty()) is true. Return. origVid:1452, origPid:4776)",
             kInfoLevel},
            {"[P_LIST][K][changeUsbData_l] ", kInfoLevel},
            {"[P_LIST][K][changeAttribute_l] _attribute:34(ATTR.USB.ID)", kInfoLevel},
        });
}
