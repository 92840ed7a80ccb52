// The gate that holds start-up helpers until the start's prescribed pause. It is process-wide
// and stays open once opened, so this program has this one test of it.
#include "tarq/util/StartupPauseGate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "testsupport/IsolatedCases.h"

// Its case needs a process of its own: the gate is the process's and, by design, stays open once
// opened, and the case checks a gate that has not opened yet.
ZORV_ISOLATED_CASES("StartupPauseGate.*");

TEST(StartupPauseGate, HoldsItsWaitersUntilItOpensAndThenLetsEveryoneThrough)
{
    std::atomic<bool> through{false};
    std::thread helper([&through] {
        StartupPauseGate::waitUntilOpen();
        through = true;
    });
    // Whether or not the helper has reached the gate yet, it has not passed it.
    EXPECT_FALSE(through.load());
    StartupPauseGate::open();
    helper.join();
    EXPECT_TRUE(through.load());

    // Opened once, it stays open: a later waiter and a second opening go straight through.
    StartupPauseGate::open();
    StartupPauseGate::waitUntilOpen();
    std::thread late([] { StartupPauseGate::waitUntilOpen(); });
    late.join();
}
