// Checks the event data of uevents and of the start-up scan.
#include "qorvant/vorsk/src/netlink/UDevData.h"
#include "qorvant/vorsk/src/netlink/UNetLinkData.h"

#include "qorvant/vorsk/tests/Uevents.h"
#include "qorvant/vorsk/tests/VorskTest.h"

#include <gtest/gtest.h>

namespace qlm::usb::test {
namespace {

class EventDataTest : public VorskTest {};

TEST_F(EventDataTest, KernelDatagramValues)
{
    UNetLinkData data;
    const std::string datagram = uevent("add", "/devices/x/usb1/1-1/1-1.2", {{"SUBSYSTEM", "usb"},
                                                                             {"DEVTYPE", "usb_device"},
                                                                             {"PRODUCT", "5ac/12a8/1101"},
                                                                             {"EVENT", "overcurrent"},
                                                                             {"PORT_NUM", "2"},
                                                                             {"ENUMERATE", "FAIL"},
                                                                             {"SEQNUM", "77"}});
    ASSERT_TRUE(data.ParseData(datagram.data(), datagram.size()));
    EXPECT_EQ(data.GetAction(), ACTION_ADD);
    EXPECT_STREQ(data.GetDevPath(), "/devices/x/usb1/1-1/1-1.2");
    EXPECT_EQ(data.GetSubSystem(), SUBSYSTEM_USB);
    EXPECT_EQ(data.GetUsbDevType(), USB_TYPE_DEVICE);
    std::uint16_t vid = 0;
    std::uint16_t pid = 0;
    data.GetProduct(&vid, &pid);
    EXPECT_EQ(vid, 0x05AC);
    EXPECT_EQ(pid, 0x12A8);
    EXPECT_EQ(data.GetCustomEvent(), CUSTOM_EVENT_OVERCURRENT);
    EXPECT_EQ(data.GetCustomEventPort(), 2);
    EXPECT_EQ(data.GetEnumerate(), ENUMERATE_FAIL);

    const std::string udc = uevent("change", "/devices/gadget/udc/x", {{"SUBSYSTEM", "udc"},
                                                                        {"USB_STATE", "CONFIGURED"},
                                                                        {"EVENT", "suspend"}});
    ASSERT_TRUE(data.ParseData(udc.data(), udc.size()));
    EXPECT_EQ(data.GetExtconState(), EXTCON_STATE_CONFIGURED);
    EXPECT_EQ(data.GetCustomEvent(), CUSTOM_EVENT_SUSPEND);
    std::uint16_t untouched = 7;
    data.GetProduct(&untouched, nullptr);
    EXPECT_EQ(untouched, 7);
}

// A device chooses the texts of some values (names, serials): none of them may pose as a key.
TEST_F(EventDataTest, ForgedKeysInsideDeviceStringsAreOnlyText)
{
    UNetLinkData data;
    const std::string datagram =
        uevent("add", "/devices/x/input/input9", {{"SUBSYSTEM", "hid"},
                                                  {"NAME", "evil ACTION=remove DEVPATH=/devices/other SUBSYSTEM=usb"},
                                                  {"HID_NAME", "x\nPRODUCT=5ac/12a8/0"},
                                                  {"XDEVTYPE", "usb_device"},
                                                  {"SUBSYSTEM", "usb"},
                                                  {"ACTION", "add"}});
    ASSERT_TRUE(data.ParseData(datagram.data(), datagram.size()));
    EXPECT_EQ(data.GetAction(), ACTION_ADD);
    EXPECT_STREQ(data.GetDevPath(), "/devices/x/input/input9");
    EXPECT_EQ(data.GetSubSystem(), SUBSYSTEM_HID);  // the first SUBSYSTEM record counts
    EXPECT_FALSE(data.Value(UEventData::KEY_PRODUCT).has_value());
    EXPECT_FALSE(data.Value(UEventData::KEY_DEVTYPE).has_value());

    // The scan reads the "uevent" attribute: keys count only at the start of a line.
    UDevData scan;
    scan.ParseParts("hid", "/devices/x/hid", nullptr, "0003:1", "HID_NAME=pad PRODUCT=5ac/12a8/0\nDRIVER=x\n"
                                                                "ENUMERATE=FAIL trailing\nSUBSYSTEM=usb\n");
    EXPECT_FALSE(scan.Value(UEventData::KEY_PRODUCT).has_value());
    EXPECT_EQ(scan.GetEnumerate(), ENUMERATE_FAIL);
    EXPECT_EQ(scan.GetSubSystem(), SUBSYSTEM_HID);  // libudev's answer wins over the text
}

TEST_F(EventDataTest, MalformedDatagramsAreRefused)
{
    UNetLinkData data;
    struct Case {
        const char* what;
        std::string bytes;
        bool accepted;
    };
    const std::string good = uevent("remove", "/devices/a", {{"SUBSYSTEM", "usb"}});
    const std::vector<Case> cases = {
        {"well formed", good, true},
        {"no header (a libudev message)", std::string("libudev\0ACTION=add\0DEVPATH=/devices/a\0", 38), false},
        {"header without a path", std::string("add@\0ACTION=add\0", 16), false},
        {"header disagrees with ACTION", std::string("add@/devices/a\0ACTION=remove\0", 29), false},
        {"header disagrees with DEVPATH", std::string("add@/devices/a\0DEVPATH=/devices/b\0", 34), false},
        {"header only", std::string("add@/devices/a\0", 15), false},
        {"empty", std::string(), false},
        {"cut last record is dropped", good + "SUBSYST", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(data.ParseData(c.bytes.data(), c.bytes.size()), c.accepted);
        if (!c.accepted) {
            EXPECT_EQ(data.GetAction(), ACTION_NONE);
        }
    }
    ASSERT_TRUE(data.ParseData(cases.back().bytes.data(), cases.back().bytes.size()));
    EXPECT_EQ(data.GetSubSystem(), SUBSYSTEM_USB);

    const std::string bind = uevent("bind", "/devices/a", {{"SUBSYSTEM", "usb"}});
    ASSERT_TRUE(data.ParseData(bind.data(), bind.size()));
    EXPECT_EQ(data.GetAction(), ACTION_NONE);
    const std::string scsi = uevent("add", "/devices/a", {{"SUBSYSTEM", "scsi"}});
    ASSERT_TRUE(data.ParseData(scsi.data(), scsi.size()));
    EXPECT_EQ(data.GetSubSystem(), SUBSYSTEM_NONE);
}

} // namespace
} // namespace qlm::usb::test
