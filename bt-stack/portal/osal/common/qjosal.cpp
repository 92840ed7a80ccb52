// Common layer of the operating-system layer: the tables of tasks, binary semaphores and message
// queues, ownership records for the deadlock hunt and the timer task (the reports over the tables
// are qjosal_reports.cpp's).

#include <quenta/qjdll.h>
#include <quenta/qjosal.h>
#include <quenta/qjosal_heap.h>
#include <quenta/qjosal_port.h>
#include <quenta/qjq.h>
#include <quenta/qjtime.h>
#include <quenta/qjutils.h>

#include "portal/osal/common/qjosal_internal.h"
#include "portal/osal/common/qjosal_tables.h"
#include "quenta/base/qjcheck.h"

#include <atomic>
#include <cstdio>
#include <cstring>

namespace quenta::osalcmn {
namespace {

// Each field is stored atomically on its own, so a concurrent reader never sees a torn value but
// may pair the file of one pend with the line or task of another. The record serves diagnosis and
// decides nothing about locking.
void noteOwner(MutexSlot* pMutex, const char* file, uint32_t line, TaskSlot* task)
{
    __atomic_store_n(&pMutex->ownerFile, file, __ATOMIC_RELAXED);
    __atomic_store_n(&pMutex->ownerLine, line, __ATOMIC_RELAXED);
    __atomic_store_n(&pMutex->ownerTask, task, __ATOMIC_RELAXED);
}

// Written by QJOSAL_SetTimer and read again on each turn of timerTaskMain without a lock, so a
// replaced function takes effect without a new task.
std::atomic<QJOSAL_TimerFunc_t> timerFunc{nullptr};
std::atomic<bool> timerTaskStop{false};

// The cast holds only while listNode is the first member of TaskSlot.
TaskSlot* slotOf(QJDLL_Node_t* node)
{
    return reinterpret_cast<TaskSlot*>(node);
}

__attribute__((noinline)) void innerLocalAddress(uintptr_t* out)
{
    volatile int local = 0;
    *out = reinterpret_cast<uintptr_t>(&local);
}

// Compares the address of a local here with one in a called function. Neither function may be
// inlined, or both locals could share one frame and their order would say nothing. With p1 at
// 0x7000 and p2 at 0x6fc0 the stack grows down and the result is FALSE.
__attribute__((noinline)) Boolean probeStackGrowsUp()
{
    volatile int outer = 0;
    const uintptr_t p1 = reinterpret_cast<uintptr_t>(&outer);
    uintptr_t p2 = 0;
    innerLocalAddress(&p2);
    QJ_CHECK(kModule, p1 && p2 && p1 != p2, "(p1) && (p2) && (p1 != p2)");
    return p2 > p1 ? TRUE : FALSE;
}

// The task whose function runs on this thread; NULL on a thread the OSAL did not create. Each
// pend records its task for the deadlock report, so the lookup must cost nothing.
thread_local TaskSlot* runningTask = nullptr;

TaskSlot* currentTask()
{
    return runningTask;
}

// Every caller holds the OSAL lock, since freeTasks is shared with QJOSAL_TaskCreate. Once the
// slot is on that list, the next create may hand it out again.
void releaseSlot(TaskSlot* slot)
{
    slot->inUse = FALSE;
    QJDLL_PushBack(&cmn.freeTasks, &slot->listNode);
}

// Thread body of each task: it takes the function and argument from the slot, runs them and then
// settles who gives the slot back.
void taskEntry(void* arg)
{
    auto* slot = static_cast<TaskSlot*>(arg);
    QJOSAL_TaskFunc_t func = nullptr;
    void* funcArg = nullptr;
    {
        // QJOSAL_TaskCreate holds this lock until the slot is complete, so the new thread waits
        // here and then finds the port handle and the final stack size in place.
        Locked lock;
        slot->running = TRUE;
        volatile int local = 0;
        const uintptr_t here = reinterpret_cast<uintptr_t>(&local);
        // The bounds are reckoned from the address of a local near the base of the stack. Growing
        // down, the base is the high end and the size is subtracted; growing up, the base is the
        // low end and the size is added.
        if (cmn.stackGrowsUp) {
            slot->stackLow = here - QJOSALPortInfo;
            slot->stackHigh = slot->stackLow + slot->info.stackSize;
        } else {
            slot->stackHigh = here + QJOSALPortInfo;
            slot->stackLow = slot->stackHigh - slot->info.stackSize;
        }
        func = slot->func;
        funcArg = slot->arg;
    }
    // Set before the function runs so that each pend made in it can record this task as owner or
    // waiter.
    runningTask = slot;
    func(funcArg);
    runningTask = nullptr;
    bool beingStopped = false;
    {
        Locked lock;
        slot->running = FALSE;
        // A null port handle means that stopTask or QJOSAL_TaskDelete has claimed the thread and
        // will release the slot. Otherwise the function returned by itself and the task has to
        // delete itself below.
        beingStopped = slot->pOsPortHandle == nullptr;
    }
    if (!beingStopped) {
        QJOSAL_TaskDelete(slot);
    }
}

void timerTaskMain(void*)
{
    QJLOG_Log(QJLOG_LEVEL_DEBUG, kModule, __FILE__, __func__, __LINE__,
              "QJOSAL_TimerTask started, awaiting timers to start.");
    // The first wait comes before the timer function is called at all, so starting the task runs
    // no timers until QJOSAL_TimerSemaSignal or a stop wakes it.
    osal::cntSemaWaitForever(cmn.timerSem);
    while (!timerTaskStop.load()) {
        QJOSAL_TimerFunc_t func = timerFunc.load();
        // QJOSAL_SetTimer clears the function before the stop flag is raised. A turn that falls
        // between the two finds NULL here and waits for the signal that follows the flag.
        if (func == nullptr) {
            osal::cntSemaWaitForever(cmn.timerSem);
            continue;
        }
        // Preset to "no timer pending"; if the function leaves it alone, the task sleeps until it
        // is signalled. A value such as 5000 makes it sleep until the clock reads 5000 or a signal
        // comes.
        uint32_t next = 0xFFFFFFFFu;
        func(QJOSAL_Time(), &next);
        // A stop may arrive while the timer function runs, or be made by that function itself; the
        // loop then ends without another wait on the semaphore.
        if (timerTaskStop.load()) {
            break;
        }
        if (next == 0xFFFFFFFFu) {
            osal::cntSemaWaitForever(cmn.timerSem);
            continue;
        }
        // The wait is for the moment of the next expiry, not for a time left reckoned now: the
        // clock may move between the two. The timed wait knows no "infinite" value, so an expiry
        // 65535 ms away is a wait like any other.
        osal::cntSemaWaitUntil(cmn.timerSem, next);
    }
}

// The flag must be set before the signal: the woken loop tests it at once, and in the other order
// it could go back to waiting with the signal already spent.
void wakeTimerTask(void*)
{
    timerTaskStop.store(true);
    QJOSAL_CntSemaSignal(cmn.timerSem, 1);
}

// Tells a live semaphore from another object or a deleted one by its check word. The handle is
// read without a NULL test, so callers rule out NULL first.
MutexSlot* mutexFromHandle(QJOSAL_SemaHandle_t handle)
{
    auto* pMutex = static_cast<MutexSlot*>(handle);
    if (!QJ_CHECK(kModule, pMutex->hdr.check == osal::kCheckMutex, "(pMutex)->hdr.check == 0x020")) {
        return nullptr;
    }
    return pMutex;
}

QueueSlot* queueFromHandle(QJOSAL_QHandle_t handle)
{
    auto* pQ = static_cast<QueueSlot*>(handle);
    if (!QJ_CHECK(kModule, pQ != nullptr && pQ->hdr.check == osal::kCheckQueue, "(pQ)->hdr.check == 0x080")) {
        return nullptr;
    }
    return pQ;
}

} // namespace

// The one instance of the shared tables. Slots and task lists change under the OSAL lock, while
// the waiter lists of the mutexes change under the critical section, because a pend must not need
// the OSAL lock.
CommonState cmn;

} // namespace quenta::osalcmn

using namespace quenta;
using osalcmn::cmn;

QJOSAL_TaskInfo_t quenta::osal::taskInfo(uint32_t prio, uint32_t stackClass, const char* name, bool detached)
{
    QJOSAL_TaskInfo_t info{};
    info.prio = prio;
    info.stackSize = stackClass;
    // The structure starts zeroed and the last byte is never written, so a name that is too long
    // is cut and still terminated.
    strncpy(info.name, name, sizeof info.name - 1);
    info.detached = detached ? 1 : 0;
    return info;
}

// Ends a task that needs a push to leave its wait. The port handle is claimed first, then the task
// is woken, then the thread is joined and the slot released. With a NULL handle the wake function
// still runs and the result is TRUE.
Boolean quenta::osal::stopTask(QJOSAL_TaskHandle_t handle, void (*wake)(void* context), void* context)
{
    auto* slot = static_cast<osalcmn::TaskSlot*>(handle);
    if (slot == nullptr) {
        if (wake != nullptr) {
            wake(context);
        }
        return TRUE;
    }
    void* port = nullptr;
    bool own = false;
    {
        osalcmn::Locked lock;
        port = slot->pOsPortHandle;
        // Clearing the handle under the lock lets just one caller end the thread. It must precede
        // the wake: a woken task that still found its handle would delete itself while this
        // function is about to join it.
        slot->pOsPortHandle = nullptr;
        own = port != nullptr && QJOSAL_OSPortIsCurrentTask(port);
    }
    if (wake != nullptr) {
        wake(context);
    }
    if (port == nullptr) {
        return TRUE;
    }
    if (own) {
        // Stopped from its own thread: the thread ends when its function returns.
        osal::detachOwnThread(port);
    } else {
        // Joined without the OSAL lock, because the ending thread needs that lock in taskEntry
        // before it can finish.
        QJOSAL_OSPortTaskDelete(port, FALSE);
    }
    osalcmn::Locked lock;
    osalcmn::releaseSlot(slot);
    return TRUE;
}

extern "C" {

// Counts its users: the first call builds everything, later calls only raise the count, and each
// needs its own QJOSAL_DeInit.
QJSTATUS_t QJOSAL_Init(void)
{
    using osalcmn::kModule;
    {
        osalcmn::Locked lock;
        if (cmn.useCount > 0) {
            ++cmn.useCount;
            return QJSTATUS_OK;
        }
    }
    // The tables are emptied before anything below takes a slot in them; the count is lost with
    // them and is set to 1 again afterwards.
    cmn = osalcmn::CommonState{};
    QJOSAL_MemInit();
    QJOSAL_OSPortInit();
    osalcmn::Locked lock;
    cmn.useCount = 1;
    for (auto& m : cmn.mutexes) {
        QJDLL_Init(&m.waiters);
    }
    cmn.timerTaskHandle = nullptr;
    QJOSAL_CntSemaCreate(0, QJOSAL_INFINITE, &cmn.timerSem);
    // Comes after the table reset and the port start because it creates the heap lock through
    // QJOSAL_SemaCreate, which needs a free mutex slot and a working port. It takes the OSAL lock
    // again while this function holds it, so that lock has to be re-entrant.
    QJOSAL_MemInitMutex();
    cmn.stackGrowsUp = osalcmn::probeStackGrowsUp();
    QJDLL_Init(&cmn.freeTasks);
    QJDLL_Init(&cmn.usedTasks);
    for (auto& task : cmn.tasks) {
        QJDLL_NodeInit(&task.listNode);
        QJDLL_PushBack(&cmn.freeTasks, &task.listNode);
    }
    QJ_CHECK(kModule, QJTIME_Init(), "QJTIME_Init( )");
    return QJSTATUS_OK;
}

// Only the call that brings the count to zero tears down. With two earlier calls to QJOSAL_Init
// the first call here merely lowers 2 to 1. A call without a matching start does nothing.
void QJOSAL_DeInit(void)
{
    using osalcmn::kModule;
    {
        osalcmn::Locked lock;
        if (cmn.useCount == 0) {
            return;
        }
        if (--cmn.useCount > 0) {
            return;
        }
    }
    // The timer task is asked to end first: every task is ended by joining it, never cancelled.
    QJOSAL_SetTimer(nullptr);
    // The handles are collected under the lock but deleted after it is released, since deleting
    // joins threads that need the lock to end. It also keeps the walk clear of the list changes
    // that each delete makes.
    QJOSAL_TaskHandle_t remaining[QJOSAL_MAX_TASKS] = {};
    size_t count = 0;
    {
        osalcmn::Locked lock;
        for (QJDLL_Node_t* node = QJDLL_Begin(&cmn.usedTasks); node != QJDLL_End(&cmn.usedTasks);
             node = node->pNext) {
            if (osalcmn::slotOf(node)->pOsPortHandle != nullptr) {
                remaining[count++] = osalcmn::slotOf(node);
            }
        }
    }
    for (size_t i = 0; i < count; ++i) {
        QJOSAL_TaskDelete(remaining[i]);
    }
    QJTIME_DeInit();
    // The heap lock is an OSAL semaphore, so it goes before the port is shut down; the heap's own
    // use count is dropped last.
    QJOSAL_MemDeInitMutex();
    QJOSAL_CntSemaDelete(cmn.timerSem);
    cmn.timerSem = nullptr;
    QJOSAL_OSPortQuit();
    QJOSAL_MemDeInit();
    (void)kModule;
}

// Takes a slot from the free list, fills it and starts the thread, all under one lock. On failure
// the handle stays NULL and the slot goes back to the free list. Priorities run from
// QJOSAL_PRIO_CRITICAL up to QJOSAL_PRIO_BACKGND, both included.
Boolean QJOSAL_TaskCreate(QJOSAL_TaskFunc_t pTaskFunc, void* arg, const QJOSAL_TaskInfo_t* pTaskInfo,
                          QJOSAL_TaskHandle_t* pHandle)
{
    using osalcmn::kModule;
    if (!QJ_CHECK(kModule, pTaskFunc != nullptr, "pTaskFunc") || !QJ_CHECK(kModule, pTaskInfo != nullptr, "pTaskInfo") ||
        !QJ_CHECK(kModule, pHandle != nullptr, "pHandle")) {
        return FALSE;
    }
    *pHandle = nullptr;
    // A failed check creates nothing, also when the process survives the report.
    if (!QJ_CHECK(kModule, pTaskInfo->prio >= QJOSAL_PRIO_CRITICAL, "pTaskInfo->prio >= QJOSAL_PRIO_CRITICAL") ||
        !QJ_CHECK(kModule, pTaskInfo->prio <= QJOSAL_PRIO_BACKGND, "pTaskInfo->prio <= QJOSAL_PRIO_BACKGND")) {
        return FALSE;
    }
    osalcmn::Locked lock;
    QJDLL_Node_t* node = QJDLL_PopFirst(&cmn.freeTasks);
    if (node == nullptr) {
        QJ_FAIL(kModule);
        return FALSE;
    }
    osalcmn::TaskSlot* slot = osalcmn::slotOf(node);
    slot->func = pTaskFunc;
    slot->arg = arg;
    slot->inUse = TRUE;
    slot->running = FALSE;
    // The description is copied, so the caller may pass a local, as QJOSAL_SetTimer does. The next
    // line terminates the name whatever the caller put in it.
    slot->info = *pTaskInfo;
    slot->info.name[sizeof slot->info.name - 1] = '\0';
    slot->chk = QJOSAL_TASK_CHK;
    slot->stackLow = 0;
    slot->stackHigh = 0;
    void* stackAddr = nullptr;
    uint32_t requested = 0;
    slot->pOsPortHandle = QJOSAL_OSPortTaskCreate(osalcmn::taskEntry, slot, &slot->info, &stackAddr, &requested);
    if (!QJ_CHECK(kModule, slot->pOsPortHandle != nullptr, "pTaskSlot->pOsPortHandle")) {
        osalcmn::releaseSlot(slot);
        return FALSE;
    }
    // The size asked for may be a small class number, such as the 3 of the timer task. It is
    // replaced by the size the port reports, from which taskEntry reckons the stack bounds.
    slot->info.stackSize = requested;
    QJDLL_PushBack(&cmn.usedTasks, &slot->listNode);
    slot->handle = slot;
    *pHandle = slot;
    return TRUE;
}

// Ends a task from outside by joining it, or from its own thread, in which case the call does not
// return. Claiming the port handle under the lock decides between rival callers.
Boolean QJOSAL_TaskDelete(QJOSAL_TaskHandle_t handle)
{
    using osalcmn::kModule;
    if (handle == nullptr) {
        QJ_FAIL(kModule);
        return FALSE;
    }
    auto* slot = static_cast<osalcmn::TaskSlot*>(handle);
    void* port = nullptr;
    bool own = false;
    {
        osalcmn::Locked lock;
        // Another caller, or the task itself, has already claimed the thread. The result is TRUE
        // at once, without waiting for the thread to end.
        if (slot->pOsPortHandle == nullptr) {
            return TRUE;
        }
        QJ_CHECK(kModule, slot->chk == QJOSAL_TASK_CHK, "pTaskSlot->chk == QJOSAL_TASK_CHK");
        port = slot->pOsPortHandle;
        own = QJOSAL_OSPortIsCurrentTask(port);
        slot->pOsPortHandle = nullptr;
        if (own) {
            // The own thread never gets back from the port call below, so its slot has to be
            // released before it.
            osalcmn::releaseSlot(slot);
        }
    }
    if (own) {
        QJOSAL_OSPortTaskDelete(port, TRUE); // does not return
    }
    QJOSAL_OSPortTaskDelete(port, FALSE);
    osalcmn::Locked lock;
    // Released only after the join, so that no new task can receive the slot while the old thread
    // still writes to it.
    osalcmn::releaseSlot(slot);
    return TRUE;
}

// Answers FALSE once a delete or stop has claimed the task, even on that task's own thread,
// because the port handle is gone by then.
Boolean QJOSAL_IsCurrentTask(QJOSAL_TaskHandle_t handle)
{
    auto* slot = static_cast<osalcmn::TaskSlot*>(handle);
    if (slot == nullptr) {
        return FALSE;
    }
    osalcmn::Locked lock;
    return slot->pOsPortHandle != nullptr ? QJOSAL_OSPortIsCurrentTask(slot->pOsPortHandle) : FALSE;
}

Boolean QJOSAL_SemaCreate(QJOSAL_SemaHandle_t* pHandle)
{
    using osalcmn::kModule;
    if (pHandle == nullptr) {
        QJ_FAIL(kModule);
        return FALSE;
    }
    *pHandle = nullptr;
    osalcmn::Locked lock;
    if (!QJ_CHECK(kModule, QJOSALStats.numMutexes < QJOSAL_MAX_MUTEXES,
                  "QJOSALStats.numMutexes < QJOSAL_MAX_MUTEXES")) {
        QJ_FAIL(kModule);
        return FALSE;
    }
    // An id of 0 marks a free slot, and ids are the index plus 1, so slot 0 gets id 1 and never
    // looks free while in use. The lock keeps two creators from choosing the same slot.
    for (uint16_t i = 0; i < QJOSAL_MAX_MUTEXES; ++i) {
        osalcmn::MutexSlot& m = cmn.mutexes[i];
        if (m.hdr.id != 0) {
            continue;
        }
        m.pOsalPortMutex = QJOSAL_OSPortMutexCreate();
        if (!QJ_CHECK(kModule, m.pOsalPortMutex != nullptr, "pMutex->pOsalPortMutex")) {
            return FALSE;
        }
        QJDLL_Init(&m.waiters);
        // Wipes the owner record that the slot's previous semaphore may have left behind.
        osalcmn::noteOwner(&m, nullptr, 0, nullptr);
        m.hdr.id = static_cast<uint16_t>(i + 1);
        m.hdr.check = osal::kCheckMutex;
        osal::countUp(QJOSALStats.numMutexes, QJOSALStats.peakMutexes);
        *pHandle = &m;
        return TRUE;
    }
    QJ_FAIL(kModule);
    return FALSE;
}

Boolean QJOSAL_SemaDelete(QJOSAL_SemaHandle_t handle)
{
    using osalcmn::kModule;
    auto* pMutex = static_cast<osalcmn::MutexSlot*>(handle);
    if (pMutex == nullptr || pMutex->pOsalPortMutex == nullptr) {
        QJ_FAIL(kModule);
        return FALSE;
    }
    // A held semaphore is deleted once its holder has posted it, or by the holder itself.
    QJOSAL_OsPortMutexPend(pMutex->pOsalPortMutex, QJOSAL_INFINITE);
    const Boolean rval = QJOSAL_OSPortMutexDelete(pMutex->pOsalPortMutex);
    QJ_CHECK(kModule, rval, "rval");
    osalcmn::Locked lock;
    // The empty header returns the slot to QJOSAL_SemaCreate and makes mutexFromHandle refuse the
    // old handle until the slot is used again.
    pMutex->hdr = osal::ObjHeader{};
    pMutex->pOsalPortMutex = nullptr;
    if (QJ_CHECK(kModule, QJOSALStats.numMutexes > 0, "QJOSALStats.numMutexes > 0")) {
        --QJOSALStats.numMutexes;
    }
    return rval;
}

// Tries without waiting first, then lists the caller as a waiter and blocks for up to timeoutMs.
// File and line are those of the pend and become the owner record once the semaphore is taken.
Boolean _QJOSAL_SemaPend(QJOSAL_SemaHandle_t handle, uint32_t timeoutMs, const char* file, uint32_t line)
{
    using osalcmn::kModule;
    if (handle == nullptr) {
        QJ_FAIL(kModule);
        return FALSE;
    }
    osalcmn::MutexSlot* pMutex = osalcmn::mutexFromHandle(handle);
    if (pMutex == nullptr) {
        return FALSE;
    }
    osalcmn::TaskSlot* task = osalcmn::currentTask();
    // A mutex that is free (or the caller's) is taken at once; only a thread that has to wait
    // is listed for the deadlock report.
    if (QJOSAL_OsPortMutexTryPend(pMutex->pOsalPortMutex)) {
        osalcmn::noteOwner(pMutex, file, line, task);
        return TRUE;
    }
    // The entry lives on this stack frame, so it must be off the waiter list before the function
    // returns, on success and on timeout alike.
    osalcmn::WaiterEntry waiter{};
    waiter.file = file;
    waiter.line = line;
    waiter.task = task;
    {
        // The critical section covers the list change only and ends before the blocking wait; held
        // through it, it would shut out the other users of the section.
        osalcmn::Critical critical;
        QJDLL_PushBack(&pMutex->waiters, &waiter.listNode);
    }
    const Boolean taken = QJOSAL_OsPortMutexPend(pMutex->pOsalPortMutex, timeoutMs);
    if (taken) {
        osalcmn::noteOwner(pMutex, file, line, task);
    }
    osalcmn::Critical critical;
    QJDLL_NodeUnlist(&waiter.listNode);
    return taken;
}

// The owner record is not cleared, so it names the last taker and does not prove that the
// semaphore is held.
Boolean QJOSAL_SemaPost(QJOSAL_SemaHandle_t handle)
{
    if (handle == nullptr) {
        QJ_FAIL(osalcmn::kModule);
        return FALSE;
    }
    auto* pMutex = osalcmn::mutexFromHandle(handle);
    if (pMutex == nullptr) {
        return FALSE;
    }
    return QJOSAL_OsPortMutexPost(pMutex->pOsalPortMutex);
}

// Builds a message queue from a byte queue and a counting semaphore that counts the messages in
// it. The caller supplies messageArray with room for size pointers, from 1 up to
// QJOSAL_MAX_MESSAGES.
Boolean QJOSAL_QCreate(uint8_t size, void** messageArray, QJOSAL_QHandle_t* ppQ)
{
    using osalcmn::kModule;
    if (!QJ_CHECK(kModule, ppQ != nullptr, "ppQ")) {
        return FALSE;
    }
    *ppQ = nullptr;
    // The count is tested here without the lock as an early refusal; the slot search under the
    // lock has the final say.
    if (!QJ_CHECK(kModule, QJOSALStats.numQueues < QJOSAL_MAX_QUEUES, "QJOSALStats.numQueues < QJOSAL_MAX_QUEUES") ||
        !QJ_CHECK(kModule, size <= QJOSAL_MAX_MESSAGES, "size <= QJOSAL_MAX_MESSAGES") ||
        !QJ_CHECK(kModule, size >= 1 && messageArray != nullptr, "size >= 1 && pMsgArray")) {
        return FALSE;
    }
    osalcmn::Locked lock;
    osalcmn::QueueSlot* pQ = nullptr;
    uint16_t i = 0;
    for (; i < QJOSAL_MAX_QUEUES; ++i) {
        if (cmn.queues[i].hdr.id == 0) {
            pQ = &cmn.queues[i];
            break;
        }
    }
    if (!QJ_CHECK(kModule, i < QJOSAL_MAX_QUEUES && pQ, "(i < QJOSAL_MAX_QUEUES) && pQ")) {
        return FALSE;
    }
    // The byte queue is sized in bytes: 8 messages need 64 bytes with 8-byte pointers.
    if (!QJ_CHECK(kModule,
                  QJQCreate(&pQ->q, reinterpret_cast<uint8_t*>(messageArray), size * sizeof(void*),
                            QJQ_ReentrantWrites | QJQ_ReentrantReads),
                  "QJQCreate( &pQ->q, (uint8_t *)pMsgArray, size * sizeof( void* ), QJQ_ReentrantWrites | "
                  "QJQ_ReentrantReads )")) {
        return FALSE;
    }
    // On failure the byte queue is undone. The slot's id was never set, so the slot is still free.
    if (!QJOSAL_CntSemaCreate(0, QJOSAL_INFINITE, &pQ->cntSem)) {
        QJQDestroy(&pQ->q);
        return FALSE;
    }
    pQ->size = size;
    // The header is filled last; until then queueFromHandle refuses the slot.
    pQ->hdr.id = static_cast<uint16_t>(i + 1);
    pQ->hdr.check = osal::kCheckQueue;
    osal::countUp(QJOSALStats.numQueues, QJOSALStats.peakQueues);
    *ppQ = pQ;
    return TRUE;
}

// Posts and pends do not take the OSAL lock, so the caller must see to it that no thread still
// uses the queue or waits on it.
Boolean QJOSAL_QDelete(QJOSAL_QHandle_t handle)
{
    osalcmn::Locked lock;
    auto* pQ = osalcmn::queueFromHandle(handle);
    if (pQ == nullptr) {
        return FALSE;
    }
    QJQDestroy(&pQ->q);
    QJOSAL_CntSemaDelete(pQ->cntSem);
    *pQ = osalcmn::QueueSlot{};
    if (QJOSALStats.numQueues > 0) {
        --QJOSALStats.numQueues;
    }
    return TRUE;
}

// Queues the pointer itself, not what it points to, so the memory behind it must stay valid until
// the receiver is done with it.
Boolean QJOSAL_QPost(QJOSAL_QHandle_t handle, void* message)
{
    auto* pQ = osalcmn::queueFromHandle(handle);
    if (pQ == nullptr) {
        return FALSE;
    }
    // The queue's own writer semaphore serialises posts; taking it inside the critical section
    // would order the two locks against every path that holds the OSAL mutex and allocates.
    const uint32_t written = QJQWrite(&pQ->q, reinterpret_cast<const uint8_t*>(&message), sizeof message);
    // A write that does not fit returns FALSE and gives no signal, which keeps the semaphore count
    // from running ahead of the stored messages.
    if (written != sizeof message) {
        return FALSE;
    }
    QJOSAL_CntSemaSignal(pQ->cntSem, 1);
    return TRUE;
}

Boolean QJOSAL_QPend(QJOSAL_QHandle_t handle, uint32_t timeoutMs, void** ppMessage)
{
    auto* pQ = osalcmn::queueFromHandle(handle);
    if (pQ == nullptr || ppMessage == nullptr) {
        return FALSE;
    }
    // Each count taken stands for one complete message, because a post signals only after its
    // write. On timeout *ppMessage is left as it was.
    if (!QJOSAL_CntSemaWait(pQ->cntSem, timeoutMs)) {
        return FALSE;
    }
    // The read stands inside the check, so the macro has to evaluate its condition in every build.
    QJ_CHECK(osalcmn::kModule,
             sizeof(void*) == QJQRead(&pQ->q, reinterpret_cast<uint8_t*>(ppMessage), sizeof(void*)),
             "sizeof( void* ) == QJQRead( &pQ->q, (uint8_t *)ppMessage, sizeof( void* ) )");
    return TRUE;
}

// Polls with a wait of 1 ms, so an empty queue can delay the caller that long.
Boolean QJOSAL_QAccept(QJOSAL_QHandle_t handle, void** ppMessage)
{
    return QJOSAL_QPend(handle, 1, ppMessage);
}

uint16_t QJOSAL_QPendingMessages(QJOSAL_QHandle_t handle)
{
    auto* pQ = static_cast<osalcmn::QueueSlot*>(handle);
    if (pQ == nullptr || pQ->hdr.id == 0) {
        return 0;
    }
    // Converts bytes to messages: 24 readable bytes are 3 messages with 8-byte pointers. The
    // number may be out of date as soon as it is returned.
    return static_cast<uint16_t>(QJQGetReadReady(&pQ->q) / sizeof(void*));
}

const char* QJOSAL_GetPrioStr(uint32_t prio)
{
    static const char* const kNames[] = {"QJOSAL_PRIO_INVALID", "QJOSAL_PRIO_CRITICAL", "QJOSAL_PRIO_HIGH",
                                         "QJOSAL_PRIO_IA",      "QJOSAL_PRIO_MEDIUM",   "QJOSAL_PRIO_LOW",
                                         "QJOSAL_PRIO_BACKGND"};
    if (!QJ_CHECK(osalcmn::kModule, prio >= QJOSAL_PRIO_CRITICAL && prio <= QJOSAL_PRIO_BACKGND,
                  "( prio >= QJOSAL_PRIO_CRITICAL) && ( prio <= QJOSAL_PRIO_BACKGND)")) {
        return kNames[0];
    }
    // The priority is the index, so the order of the names must follow the numeric values, with 0
    // kept for the invalid one.
    return kNames[prio];
}

void QJOSAL_defaultPrinter(const char* text, uint32_t, void*, uint32_t, uint32_t, uint32_t, const char*, const char*,
                           uint32_t)
{
    // The text goes through "%s", so percent signs in it are printed and not read as formats.
    QJPRINTFEXT("%s", text);
}

// Sets or replaces the timer function and starts the timer task when there is none; NULL stops the
// task. A replacement does not signal the task, which picks it up at its next wake.
Boolean QJOSAL_SetTimer(QJOSAL_TimerFunc_t timerFunc)
{
    osalcmn::timerFunc.store(timerFunc);
    if (timerFunc == nullptr) {
        QJOSAL_TaskHandle_t handle = nullptr;
        {
            osalcmn::Locked lock;
            handle = cmn.timerTaskHandle;
            // Taken out under the lock so that only one caller stops the task. The stop itself
            // runs without the lock, since it joins the thread.
            cmn.timerTaskHandle = nullptr;
        }
        if (handle != nullptr) {
            osal::stopTask(handle, osalcmn::wakeTimerTask, nullptr);
        }
        return TRUE;
    }
    osalcmn::Locked lock;
    if (cmn.timerTaskHandle == nullptr) {
        // Cleared before the task is created; a flag left from the last stop would end the new
        // loop at its first test.
        osalcmn::timerTaskStop.store(false);
        QJOSAL_TaskInfo_t taskInfo = osal::taskInfo(QJOSAL_PRIO_HIGH, 3, "OSALTimer", false);
        QJ_CHECK(osalcmn::kModule, QJOSAL_TaskCreate(osalcmn::timerTaskMain, nullptr, &taskInfo, &cmn.timerTaskHandle),
                 "QJOSAL_TaskCreate( QJOSAL_TimerTask, NULL, &taskInfo, &QJOSALCmn.timerTaskHandle )");
    }
    return TRUE;
}

Boolean QJOSAL_KillTimer(void)
{
    return QJOSAL_SetTimer(nullptr);
}

// Makes the timer task run its function now and reckon the next expiry afresh, as is needed when
// an earlier timer has been started. Without the semaphore the result is FALSE.
Boolean QJOSAL_TimerSemaSignal(void)
{
    return cmn.timerSem != nullptr ? QJOSAL_CntSemaSignal(cmn.timerSem, 1) : FALSE;
}

} // extern "C"
