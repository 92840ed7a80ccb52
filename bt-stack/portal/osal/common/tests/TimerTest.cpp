// The timer service on the manual clock: every expiry is reached by moving the clock, never by
// waiting.

#include <quenta/qjtime.h>

#include "bt-stack/testing/RuntimeFixture.h"

#include <atomic>
#include <sys/prctl.h>

namespace quenta::test {
namespace {

using zorv::test::waitFor;

// Tests timers by moving the manual clock and then looking at what the callback left in a shared
// table. The callback runs on the timer thread and writes the entry its context selects, raising
// the count last, so a test that has seen the new count can read the other fields. An expected
// firing is awaited with waitFor. Before a test asserts that nothing fired, it calls settle, which
// uses a probe timer with an entry of its own to make the timer task look at the present time.
struct Firings {
    std::atomic<int> count{0};
    std::atomic<uint32_t> context{0};
    std::atomic<uint32_t> argument{0};
    std::atomic<uint32_t> at{0};
    char thread[16] = {};
    // A timer the callback is to stop from inside itself; the invalid id means none.
    std::atomic<uint8_t> stopId{QJTIME_INVALID_ID};
};

// Outlives the single test: SetUp resets only count and stopId, so the other fields are meaningful
// only after a firing in the current test.
Firings firings[4];

void record(uint32_t context, uint32_t argument)
{
    // The context is the index and is not checked, so timers registered with this callback need a
    // context from 0 to 3.
    Firings& f = firings[context];
    prctl(PR_GET_NAME, f.thread, 0, 0, 0);
    f.argument = argument;
    f.context = context;
    f.at = QJOSAL_Time();
    // Done before the count goes up: a test that sees the firing knows the stop has been made.
    if (f.stopId != QJTIME_INVALID_ID) {
        QJTIME_TimerStop(f.stopId);
    }
    ++f.count;
}

class Timer : public RuntimeFixture {
protected:
    void SetUp() override
    {
        RuntimeFixture::SetUp();
        for (auto& f : firings) {
            f.count = 0;
            f.stopId = QJTIME_INVALID_ID;
        }
        probe_ = QJTIME_TimerRegister(record, kProbe);
        ASSERT_NE(probe_, QJTIME_INVALID_ID);
    }
    void TearDown() override
    {
        QJTIME_TimerDeRegister(probe_);
        RuntimeFixture::TearDown();
    }

    // Lets the timer task look at every timer at the present time: the probe fires at once, in a
    // pass over all timers; a second probe makes sure that pass has ended.
    void settle()
    {
        for (int i = 0; i < 2; ++i) {
            // Read before the start; a probe that fired before this read would leave the wait
            // below without a further firing to see.
            const int before = firings[kProbe].count;
            // A timeout of 0 is due without moving the clock, so settling does not change the time
            // under test.
            QJTIME_TimerStart(probe_, 0, 0, FALSE);
            ASSERT_TRUE(waitFor([&] { return firings[kProbe].count > before; }));
        }
    }

    static constexpr uint32_t kProbe = 3;
    uint8_t probe_ = QJTIME_INVALID_ID;
};

TEST_F(Timer, OneShotFiresOnceOnTheTimerThreadWithContextAndArgument)
{
    const uint8_t id = QJTIME_TimerRegister(record, 1);
    ASSERT_TRUE(QJTIME_TimerStart(id, 99, 100, FALSE));
    EXPECT_TRUE(QJTIME_TimerIsRunning(id));
    QJCLOCK_Advance(99);
    // Without this, a count of 0 could merely mean that the timer task had not yet looked at 99
    // ms.
    settle();
    EXPECT_EQ(firings[1].count, 0);
    QJCLOCK_Advance(1);
    ASSERT_TRUE(waitFor([] { return firings[1].count == 1; }));
    EXPECT_EQ(firings[1].context, 1u);
    EXPECT_EQ(firings[1].argument, 99u);
    EXPECT_EQ(firings[1].at, 100u);
    EXPECT_STREQ(firings[1].thread, "OSALTimer");
    EXPECT_FALSE(QJTIME_TimerIsRunning(id));
    QJCLOCK_Advance(1000);
    settle();
    EXPECT_EQ(firings[1].count, 1);
    EXPECT_TRUE(QJTIME_TimerStop(id)) << "stopping an expired timer is harmless";
    QJTIME_TimerDeRegister(id);
}

TEST_F(Timer, LatePeriodicTimerFiresOnceAndGoesOnFromThen)
{
    const uint8_t id = QJTIME_TimerRegister(record, 1);
    ASSERT_TRUE(QJTIME_TimerStart(id, 0, 50, TRUE));
    QJCLOCK_Advance(50);
    // Each firing is awaited before the next move; two moves of 50 seen together would count as
    // one late firing.
    ASSERT_TRUE(waitFor([] { return firings[1].count == 1; }));
    QJCLOCK_Advance(50);
    ASSERT_TRUE(waitFor([] { return firings[1].count == 2; }));
    // The clock goes from 100 to 600 while the timer was due at 150. It fires once, and the next
    // period counts from 600: nothing at 649, a firing at 650.
    QJCLOCK_Advance(500); // ten periods late
    ASSERT_TRUE(waitFor([] { return firings[1].count == 3; }));
    settle();
    EXPECT_EQ(firings[1].count, 3) << "no catching up";
    QJCLOCK_Advance(49);
    settle();
    EXPECT_EQ(firings[1].count, 3);
    QJCLOCK_Advance(1);
    ASSERT_TRUE(waitFor([] { return firings[1].count == 4; }));
    EXPECT_EQ(firings[1].at, 650u);
    QJTIME_TimerDeRegister(id);
}

TEST_F(Timer, StopInsideTheCallbackEndsAPeriodicTimer)
{
    const uint8_t id = QJTIME_TimerRegister(record, 1);
    // Set before the start, so the very first callback already finds the id.
    firings[1].stopId = id;
    ASSERT_TRUE(QJTIME_TimerStart(id, 0, 20, TRUE));
    QJCLOCK_Advance(20);
    ASSERT_TRUE(waitFor([] { return firings[1].count == 1; }));
    // Five more periods pass, enough for a timer that was still running to fire again.
    QJCLOCK_Advance(100);
    settle();
    EXPECT_EQ(firings[1].count, 1);
    EXPECT_FALSE(QJTIME_TimerIsRunning(id));
    QJTIME_TimerDeRegister(id);
}

TEST_F(Timer, RestartReplacesTheTimeout)
{
    const uint8_t id = QJTIME_TimerRegister(record, 1);
    QJTIME_TimerStart(id, 1, 100, FALSE);
    // Replaces both timeout and argument: had the first start survived, the timer would have fired
    // at 100, before the check at 299.
    QJTIME_TimerStart(id, 2, 300, FALSE);
    QJCLOCK_Advance(299);
    settle();
    EXPECT_EQ(firings[1].count, 0);
    QJCLOCK_Advance(1);
    ASSERT_TRUE(waitFor([] { return firings[1].count == 1; }));
    EXPECT_EQ(firings[1].argument, 2u);
    // Starts as TRUE so that the FALSE below proves the call wrote it; the one-shot has already
    // expired.
    Boolean wasRunning = TRUE;
    EXPECT_TRUE(QJTIME_TimerStopIfRunning(id, &wasRunning));
    EXPECT_FALSE(wasRunning);
    QJTIME_TimerDeRegister(id);
}

TEST_F(Timer, ThirtySlotsAndInvalidIds)
{
    std::vector<uint8_t> ids;
    for (uint8_t id; (id = QJTIME_TimerRegister(record, 2)) != QJTIME_INVALID_ID;) {
        ids.push_back(id);
    }
    EXPECT_EQ(ids.size(), QJTIME_MAX_TIMERS - 1) << "the probe holds one";
    ASSERT_TRUE(QJTIME_TimerDeRegister(ids[5]));
    // All other slots are taken, so the id just freed is the only one to hand out. It also makes
    // ids[5] valid again for the cleanup loop.
    EXPECT_EQ(QJTIME_TimerRegister(record, 2), ids[5]);
    EXPECT_FALSE(QJTIME_TimerStart(QJTIME_INVALID_ID, 0, 1, FALSE));
    EXPECT_FALSE(QJTIME_TimerStop(QJTIME_INVALID_ID));
    EXPECT_FALSE(QJTIME_TimerIsRunning(30));
    EXPECT_FALSE(QJTIME_TimerDeRegister(QJTIME_INVALID_ID));
    for (uint8_t id : ids) {
        QJTIME_TimerDeRegister(id);
    }
    EXPECT_FALSE(QJTIME_TimerDeRegister(ids[0])) << "already free";
}

TEST_F(Timer, TimersKeepFiringAcrossTheWrapOfTheMillisecondCount)
{
    // Leaves 0x100 ms before the 32-bit count wraps. With a period of 0x80 the firings come at
    // 0xFFFFFF80, at 0x100000000, which reads as 0, and at 0x80.
    QJCLOCK_Advance(0xFFFFFF00u);
    const uint8_t id = QJTIME_TimerRegister(record, 1);
    ASSERT_TRUE(QJTIME_TimerStart(id, 0, 0x80, TRUE));
    QJCLOCK_Advance(0x80);
    ASSERT_TRUE(waitFor([] { return firings[1].count == 1; }));
    EXPECT_EQ(firings[1].at, 0xFFFFFF80u);
    QJCLOCK_Advance(0x80);
    ASSERT_TRUE(waitFor([] { return firings[1].count == 2; }));
    EXPECT_EQ(firings[1].at, 0u);
    QJCLOCK_Advance(0x80);
    ASSERT_TRUE(waitFor([] { return firings[1].count == 3; }));
    EXPECT_EQ(firings[1].at, 0x80u);
    QJTIME_TimerDeRegister(id);
}

TEST_F(Timer, AnExpiryExactly65535MillisecondsAwayStillWakesTheTask)
{
    const uint8_t id = QJTIME_TimerRegister(record, 1);
    ASSERT_TRUE(QJTIME_TimerStart(id, 0, 65535, FALSE));
    // One move covers the whole timeout, and settle is not called: starting the probe could itself
    // make the timer task look.
    QJCLOCK_Advance(65535);
    EXPECT_TRUE(waitFor([] { return firings[1].count == 1; }));
    QJTIME_TimerDeRegister(id);
}

} // namespace
} // namespace quenta::test
