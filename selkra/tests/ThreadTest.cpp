// Tests the service's thread wrapper.

#include "selkra/src/utils/Thread.h"

#include "platform/plumex/LogCapture.h"
#include "platform/plumex/TraceLevels.h"
#include "testsupport/LogMatchers.h"
#include "testsupport/WaitFor.h"

#include <atomic>
#include <thread>
#include <gtest/gtest.h>

#include <list>

namespace {

// Counts its runs.
class CountingThread : public Thread {
public:
    void run() override { ++runs; }
    std::atomic<int> runs{0};
};

// Runs until released, so that a second start finds it running.
class BlockedThread : public Thread {
public:
    void run() override
    {
        ++runs;
        while (!release.load()) {
            std::this_thread::yield();
        }
    }
    std::atomic<bool> release{false};
    std::atomic<int> runs{0};
};

TEST(CarLifeThread, StartTwiceWithoutJoinWarnsAndStartsNothing)
{
    plumex::LogCapture log;
    BlockedThread thread;
    ASSERT_EQ(thread.start("CarLifeCore"), THREAD_OK);
    char name[32] = {};
    pthread_getname_np(thread.self(), name, sizeof(name));
    EXPECT_STREQ(name, "CarLifeCore");
    EXPECT_EQ(thread.start("again"), THREAD_OK);
    EXPECT_EQ(log.levelOf("[CARLIFE] reject, (again) is already running"), plumex::kTraceWarning);
    thread.release = true;
    EXPECT_EQ(thread.join(), THREAD_OK);
    EXPECT_EQ(thread.runs.load(), 1);
}

TEST(CarLifeThread, JoinClearsRunningAndAllowsANewStart)
{
    CountingThread thread;
    EXPECT_FALSE(thread.isRunning());
    ASSERT_EQ(thread.start("CarLifeCore"), THREAD_OK);
    EXPECT_TRUE(thread.isRunning());
    ASSERT_TRUE(zorv::test::eventuallyMatches([&] { return thread.runs.load(); }, ::testing::Eq(1)));
    EXPECT_TRUE(thread.isRunning()) << "returning from run() does not clear the flag";
    ASSERT_EQ(thread.join(), THREAD_OK);
    EXPECT_FALSE(thread.isRunning());
    EXPECT_EQ(thread.self(), pthread_t{});

    ASSERT_EQ(thread.start("CarLifeCore"), THREAD_OK);
    ASSERT_EQ(thread.join(), THREAD_OK);
    EXPECT_EQ(thread.runs.load(), 2);
}

TEST(CarLifeThread, OperationsOnAThreadNeverStartedAnswerNotRunning)
{
    plumex::LogCapture log;
    CountingThread thread;
    EXPECT_EQ(thread.join(), THREAD_NOT_RUNNING);
    EXPECT_EQ(log.levelOf("[CARLIFE] pthread_join fail thread() is not running"), plumex::kTraceWarning);
    EXPECT_EQ(thread.detach(), THREAD_NOT_RUNNING);
    EXPECT_EQ(thread.cancel(), THREAD_NOT_RUNNING);
}

TEST(CarLifeThread, DetachedThreadStillCountsAsRunning)
{
    // Kept for the process: the detached thread may still run after the test has returned. One
    // of its own for each run of the case, as a thread object is started once.
    static std::list<CountingThread> threads;
    CountingThread& thread = threads.emplace_back();
    ASSERT_EQ(thread.start("detached"), THREAD_OK);
    EXPECT_EQ(thread.detach(), THREAD_OK);
    EXPECT_TRUE(thread.isRunning());
    EXPECT_TRUE(zorv::test::eventuallyMatches([&] { return thread.runs.load(); }, ::testing::Eq(1)));
}

TEST(CarLifeThread, NameTooLongForTheSystemStillStarts)
{
    BlockedThread thread;
    ASSERT_EQ(thread.start("a-name-longer-than-fifteen"), THREAD_OK);
    char name[64] = {};
    pthread_getname_np(thread.self(), name, sizeof(name));
    EXPECT_STRNE(name, "a-name-longer-than-fifteen");
    thread.release = true;
    ASSERT_EQ(thread.join(), THREAD_OK);
    EXPECT_EQ(thread.runs.load(), 1);
}

} // namespace
