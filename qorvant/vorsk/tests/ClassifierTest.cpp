// Checks the classification of USB devices by ids and interfaces.
#include "qorvant/vorsk/src/nodes/UDevClassifier.h"

#include "qorvant/vorsk/src/nodes/MtpDeviceTable.h"
#include "qorvant/vorsk/tests/VorskTest.h"

#include <gtest/gtest.h>

#include <libmtp.h>

namespace qlm::usb::test {
namespace {

// Builds interface descriptions by hand and checks which device type the classifier gives for a
// vendor id, a product id and a list of such interfaces. The helper here fills in one interface,
// with protocol 0 and no text unless told otherwise. The table case sends lists of them through
// CheckGroup, and the other cases check the index numbers of CheckHub and the lookup in libmtp's
// device table. Ids are tried with different interfaces and interfaces with different ids, so a
// change in which of the two decides shows up as a failed row.
UInterfaceInfo interface(std::uint8_t cls, std::uint8_t endpoints, std::uint8_t protocol = 0, const char* text = "")
{
    UInterfaceInfo info;
    info.isInterface = true;
    info.interfaceClass = cls;
    info.numEndpoints = endpoints;
    info.interfaceProtocol = protocol;
    info.interfaceString = text;
    return info;
}

class ClassifierTest : public VorskTest {
protected:
    // GoogleTest makes a new fixture for each test, but all rows of the table below share this one
    // classifier.
    UDevClassifier mClassifier;
};

TEST_F(ClassifierTest, DevicesByIdsAndInterfaces)
{
    const UInterfaceInfo storage = interface(0x08, 2);
    const UInterfaceInfo vendor3 = interface(0xFF, 3);
    struct Case {
        const char* what;
        std::uint16_t vid;
        std::uint16_t pid;
        std::vector<UInterfaceInfo> children;
        E_DEV_TYPE type;
    };
    // Rows with equal children and different ids show what the ids decide: storage alone gives HUB
    // for 0424:9500 but NONE for 1A0A:0202. Rows with equal ids show what the interfaces decide,
    // including their order in the list.
    const std::vector<Case> cases = {
        {"Microchip LAN9500 is a hub, not black", 0x0424, 0x9500, {storage}, E_DEV_TYPE_HUB},
        {"USB-IF 0201 is black", 0x1A0A, 0x0201, {storage}, E_DEV_TYPE_UNSUPPORTED},
        {"other USB-IF devices are bypassed", 0x1A0A, 0x0202, {storage}, E_DEV_TYPE_NONE},
        {"vendor 0009 with any product is black", 0x0009, 0x1234, {storage}, E_DEV_TYPE_UNSUPPORTED},
        {"Realtek ethernet is bypassed", 0x0BDA, 0x8153, {}, E_DEV_TYPE_NONE},
        {"Logitech webcam is a development device", 0x046D, 0x081B, {}, E_DEV_TYPE_DEVELOP},
        {"external CD drive", 0x2166, 0x000C, {storage}, E_DEV_TYPE_EXT_CDROM},
        {"iPhone", 0x05AC, 0x12A8, {vendor3}, E_DEV_TYPE_APPLE},
        {"Apple outside 12xx is a shuttle", 0x05AC, 0x1300, {storage}, E_DEV_TYPE_APPLE_SHUTTLE},
        {"Sony stick from the storage list", 0x054C, 0x0243, {}, E_DEV_TYPE_STORAGE},
        {"other Sony device: Android by vendor, then by interfaces", 0x054C, 0x0001, {interface(0x0A, 2)},
         E_DEV_TYPE_ANDROID},
        {"Samsung with only mass storage stays Android", 0x04E8, 0x6860, {storage}, E_DEV_TYPE_ANDROID},
        {"Samsung with an MTP interface string is MTP", 0x04E8, 0x6860, {interface(0x06, 3, 0, "MTP")},
         E_DEV_TYPE_MTP},
        {"Android vendor with a keyboard is develop", 0x18D1, 0x4EE1, {interface(0x03, 1, 1)}, E_DEV_TYPE_DEVELOP},
        {"Android vendor without a whitelisted class", 0x18D1, 0x4EE1, {interface(0x07, 2)},
         E_DEV_TYPE_UNSUPPORTED},
        {"unknown vendor, vendor class with 3 endpoints", 0x1234, 0x0001, {vendor3}, E_DEV_TYPE_MTP},
        {"unknown vendor, vendor class with 2 endpoints", 0x1234, 0x0001, {interface(0xFF, 2)}, E_DEV_TYPE_ANDROID},
        {"unknown vendor, only CDC control", 0x1234, 0x0001, {interface(0x02, 1)}, E_DEV_TYPE_NONE},
        {"unknown vendor, only a printer", 0x1234, 0x0001, {interface(0x07, 2)}, E_DEV_TYPE_UNSUPPORTED},
        {"storage then keyboard: storage", 0x1234, 0x0001, {storage, interface(0x03, 1, 1)}, E_DEV_TYPE_STORAGE},
        {"keyboard then storage: develop", 0x1234, 0x0001, {interface(0x03, 1, 1), storage}, E_DEV_TYPE_DEVELOP},
        {"HID other than keyboard or mouse is Android", 0x1234, 0x0001, {interface(0x03, 1, 0)},
         E_DEV_TYPE_ANDROID},
        {"hub class", 0x1234, 0x0001, {interface(0x09, 1)}, E_DEV_TYPE_HUB},
        {"audio", 0x1234, 0x0001, {interface(0x01, 0)}, E_DEV_TYPE_ANDROID},
        {"no children at all", 0x1234, 0x0001, {}, E_DEV_TYPE_UNSUPPORTED},
        {"a child that is not an interface", 0x1234, 0x0001, {UInterfaceInfo{}}, E_DEV_TYPE_UNSUPPORTED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The children are passed as a callable that returns a copy of the row's list. It holds a
        // reference to the row, which lives in cases until the test ends.
        EXPECT_EQ(mClassifier.CheckGroup(c.vid, c.pid, [&c] { return c.children; }), c.type);
    }
}

TEST_F(ClassifierTest, HubListIndexes)
{
    // Exact index numbers are expected, not just found or not found, so a hub inserted ahead of
    // one of these entries makes the case fail.
    EXPECT_EQ(mClassifier.CheckHub(0x1D6B, 0x0002), 0);
    EXPECT_EQ(mClassifier.CheckHub(0x0424, 0x2530), 3);
    EXPECT_EQ(mClassifier.CheckHub(0x0424, 0x4504), 5);
    EXPECT_EQ(mClassifier.CheckHub(0x0424, 0x4940), 6);
    EXPECT_EQ(mClassifier.CheckHub(0x05E3, 0x0608), 7);
}

// Devices that the MTP library knows are MTP with 3 endpoints even without an "MTP" string.
TEST_F(ClassifierTest, MtpTableFromTheMtpLibrary)
{
    LIBMTP_device_entry_t* entries = nullptr;
    int count = 0;
    // The library hands out a pointer to its own table, so nothing is freed here.
    ASSERT_EQ(LIBMTP_Get_Supported_Devices_List(&entries, &count), 0);
    ASSERT_GT(count, 0);
    // A known entry of an unlisted vendor, so only the interfaces and the table decide.
    const LIBMTP_device_entry_t* known = nullptr;
    // The entry is searched for because the table's content depends on the installed libmtp.
    // E_DEV_TYPE_UNKNOWN means that the ids alone settle nothing.
    for (int i = 0; i < count && known == nullptr; ++i) {
        if (mClassifier.ClassifyVidPid(entries[i].vendor_id, entries[i].product_id) == E_DEV_TYPE_UNKNOWN) {
            known = &entries[i];
        }
    }
    ASSERT_NE(known, nullptr);
    const char* vendor = nullptr;
    const char* product = nullptr;
    std::uint32_t flags = 0;
    EXPECT_EQ(get_vendor_product_flag(known->vendor_id, known->product_id, &vendor, &product, &flags), 0);
    EXPECT_STREQ(vendor, known->vendor);
    // The inner lambda captures the interface by value, since the parameter is gone once the outer
    // one returns.
    const auto withInterface = [](UInterfaceInfo info) { return [info] { return std::vector{info}; }; };
    EXPECT_EQ(mClassifier.CheckGroup(known->vendor_id, known->product_id, withInterface(interface(0x08, 3))),
              E_DEV_TYPE_MTP);
    // The same device with 2 endpoints is judged by its mass storage class 0x08, so being in the
    // table is not enough for MTP.
    EXPECT_EQ(mClassifier.CheckGroup(known->vendor_id, known->product_id, withInterface(interface(0x08, 2))),
              E_DEV_TYPE_STORAGE);
    // These are the ids the table case uses for an unknown vendor; finding them in the library's
    // table would undermine those rows.
    EXPECT_EQ(get_vendor_product_flag(0x1234, 0x0001, &vendor, &product, &flags), -1);
}

} // namespace
} // namespace qlm::usb::test
