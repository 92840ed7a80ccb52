// Tasks of the OSAL: creation, names, stacks, deletion, the nestable start and the clock.

#include <quenta/qjosal.h>

#include "bt-stack/testing/RuntimeFixture.h"

#include <atomic>
#include <cstring>
#include <pthread.h>
#include <sys/prctl.h>

namespace quenta::test {
namespace {

using zorv::test::waitFor;

// Exercises the task calls with real threads. Most tests hand a task a Probe. The task body
// records what it saw or waits on a flag there, and the test polls an atomic or the port's
// statistics through waitFor before it asserts. The remaining tests call the port from the test
// thread alone, for nested initialisation, time and statistics. The manual clock keeps times
// exact, while tasks start and end in real time.
class OsalTask : public RuntimeFixture {};

struct Probe {
    // Stored last by probeTask: a test that loads true may then read the plain fields name and
    // stackSize without a race.
    std::atomic<bool> done{false};
    char name[32] = {};
    size_t stackSize = 0;
    std::atomic<bool> afterDelete{false};
    QJOSAL_TaskHandle_t self = nullptr;
    std::atomic<bool> haveSelf{false};
};

void probeTask(void* arg)
{
    auto* probe = static_cast<Probe*>(arg);
    prctl(PR_GET_NAME, probe->name, 0, 0, 0);
    pthread_attr_t attr;
    // Reads the attributes the running thread really has, not the ones asked for; the call
    // initialises attr, hence the destroy below.
    pthread_getattr_np(pthread_self(), &attr);
    pthread_attr_getstacksize(&attr, &probe->stackSize);
    pthread_attr_destroy(&attr);
    // Nothing may touch the probe after this store, because the test may leave the scope that
    // holds it.
    probe->done = true;
}

TEST_F(OsalTask, NameIsCutTo15CharactersAndStackFollowsTheClass)
{
    struct Case {
        const char* name;
        uint32_t stackClass;
        const char* threadName;
        size_t stackSize;
    };
    // Linux keeps 15 characters and a terminator for a thread name, so the 20 characters of the
    // first case end after "twentycharacter". Classes 0 and 3 must give at least 128 KiB, class 4
    // at least 192 KiB.
    const Case cases[] = {
        {"twentycharactername!", 0, "twentycharacter", 131072},
        {"JobQ1", 3, "JobQ1", 131072},
        {"big", 4, "big", 196608},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Probe probe;
        QJOSAL_TaskInfo_t info{QJOSAL_PRIO_LOW, c.stackClass, {}, 0};
        // Copies no terminator: a shorter name ends in the zeros of the empty braces, and one that
        // fills the field has none.
        memcpy(info.name, c.name, std::min(strlen(c.name), sizeof info.name));
        QJOSAL_TaskHandle_t task = nullptr;
        ASSERT_TRUE(QJOSAL_TaskCreate(probeTask, &probe, &info, &task));
        ASSERT_TRUE(waitFor([&] { return probe.done.load(); }));
        EXPECT_STREQ(probe.name, c.threadName);
        EXPECT_GE(probe.stackSize, c.stackSize);
        QJOSAL_TaskDelete(task);
    }
}

void selfDeletingTask(void* arg)
{
    auto* probe = static_cast<Probe*>(arg);
    // The task may run before QJOSAL_TaskCreate has stored its handle in self, so it waits until
    // the creator says the handle is there.
    ASSERT_TRUE(waitFor([&] { return probe->haveSelf.load(); }));
    EXPECT_TRUE(QJOSAL_IsCurrentTask(probe->self));
    QJOSAL_TaskDelete(probe->self);
    probe->afterDelete = true; // never reached
}

TEST_F(OsalTask, TaskDeletedFromItsOwnThreadEndsAtOnce)
{
    Probe probe;
    QJOSAL_TaskInfo_t info{QJOSAL_PRIO_HIGH, 0, "selfdelete", 0};
    ASSERT_TRUE(QJOSAL_TaskCreate(selfDeletingTask, &probe, &info, &probe.self));
    EXPECT_FALSE(QJOSAL_IsCurrentTask(probe.self));
    // Comes after the check above, which needs the task alive; from here on the task may delete
    // itself at any moment.
    probe.haveSelf = true;
    // The ended task cannot report its own end, so the test watches the task count fall from three
    // to two.
    ASSERT_TRUE(waitFor([] {
        QJOSAL_Stats_t stats{};
        QJOSAL_GetStats(&stats);
        return stats.numTasks == 2; // the timer and log tasks are left
    }));
    EXPECT_FALSE(probe.afterDelete.load());
    EXPECT_TRUE(QJOSAL_TaskDelete(probe.self)) << "deleting a deleted task is harmless";
}

void returningTask(void* arg)
{
    static_cast<Probe*>(arg)->done = true;
}

TEST_F(OsalTask, TwentyTasksAtOnceAndAFailedCreateMakesNone)
{
    QJLOG_SetAbortLevel(1);
    QJOSAL_TaskInfo_t bad{QJOSAL_PRIO_INVALID, 0, "bad", 0};
    // Starts as a non-null value, so the null check below proves that the failed create cleared
    // it.
    QJOSAL_TaskHandle_t handle = reinterpret_cast<QJOSAL_TaskHandle_t>(1);
    Probe probe;
    EXPECT_FALSE(QJOSAL_TaskCreate(returningTask, &probe, &bad, &handle));
    EXPECT_EQ(handle, nullptr);
    EXPECT_TRUE(logged("Assert failed: (pTaskInfo->prio >= QJOSAL_PRIO_CRITICAL)"));

    // The timer and log tasks take two of the twenty slots.
    std::vector<QJOSAL_TaskHandle_t> tasks;
    // Tasks keep raw pointers to their probes; separate allocations stay in place when the vector
    // grows.
    std::vector<std::unique_ptr<Probe>> probes;
    QJOSAL_TaskInfo_t info{QJOSAL_PRIO_BACKGND, 0, "filler", 0};
    // Ends at the first refused create. With 20 slots that leaves 18 tasks and 19 probes, the last
    // probe without a task.
    for (;;) {
        probes.push_back(std::make_unique<Probe>());
        QJOSAL_TaskHandle_t task = nullptr;
        if (!QJOSAL_TaskCreate(
                [](void* arg) {
                    auto* p = static_cast<Probe*>(arg);
                    waitFor([p] { return p->haveSelf.load(); });
                },
                probes.back().get(), &info, &task)) {
            break;
        }
        tasks.push_back(task);
    }
    EXPECT_EQ(tasks.size(), QJOSAL_MAX_TASKS - 2);
    // The fillers hold their slots until this flag is set; all are released before the first one
    // is deleted.
    for (auto& p : probes) {
        p->haveSelf = true;
    }
    for (auto task : tasks) {
        QJOSAL_TaskDelete(task);
    }
}

TEST_F(OsalTask, SecondInitNeedsASecondDeInit)
{
    ASSERT_EQ(QJOSAL_Init(), QJSTATUS_OK);
    // Undoes only the Init above, so creating a semaphore must still work.
    QJOSAL_DeInit();
    // A semaphore under test, guarding nothing of its own.
    QJOSAL_SemaHandle_t sema = nullptr;
    EXPECT_TRUE(QJOSAL_SemaCreate(&sema));
    EXPECT_TRUE(QJOSAL_SemaDelete(sema));
    QJOSAL_Stats_t stats{};
    QJOSAL_GetStats(&stats);
    EXPECT_GE(stats.numTasks, 2u) << "the timer and log tasks still run";
}

TEST_F(OsalTask, TimeCountsFromThePortStartOnTheOneClock)
{
    EXPECT_EQ(QJOSAL_Time(), 0u);
    QJCLOCK_Advance(1234);
    EXPECT_EQ(QJOSAL_Time(), 1234u);
    EXPECT_EQ(QJOSAL_TimeUs(), 1234000u);
    // No other thread advances the clock here: the delay itself adds its 10 ms to 1234.
    QJOSAL_TaskDelay(10);
    EXPECT_EQ(QJOSAL_Time(), 1244u) << "a fixed pause moves the manual clock on";
}

TEST_F(OsalTask, PrioritiesAndStatistics)
{
    EXPECT_STREQ(QJOSAL_GetPrioStr(QJOSAL_PRIO_CRITICAL), "QJOSAL_PRIO_CRITICAL");
    EXPECT_STREQ(QJOSAL_GetPrioStr(QJOSAL_PRIO_BACKGND), "QJOSAL_PRIO_BACKGND");
    EXPECT_EQ(QJOSAL_GetStats(nullptr), FALSE);
    std::vector<std::string> lines;
    QJOSAL_PrintStats(
        [](const char* text, uint32_t, void* context, uint32_t, uint32_t, uint32_t, const char*, const char*,
           uint32_t) { static_cast<std::vector<std::string>*>(context)->push_back(text); },
        &lines, 0);
    ASSERT_GE(lines.size(), 7u);
    EXPECT_EQ(lines[0], "Item;Current;Peak;Max\n");
    // A search from position 0 backwards tests for a prefix. The peak between the current count
    // and the maximum is left open, since it may vary.
    EXPECT_EQ(lines[1].rfind("Tasks;2;", 0), 0u) << lines[1];
    EXPECT_EQ(lines[1].substr(lines[1].size() - 4), ";20\n");
}

} // namespace
} // namespace quenta::test
