// Tests of RequestTimers: one one-shot signal timer per guarded request.
#include "testsupport/LogMatchers.h"
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/plumex/LogCapture.h"
#include "tarq/runtime/timer/RequestTimers.h"
#include "testsupport/WaitFor.h"

namespace {

// Drives the process-wide RequestTimers and records each expiry as a (message, key) pair, so tests
// can check which timer ran out. Real expiries arrive asynchronously, so the record is shared
// under mMutex and tests read it through expired().
class RequestTimersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The singleton outlives each test, so timers left by an earlier one go before this
        // fixture starts recording.
        RequestTimers::getInstance().eraseAll();
        RequestTimers::getInstance().setExpiryCallback([this](int message, RequestTimers::Key key) {
            std::lock_guard<std::mutex> lock(mMutex);
            mExpired.emplace_back(message, key);
        });
    }
    // The callback captures this; left installed, a later expiry would write into a destroyed
    // fixture.
    void TearDown() override { RequestTimers::getInstance().setExpiryCallback(nullptr); }

    std::vector<std::pair<int, RequestTimers::Key>> expired()
    {
        // Returns a copy, so callers can inspect it unlocked while further expiries append.
        std::lock_guard<std::mutex> lock(mMutex);
        return mExpired;
    }

    std::mutex mMutex;
    std::vector<std::pair<int, RequestTimers::Key>> mExpired;
};

// Two timers on one signal number: each real expiry reports its own key.
TEST_F(RequestTimersTest, TimersOnOneSignalEachReportTheirOwnExpiry)
{
    RequestTimers& timers = RequestTimers::getInstance();
    // A delay of 0 ms must still arm the timer and expire; key 0 is kept for a refused start.
    const RequestTimers::Key first = timers.start(1000, 35, 0, "first");
    const RequestTimers::Key second = timers.start(1000, 35, 0, "second");
    ASSERT_NE(first, 0u);
    ASSERT_NE(second, 0u);
    ASSERT_TRUE(zorv::test::eventuallyMatches([&] { return expired().size(); }, ::testing::Eq(2)));
    const auto reported = expired();
    // The order of the two expiries is not fixed, so either is accepted, but one key reported
    // twice fails.
    EXPECT_TRUE((reported[0].second == first && reported[1].second == second) ||
                (reported[0].second == second && reported[1].second == first));
    EXPECT_TRUE(timers.armed().empty());
}

TEST_F(RequestTimersTest, ArmedTimersAreShownAndFiredThroughTheExpiryPath)
{
    RequestTimers& timers = RequestTimers::getInstance();
    // Delays of 25 s and 5 s keep real expiries out of the way while the test calls fire() itself.
    const RequestTimers::Key usb = timers.start(1001, 39, 25000, "sendEventActionToVorsk");
    const RequestTimers::Key media = timers.start(1006, 45, 5000, "sendEventActionToMedia");
    const auto armed = timers.armed();
    ASSERT_EQ(armed.size(), 2u);
    EXPECT_EQ(armed[0].key, usb);
    EXPECT_EQ(armed[0].ms, 25000);
    EXPECT_EQ(armed[1].owner, "sendEventActionToMedia");

    EXPECT_TRUE(timers.fire(media));
    EXPECT_FALSE(timers.fire(media)) << "a timer expires once";
    EXPECT_TRUE(timers.erase(usb));
    EXPECT_FALSE(timers.erase(usb));
    EXPECT_FALSE(timers.fire(usb)) << "a stopped timer never expires";
    // Nothing waits here: fire() must have run the callback before returning, and the two refused
    // calls must add no record.
    ASSERT_EQ(expired().size(), 1u);
    EXPECT_EQ(expired()[0], std::make_pair(1006, media));
}

TEST_F(RequestTimersTest, TimerOnASignalOutsideTheRealTimeRangeIsRefused)
{
    plumex::LogCapture log;
    // Signal 15 is SIGTERM, below the real-time range, so start() returns 0 and arms nothing.
    EXPECT_EQ(RequestTimers::getInstance().start(1000, 15, 1000, "setCoreTimer"), 0u);
    EXPECT_THAT(log, zorv::test::Logged("Timer not started!"));
    EXPECT_TRUE(RequestTimers::getInstance().armed().empty());
}

} // namespace
