// The service's shared objects used from several threads at once, as the event, message and
// monitor threads do; run under ThreadSanitizer too.
#include "qorvant/vorsk/src/items/UListItem.h"
#include "qorvant/vorsk/src/lists/UListNode.h"
#include "qorvant/vorsk/src/netlink/UNetLink.h"
#include "qorvant/vorsk/src/nodes/UNodeUsb.h"
#include "qorvant/vorsk/src/base/UNotifier.h"
#include "qorvant/vorsk/src/base/USetting.h"
#include "qorvant/vorsk/src/USingleton.h"

#include "qorvant/vorsk/tests/FakeClock.h"
#include "qorvant/vorsk/tests/Uevents.h"
#include "qorvant/vorsk/tests/VorskTest.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace qlm::usb::test {
namespace {

// Sets a second thread against the process-wide node list and item list while the test's own
// thread keeps changing them. In one case a reader looks up nodes that uevents add and remove, in
// the other a monitor loop processes items that are being added and deleted. Both run a fixed
// number of rounds, raise an atomic flag, join the thread and only then check what is left. The
// fixture puts a fake clock and a recording output underneath, so the messages sent can be
// counted.
const std::string kDevice = "/devices/platform/17300000.usb/xhci-hcd.4.auto/usb1/1-1/1-1.1";

class ConcurrencyTest : public VorskTest {
protected:
    void SetUp() override
    {
        UClock::Set(mClock);
        mNotifier = std::make_unique<UNotifier>(mOutput);
        USingleton<UListItem>::GetInstance()->SetNotifier(mNotifier.get());
    }
    void TearDown() override
    {
        // The item list outlives the fixture, so items left in it would reach the next test. They
        // go before the fake clock is taken away.
        USingleton<UListItem>::GetInstance()->DeleteAllItems();
        UClock::Set(nullptr);
    }

    std::shared_ptr<FakeClock> mClock = std::make_shared<FakeClock>();
    std::shared_ptr<RecordingOutput> mOutput = std::make_shared<RecordingOutput>();
    std::unique_ptr<UNotifier> mNotifier;
};

// Nodes found by the message thread stay usable while the event thread removes them.
TEST_F(ConcurrencyTest, NodesFoundOnOneThreadSurviveRemovalOnAnother)
{
    // The attributes are written before the reader starts and stay the same in every round. Class
    // ff here is the 255 of the interface uevent.
    writeSys(kDevice + "/bNumInterfaces", "1\n");
    writeSys(kDevice + "/1-1.1:1.0/bInterfaceClass", "ff\n");
    writeSys(kDevice + "/1-1.1:1.0/bInterfaceNumber", "00\n");
    writeSys(kDevice + "/1-1.1:1.0/bNumEndpoints", "02\n");
    auto tree = USingleton<UListNode>::GetInstance();
    std::atomic<bool> done{false};
    std::thread reader([&] {
        while (!done) {
            // Between a remove and the next add there is no node, and the loop just tries again. A
            // node that was found is held by this pointer until the end of the block, even if the
            // list drops it meanwhile.
            if (auto node = tree->FindUsbNode(1, E_DEV_TYPE_UNKNOWN)) {
                const auto* usb = static_cast<const UNodeUsb*>(node.get());
                EXPECT_EQ(usb->GetDevPath(), kDevice);
                (void)usb->GetSerial();
                (void)usb->GetInterfaceInfo();
                std::vector<std::shared_ptr<UNode>> children;
                tree->FindChildNode(node.get(), children);
            }
        }
    });
    UNetLink netlink(mNotifier.get());
    for (int round = 0; round < 300; ++round) {
        for (const std::string& datagram :
             {uevent("add", kDevice,
                     {{"SUBSYSTEM", "usb"}, {"DEVTYPE", "usb_device"}, {"PRODUCT", "18d1/4ee2/1"}, {"TYPE", "0/0/0"}}),
              uevent("add", kDevice + "/1-1.1:1.0",
                     {{"SUBSYSTEM", "usb"}, {"DEVTYPE", "usb_interface"}, {"PRODUCT", "18d1/4ee2/1"},
                      {"TYPE", "0/0/0"}, {"INTERFACE", "255/66/1"}}),
              uevent("remove", kDevice, {{"SUBSYSTEM", "usb"}, {"DEVTYPE", "usb_device"}})}) {
            netlink.ProcessDatagram(datagram.data(), datagram.size());
        }
    }
    done = true;
    reader.join();
    // Only the device gets a remove uevent, so nothing of its interface may stay behind either.
    EXPECT_EQ(tree->Size(), 0u);
    EXPECT_EQ(mOutput->pushedIds(UOutput::Queue::USB).size(), 600u);  // add and remove, every round
}

// Port states and nodes add and delete items while the monitor thread runs them.
TEST_F(ConcurrencyTest, ItemsAddedAndDeletedWhileTheMonitorRuns)
{
    auto list = USingleton<UListItem>::GetInstance();
    auto setting = USingleton<USetting>::GetInstance();
    std::atomic<bool> done{false};
    std::thread monitor([&] {
        while (!done) {
            list->ProcessItems();
        }
    });
    for (int round = 0; round < 500; ++round) {
        const auto port = static_cast<std::uint8_t>(1 + round % 4);
        list->AddEnumTimeoutItem(port);
        list->AddCarplayCapaItem(port);
        // Ports repeat every 4 rounds and states every 3, so each port gets both states: port 1 is
        // inactive in round 0 and active in round 4.
        setting->SetUsbAdaption(port, round % 3 == 0 ? USB_ADAPTION_INACTIVE : USB_ADAPTION_ACTIVE);
        list->DeleteItem(ITEM_CARPLAY_CAPA, port);
    }
    done = true;
    monitor.join();
    // Whatever ran meanwhile, the enumeration timeouts left in the list still fire.
    for (int pass = 0; pass < 20; ++pass) {
        list->ProcessItems();
    }
    EXPECT_EQ(list->Size(), 0u);
    // An empty list could also mean that items were lost, so some output is required too.
    EXPECT_FALSE(mOutput->pushed().empty());
}

} // namespace
} // namespace qlm::usb::test
