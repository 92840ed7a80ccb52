// Checks the event data of uevents and of the start-up scan.
#include "qorvant/vorsk/src/netlink/UDevData.h"
#include "qorvant/vorsk/src/netlink/UNetLinkData.h"

#include "qorvant/vorsk/tests/Uevents.h"
#include "qorvant/vorsk/tests/VorskTest.h"

#include <gtest/gtest.h>

namespace qlm::usb::test {
namespace {

// Feeds hand-made uevent datagrams to UNetLinkData and the strings of a scanned device to
// UDevData, then checks what the getters return. A datagram is an action@path header followed by
// KEY=value records that each end in a NUL. ParseData accepts or refuses it as a whole, and the
// getters then answer for the datagram parsed last. Most cases parse several datagrams with one
// object, so a value left over from an earlier one would be noticed.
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
    // The ids are hexadecimal without leading zeros: 5ac/12a8/1101 gives vendor 0x05AC and product
    // 0x12A8, and the third part is not returned.
    data.GetProduct(&vid, &pid);
    EXPECT_EQ(vid, 0x05AC);
    EXPECT_EQ(pid, 0x12A8);
    EXPECT_EQ(data.GetCustomEvent(), CUSTOM_EVENT_OVERCURRENT);
    EXPECT_EQ(data.GetCustomEventPort(), 2);
    EXPECT_EQ(data.GetEnumerate(), ENUMERATE_FAIL);

    // This goes into the same object and has no PRODUCT record, so the ids of the first datagram
    // must be gone afterwards.
    const std::string udc = uevent("change", "/devices/gadget/udc/x", {{"SUBSYSTEM", "udc"},
                                                                        {"USB_STATE", "CONFIGURED"},
                                                                        {"EVENT", "suspend"}});
    ASSERT_TRUE(data.ParseData(udc.data(), udc.size()));
    EXPECT_EQ(data.GetExtconState(), EXTCON_STATE_CONFIGURED);
    EXPECT_EQ(data.GetCustomEvent(), CUSTOM_EVENT_SUSPEND);
    std::uint16_t untouched = 7;
    // Either pointer may be null. Without a PRODUCT the caller's variable keeps its value, here 7.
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
    // PRODUCT stands after a newline inside HID_NAME, but in a datagram only a NUL ends a record,
    // so it remains part of the name.
    EXPECT_FALSE(data.Value(UEventData::KEY_PRODUCT).has_value());
    // XDEVTYPE ends in DEVTYPE, yet a key has to match from the start of its record.
    EXPECT_FALSE(data.Value(UEventData::KEY_DEVTYPE).has_value());

    // The scan reads the "uevent" attribute: keys count only at the start of a line.
    UDevData scan;
    scan.ParseParts("hid", "/devices/x/hid", nullptr, "0003:1", "HID_NAME=pad PRODUCT=5ac/12a8/0\nDRIVER=x\n"
                                                                "ENUMERATE=FAIL trailing\nSUBSYSTEM=usb\n");
    // Here PRODUCT follows a space in the middle of the HID_NAME line, so it is no key.
    EXPECT_FALSE(scan.Value(UEventData::KEY_PRODUCT).has_value());
    // ENUMERATE does start a line, and its value is recognised in spite of the word after it.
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
    // The lengths are given because the literals contain NULs, at which a plain conversion to
    // std::string would stop. They count the final NUL too: add@/devices/a is 14 characters, so 15
    // bytes. Keep the cut record as the last row, since the check after the loop takes it with
    // back().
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
        // The first row leaves a remove action in the object, so ACTION_NONE after the next row
        // shows that a refusal clears the old action.
        if (!c.accepted) {
            EXPECT_EQ(data.GetAction(), ACTION_NONE);
        }
    }
    ASSERT_TRUE(data.ParseData(cases.back().bytes.data(), cases.back().bytes.size()));
    // The incomplete SUBSYST record has no closing NUL and does not disturb the complete
    // SUBSYSTEM=usb before it.
    EXPECT_EQ(data.GetSubSystem(), SUBSYSTEM_USB);

    const std::string bind = uevent("bind", "/devices/a", {{"SUBSYSTEM", "usb"}});
    ASSERT_TRUE(data.ParseData(bind.data(), bind.size()));
    // An action without a value of its own is accepted and reads as ACTION_NONE, so only the
    // result of ParseData tells it from a refused datagram. An unlisted subsystem is treated the
    // same way below.
    EXPECT_EQ(data.GetAction(), ACTION_NONE);
    const std::string scsi = uevent("add", "/devices/a", {{"SUBSYSTEM", "scsi"}});
    ASSERT_TRUE(data.ParseData(scsi.data(), scsi.size()));
    EXPECT_EQ(data.GetSubSystem(), SUBSYSTEM_NONE);
}

// An interface's class, subclass and protocol come with its uevent in decimal; a value that is
// absent, cut or out of a byte's range leaves the caller's values as they were.
TEST_F(EventDataTest, InterfaceTypeFromTheUevent)
{
    struct Case {
        const char* value;  // nullptr: no INTERFACE record
        bool taken;
        std::uint8_t cls, subclass, protocol;
    };
    // The refused rows cover too few and too many parts, an empty last part, 256 as the first
    // value beyond a byte, a number too large for 32 bits, hexadecimal digits and a minus sign.
    const std::vector<Case> cases = {
        {"9/0/1", true, 9, 0, 1},
        {"255/66/1", true, 255, 66, 1},
        {"6/1/1", true, 6, 1, 1},
        {nullptr, false, 0, 0, 0},
        {"", false, 0, 0, 0},
        {"6/1", false, 0, 0, 0},
        {"6/1/", false, 0, 0, 0},
        {"6/1/1/2", false, 0, 0, 0},
        {"256/0/0", false, 0, 0, 0},
        {"99999999999/0/0", false, 0, 0, 0},
        {"ff/0/0", false, 0, 0, 0},
        {"-1/0/0", false, 0, 0, 0},
    };
    UNetLinkData data;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value != nullptr ? c.value : "(none)");
        std::vector<std::pair<std::string, std::string>> records = {{"SUBSYSTEM", "usb"}, {"DEVTYPE", "usb_interface"}};
        // A null value leaves the record out, while an empty text still sends INTERFACE= with
        // nothing after it.
        if (c.value != nullptr) {
            records.emplace_back("INTERFACE", c.value);
        }
        const std::string datagram = uevent("add", "/devices/x/usb1/1-1/1-1:1.0", records);
        // A bad INTERFACE value does not make the datagram itself invalid; only GetInterfaceType
        // reports it.
        ASSERT_TRUE(data.ParseData(datagram.data(), datagram.size()));
        // No row contains a 7, so a partial write would be seen: for 6/1/ the class must still be
        // 7 and not 6.
        std::uint8_t cls = 7;
        std::uint8_t subclass = 7;
        std::uint8_t protocol = 7;
        EXPECT_EQ(data.GetInterfaceType(&cls, &subclass, &protocol), c.taken);
        EXPECT_EQ(cls, c.taken ? c.cls : 7);
        EXPECT_EQ(subclass, c.taken ? c.subclass : 7);
        EXPECT_EQ(protocol, c.taken ? c.protocol : 7);
    }
}

} // namespace
} // namespace qlm::usb::test
