// Tests the list of periodic POSIX timers.

#include "selkra/src/utils/Timer.h"

#include "platform/plumex/LogCapture.h"
#include "platform/plumex/TraceLevels.h"
#include "testsupport/IsolatedCases.h"
#include "testsupport/LogMatchers.h"
#include "testsupport/WaitFor.h"

#include <csignal>
#include <gtest/gtest.h>

// The timers install process-wide signal handlers and raise signals at the process.
ZORV_ISOLATED_CASES("CarLifeTimer.*");

namespace {

volatile sig_atomic_t gTimerTicks = 0;

void countTick(int)
{
    gTimerTicks = gTimerTicks + 1;
}

TEST(CarLifeTimer, PeriodicTimerFiresUntilErased)
{
    gTimerTicks = 0;
    Timer timer;
    timer_t handle{};
    ASSERT_TRUE(timer.start(&countTick, 1, &handle, SIGUSR1, "ticker"));
    EXPECT_EQ(timer.size(), 1U);
    EXPECT_TRUE(zorv::test::eventuallyMatches([] { return gTimerTicks; }, ::testing::Ge(3))) << "fires again and again";

    plumex::LogCapture log;
    EXPECT_TRUE(timer.erase(handle, true));
    EXPECT_EQ(timer.size(), 0U);
    EXPECT_EQ(log.levelOf("[CARLIFE] [Timer] @@@ WARN. Function: owner: ticker, Time: "), plumex::kTraceWarning);
    EXPECT_THAT(log, zorv::test::Logged("[CARLIFE] [Timer] Found the same timerId. Remove this."));
}

TEST(CarLifeTimer, SameHandleVariableTwiceFailsAndKeepsTheFirst)
{
    Timer timer;
    timer_t handle{};
    ASSERT_TRUE(timer.start(&countTick, 1000, &handle, SIGUSR1, "first"));
    plumex::LogCapture log;
    EXPECT_FALSE(timer.start(&countTick, 1000, &handle, SIGUSR1, "second"));
    EXPECT_THAT(log, zorv::test::Logged("[CARLIFE] [Timer] @@@ ERR. The same timerId already registered! Return!"));
    EXPECT_EQ(timer.size(), 1U);
    EXPECT_TRUE(timer.erase(handle, false));
}

TEST(CarLifeTimer, EraseOnAnEmptyListSucceedsAndOfAnUnknownHandleFails)
{
    Timer timer;
    plumex::LogCapture log;
    timer_t stranger{};
    EXPECT_TRUE(timer.erase(stranger, true));
    EXPECT_EQ(log.levelOf("[CARLIFE] [Timer] mTimerInfoList is empty! Return!"), plumex::kTraceDebug);
    EXPECT_THAT(log, ::testing::Not(zorv::test::Logged("@@@ WARN. mTimerInfoList is empty!")));

    timer_t handle{};
    ASSERT_TRUE(timer.start(&countTick, 1000, &handle, SIGUSR1, "owner"));
    timer_t other{};
    ASSERT_EQ(timer_create(CLOCK_MONOTONIC, nullptr, &other), 0);
    EXPECT_FALSE(timer.erase(other, true));
    EXPECT_THAT(log, zorv::test::Logged("[CARLIFE] [Timer] @@@ ERR. logTimerIdInfo() failed! Return!"));
    EXPECT_FALSE(timer.erase(other, false));
    EXPECT_THAT(log, zorv::test::Logged("[CARLIFE] [Timer] @@@ ERR. removeTimerInfo_l() failed! Return!"));
    EXPECT_EQ(timer.size(), 1U) << "nothing removed";
    EXPECT_EQ(timer_delete(other), 0) << "nor deleted";
    EXPECT_TRUE(timer.erase(handle, false));
}

TEST(CarLifeTimer, NegativePeriodFailsAndLeavesNoEntry)
{
    Timer timer;
    plumex::LogCapture log;
    timer_t handle{};
    EXPECT_FALSE(timer.start(&countTick, -5, &handle, SIGUSR1, "negative"));
    EXPECT_THAT(log, zorv::test::Logged("[CARLIFE] [Timer] @@@ ERR. timer_settime() failed! ret: -1"));
    EXPECT_THAT(log, zorv::test::Logged("[CARLIFE] [Timer] @@@ ERR. setTimer_l() failed! Return!"));
    EXPECT_EQ(timer.size(), 0U);
}

TEST(CarLifeTimer, StartWithoutAHandleVariableFails)
{
    Timer timer;
    plumex::LogCapture log;
    EXPECT_FALSE(timer.start(&countTick, 10, nullptr, SIGUSR1, "none"));
    EXPECT_THAT(log, zorv::test::Logged("[CARLIFE] [Timer] @@@ ERR. (_timerId == nullptr) is true! Return!"));
}

TEST(CarLifeTimer, ClockTimeCountsHundredsOfMicroseconds)
{
    Timer timer;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const uint32_t expected = static_cast<uint32_t>(now.tv_nsec / 100000) + 10000U * static_cast<uint32_t>(now.tv_sec);
    const uint32_t read = timer.getClockTime_l();
    EXPECT_GE(read - expected, 0U);
    EXPECT_LT(read - expected, 10000U * 60U) << "within a minute of the reading before";
}

} // namespace
