// Tests of FarrowTimer.
#include "testsupport/LogMatchers.h"
#include "libfarrow/include/FarrowTimer.h"
#include "platform/plumex/LogCapture.h"
#include "testsupport/WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace qlm;
using zorv::test::waitFor;

// What the callbacks saw.
struct Record {
    // Guards keys and threads, which the timer's thread fills while the test's thread waits. calls
    // is atomic, so a wait can poll it without the lock.
    std::mutex mutex;
    std::vector<int> keys;
    std::vector<std::thread::id> threads;
    std::atomic<int> calls{0};
};

void recordCallback(int key, void* userData)
{
    auto* record = static_cast<Record*>(userData);
    std::lock_guard<std::mutex> lock(record->mutex);
    record->keys.push_back(key);
    record->threads.push_back(std::this_thread::get_id());
    // Counted last, so a test that sees the new count also finds the key and thread entries once
    // it takes the lock.
    record->calls++;
}

TEST(FarrowTimer, ShortTimerFiresOnceOnTheTimerThreadAndFreesItsSlot)
{
    Record record;
    ASSERT_TRUE(FarrowTimer::startTimer(3, 5, &recordCallback, &record));
    // The count shows that the callback ran; the free slot is what the eraseTimer check below
    // rests on.
    ASSERT_TRUE(waitFor([&] { return record.calls.load() == 1 && !mTimerMgr.load()->isInUse(3); }));
    {
        std::lock_guard<std::mutex> lock(record.mutex);
        EXPECT_EQ(record.keys, std::vector<int>{3});
        // Callbacks run on another thread than the caller's, so their user data has to allow for
        // that and outlive the timer.
        EXPECT_NE(record.threads[0], std::this_thread::get_id());
    }
    plumex::LogCapture log;
    // Erasing a timer that has already fired is refused and logged, not counted as a success.
    EXPECT_FALSE(FarrowTimer::eraseTimer(3));
    EXPECT_THAT(log, zorv::test::Logged("timer Key : 3 not used"));
    EXPECT_EQ(record.calls.load(), 1);
}

TEST(FarrowTimer, LongTimerKeepsMillisecondsAndFiresThroughTheSeam)
{
    Record record;
    ASSERT_TRUE(FarrowTimer::startTimer(9, 2500, &recordCallback, &record));
    FarrowTimerManager* timers = mTimerMgr.load();
    ASSERT_NE(timers, nullptr);
    const auto left = timers->remaining(9);
    // A duration cut to whole seconds would leave at most 2000. The upper bound allows for no
    // measurable time having passed since the start.
    EXPECT_GT(left.count(), 2000);  // not cut to whole seconds
    EXPECT_LE(left.count(), 2500);
    EXPECT_EQ(record.calls.load(), 0);
    // Makes the timer due now, which spares the test the 2.5 seconds. The callback may come a
    // moment later, so its count is awaited.
    ASSERT_TRUE(timers->expireNow(9));
    ASSERT_TRUE(zorv::test::eventuallyMatches([&] { return record.calls.load(); }, ::testing::Eq(1)));
    // A timer fires once: the key has nothing left to expire.
    EXPECT_FALSE(timers->expireNow(9));
}

TEST(FarrowTimer, RestartedKeyReplacesItsTimer)
{
    Record first;
    Record second;
    ASSERT_TRUE(FarrowTimer::startTimer(4, 60000, &recordCallback, &first));
    // Starting a key in use succeeds and takes the place of the pending timer. The separate
    // records show which of the two fired, and 60 seconds keep either from firing by itself.
    ASSERT_TRUE(FarrowTimer::startTimer(4, 60000, &recordCallback, &second));
    ASSERT_TRUE(mTimerMgr.load()->expireNow(4));
    ASSERT_TRUE(zorv::test::eventuallyMatches([&] { return second.calls.load(); }, ::testing::Eq(1)));
    // The slot is free again, so the first timer can no longer fire.
    ASSERT_TRUE(waitFor([&] { return !mTimerMgr.load()->isInUse(4); }));
    EXPECT_EQ(first.calls.load(), 0);
}

TEST(FarrowTimer, ErasedTimerNeverFires)
{
    Record record;
    ASSERT_TRUE(FarrowTimer::startTimer(0, 60000, &recordCallback, &record));
    EXPECT_TRUE(FarrowTimer::eraseTimer(0));
    // A refused expireNow shows that nothing is pending, without waiting out the 60 seconds.
    EXPECT_FALSE(mTimerMgr.load()->expireNow(0));
    EXPECT_FALSE(mTimerMgr.load()->isInUse(0));
    EXPECT_EQ(record.calls.load(), 0);
}

TEST(FarrowTimer, InvalidKeysDurationsAndCallbacksAreRefused)
{
    Record record;
    struct Case {
        int key;
        int milliseconds;
        FarrowTimerCallback callback;
    };
    // Keys run from 0 to 9, both used by other cases, so -1 and 10 lie just outside. A duration
    // must be above zero and the callback not null.
    const Case cases[] = {
        {-1, 100, &recordCallback}, {10, 100, &recordCallback}, {2, 0, &recordCallback},
        {2, -5, &recordCallback},   {2, 100, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.key) + " " + std::to_string(c.milliseconds));
        EXPECT_FALSE(FarrowTimer::startTimer(c.key, c.milliseconds, c.callback, &record));
    }
    EXPECT_FALSE(FarrowTimer::eraseTimer(10));
    EXPECT_EQ(record.calls.load(), 0);
}

TEST(FarrowTimer, ManagerIsMadeOnceAndKept)
{
    Record record;
    ASSERT_TRUE(FarrowTimer::startTimer(1, 60000, &recordCallback, &record));
    FarrowTimerManager* first = mTimerMgr.load();
    plumex::LogCapture log;
    ASSERT_TRUE(FarrowTimer::startTimer(2, 60000, &recordCallback, &record));
    EXPECT_THAT(log, zorv::test::Logged("mTimerMgr exist aleady."));
    EXPECT_EQ(mTimerMgr.load(), first);
    // The manager outlives this case while record does not, so both timers must be gone before it
    // returns.
    EXPECT_TRUE(FarrowTimer::eraseTimer(1));
    EXPECT_TRUE(FarrowTimer::eraseTimer(2));
}

// A callback may start its own key again: its slot is free when it runs.
void restartOnce(int key, void* userData)
{
    auto* calls = static_cast<std::atomic<int>*>(userData);
    // fetch_add returns the count before the call: the first run sees 0 and restarts the key, the
    // second sees 1 and stops, which makes two calls.
    if (calls->fetch_add(1) == 0) {
        FarrowTimer::startTimer(key, 1, &restartOnce, userData);
    }
}

TEST(FarrowTimer, CallbackCanRestartItsKey)
{
    std::atomic<int> calls{0};
    ASSERT_TRUE(FarrowTimer::startTimer(5, 1, &restartOnce, &calls));
    ASSERT_TRUE(zorv::test::eventuallyMatches([&] { return calls.load(); }, ::testing::Eq(2)));
    ASSERT_TRUE(waitFor([&] { return !mTimerMgr.load()->isInUse(5); }));
}

} // namespace
