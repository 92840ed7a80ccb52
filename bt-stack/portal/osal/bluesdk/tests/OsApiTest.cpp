// The stack kit's place to run, its start gate, the stack lock and the kit's timer, driven through
// the kit stand-in on the manual clock.

#include <stackkit/kit_control.h>
#include <stackkit/osapi.h>

#include "bt-stack/testing/RuntimeFixture.h"

#include <atomic>
#include <sys/prctl.h>
#include <thread>

namespace quenta::test {
namespace {

using zorv::test::waitFor;

struct KitWork {
    std::atomic<int> runs{0};
    std::atomic<uint32_t> at{0};
    char thread[16] = {};
};

void recordWork(void* context)
{
    auto* work = static_cast<KitWork*>(context);
    prctl(PR_GET_NAME, work->thread, 0, 0, 0);
    work->at = OS_GetSystemTime();
    ++work->runs;
}

class OsApi : public RuntimeFixture {
protected:
    void SetUp() override
    {
        RuntimeFixture::SetUp();
        STACKKIT_Reset();
        STACKKIT_SetRadioPresent(FALSE);
    }
    void TearDown() override
    {
        STACKKIT_Reset();
        RuntimeFixture::TearDown();
    }
};

TEST_F(OsApi, TheKitRunsOnlyAfterTheGateOpensAndThenOnJobQueueTwo)
{
    ASSERT_TRUE(OS_Init());
    KitWork work;
    STACKKIT_PostWork(recordWork, &work);
    // The initialising thread holds the gate: no stack run can have passed it.
    EXPECT_EQ(work.runs.load(), 0);
    EXPECT_EQ(STACKKIT_CallCount("EVM_Process"), 0u);
    ASSERT_TRUE(OS_StartProcessing());
    ASSERT_TRUE(waitFor([&] { return work.runs.load() == 1; }));
    EXPECT_STREQ(work.thread, "JobQ3");
    KitWork later;
    STACKKIT_PostWork(recordWork, &later);
    ASSERT_TRUE(waitFor([&] { return later.runs.load() == 1; }));
    OS_Deinit();
    EXPECT_EQ(STACKKIT_CallCount("EVM_Init"), 1u);
    EXPECT_EQ(STACKKIT_CallCount("EVM_Deinit"), 1u);
}

TEST_F(OsApi, AStopBeforeTheGateOpenedStillEnds)
{
    ASSERT_TRUE(OS_Init());
    OS_Deinit();
    EXPECT_EQ(STACKKIT_CallCount("EVM_Deinit"), 1u);
    // Everything was freed: a new start works.
    ASSERT_TRUE(OS_Init());
    ASSERT_TRUE(OS_StartProcessing());
    OS_Deinit();
}

TEST_F(OsApi, AStopFromAnotherThreadWhileTheGateIsClosedEndsWithoutRunningTheKit)
{
    ASSERT_TRUE(OS_Init());
    KitWork work;
    STACKKIT_PostWork(recordWork, &work);
    std::thread([] { OS_Deinit(); }).join();
    EXPECT_EQ(STACKKIT_CallCount("EVM_Deinit"), 1u);
    EXPECT_EQ(STACKKIT_CallCount("EVM_Process"), 0u) << "the kit's work is not started by a stop";
    EXPECT_EQ(work.runs.load(), 0);
    ASSERT_TRUE(OS_Init());
    ASSERT_TRUE(OS_StartProcessing());
    KitWork later;
    STACKKIT_PostWork(recordWork, &later);
    ASSERT_TRUE(waitFor([&] { return later.runs.load() == 1; }));
    OS_Deinit();
}

TEST_F(OsApi, AFailedEventManagerStartFailsAndTheMatchingStopCleansUp)
{
    STACKKIT_SetEvmInitResult(FALSE);
    EXPECT_FALSE(OS_Init());
    EXPECT_TRUE(logged("EVM_Init() failed (likely due to radio init error), quit immediately"));
    OS_Deinit();
    STACKKIT_SetEvmInitResult(TRUE);
    ASSERT_TRUE(OS_Init());
    ASSERT_TRUE(OS_StartProcessing());
    KitWork work;
    STACKKIT_PostWork(recordWork, &work);
    ASSERT_TRUE(waitFor([&] { return work.runs.load() == 1; }));
    OS_Deinit();
}

TEST_F(OsApi, DeinitWithoutInitOnlyComplains)
{
    OS_Deinit();
    EXPECT_TRUE(logged("OS_Deinit called more times than OS_Init was called."));
    EXPECT_EQ(STACKKIT_CallCount("EVM_Deinit"), 0u);
}

TEST_F(OsApi, TheKitTimerRunsItsWorkOnceAndLongDurationsAreCut)
{
    struct Case {
        U32 requestedMs;
        uint32_t firesAfterMs;
    };
    const Case cases[] = {{100, 100}, {8388609, 8388607}};
    ASSERT_TRUE(OS_Init());
    ASSERT_TRUE(OS_StartProcessing());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.requestedMs);
        KitWork work;
        const uint32_t start = OS_GetSystemTime();
        ASSERT_TRUE(STACKKIT_StartTimer(c.requestedMs, recordWork, &work));
        QJCLOCK_Advance(c.firesAfterMs);
        ASSERT_TRUE(waitFor([&] { return work.runs.load() == 1; }));
        EXPECT_EQ(work.at.load() - start, c.firesAfterMs);
        EXPECT_STREQ(work.thread, "JobQ3") << "timer work runs in a stack run";
    }
    OS_Deinit();
}

TEST_F(OsApi, RestartingTheTimerReplacesItsDurationAndFunction)
{
    ASSERT_TRUE(OS_Init());
    ASSERT_TRUE(OS_StartProcessing());
    KitWork first;
    KitWork second;
    const uint32_t start = OS_GetSystemTime();
    ASSERT_TRUE(STACKKIT_StartTimer(1000, recordWork, &first));
    ASSERT_TRUE(STACKKIT_StartTimer(300, recordWork, &second));
    QJCLOCK_Advance(300);
    ASSERT_TRUE(waitFor([&] { return second.runs.load() == 1; }));
    EXPECT_EQ(second.at.load() - start, 300u);
    EXPECT_TRUE(OS_CancelTimer());
    EXPECT_EQ(first.runs.load(), 0);
    OS_Deinit();
    EXPECT_FALSE(OS_StartTimer(10, nullptr));
    EXPECT_TRUE(logged("OS_StartTimer called in a deinitialized state or with invalid timerid 255"));
}

TEST_F(OsApi, TheStackLockIsRecursiveAndOwnedByItsThread)
{
    ASSERT_TRUE(OS_Init());
    OS_LockStack();
    OS_LockStack();
    BOOL foreignRelease = TRUE;
    std::thread([&] { foreignRelease = OS_UnlockStack(); }).join();
    EXPECT_FALSE(foreignRelease);
    EXPECT_TRUE(OS_UnlockStack());
    EXPECT_TRUE(OS_UnlockStack());
    EXPECT_FALSE(OS_UnlockStack()) << "released as often as taken";
    ASSERT_TRUE(OS_StartProcessing());
    OS_Deinit();
    EXPECT_FALSE(OS_UnlockStack()) << "nothing while not running";
}

std::atomic<uint32_t> deadlockEvent{0};

void onDeadlock(uint32_t event, uint32_t, uint32_t, void*)
{
    deadlockEvent = event;
}

TEST_F(OsApi, AStackLockHeldTooLongIsReportedOnceAndStillTaken)
{
    ASSERT_TRUE(OS_Init());
    ASSERT_TRUE(OS_StartProcessing());
    QJOSAL_SetDeadlockCallback(onDeadlock);
    deadlockEvent = 0;
    std::atomic<bool> holding{false};
    std::atomic<bool> release{false};
    std::thread holder([&] {
        OS_LockStack();
        holding = true;
        while (!release) {
            std::this_thread::yield();
        }
        OS_UnlockStack();
    });
    ASSERT_TRUE(waitFor([&] { return holding.load(); }));
    std::atomic<bool> taken{false};
    std::thread waiter([&] {
        OS_LockStack();
        taken = true;
        OS_UnlockStack();
    });
    // The waiter's pend takes its deadline when it starts to wait: move the clock until it reports.
    ASSERT_TRUE(waitFor([&] {
        QJCLOCK_Advance(5000);
        return deadlockEvent.load() == QUENTA_EVENT_INTERNAL_ERROR;
    }));
    EXPECT_FALSE(taken.load());
    release = true;
    holder.join();
    waiter.join();
    EXPECT_TRUE(taken.load());
    QJOSAL_SetDeadlockCallback(nullptr);
    OS_Deinit();
}

TEST_F(OsApi, RandomNumbersFollowTheLinearCongruence)
{
    ASSERT_TRUE(OS_Init());
    const uint32_t first = OS_Rand();
    const uint32_t second = OS_Rand();
    EXPECT_EQ(second, (25173u * first + 13849u) % 65536u);
    ASSERT_TRUE(OS_StartProcessing());
    OS_Deinit();
}

} // namespace
} // namespace quenta::test
