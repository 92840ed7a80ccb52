// Binary and counting semaphores, message queues and the deadlock hunt of the OSAL.

#include <quenta/qjosal.h>

#include "bt-stack/testing/RuntimeFixture.h"

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

namespace quenta::test {
namespace {

using zorv::test::waitFor;

class OsalSemaphore : public RuntimeFixture {
protected:
    void SetUp() override
    {
        RuntimeFixture::SetUp();
        ASSERT_TRUE(QJOSAL_SemaCreate(&sema_));
    }
    void TearDown() override
    {
        QJOSAL_SemaDelete(sema_);
        RuntimeFixture::TearDown();
    }

    // Runs `pend` on another thread and waits for its answer. With `advanceMs`, the manual
    // clock moves on by that much, and again by that much until the pend has ended: the thread
    // takes its deadline from the clock as it starts to wait, which may come after a move.
    static Boolean onOtherThread(std::function<Boolean()> pend, uint64_t advanceMs = 0)
    {
        auto answer = std::async(std::launch::async, [&] { return pend(); });
        if (advanceMs > 0) {
            EXPECT_TRUE(waitFor([&] {
                QJCLOCK_Advance(advanceMs);
                return answer.wait_for(std::chrono::milliseconds(1)) == std::future_status::ready;
            }));
        }
        EXPECT_EQ(answer.wait_for(zorv::test::kEventLimit), std::future_status::ready);
        return answer.get();
    }

    // A semaphore under test, guarding nothing of its own.
    QJOSAL_SemaHandle_t sema_ = nullptr;
};

TEST_F(OsalSemaphore, HolderPendsAgainAtOnceAndPostsAsOftenAsItPended)
{
    EXPECT_TRUE(QJOSAL_SemaPend(sema_, 0));
    EXPECT_TRUE(QJOSAL_SemaPend(sema_, 0));
    EXPECT_TRUE(QJOSAL_SemaPend(sema_, QJOSAL_INFINITE));
    EXPECT_TRUE(QJOSAL_SemaPost(sema_));
    EXPECT_TRUE(QJOSAL_SemaPost(sema_));
    // Still held once: another thread cannot take it.
    EXPECT_FALSE(onOtherThread([this] { return QJOSAL_SemaPend(sema_, 0); }));
    EXPECT_TRUE(QJOSAL_SemaPost(sema_));
    EXPECT_FALSE(QJOSAL_SemaPost(sema_)) << "a post without a hold fails";
}

TEST_F(OsalSemaphore, ForeignPostFailsAndLeavesTheHolderOwner)
{
    ASSERT_TRUE(QJOSAL_SemaPend(sema_, QJOSAL_INFINITE));
    EXPECT_FALSE(onOtherThread([this] { return QJOSAL_SemaPost(sema_); }));
    EXPECT_FALSE(onOtherThread([this] { return QJOSAL_SemaPend(sema_, 0); }));
    EXPECT_TRUE(QJOSAL_SemaPost(sema_));
}

TEST_F(OsalSemaphore, TimeoutsAgainstAHolderOnAnotherThread)
{
    ASSERT_TRUE(QJOSAL_SemaPend(sema_, QJOSAL_INFINITE));
    struct Case {
        const char* name;
        uint32_t timeoutMs;
        uint64_t advanceMs;
    };
    const Case cases[] = {
        {"timeout 0 is one attempt", 0, 0},
        {"a timed pend ends when the clock passes its deadline", 250, 250},
        {"65536 ms is a real limit, not infinite", 65536, 65536},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(onOtherThread([this, &c] { return QJOSAL_SemaPend(sema_, c.timeoutMs); }, c.advanceMs));
    }
    // An infinite pend waits for the post.
    std::atomic<bool> taken{false};
    std::thread waiter([&] {
        taken = QJOSAL_SemaPend(sema_, QJOSAL_INFINITE) != 0;
        QJOSAL_SemaPost(sema_);
    });
    QJCLOCK_Advance(100000);
    EXPECT_FALSE(taken.load());
    EXPECT_TRUE(QJOSAL_SemaPost(sema_));
    waiter.join();
    EXPECT_TRUE(taken.load());
}

TEST_F(OsalSemaphore, TimedPendTakesTheSemaphoreWhenTheHolderPosts)
{
    std::promise<void> release;
    std::atomic<bool> held{false};
    std::thread holder([&] {
        QJOSAL_SemaPend(sema_, QJOSAL_INFINITE);
        held = true;
        release.get_future().wait();
        QJOSAL_SemaPost(sema_);
    });
    ASSERT_TRUE(waitFor([&] { return held.load(); }));
    auto pend = std::async(std::launch::async, [this] {
        const Boolean taken = QJOSAL_SemaPend(sema_, 1000);
        return taken && QJOSAL_SemaPost(sema_);
    });
    release.set_value();
    EXPECT_TRUE(pend.get());
    holder.join();
}

// Threads that pend and post one semaphore in turns, some pending it twice, some with a time
// limit: one holder at a time, and every waiter, sleeping or not, gets it after a post.
TEST_F(OsalSemaphore, ContendingThreadsHoldItOneAtATimeAndNoneIsLeftWaiting)
{
    constexpr int kThreads = 4;
    constexpr int kRounds = 2000;
    int holders = 0;
    int total = 0;
    std::atomic<int> overlaps{0};
    std::atomic<int> finished{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round) {
                const bool twice = (round + t) % 3 == 0;
                // The manual clock stands still: a timed pend waits for a post, not for its limit.
                const uint32_t timeout = t % 2 == 0 ? QJOSAL_INFINITE : 1000;
                ASSERT_TRUE(QJOSAL_SemaPend(sema_, timeout));
                if (twice) {
                    ASSERT_TRUE(QJOSAL_SemaPend(sema_, 0));
                }
                if (++holders != 1) {
                    ++overlaps;
                }
                ++total;
                --holders;
                if (twice) {
                    ASSERT_TRUE(QJOSAL_SemaPost(sema_));
                }
                ASSERT_TRUE(QJOSAL_SemaPost(sema_));
            }
            ++finished;
        });
    }
    EXPECT_TRUE(waitFor([&] { return finished.load() == kThreads; })) << "a waiter was never woken";
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(overlaps.load(), 0);
    EXPECT_EQ(total, kThreads * kRounds);
    EXPECT_TRUE(QJOSAL_SemaPend(sema_, 0)) << "free after the last post";
    EXPECT_TRUE(QJOSAL_SemaPost(sema_));
}

TEST_F(OsalSemaphore, CountingSemaphoresCountAsTheirMaximumAllows)
{
    struct Case {
        const char* name;
        uint32_t initial;
        uint32_t maximum;
        uint32_t signals;
        uint32_t takes;
    };
    const Case cases[] = {
        {"no maximum counts without limit", 0, QJOSAL_INFINITE, 70000, 70000},
        {"signals beyond the maximum are dropped", 1, 3, 5, 3},
        {"the initial count counts", 2, 2, 0, 2},
        {"zero signals change nothing", 0, 5, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A semaphore under test, guarding nothing of its own.
        QJOSAL_CntSemaHandle_t sem = nullptr;
        ASSERT_TRUE(QJOSAL_CntSemaCreate(c.initial, c.maximum, &sem));
        EXPECT_TRUE(QJOSAL_CntSemaSignal(sem, c.signals));
        uint32_t taken = 0;
        while (QJOSAL_CntSemaWait(sem, 0)) {
            ++taken;
        }
        EXPECT_EQ(taken, c.takes);
        EXPECT_TRUE(QJOSAL_CntSemaDelete(sem));
    }
}

TEST_F(OsalSemaphore, CountingWaitEndsAtItsLimitOrWithASignal)
{
    // A semaphore under test, guarding nothing of its own.
    QJOSAL_CntSemaHandle_t sem = nullptr;
    ASSERT_TRUE(QJOSAL_CntSemaCreate(0, QJOSAL_INFINITE, &sem));
    EXPECT_FALSE(onOtherThread([sem] { return QJOSAL_CntSemaWait(sem, 300); }, 300));
    auto waiting = std::async(std::launch::async, [sem] { return QJOSAL_CntSemaWait(sem, QJOSAL_INFINITE); });
    QJOSAL_CntSemaSignal(sem, 1);
    EXPECT_TRUE(waiting.get());
    QJOSAL_CntSemaDelete(sem);
}

// Signals wake only as many blocked waiters as they add units, after releasing the semaphore's
// lock: every waiter must still get its unit, however the signals and the waits interleave.
TEST_F(OsalSemaphore, CountingSignalsReachEveryBlockedWaiter)
{
    // A semaphore under test, guarding nothing of its own.
    QJOSAL_CntSemaHandle_t sem = nullptr;
    ASSERT_TRUE(QJOSAL_CntSemaCreate(0, QJOSAL_INFINITE, &sem));
    constexpr int kWaiters = 3;
    std::atomic<int> returned{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < kWaiters; ++i) {
        waiters.emplace_back([&] {
            EXPECT_TRUE(QJOSAL_CntSemaWait(sem, QJOSAL_INFINITE));
            ++returned;
        });
    }
    EXPECT_TRUE(QJOSAL_CntSemaSignal(sem, 2));
    EXPECT_TRUE(waitFor([&] { return returned.load() == 2; }));
    EXPECT_FALSE(QJOSAL_CntSemaWait(sem, 0)) << "both units went to waiters";
    EXPECT_TRUE(QJOSAL_CntSemaSignal(sem, 1));
    EXPECT_TRUE(waitFor([&] { return returned.load() == kWaiters; }));
    for (auto& t : waiters) {
        t.join();
    }
    // One at a time, each signal racing with a waiter that may not have blocked yet.
    for (int round = 0; round < 200; ++round) {
        std::thread waiter([sem] { EXPECT_TRUE(QJOSAL_CntSemaWait(sem, QJOSAL_INFINITE)); });
        QJOSAL_CntSemaSignal(sem, 1);
        waiter.join();
    }
    QJOSAL_CntSemaDelete(sem);
}

TEST_F(OsalSemaphore, MessageQueueCarriesPointersInOrderAndRefusesWhenFull)
{
    void* slots[3] = {};
    QJOSAL_QHandle_t q = nullptr;
    ASSERT_TRUE(QJOSAL_QCreate(3, slots, &q));
    int a = 1, b = 2, c = 3, d = 4;
    EXPECT_TRUE(QJOSAL_QPost(q, &a));
    EXPECT_TRUE(QJOSAL_QPost(q, &b));
    EXPECT_TRUE(QJOSAL_QPost(q, &c));
    EXPECT_FALSE(QJOSAL_QPost(q, &d));
    EXPECT_EQ(QJOSAL_QPendingMessages(q), 3);
    void* out = nullptr;
    EXPECT_TRUE(QJOSAL_QPend(q, QJOSAL_INFINITE, &out));
    EXPECT_EQ(out, &a);
    EXPECT_TRUE(QJOSAL_QAccept(q, &out));
    EXPECT_EQ(out, &b);
    EXPECT_TRUE(QJOSAL_QPend(q, 0, &out));
    EXPECT_EQ(out, &c);
    EXPECT_FALSE(QJOSAL_QPend(q, 0, &out));
    EXPECT_TRUE(QJOSAL_QDelete(q));
}

TEST_F(OsalSemaphore, TablesRunOutAndAFailedCreateLeavesNothing)
{
    QJLOG_SetAbortLevel(1);
    QJOSAL_Stats_t before{};
    QJOSAL_GetStats(&before);
    std::vector<QJOSAL_SemaHandle_t> made;
    // A semaphore under test, guarding nothing of its own.
    QJOSAL_SemaHandle_t handle = nullptr;
    while (QJOSAL_SemaCreate(&handle)) {
        made.push_back(handle);
    }
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(before.numMutexes + made.size(), QJOSAL_MAX_MUTEXES);
    EXPECT_TRUE(logged("Assert failed: (QJOSALStats.numMutexes < QJOSAL_MAX_MUTEXES)"));
    for (auto h : made) {
        QJOSAL_SemaDelete(h);
    }
    // A semaphore under test, guarding nothing of its own.
    QJOSAL_CntSemaHandle_t sem = reinterpret_cast<QJOSAL_CntSemaHandle_t>(1);
    std::vector<QJOSAL_CntSemaHandle_t> sems;
    while (QJOSAL_CntSemaCreate(0, 1, &sem)) {
        sems.push_back(sem);
    }
    EXPECT_EQ(sem, nullptr);
    EXPECT_EQ(before.numSems + sems.size(), QJOSAL_MAX_CNTSEMS);
    for (auto s : sems) {
        QJOSAL_CntSemaDelete(s);
    }
    void* slots[QJOSAL_MAX_MESSAGES + 1] = {};
    QJOSAL_QHandle_t q = reinterpret_cast<QJOSAL_QHandle_t>(1);
    EXPECT_FALSE(QJOSAL_QCreate(QJOSAL_MAX_MESSAGES + 1, slots, &q));
    EXPECT_EQ(q, nullptr);
    QJOSAL_Stats_t after{};
    QJOSAL_GetStats(&after);
    EXPECT_EQ(after.numMutexes, before.numMutexes);
    EXPECT_EQ(after.numSems, before.numSems);
    EXPECT_EQ(after.numQueues, before.numQueues);
}

std::atomic<uint32_t> deadlockEvent{0};
std::atomic<uint32_t> deadlockFid{0};

void onDeadlock(uint32_t event, uint32_t, uint32_t fid, void* param)
{
    EXPECT_EQ(param, nullptr);
    deadlockFid = fid;
    deadlockEvent = event;
}

struct Crossing {
    // A semaphore under test, guarding nothing of its own.
    QJOSAL_SemaHandle_t owned;
    QJOSAL_SemaHandle_t wanted; // the second semaphore under test
    std::atomic<bool> holding{false};
};

void crossingTask(void* arg)
{
    auto* c = static_cast<Crossing*>(arg);
    QJOSAL_SemaPend(c->owned, QJOSAL_INFINITE);
    c->holding = true;
    QJOSAL_SemaPend(c->wanted, QJOSAL_INFINITE);
    QJOSAL_SemaPost(c->wanted);
    QJOSAL_SemaPost(c->owned);
}

TEST_F(OsalSemaphore, DeadlockHuntReportsTheBlockedTaskAndTellsTheCallback)
{
    // A semaphore under test, guarding nothing of its own.
    QJOSAL_SemaHandle_t owned = nullptr;
    ASSERT_TRUE(QJOSAL_SemaCreate(&owned));
    ASSERT_TRUE(QJOSAL_SemaPend(sema_, QJOSAL_INFINITE));
    Crossing crossing{owned, sema_};
    QJOSAL_TaskInfo_t info{QJOSAL_PRIO_MEDIUM, 0, "crossing", 0};
    QJOSAL_TaskHandle_t task = nullptr;
    ASSERT_TRUE(QJOSAL_TaskCreate(crossingTask, &crossing, &info, &task));
    ASSERT_TRUE(waitFor([&] { return crossing.holding.load(); }));
    QJOSAL_SetDeadlockCallback(onDeadlock);
    deadlockEvent = 0;
    // The task is listed as a waiter once it is inside its pend; the hunt then names it.
    ASSERT_TRUE(waitFor([&] {
        log_.clear();
        QJOSAL_HuntForDeadlocks();
        return !log_.matching("Task crossing waiting for mutex").empty();
    }));
    EXPECT_EQ(deadlockEvent.load(), QUENTA_EVENT_INTERNAL_ERROR);
    EXPECT_EQ(deadlockFid.load(), QUENTA_FID_NONE);
    EXPECT_THAT(log_, zorv::test::Logged("possibly owns mutex"));
    EXPECT_THAT(log_, zorv::test::Logged("--- Mutex information printed to logger..."));
    EXPECT_THAT(log_, zorv::test::Logged("Tasks waiting for mutex"));
    QJOSAL_SetDeadlockCallback(nullptr);
    QJOSAL_SemaPost(sema_);
    QJOSAL_TaskDelete(task);
    QJOSAL_SemaDelete(owned);
}

} // namespace
} // namespace quenta::test
