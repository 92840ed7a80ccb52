// Checks the monitor list and its items.
#include "qorvant/vorsk/src/items/UListItem.h"

#include "common/IpcPeerId.h"
#include "platform/plumex/LogCapture.h"
#include "qorvant/vorsk/src/items/UItemVoltageSupply.h"
#include "qorvant/vorsk/src/base/UNotifier.h"
#include "qorvant/vorsk/src/base/UPort.h"
#include "qorvant/vorsk/tests/FakeClock.h"
#include "qorvant/vorsk/tests/VorskTest.h"
#include "testsupport/LogMatchers.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace qlm::usb::test {
namespace {

using Queue = UOutput::Queue;

const std::string kOverCurrentAttr =
    "/devices/platform/17300000.usb/xhci-hcd.4.auto/usb1/1-1/1-1:1.0/1-1-port2/overcurrent";
const std::string kTemperatureAttr = "/devices/platform/17300000.usb/xhci-hcd.4.auto/zq_hub_temperature";

class ListItemTest : public VorskTest {
protected:
    void SetUp() override
    {
        UClock::Set(mClock);
        mNotifier = std::make_unique<UNotifier>(mOutput);
        mList.SetNotifier(mNotifier.get());
    }
    // The hub's maximum current and the temperature watch's state are the service's statics,
    // kept for the process: each case leaves them as a new process has them, so that the next
    // case, in any order, starts its watch afresh on its own clock.
    void TearDown() override
    {
        UClock::Set(nullptr);
        UPort::m_max_current = mMaxCurrent;
        UItemVoltageSupply::RestoreInitialState();
    }
    const std::int32_t mMaxCurrent = UPort::m_max_current.load();

    // Runs `passes` passes; after each the hook gets the simulated time at which the pass ran.
    void run(int passes, const std::function<void(long)>& afterPass = {})
    {
        for (int i = 0; i < passes; ++i) {
            const long passStart = mClock->elapsedMs();
            mList.ProcessItems();
            if (afterPass) {
                afterPass(passStart);
            }
        }
    }

    // Simulated times at which messages of one id were pushed to queue "USB".
    std::vector<long> pushTimes(std::uint32_t id, int passes)
    {
        std::vector<long> times;
        std::size_t seen = 0;
        run(passes, [&](long now) {
            const auto ids = mOutput->pushedIds(Queue::USB);
            for (; seen < ids.size(); ++seen) {
                if (ids[seen] == id) {
                    times.push_back(now);
                }
            }
        });
        return times;
    }

    std::shared_ptr<FakeClock> mClock = std::make_shared<FakeClock>();
    std::shared_ptr<RecordingOutput> mOutput = std::make_shared<RecordingOutput>();
    std::unique_ptr<UNotifier> mNotifier;
    UListItem mList;
};

TEST_F(ListItemTest, TimeoutsPushTheirMessageOnceAfterTheirDuration)
{
    struct Case {
        void (UListItem::*add)(std::uint8_t);
        std::uint32_t id;
        long durationMs;
    };
    const Case cases[] = {
        {&UListItem::AddModeTimeoutItem, MSGID_USB_MODE_TIMEOUT, 24000},
        {&UListItem::AddEnumTimeoutItem, MSGID_USB_ENUM_TIMEOUT, 5000},
        {&UListItem::AddCpEnumTimeoutItem, MSGID_USB_CP_ENUM_TIMEOUT, 2000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        mOutput->clear();
        const long start = mClock->elapsedMs();
        (mList.*c.add)(11);
        plumex::LogCapture log;
        (mList.*c.add)(11);
        (mList.*c.add)(1);  // an item of port 11 is on head-unit port 1 too
        EXPECT_EQ(log.count("port:1 already exists") + log.count("port:11 already exists"), 2u);
        EXPECT_EQ(mList.Size(), 1u);

        const std::vector<long> times = pushTimes(c.id, 80);
        ASSERT_EQ(times.size(), 1u);
        EXPECT_GE(times[0] - start, c.durationMs);
        EXPECT_LE(times[0] - start, c.durationMs + 1000);
        const auto message = recordFrom<UMsgTimeout>(mOutput->pushed()[0].bytes);
        EXPECT_EQ(message.header.origin, MSG_ORIGIN_UMONITOR);
        EXPECT_EQ(message.port, 11);
        EXPECT_EQ(mList.Size(), 0u);
    }
}

TEST_F(ListItemTest, DeletingByKindAndPort)
{
    mList.AddEnumTimeoutItem(1);
    mList.AddEnumTimeoutItem(2);
    mList.AddModeTimeoutItem(2);
    mList.DeleteItem(ITEM_MODE_TIMEOUT, 1);
    EXPECT_EQ(mList.Size(), 3u);
    mList.DeleteItem(ITEM_ENUM_TIMEOUT, 0);
    EXPECT_FALSE(mList.FindItem(ITEM_ENUM_TIMEOUT, 0, false));
    EXPECT_TRUE(mList.FindItem(ITEM_MODE_TIMEOUT, 2, false));

    plumex::LogCapture log;
    mList.DeleteItem(static_cast<E_ITEM>(8), 0);
    EXPECT_THAT(log, zorv::test::Logged("item:8 is invalid"));
    run(40);
    EXPECT_EQ(mOutput->pushedIds(Queue::USB), std::vector<std::uint32_t>{MSGID_USB_MODE_TIMEOUT});

    // The items of a notifier that is being replaced go while it still lives.
    mList.AddEnumTimeoutItem(3);
    mList.SetNotifier(nullptr);
    EXPECT_EQ(mList.Size(), 0u);

    // Without a notifier nothing is added.
    UListItem bare;
    bare.AddModeTimeoutItem(1);
    EXPECT_EQ(bare.Size(), 0u);
}

TEST_F(ListItemTest, CarplayCapabilityIsRetriedFiveTimesFiveSecondsApart)
{
    mList.AddCarplayCapaItem(2);
    const std::vector<long> times = pushTimes(MSGID_USB_CARPLAY_CAPA, 60);
    ASSERT_EQ(times.size(), 5u);
    for (std::size_t i = 0; i < times.size(); ++i) {
        EXPECT_GE(times[i], 5000L * static_cast<long>(i + 1));
        EXPECT_LE(times[i], 5000L * static_cast<long>(i + 1) + 100L * static_cast<long>(i + 1));
    }
    EXPECT_EQ(mList.Size(), 0u);
}

TEST_F(ListItemTest, MountErrorIsSentOnceUnlessCancelled)
{
    st_storage_pkt packet{};
    packet.cmd = E_CMD_POPUP;
    packet.subCmd = E_SUB_CMD_MOUNT_FAIL;
    packet.port = 1;
    mList.AddMountErrorItem(1, &packet);
    mList.AddMountErrorItem(1, &packet);
    run(10);
    EXPECT_EQ(mOutput->sentTo(IPC_PEER_MEDIA).size(), 1u);

    mOutput->clear();
    mList.AddMountErrorItem(2, &packet);
    mList.ProcessItems();
    mList.DeleteItem(ITEM_MOUNT_ERROR, 2);
    run(10);
    EXPECT_TRUE(mOutput->sent().empty());
}

TEST_F(ListItemTest, OverCurrentPortIsSwitchedOnUntilTheAttributeClears)
{
    // The driver reports over-current with any value but 0; 3 tells the test's value from the
    // "1" that a switch-on writes.
    writeSys(kOverCurrentAttr, "3\n");
    mList.AddOverCurrentItem(2, "/dev/path/of/device");
    ASSERT_EQ(mOutput->sentTo(IPC_PEER_DIAG).size(), 1u);
    EXPECT_EQ(mOutput->sentTo(IPC_PEER_DIAG)[0].back(), '\xFF');

    // Each switch-on writes "1\n" into the attribute.
    std::vector<long> switchOns;
    run(80, [&](long now) {
        if (readSys(kOverCurrentAttr) == "1\n" && (switchOns.empty() || now != switchOns.back())) {
            switchOns.push_back(now);
            writeSys(kOverCurrentAttr, "3\n");  // still over-current
        }
        if (switchOns.size() == 3) {
            writeSys(kOverCurrentAttr, "0\n");
        }
    });
    ASSERT_EQ(switchOns.size(), 3u);
    EXPECT_GE(switchOns[0], 30000);
    EXPECT_GE(switchOns[1] - switchOns[0], 700);
    EXPECT_LE(switchOns[1] - switchOns[0], 720);
    EXPECT_EQ(mList.Size(), 0u);
    const auto diag = mOutput->sentTo(IPC_PEER_DIAG);
    ASSERT_EQ(diag.size(), 2u);
    EXPECT_EQ(diag[1].back(), '\x00');  // over-current gone
}

TEST_F(ListItemTest, OverCurrentThatNeverClearsLeavesThePortOffAfterTheCap)
{
    writeSys(kOverCurrentAttr, "1\n");
    mList.AddOverCurrentItem(2, "/dev/path/of/device");
    plumex::LogCapture log;
    run(200);
    EXPECT_EQ(mList.Size(), 0u);
    EXPECT_THAT(log, zorv::test::Logged("port2 stays off"));
    const auto diag = mOutput->sentTo(IPC_PEER_DIAG);
    ASSERT_EQ(diag.size(), 1u);  // only the report that it is there; never that it is gone
    EXPECT_EQ(diag[0].back(), '\xFF');

    // Deleting a running item reports the over-current gone.
    mOutput->clear();
    mList.AddOverCurrentItem(1, "/dev/other");
    mList.DeleteOverCurrentItem("/dev/other");
    ASSERT_EQ(mOutput->sentTo(IPC_PEER_DIAG).size(), 2u);
    EXPECT_EQ(mOutput->sentTo(IPC_PEER_DIAG)[1].back(), '\x00');
}

TEST_F(ListItemTest, VoltageSectionFollowsTheHubTemperature)
{
    writeSys(kTemperatureAttr, "0\n");
    mList.AddVoltageItem(VOLTAGE_SECTION_NON_CRITICAL_2_1);
    mList.AddVoltageItem(VOLTAGE_SECTION_NON_CRITICAL_2_1);
    EXPECT_EQ(mList.Size(), 1u);
    auto sections = [&] {
        std::vector<std::int32_t> result;
        for (const std::string& packet : mOutput->sentTo(IPC_PEER_MEDIA)) {
            result.push_back(recordFrom<UVoltagePkt>(packet).section);
        }
        return result;
    };
    EXPECT_EQ(sections(), std::vector<std::int32_t>{3});

    plumex::LogCapture log;
    run(2);  // starts the watch, then the first reading
    run(2);
    EXPECT_THAT(log, zorv::test::LoggedTimes("step:non_critical is low", 3));
    EXPECT_EQ(sections(), std::vector<std::int32_t>{3});
    run(1);  // fourth reading of 0
    EXPECT_EQ(sections(), (std::vector<std::int32_t>{3, 2}));
    run(5);
    EXPECT_EQ(sections(), (std::vector<std::int32_t>{3, 2}));

    writeSys(kTemperatureAttr, "1\n");
    run(10);
    EXPECT_EQ(sections(), (std::vector<std::int32_t>{3, 2}));
    UPort::m_max_current = 2;
    run(1);  // eleventh non-zero reading: back to non-critical, 3 A
    EXPECT_EQ(sections(), (std::vector<std::int32_t>{3, 2, 1}));
    EXPECT_EQ(UItemVoltageSupply::GetVoltageSection(), VOLTAGE_SECTION_NON_CRITICAL);
}

// Counts the monitor's waits with and without a deadline.
class CountingClock : public FakeClock {
public:
    bool WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& changed, const timespec& deadline,
                   const std::function<bool()>& woken) override
    {
        ++timed;
        return FakeClock::WaitUntil(lock, changed, deadline, woken);
    }
    void Wait(std::unique_lock<std::mutex>& lock, std::condition_variable& changed,
              const std::function<bool()>& woken) override
    {
        ++untimed;
        FakeClock::Wait(lock, changed, woken);
    }
    int timed = 0;
    int untimed = 0;
};

// At rest the monitor thread sleeps until an item comes; it wakes for nothing else, and a stop
// ends the sleep.
TEST_F(ListItemTest, WithoutItemsTheMonitorSleepsUntilAnItemComesOrItIsStopped)
{
    auto counting = std::make_shared<CountingClock>();
    UClock::Set(counting);
    mList.ProcessItems();
    EXPECT_EQ(counting->untimed, 1);
    EXPECT_EQ(counting->timed, 0);
    mList.AddModeTimeoutItem(1);
    mList.ProcessItems();
    EXPECT_EQ(counting->timed, 1);  // an item is due later: a wait with its deadline
    mList.DeleteAllItems();

    // With the real clock: an item ends the sleep, and so does a stop.
    UClock::Set(nullptr);
    std::thread monitor([this] {
        mList.ProcessItems();
        mList.ProcessItems();
    });
    mList.AddModeTimeoutItem(3);
    mList.SetStopping(true);
    monitor.join();
    mList.ProcessItems();  // while stopping, no wait at all
    mList.SetStopping(false);
    mList.DeleteAllItems();
}

} // namespace
} // namespace qlm::usb::test
