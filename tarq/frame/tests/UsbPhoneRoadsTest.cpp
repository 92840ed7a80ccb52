// The daemon beside the USB phone stand-in, both as programs: the stand-in plays the kernel (the
// sysfs tree and the uevents) and the phone's answers to the control transfers that the daemon's
// USB device service makes through its scripted bus (tarq_on_scripted_usb); the test drives the
// stand-in from outside with the `usbphone` tool, as a shell or the soak does, and plays the
// daemon's Bluetooth application and projection service over jorn.
#include "common/DeviceEnums.h"
#include "common/IpcPeerId.h"
#include "tarq/frame/tests/ListedDevice.h"
#include "tarq/frame/tests/ScriptedUsbDaemon.h"
#include "testsupport/IsolatedCases.h"
#include "testsupport/TestIsolation.h"
#include "testsupport/WaitFor.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

constexpr auto kLimit = zorv::test::kEventLimit;
const char* const kSerial = "00008030001A5E1A";

// The phone's record in the daemon's discovered list, or nothing.
std::optional<DEVICE> discovered(const std::string& serial)
{
    return tarq::test::listedDevice(DLIST_DISCOVERED, ATTR_SERIAL, serial, "UsbPhoneRoadsTest");
}

using UsbPhoneRoadsTest = tarq::test::ScriptedUsbDaemonTest;

// Its cases need a process of their own: each starts the daemon on this process's data
// directory and shared-memory names, which an earlier case's daemon leaves filled.
ZORV_ISOLATED_CASES("UsbPhoneRoadsTest.*");

TEST_F(UsbPhoneRoadsTest, AttachedIPhoneIsPublishedAfterItsCarPlayQueryAndDetachedRemoved)
{
    ASSERT_EQ(usbphone({"attach", "iphone", kSerial}).compare(0, 3, "ok "), 0);
    EXPECT_TRUE(tarq->waitForLine("[HD_U][onDetectorNotice] _detectType:0(DETECT_ADD)", kLimit)) << tarq->output();
    ASSERT_TRUE(zorv::test::waitFor([&] { return discovered(kSerial).has_value(); }, kLimit)) << tarq->output();
    const DEVICE published = *discovered(kSerial);
    EXPECT_STREQ(published.mAttribute[ATTR_SERIAL], kSerial);
    // The service asked the phone whether it does CarPlay, through the stand-in's bus.
    const std::string transfers = usbphone({"transfers"});
    EXPECT_NE(transfers.find("05ac:12a8 type:c0 request:83 value:0 index:0 length:4 data:"), std::string::npos)
        << transfers << tarq->output();
    EXPECT_EQ(usbphone({"status"}), std::string("ok iphone 05ac:12a8 ") + kSerial + " port 1");

    ASSERT_EQ(usbphone({"detach"}), "ok");
    EXPECT_TRUE(tarq->waitForLine("[HD_U][onDetectorNotice] _detectType:1(DETECT_REMOVE)", kLimit)) << tarq->output();
    EXPECT_TRUE(zorv::test::waitFor([&] { return !discovered(kSerial).has_value(); }, kLimit)) << tarq->output();
    EXPECT_EQ(usbphone({"status"}), "ok none");

    // Plugged in again, it is published again: nothing of the first visit stays in the way.
    ASSERT_EQ(usbphone({"attach", "iphone", kSerial}).compare(0, 3, "ok "), 0);
    EXPECT_TRUE(zorv::test::waitFor([&] { return discovered(kSerial).has_value(); }, kLimit)) << tarq->output();
}

TEST_F(UsbPhoneRoadsTest, AttachedAndroidPhoneIsAskedForItsAccessoryProtocolAndPublished)
{
    ASSERT_EQ(usbphone({"attach", "android", "PIXEL7"}).compare(0, 3, "ok "), 0);
    ASSERT_TRUE(zorv::test::waitFor([&] { return discovered("PIXEL7").has_value(); }, kLimit)) << tarq->output();
    const std::string transfers = usbphone({"transfers"});
    EXPECT_NE(transfers.find("18d1:4ee2 type:c0 request:51 value:0 index:0 length:2 data:"), std::string::npos)
        << transfers;
    ASSERT_EQ(usbphone({"detach"}), "ok");
    EXPECT_TRUE(zorv::test::waitFor([&] { return !discovered("PIXEL7").has_value(); }, kLimit)) << tarq->output();
}

} // namespace
