// The job queues on the manual clock.

#include <quenta/qjjobqueue.h>

#include "bt-stack/testing/RuntimeFixture.h"
#include "bt-stack/testing/ThreadNames.h"

#include <future>
#include <mutex>

namespace quenta::test {
namespace {

using zorv::test::waitFor;

// What the jobs of a case did, in order.
struct Journal {
    // Guards entries; the job queues' threads add, the case's thread reads.
    std::mutex mutex;
    std::vector<std::string> entries;

    void add(const std::string& entry)
    {
        std::lock_guard<std::mutex> lock(mutex);
        entries.push_back(entry);
    }
    std::vector<std::string> read()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return entries;
    }
    // Polls with a fresh copy each time and is content with n or more entries. A surplus entry
    // does not fail here; an exact comparison of read() has to find it.
    bool waitForCount(size_t n)
    {
        return waitFor([&] { return read().size() >= n; });
    }
};

// writeName gets nothing but its param pointer, so the journal is shared at namespace scope and
// SetUp must empty it between cases.
Journal journal;

struct Named {
    const char* name;
    int reruns; // answers TRUE this many times
};

// The entry is added on each run, before the answer is chosen. With reruns = 2 the runs answer
// TRUE, TRUE, FALSE and leave three entries.
Boolean writeName(void* param)
{
    auto* named = static_cast<Named*>(param);
    journal.add(named->name);
    if (named->reruns > 0) {
        --named->reruns;
        return TRUE;
    }
    return FALSE;
}

// A job that holds its queue's thread until released.
struct Gate {
    std::promise<void> release;
    // Built from release, so it must stay declared after it: members are initialised in
    // declaration order. Once the promise is set, later waits return at once as well.
    std::shared_future<void> opened = release.get_future().share();
    std::atomic<bool> inside{false};
};

// inside is raised before the wait, so a case that has seen it knows the thread is held and that
// jobs queued from then on stay waiting behind it.
Boolean waitAtGate(void* param)
{
    auto* gate = static_cast<Gate*>(param);
    gate->inside = true;
    gate->opened.wait();
    return FALSE;
}

class JobQueue : public RuntimeFixture {
protected:
    void SetUp() override
    {
        RuntimeFixture::SetUp();
        // The mutex is not taken: this runs before QJJOBQ_Init starts the threads that add
        // entries.
        journal.entries.clear();
        ASSERT_EQ(QJJOBQ_Init(), 0u);
    }
    void TearDown() override
    {
        QJJOBQ_DeInit();
        RuntimeFixture::TearDown();
    }
};

// Due times are 100, 50, 70, 70 and 0 on a clock that moves by 50, 20 and 30. So "now" runs at
// once, "early" at 50, both ties at 70 and "late" at 100.
TEST_F(JobQueue, DelayedJobsRunByDueTimeAndTiesInQueuingOrder)
{
    Named late{"late", 0}, early{"early", 0}, tieA{"tieA", 0}, tieB{"tieB", 0}, now{"now", 0};
    ASSERT_NE(QJJOBQ_QueueGlobalJob(4, 100, writeName, &late), QJJOBQ_ID_INVALID);
    ASSERT_NE(QJJOBQ_QueueGlobalJob(4, 50, writeName, &early), QJJOBQ_ID_INVALID);
    ASSERT_NE(QJJOBQ_QueueGlobalJob(4, 70, writeName, &tieA), QJJOBQ_ID_INVALID);
    ASSERT_NE(QJJOBQ_QueueGlobalJob(4, 70, writeName, &tieB), QJJOBQ_ID_INVALID);
    ASSERT_NE(QJJOBQ_QueueGlobalJob(4, 0, writeName, &now), QJJOBQ_ID_INVALID);
    ASSERT_TRUE(journal.waitForCount(1));
    QJCLOCK_Advance(50);
    ASSERT_TRUE(journal.waitForCount(2));
    QJCLOCK_Advance(20);
    ASSERT_TRUE(journal.waitForCount(4));
    QJCLOCK_Advance(30);
    ASSERT_TRUE(journal.waitForCount(5));
    EXPECT_EQ(journal.read(), (std::vector<std::string>{"now", "early", "tieA", "tieB", "late"}));
}

// The closed gate lets both jobs queue up before either runs. "again" runs first, its first re-run
// goes behind "other" and the second follows: four entries from two jobs.
TEST_F(JobQueue, JobAnsweringTrueRunsAgainBehindTheIncomingJobs)
{
    Gate gate;
    Named again{"again", 2}, other{"other", 0};
    QJJOBQ_QueueGlobalJob(2, 0, waitAtGate, &gate);
    ASSERT_TRUE(waitFor([&] { return gate.inside.load(); }));
    QJJOBQ_QueueGlobalJob(2, 0, writeName, &again);
    QJJOBQ_QueueGlobalJob(2, 0, writeName, &other);
    gate.release.set_value();
    ASSERT_TRUE(journal.waitForCount(4));
    EXPECT_EQ(journal.read(), (std::vector<std::string>{"again", "other", "again", "again"}));
}

TEST_F(JobQueue, ReRunIsDroppedWhenItsAllocatorHasNoFreeJob)
{
    QJJOBQ_Allocator_t alloc;
    QJJOBQ_Job_t jobs[1];
    ASSERT_EQ(QJJOBQ_InitAllocator(&alloc, 1, jobs, 1), 0u);
    struct Context {
        QJJOBQ_Allocator_t* alloc;
        Named next{"next", 0};
    } context{&alloc};
    auto takeTheLastJob = [](void* param) -> Boolean {
        auto* c = static_cast<Context*>(param);
        journal.add("first");
        QJJOBQ_QueueJob(c->alloc, 0, writeName, &c->next); // takes the only record
        // Asks for a re-run that needs a record again, but "next" now holds the one there is, so
        // the request is dropped without a second "first".
        return TRUE;
    };
    ASSERT_NE(QJJOBQ_QueueJob(&alloc, 0, takeTheLastJob, &context), QJJOBQ_ID_INVALID);
    ASSERT_TRUE(journal.waitForCount(2));
    // Queued on queue 1 like the allocator's jobs: a re-run that had been kept would be journalled
    // before the marker.
    Named marker{"marker", 0};
    QJJOBQ_QueueGlobalJob(1, 0, writeName, &marker);
    ASSERT_TRUE(journal.waitForCount(3));
    EXPECT_EQ(journal.read(), (std::vector<std::string>{"first", "next", "marker"}));
    EXPECT_EQ(QJJOBQ_DeInitAllocator(&alloc, TRUE), 0u);
    EXPECT_EQ(QJJOBQ_QueueJob(&alloc, 0, writeName, &marker), QJJOBQ_ID_INVALID);
}

TEST_F(JobQueue, TwentySixthWaitingGlobalJobIsRefused)
{
    Gate gate;
    QJJOBQ_QueueGlobalJob(0, 0, waitAtGate, &gate);
    ASSERT_TRUE(waitFor([&] { return gate.inside.load(); }));
    Named waiting{"waiting", 0};
    // The gate job is already running and takes no place in the count: 25 more are accepted behind
    // it. One Named can serve them, as writeName changes nothing when reruns is 0.
    for (int i = 0; i < 25; ++i) {
        ASSERT_NE(QJJOBQ_QueueGlobalJob(0, 0, writeName, &waiting), QJJOBQ_ID_INVALID) << i;
    }
    EXPECT_EQ(QJJOBQ_QueueGlobalJob(0, 0, writeName, &waiting), QJJOBQ_ID_INVALID);
    EXPECT_TRUE(logged("Out of global jobs for jobqueue!"));
    EXPECT_EQ(QJJOBQ_QueueGlobalJob(5, 0, writeName, &waiting), QJJOBQ_ID_INVALID);
    gate.release.set_value();
    EXPECT_TRUE(journal.waitForCount(25));
}

TEST_F(JobQueue, CancelledDelayedJobNeverRunsAndTheTimerServesTheNext)
{
    Named cancelled{"cancelled", 0}, kept{"kept", 0};
    QJJOBQ_JobId_t first = QJJOBQ_QueueGlobalJob(3, 10, writeName, &cancelled);
    QJJOBQ_QueueGlobalJob(3, 20, writeName, &kept);
    EXPECT_TRUE(QJJOBQ_IsPending(first));
    EXPECT_EQ(QJJOBQ_CancelJob(first, FALSE), 0u);
    EXPECT_FALSE(QJJOBQ_IsPending(first));
    // One advance of 20 passes both due times, 10 and 20, so the cancelled job would have been
    // journalled first if it were still listed.
    QJCLOCK_Advance(20);
    ASSERT_TRUE(journal.waitForCount(1));
    EXPECT_EQ(journal.read(), (std::vector<std::string>{"kept"}));
    EXPECT_EQ(QJJOBQ_CancelJob(QJJOBQ_ID_INVALID, FALSE), 1u);
}

TEST_F(JobQueue, CancelWithWaitTellsThatTheJobStillRuns)
{
    Gate gate;
    QJJOBQ_JobId_t job = QJJOBQ_QueueGlobalJob(4, 0, waitAtGate, &gate);
    ASSERT_TRUE(waitFor([&] { return gate.inside.load(); }));
    EXPECT_EQ(QJJOBQ_CancelJob(job, FALSE), 0u);
    const uint32_t before = QJOSAL_Time();
    EXPECT_EQ(QJJOBQ_CancelJob(job, TRUE), 1u) << "still running after 200 ms";
    EXPECT_EQ(QJOSAL_Time(), before) << "the wait moved the manual clock";
    gate.release.set_value();
    // Polled because the thread needs a moment to leave the job. It also keeps gate, a local,
    // alive until the job is through with it.
    EXPECT_TRUE(waitFor([&] { return QJJOBQ_CancelJob(job, TRUE) == 0; }));
}

// A job that asks to run again while its allocator is removed is not run again: the allocator's
// owner frees what the job uses once the removal returns.
struct Rerunning {
    Gate gate;
    std::atomic<int> runs{0};
};

// Only the first run answers TRUE. An unwanted second run would pass the open gate, raise runs to
// 2 and stop there, rather than repeat for ever.
Boolean runAgainOnceAfterGate(void* param)
{
    auto* rerunning = static_cast<Rerunning*>(param);
    const bool first = ++rerunning->runs == 1;
    rerunning->gate.inside = true;
    rerunning->gate.opened.wait();
    return first ? TRUE : FALSE;
}

TEST_F(JobQueue, AJobOfARemovedAllocatorIsNotRunAgain)
{
    QJJOBQ_Allocator_t allocator{};
    // Two records, so that a missing re-run cannot be put down to a lack of a free record, as in
    // the one-record case above.
    QJJOBQ_Job_t jobs[2]{};
    ASSERT_EQ(QJJOBQ_InitAllocator(&allocator, 2, jobs, 2), 0u);
    Rerunning rerunning;
    ASSERT_NE(QJJOBQ_QueueJob(&allocator, 0, runAgainOnceAfterGate, &rerunning), QJJOBQ_ID_INVALID);
    ASSERT_TRUE(waitFor([&] { return rerunning.gate.inside.load(); }));
    // The removal starts while the job runs; the job then asks to run again.
    EXPECT_EQ(QJJOBQ_DeInitAllocator(&allocator, FALSE), 0u);
    rerunning.gate.release.set_value();
    EXPECT_EQ(QJJOBQ_DeInitAllocator(&allocator, TRUE), 0u);
    // runs is read once the queues are idle; a re-run still waiting would otherwise be missed.
    ASSERT_TRUE(waitFor([] { return QJJOBQ_IsIdle() != FALSE; }));
    EXPECT_EQ(rerunning.runs.load(), 1);
}

// A running job that queued its record again (as a port's job does when an event comes while
// it runs): a removal that waits returns only once the run has ended, though the queued record
// is taken off its list at once.
struct Requeuing {
    QJJOBQ_Allocator_t* allocator = nullptr;
    Gate gate;
    std::atomic<bool> ended{false};
};

Boolean requeueThenWaitAtGate(void* param)
{
    auto* requeuing = static_cast<Requeuing*>(param);
    if (requeuing->ended.load()) {
        return FALSE;
    }
    // Queued before inside is raised, so a case that sees inside knows that the record is already
    // on its list again.
    QJJOBQ_QueueJob(requeuing->allocator, 0, requeueThenWaitAtGate, requeuing);
    requeuing->gate.inside = true;
    requeuing->gate.opened.wait();
    requeuing->ended = true;
    return FALSE;
}

TEST_F(JobQueue, ARemovalThatWaitsOutlastsTheRunOfARecordQueuedAgain)
{
    QJJOBQ_Allocator_t allocator{};
    QJJOBQ_Job_t jobs[1]{};
    ASSERT_EQ(QJJOBQ_InitAllocator(&allocator, 3, jobs, 1), 0u);
    Requeuing requeuing;
    requeuing.allocator = &allocator;
    ASSERT_NE(QJJOBQ_QueueJob(&allocator, 0, requeueThenWaitAtGate, &requeuing), QJJOBQ_ID_INVALID);
    ASSERT_TRUE(waitFor([&] { return requeuing.gate.inside.load(); }));
    EXPECT_NE(QJJOBQ_DeInitAllocator(&allocator, TRUE), 0u) << "the run still holds its queue's thread";
    EXPECT_FALSE(requeuing.ended.load());
    requeuing.gate.release.set_value();
    // With the gate open the same removal is repeated until it answers 0, and then ended must be
    // true. requeuing is a local, so the run must be over before the case returns.
    EXPECT_TRUE(waitFor([&] { return QJJOBQ_DeInitAllocator(&allocator, TRUE) == 0; }));
    EXPECT_TRUE(requeuing.ended.load());
}

TEST_F(JobQueue, ThreadsLiveFromTheFirstStartToTheLastStop)
{
    // Each thread names itself as it starts.
    for (const char* name : {"JobQ1", "JobQ2", "JobQ3", "JobQ4", "JobQ5"}) {
        EXPECT_TRUE(waitFor([name] { return threadNames().count(name) == 1; })) << name;
    }
    // SetUp made the first start, so these make three. Two stops leave one and the threads live
    // on; the third stop ends them.
    ASSERT_EQ(QJJOBQ_Init(), 0u);
    ASSERT_EQ(QJJOBQ_Init(), 0u);
    QJJOBQ_DeInit();
    QJJOBQ_DeInit();
    EXPECT_EQ(threadNames().count("JobQ5"), 1u);
    QJJOBQ_DeInit();
    // A joined thread's entry in /proc leaves a moment after the join returns: the kernel wakes
    // the joiner before it releases the thread.
    EXPECT_TRUE(waitFor([] { return threadNames().count("JobQ1") == 0; })) << "the last stop joined the threads";
    EXPECT_TRUE(waitFor([] { return threadNames().count("JobQ5") == 0; }));
    ASSERT_EQ(QJJOBQ_Init(), 0u) << "for the fixture's stop";
}

} // namespace
} // namespace quenta::test
