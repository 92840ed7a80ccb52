#include "platform/airplay/Dispatch.h"
#include "platform/airplay/testing/ManualClock.h"

#include "testsupport/WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using airplay::testing::ScopedManualClock;

struct Recorder {
    std::mutex mutex;
    std::vector<int> order;
    std::atomic<int> fired{0};
};

TEST(AirPlayDispatch, SerialQueueRunsTasksInOrderAndSyncWaits)
{
    DispatchQueueRef queue = DispatchQueueCreate("test.serial");
    EXPECT_STREQ(DispatchQueueGetLabel(queue), "test.serial");
    Recorder recorder;
    struct Item {
        Recorder* recorder;
        int value;
    };
    std::vector<Item> items;
    for (int i = 0; i < 20; ++i) {
        items.push_back({&recorder, i});
    }
    for (Item& item : items) {
        DispatchAsync(queue, &item, [](void* context) {
            auto* it = static_cast<Item*>(context);
            std::lock_guard<std::mutex> lock(it->recorder->mutex);
            it->recorder->order.push_back(it->value);
        });
    }
    // A synchronous call runs after everything queued before it, and a nested synchronous call
    // from the queue itself runs at once instead of waiting for itself.
    struct Nested {
        DispatchQueueRef queue;
        bool onQueue = false;
        bool nestedRan = false;
    } nested{queue};
    DispatchSync(queue, &nested, [](void* context) {
        auto* n = static_cast<Nested*>(context);
        n->onQueue = DispatchIsCurrentQueue(n->queue);
        DispatchSync(n->queue, n, [](void* inner) { static_cast<Nested*>(inner)->nestedRan = true; });
    });
    EXPECT_TRUE(nested.onQueue);
    EXPECT_TRUE(nested.nestedRan);
    EXPECT_FALSE(DispatchIsCurrentQueue(queue));
    std::lock_guard<std::mutex> lock(recorder.mutex);
    ASSERT_EQ(recorder.order.size(), 20u);
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(recorder.order[static_cast<size_t>(i)], i);
    }
    DispatchRelease(queue);
}

TEST(AirPlayDispatch, TimerFiresAtItsDeadlineAndRepeatsUntilCancelled)
{
    ScopedManualClock clock;
    DispatchQueueRef queue = DispatchQueueCreate("test.timer");
    Recorder recorder;
    DispatchTimerRef timer = DispatchTimerCreate(queue);
    DispatchTimerSetContext(timer, &recorder);
    EXPECT_EQ(DispatchTimerGetContext(timer), &recorder);
    DispatchTimerSetHandler(timer, [](void* context) { ++static_cast<Recorder*>(context)->fired; });
    DispatchTimerSetTimer(timer, 2 * airplay::kTicksPerSecond, 2 * airplay::kTicksPerSecond, 0);
    clock->advanceMilliseconds(5000);
    EXPECT_EQ(recorder.fired.load(), 0) << "a timer that was never resumed does not fire";

    DispatchTimerSetTimer(timer, 2 * airplay::kTicksPerSecond, 2 * airplay::kTicksPerSecond, 0);
    DispatchTimerResume(timer);
    clock->advanceMilliseconds(1999);
    // What has come due runs on the queue; a synchronous call behind it shows it has run.
    DispatchSync(queue, nullptr, [](void*) {});
    EXPECT_EQ(recorder.fired.load(), 0);
    clock->advanceMilliseconds(1);
    ASSERT_TRUE(zorv::test::waitFor([&] { return recorder.fired.load() == 1; }));
    clock->advanceMilliseconds(4000);
    ASSERT_TRUE(zorv::test::waitFor([&] { return recorder.fired.load() == 3; }));

    DispatchTimerCancel(timer);
    EXPECT_TRUE(DispatchTimerIsCancelled(timer));
    clock->advanceMilliseconds(10000);
    DispatchSync(queue, nullptr, [](void*) {});
    EXPECT_EQ(recorder.fired.load(), 3);
    EXPECT_EQ(clock->pending(), 0u);
    DispatchTimerRelease(timer);
    DispatchRelease(queue);
}

TEST(AirPlayDispatch, ReleasedTimerNeverFires)
{
    ScopedManualClock clock;
    DispatchQueueRef queue = DispatchQueueCreate("test.released");
    std::atomic<int> fired{0};
    DispatchTimerRef timer = DispatchTimerCreate(queue);
    DispatchTimerSetContext(timer, &fired);
    DispatchTimerSetHandler(timer, [](void* context) { ++*static_cast<std::atomic<int>*>(context); });
    DispatchTimerSetTimer(timer, airplay::kTicksPerSecond, 0, 0);
    DispatchTimerResume(timer);
    DispatchTimerRelease(timer);
    clock->advanceMilliseconds(2000);
    DispatchSync(queue, nullptr, [](void*) {});
    EXPECT_EQ(fired.load(), 0);
    DispatchRelease(queue);
}

TEST(AirPlayClock, TimedWaitEndsWhenTheManualClockPassesItsDeadline)
{
    ScopedManualClock clock;
    std::mutex mutex;
    std::condition_variable cond;
    std::atomic<int> result{-1};
    std::thread waiter([&] {
        std::unique_lock<std::mutex> lock(mutex);
        const uint64_t deadline = UpTicks() + airplay::kTicksPerSecond;
        result = clock->waitUntil(cond, lock, deadline) == std::cv_status::timeout ? 1 : 0;
    });
    ASSERT_TRUE(zorv::test::waitFor([&] { return clock->waiters() == 1; }));
    clock->advanceMilliseconds(999);
    // The waiter was woken and saw its deadline not yet reached; a timed wait of the seam
    // waits once, so it reports the wake-up.
    waiter.join();
    EXPECT_EQ(result.load(), 0);

    std::thread late([&] {
        std::unique_lock<std::mutex> lock(mutex);
        result = clock->waitUntil(cond, lock, UpTicks() + 10) == std::cv_status::timeout ? 1 : 0;
    });
    ASSERT_TRUE(zorv::test::waitFor([&] { return clock->waiters() == 1; }));
    clock->advance(10);
    late.join();
    EXPECT_EQ(result.load(), 1);
    EXPECT_EQ(UpTicksToMilliseconds(2 * airplay::kTicksPerSecond), 2000u);
}

// The up-tick read loads the clock in use without a lock: a clock that its holder lets go of,
// or replaces, while another thread reads it must still answer that reader (AddressSanitizer
// and ThreadSanitizer see a clock gone under a read).
TEST(AirPlayClock, ClocksSetAndLetGoWhileAnotherThreadReadsThem)
{
    std::atomic<bool> done{false};
    std::atomic<uint64_t> reads{0};
    std::thread reader([&] {
        while (!done) {
            UpTicks();
            ++reads;
        }
    });
    for (uint64_t round = 1; round <= 200; ++round) {
        auto clock = std::make_shared<airplay::testing::ManualClock>(round * airplay::kTicksPerSecond);
        airplay::setClock(clock);
        clock->advance(round);
        clock.reset();
        EXPECT_EQ(UpTicks(), round * airplay::kTicksPerSecond + round);
        if (round % 2 == 0) {
            airplay::setClock(nullptr);
        }
    }
    ASSERT_TRUE(zorv::test::waitFor([&] { return reads.load() > 0; }));
    done = true;
    reader.join();
    // Back on the monotonic clock, which moves by itself.
    const uint64_t before = UpTicks();
    EXPECT_TRUE(zorv::test::waitFor([&] { return UpTicks() != before; }));
}

TEST(AirPlayClock, SleepEndsOnlyAtItsDeadline)
{
    ScopedManualClock clock;
    std::atomic<bool> woke{false};
    std::thread sleeper([&] {
        SleepForUpTicks(airplay::kTicksPerSecond);
        woke = true;
    });
    ASSERT_TRUE(zorv::test::waitFor([&] { return clock->waiters() == 1; }));
    clock->advanceMilliseconds(600);
    // Woken early, the sleeper waits again for the rest.
    ASSERT_TRUE(zorv::test::waitFor([&] { return clock->waiters() == 1; }));
    EXPECT_FALSE(woke.load());
    clock->advanceMilliseconds(400);
    sleeper.join();
    EXPECT_TRUE(woke.load());
}

} // namespace
