// The job queues: the library's thread pool of five threads of fixed priority, each draining its
// own queue; one timer serves every delayed job.

#include <quenta/qjjobqueue.h>
#include <quenta/qjosal.h>
#include <quenta/qjtime.h>

#include "portal/osal/common/qjosal_lock.h"
#include "portal/osal/common/qjosal_internal.h"
#include "portal/osal/posix/qjclock_internal.h"
#include "quenta/base/qjcheck.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

static_assert(sizeof(QJJOBQ_Job_t) == 48, "a job takes 48 bytes");
static_assert(sizeof(QJJOBQ_Allocator_t) == 40, "an allocator takes 40 bytes");

namespace quenta::jobq {
namespace {

constexpr uint8_t kModule = kModJobQ;
constexpr uint32_t kStopWaitMs = 500;
constexpr uint32_t kStopPollMs = 50;
constexpr uint32_t kCancelWaitMs = 200;
constexpr uint32_t kQueuePrio[QJJOBQ_NUM_QUEUES] = {QJOSAL_PRIO_CRITICAL, QJOSAL_PRIO_HIGH, QJOSAL_PRIO_IA,
                                                     QJOSAL_PRIO_MEDIUM, QJOSAL_PRIO_BACKGND};

struct Queue {
    QJSLL_t incomingJobList;
    QJJOBQ_Allocator_t globalAllocator;
    QJJOBQ_Job_t globalJobs[QJJOBQ_NUM_GLOBAL_JOBS];
    // Not a lock: counts the jobs made incoming; the queue's thread waits on it.
    QJOSAL_CntSemaHandle_t wakeyWakeySem;
    QJOSAL_TaskHandle_t taskHandle;
    std::atomic<bool> running;
    std::atomic<bool> ended;
    // Set under the lock as a job is taken; cleared by the queue's thread alone as the job ends.
    std::atomic<QJJOBQ_Job_t*> currentJob;
    std::atomic<std::thread::id> thread;
};

struct Manager {
    std::atomic<int32_t> initialized{0};
    // The control lock: the incoming and delayed job lists, the allocators' free jobs and each queue's current
    // job. Taken by every thread that queues or cancels a job, the queues' threads ("JobQ1" to "JobQ5") and the
    // timer task's callback; given back while a job runs.
    QJOSAL_SemaHandle_t ctrlMutex = nullptr;
    QJSLL_t delayedJobList{};
    uint8_t timerId = QJTIME_INVALID_ID;
    Queue queues[QJJOBQ_NUM_QUEUES];
    // Told each time a running job ends, for a cancel that waits for it.
    std::mutex jobEndMutex;
    std::condition_variable jobEnded;
};

Manager mgr;

Boolean nothing(void*)
{
    return FALSE;
}

void lock()
{
    QJOSAL_SemaPend(mgr.ctrlMutex, QJOSAL_INFINITE);
}

void unlock()
{
    QJOSAL_SemaPost(mgr.ctrlMutex);
}

using Locked = QJOSAL_ScopedLock<lock, unlock>;

void recycle(QJJOBQ_Job_t* job)
{
    job->jobFunc = nothing;
    job->param = nullptr;
    job->jobState = STATE_IN_FREE_LIST;
    job->dueTime = 0;
    QJSLL_NodeInit(&job->listNode);
    QJSLL_PushBack(&job->pOwner->freeJobs, &job->listNode);
}

Queue& queueOf(const QJJOBQ_Job_t* job)
{
    return mgr.queues[job->pOwner->queueIndex];
}

void makeIncoming(QJJOBQ_Job_t* job)
{
    job->jobState = STATE_IN_INCOMING_LIST;
    job->dueTime = 0;
    QJSLL_NodeInit(&job->listNode);
    QJSLL_PushBack(&queueOf(job).incomingJobList, &job->listNode);
}

int32_t byDueTime(void*, QJSLL_Node_t* a, QJSLL_Node_t* b)
{
    // The clock wraps: the signed difference orders due times.
    return static_cast<int32_t>(reinterpret_cast<QJJOBQ_Job_t*>(a)->dueTime -
                                reinterpret_cast<QJJOBQ_Job_t*>(b)->dueTime);
}

void timerCallback(uint32_t, uint32_t)
{
    const uint32_t now = QJOSAL_Time();
    Locked locked;
    QJSLL_Node_t* node = nullptr;
    while ((node = QJSLL_GetFront(&mgr.delayedJobList)) != nullptr) {
        auto* job = reinterpret_cast<QJJOBQ_Job_t*>(node);
        if (static_cast<int32_t>(job->dueTime - now) > 0) {
            break;
        }
        QJSLL_PopFront(&mgr.delayedJobList);
        makeIncoming(job);
        QJOSAL_CntSemaSignal(queueOf(job).wakeyWakeySem, 1);
    }
    if (node != nullptr) {
        const int32_t timeOffsetMs =
            static_cast<int32_t>(reinterpret_cast<QJJOBQ_Job_t*>(node)->dueTime - now);
        QJ_CHECK(kModule, timeOffsetMs > 0, "timeOffsetMs > 0");
        QJTIME_TimerStart(mgr.timerId, 0, static_cast<uint32_t>(timeOffsetMs), FALSE);
    } else {
        QJTIME_TimerStop(mgr.timerId);
    }
}

void endCurrentJob(Queue& q)
{
    {
        std::lock_guard<std::mutex> guard(mgr.jobEndMutex);
        q.currentJob.store(nullptr);
    }
    mgr.jobEnded.notify_all();
}

void jobQueueTask(void* arg)
{
    auto* q = static_cast<Queue*>(arg);
    q->thread.store(std::this_thread::get_id());
    for (;;) {
        if (!QJOSAL_CntSemaWait(q->wakeyWakeySem, QJOSAL_INFINITE) || !q->running.load()) {
            break;
        }
        Locked locked;
        auto* job = reinterpret_cast<QJJOBQ_Job_t*>(QJSLL_PopFront(&q->incomingJobList));
        if (job == nullptr) {
            continue;
        }
        QJ_CHECK(kModule, job->jobState == STATE_IN_INCOMING_LIST, "pJob->jobState == STATE_IN_INCOMING_LIST");
        const QJJOBQ_Job_t copy = *job;
        // The record goes back at once, so the function may queue the next job on its allocator.
        recycle(job);
        q->currentJob.store(job);
        locked.unlock();

        const Boolean again = copy.jobFunc(copy.param);

        if (!again) {
            endCurrentJob(*q);
            continue;
        }
        locked.lock();
        endCurrentJob(*q);
        // An allocator being removed runs nothing more: its owner frees what the job uses once
        // the removal has seen this run end.
        auto* rerun = copy.pOwner->removing
                          ? nullptr
                          : reinterpret_cast<QJJOBQ_Job_t*>(QJSLL_PopFront(&copy.pOwner->freeJobs));
        if (rerun != nullptr) {
            rerun->jobFunc = copy.jobFunc;
            rerun->param = copy.param;
            makeIncoming(rerun);
        }
        locked.unlock();
        if (rerun != nullptr) {
            QJOSAL_CntSemaSignal(q->wakeyWakeySem, 1);
        }
    }
    q->ended.store(true);
}

void setUpAllocator(QJJOBQ_Allocator_t* pAlloc, uint32_t queueIndex, QJJOBQ_Job_t* pJobArray, uint32_t numJobs)
{
    memset(pAlloc, 0, sizeof *pAlloc);
    memset(pJobArray, 0, sizeof *pJobArray * numJobs);
    QJSLL_Init(&pAlloc->freeJobs);
    pAlloc->numJobs = numJobs;
    pAlloc->pJobs = pJobArray;
    pAlloc->queueIndex = queueIndex;
    for (uint32_t i = 0; i < numJobs; ++i) {
        pJobArray[i].pOwner = pAlloc;
        recycle(&pJobArray[i]);
    }
}

// Asks a queue thread to end: it gets 500 ms before the warning; then it is joined.
void stopQueueThread(void* arg)
{
    auto* q = static_cast<Queue*>(arg);
    q->running.store(false);
    QJOSAL_CntSemaSignal(q->wakeyWakeySem, 1);
    for (uint32_t waited = 0; !q->ended.load() && waited < kStopWaitMs; waited += kStopPollMs) {
        clock::pause(kStopPollMs);
    }
    if (!q->ended.load()) {
        QJLOG_Log(QJLOG_LEVEL_WARNING, kModule, __FILE__, __func__, __LINE__,
                  "Force deleting job queue thread because it failed to exit itself!");
    }
}

bool isGlobalAllocator(const QJJOBQ_Allocator_t* pAlloc)
{
    for (const auto& q : mgr.queues) {
        if (pAlloc == &q.globalAllocator) {
            return true;
        }
    }
    return false;
}

} // namespace
} // namespace quenta::jobq

using namespace quenta;
using jobq::mgr;

extern "C" {

uint32_t QJJOBQ_Init(void)
{
    using jobq::kModule;
    if (mgr.initialized.load() > 0) {
        mgr.initialized.fetch_add(1);
        return 0;
    }
    mgr.ctrlMutex = nullptr;
    if (!QJ_CHECK(kModule, QJOSAL_SemaCreate(&mgr.ctrlMutex), "QJOSAL_SemaCreate( &qjjq_mgr.ctrlMutex )")) {
        return 1;
    }
    mgr.initialized.store(1);
    jobq::Locked locked;
    QJSLL_Init(&mgr.delayedJobList);
    mgr.timerId = QJTIME_TimerRegister(jobq::timerCallback, 0);
    uint32_t result = 0;
    for (uint32_t i = 0; i < QJJOBQ_NUM_QUEUES && result == 0; ++i) {
        jobq::Queue& q = mgr.queues[i];
        QJSLL_Init(&q.incomingJobList);
        jobq::setUpAllocator(&q.globalAllocator, i, q.globalJobs, QJJOBQ_NUM_GLOBAL_JOBS);
        q.currentJob.store(nullptr);
        q.taskHandle = nullptr;
        q.ended.store(false);
        char name[8];
        snprintf(name, sizeof name, "JobQ%u", i + 1);
        const QJOSAL_TaskInfo_t info = osal::taskInfo(jobq::kQueuePrio[i], 3, name, true);
        if (!QJOSAL_CntSemaCreate(0, QJOSAL_INFINITE, &q.wakeyWakeySem)) {
            result = 1;
            break;
        }
        q.running.store(true);
        if (!QJ_CHECK(kModule, QJOSAL_TaskCreate(jobq::jobQueueTask, &q, &info, &q.taskHandle),
                      "QJOSAL_TaskCreate( qjjq_JobQueueTask, pQ, &taskInfo, &pQ->taskHandle )") ||
            !QJ_CHECK(kModule, q.taskHandle != nullptr, "pQ->taskHandle != 0")) {
            break;
        }
    }
    return result;
}

uint32_t QJJOBQ_DeInit(void)
{
    using jobq::kModule;
    const int32_t count = mgr.initialized.load();
    if (!QJ_CHECK(kModule, count > 0, "initialized > 0")) {
        return 0;
    }
    if (count > 1) {
        mgr.initialized.fetch_sub(1);
        return 0;
    }
    {
        jobq::Locked locked;
        QJTIME_TimerDeRegister(mgr.timerId);
        mgr.timerId = QJTIME_INVALID_ID;
    }
    uint32_t result = 0;
    for (auto& q : mgr.queues) {
        if (q.taskHandle != nullptr) {
            osal::stopTask(q.taskHandle, jobq::stopQueueThread, &q);
            q.taskHandle = nullptr;
        }
        result = QJJOBQ_DeInitAllocator(&q.globalAllocator, FALSE);
        if (q.wakeyWakeySem != nullptr) {
            QJOSAL_CntSemaDelete(q.wakeyWakeySem);
            q.wakeyWakeySem = nullptr;
        }
        if (result != 0) {
            break;
        }
    }
    QJOSAL_SemaDelete(mgr.ctrlMutex);
    mgr.ctrlMutex = nullptr;
    mgr.initialized.store(0);
    return result == 0 ? 0 : 1;
}

uint32_t QJJOBQ_InitAllocator(QJJOBQ_Allocator_t* pAlloc, uint32_t queueIndex, QJJOBQ_Job_t* pJobArray,
                              uint32_t numJobsInJobArray)
{
    if (!QJ_CHECK(jobq::kModule,
                  pAlloc != nullptr && pJobArray != nullptr && numJobsInJobArray >= 1 &&
                      mgr.initialized.load() != 0 && queueIndex < QJJOBQ_NUM_QUEUES,
                  "( NULL != pAlloc ) && (NULL != pJobArray) && (numJobsInJobArray >= 1) && (initialized != 0 )")) {
        return 1;
    }
    jobq::Locked locked;
    jobq::setUpAllocator(pAlloc, queueIndex, pJobArray, numJobsInJobArray);
    return 0;
}

uint32_t QJJOBQ_DeInitAllocator(QJJOBQ_Allocator_t* pAlloc, Boolean wait)
{
    if (pAlloc == nullptr || mgr.ctrlMutex == nullptr) {
        return 1;
    }
    {
        jobq::Locked locked;
        pAlloc->removing = TRUE;
    }
    uint32_t result = 0;
    for (uint32_t i = 0; i < pAlloc->numJobs; ++i) {
        QJJOBQ_Job_t* job = &pAlloc->pJobs[i];
        if (QJJOBQ_CancelJob(job, wait) != 0) {
            result = 1;
        } else if (wait) {
            jobq::Locked locked;
            QJ_CHECK(jobq::kModule, job->jobState == STATE_IN_FREE_LIST, "pJob->jobState == STATE_IN_FREE_LIST");
        }
    }
    return result;
}

QJJOBQ_JobId_t QJJOBQ_QueueJob(QJJOBQ_Allocator_t* pAlloc, uint32_t delayMs, QJJOBQ_JobFunc_t jobFunc, void* param)
{
    if (pAlloc == nullptr || mgr.initialized.load() == 0) {
        return QJJOBQ_ID_INVALID;
    }
    jobq::Locked locked;
    auto* job = pAlloc->removing ? nullptr : reinterpret_cast<QJJOBQ_Job_t*>(QJSLL_PopFront(&pAlloc->freeJobs));
    if (job == nullptr) {
        if (!pAlloc->removing && jobq::isGlobalAllocator(pAlloc)) {
            QJLOG_Log(QJLOG_LEVEL_WARNING, jobq::kModule, __FILE__, __func__, __LINE__,
                      "Out of global jobs for jobqueue!");
        }
        return QJJOBQ_ID_INVALID;
    }
    job->jobFunc = jobFunc != nullptr ? jobFunc : jobq::nothing;
    job->param = param;
    if (delayMs == 0) {
        jobq::makeIncoming(job);
        jobq::Queue& q = jobq::queueOf(job);
        locked.unlock();
        QJOSAL_CntSemaSignal(q.wakeyWakeySem, 1);
        return job;
    }
    job->jobState = STATE_IN_DELAYED_LIST;
    job->dueTime = QJOSAL_Time() + delayMs;
    QJSLL_SortedInsert(&mgr.delayedJobList, &job->listNode, jobq::byDueTime, nullptr);
    if (QJSLL_GetFront(&mgr.delayedJobList) == &job->listNode) {
        if (mgr.timerId == QJTIME_INVALID_ID) {
            QJLOG_Log(QJLOG_LEVEL_WARNING, jobq::kModule, __FILE__, __func__, __LINE__,
                      "Timer for job queue is already stopped and deregistered. It must be initialized again.");
        } else {
            QJTIME_TimerStart(mgr.timerId, 0, delayMs, FALSE);
        }
    }
    return job;
}

QJJOBQ_JobId_t QJJOBQ_QueueGlobalJob(uint32_t queueIndex, uint32_t delayMs, QJJOBQ_JobFunc_t jobFunc, void* param)
{
    if (queueIndex >= QJJOBQ_NUM_QUEUES) {
        return QJJOBQ_ID_INVALID;
    }
    return QJJOBQ_QueueJob(&mgr.queues[queueIndex].globalAllocator, delayMs, jobFunc, param);
}

uint32_t QJJOBQ_CancelJob(QJJOBQ_JobId_t job, Boolean wait)
{
    if (job == nullptr || mgr.ctrlMutex == nullptr) {
        return 1;
    }
    jobq::Locked locked;
    // A job that is reached anyway does nothing.
    job->jobFunc = jobq::nothing;
    if (job->jobState == STATE_IN_DELAYED_LIST) {
        QJSLL_NodeUnlist(&mgr.delayedJobList, &job->listNode);
        jobq::recycle(job);
    } else if (job->jobState == STATE_IN_INCOMING_LIST) {
        QJSLL_NodeUnlist(&jobq::queueOf(job).incomingJobList, &job->listNode);
        jobq::recycle(job);
    }
    // A running job's record goes back to its allocator as the run starts, so the run may queue
    // it again: taken off its list, the same record may still be running, and a caller that
    // waits frees what the run uses once this returns.
    jobq::Queue& q = jobq::queueOf(job);
    const bool running = q.currentJob.load() == job;
    locked.unlock();
    if (!wait || !running) {
        return 0;
    }
    // The job itself cannot be waited for.
    if (q.thread.load() == std::this_thread::get_id()) {
        return 1;
    }
    // A wait for another thread, not a pause of the library: it ends as the job does, and its
    // bound is real time on the manual clock too, which it leaves where it is.
    std::unique_lock<std::mutex> ending(mgr.jobEndMutex);
    const bool ended = mgr.jobEnded.wait_for(ending, std::chrono::milliseconds(jobq::kCancelWaitMs),
                                               [&] { return q.currentJob.load() != job; });
    return ended ? 0 : 1;
}

Boolean QJJOBQ_IsPending(QJJOBQ_JobId_t job)
{
    if (job == nullptr || mgr.ctrlMutex == nullptr) {
        return FALSE;
    }
    jobq::Locked locked;
    const Boolean pending = job->jobState != STATE_IN_FREE_LIST ? TRUE : FALSE;
    return pending;
}

Boolean QJJOBQ_IsIdle(void)
{
    if (mgr.ctrlMutex == nullptr) {
        return TRUE;
    }
    jobq::Locked locked;
    bool busy = false;
    for (const jobq::Queue& q : mgr.queues) {
        busy = busy || !QJSLL_IsEmpty(&q.incomingJobList) || q.currentJob.load() != nullptr;
    }
    // A delayed job is the queue's timer's until it fires (QJTIME_IsIdle tells when that is due):
    // the timer may be set from a clock read a moment after the job's own, and a job counted busy
    // from its due time would then wait for a time that is only given once all is idle.
    locked.unlock();
    return busy ? FALSE : TRUE;
}

} // extern "C"
