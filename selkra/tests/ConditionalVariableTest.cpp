// Tests the service's lock and its monotonic-clock condition variable.

#include "selkra/src/utils/ConditionalVariable.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace {

TEST(CarLifeConditionalVariable, ZeroWaitTimesOutAtOnce)
{
    Lock lock;
    ConditionalVariable condition;
    AutoLock hold(lock);
    EXPECT_TRUE(condition.WaitFor(hold, 0));
}

TEST(CarLifeConditionalVariable, NotificationBeforeTheWaitIsNotRemembered)
{
    Lock lock;
    ConditionalVariable condition;
    AutoLock hold(lock);
    condition.NotifyOne();
    condition.Broadcast();
    EXPECT_TRUE(condition.WaitFor(hold, 0));
}

TEST(CarLifeConditionalVariable, WakeUpEndsTheTimedWaitWithFalse)
{
    Lock lock;
    ConditionalVariable condition;
    std::atomic<bool> returned{false};
    std::thread notifier([&] {
        // The waiter holds the lock until it waits, so each notification here reaches a waiter.
        while (!returned.load()) {
            AutoLock hold(lock);
            condition.NotifyOne();
        }
    });
    bool timedOut = true;
    {
        AutoLock hold(lock);
        timedOut = condition.WaitFor(hold, 3600U * 1000U);
        returned = true;
    }
    notifier.join();
    EXPECT_FALSE(timedOut);
}

TEST(CarLifeConditionalVariable, UntimedWaitReturnsTrueWhenWoken)
{
    Lock lock;
    ConditionalVariable condition;
    std::atomic<bool> returned{false};
    std::thread notifier([&] {
        while (!returned.load()) {
            AutoLock hold(lock);
            condition.Broadcast();
        }
    });
    bool woken = false;
    {
        AutoLock hold(lock);
        woken = condition.Wait(hold);
        returned = true;
    }
    notifier.join();
    EXPECT_TRUE(woken);
}

TEST(CarLifeLock, TryFailsWhileHeldAndSucceedsWhenFree)
{
    Lock lock;
    ASSERT_EQ(lock.Acquire(), 0);
    bool taken = true;
    std::thread other([&] { taken = lock.Try(); });
    other.join();
    EXPECT_FALSE(taken);
    ASSERT_EQ(lock.Release(), 0);
    EXPECT_TRUE(lock.Try());
    EXPECT_EQ(lock.Release(), 0);
    EXPECT_EQ(lock.Init(), 0);
}

} // namespace
