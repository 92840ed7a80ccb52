/*
 * Starts named threads and has each report the name it runs under, then checks that the precise
 * sleep leaves the calling thread's timer slack alone.
 */
#include <gtest/gtest.h>

#include <sys/prctl.h>

#include <chrono>
#include <string>

#include "common/NamedThread.h"
#include "common/SleepWithoutSlack.h"

namespace {

std::string ownThreadName()
{
    // Room for the kernel's 15 characters and the closing NUL.
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof(name));
    return name;
}

TEST(NamedThread, TheBodyRunsUnderItsNameFromItsFirstStep)
{
    struct Case {
        const char* given;
        const char* seen;
    };
    // The kernel keeps 15 characters; a longer name is cut, not refused (the thread still runs).
    for (const Case& c : {Case{"PolicyMgr", "PolicyMgr"}, Case{"ReconnectMgrThread", "ReconnectMgrThr"}}) {
        std::string seen;
        // The join comes before `seen` is read; without it the two threads would race on the
        // string.
        zorv::startNamedThread(c.given, [&seen] { seen = ownThreadName(); }).join();
        EXPECT_EQ(seen, c.seen) << c.given;
    }
}

TEST(NamedThread, TheNameOutlivesTheTextItWasGivenIn)
{
    std::string seen;
    std::thread thread;
    {
        // The text is overwritten and then destroyed while the new thread may not have run yet, so
        // a start that kept only the pointer would show here.
        std::string name = "BusConnect";
        thread = zorv::startNamedThread(name.c_str(), [&seen] { seen = ownThreadName(); });
        name.assign("overwritten!!");
    }
    thread.join();
    EXPECT_EQ(seen, "BusConnect");
}

TEST(SleepWithoutSlack, LeavesTheThreadsOwnSlackAsItWas)
{
    for (const unsigned long slack : {50000UL, 1234UL}) {
        // Two values, because a sleep that put back a fixed 50000 would pass the first and fail at
        // 1234.
        ASSERT_EQ(prctl(PR_SET_TIMERSLACK, slack), 0);
        zorv::sleepWithoutSlack(std::chrono::microseconds(1));
        EXPECT_EQ(prctl(PR_GET_TIMERSLACK), static_cast<int>(slack));
    }
}

} // namespace
