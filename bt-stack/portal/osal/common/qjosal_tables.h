#pragma once

// The tables of the operating-system layer's common part (tasks, binary semaphores, message
// queues) and its two locks, shared by the layer's objects and by its reports.

#include <quenta/qjdll.h>
#include <quenta/qjosal.h>
#include <quenta/qjq.h>

#include "portal/osal/common/qjosal_internal.h"
#include "quenta/base/qjcheck.h"

#include <pthread.h>

namespace quenta::osalcmn {

constexpr uint8_t kModule = kModOsal;

struct TaskSlot {
    QJDLL_Node_t listNode; // first: the lists hold task slots by this node
    uint32_t chk;
    QJOSAL_TaskFunc_t func;
    void* arg;
    TaskSlot* handle;
    QJOSAL_TaskInfo_t info; // after creation stackSize holds the requested size in bytes
    Boolean inUse;
    Boolean running;
    uintptr_t stackLow;
    uintptr_t stackHigh;
    void* pOsPortHandle; // NULL once the task is deleted or being stopped
};

struct WaiterEntry {
    QJDLL_Node_t listNode;
    const char* file;
    uint32_t line;
    TaskSlot* task;
};

// The owner fields are written by the taking thread without the critical section (an untaken
// mutex is taken without any bookkeeping but these stores) and read by the deadlock report:
// they are accessed atomically, each on its own.
struct MutexSlot {
    osal::ObjHeader hdr;
    void* pOsalPortMutex;
    QJDLL_t waiters;
    const char* ownerFile;
    uint32_t ownerLine;
    TaskSlot* ownerTask;
};

template <typename T>
T loadOwner(const T& field)
{
    return __atomic_load_n(&field, __ATOMIC_RELAXED);
}

struct QueueSlot {
    osal::ObjHeader hdr;
    QJQ_t q;
    // Not a lock: counts the queue's messages; a pending reader waits on it, a poster signals it.
    QJOSAL_CntSemaHandle_t cntSem;
    uint8_t size;
};

struct CommonState {
    QueueSlot queues[QJOSAL_MAX_QUEUES];
    QJOSAL_TaskHandle_t timerTaskHandle;
    // Not a lock: wakes the timer task ("OSALTimer") when a timer is set or killed.
    QJOSAL_CntSemaHandle_t timerSem;
    Boolean stackGrowsUp;
    QJDLL_t freeTasks;
    QJDLL_t usedTasks;
    TaskSlot tasks[QJOSAL_MAX_TASKS];
    MutexSlot mutexes[QJOSAL_MAX_MUTEXES];
    int useCount;
};

extern CommonState cmn;

// Holds the layer's recursive lock over its tables (osal::osalMutex) for a scope.
struct Locked {
    Locked() { pthread_mutex_lock(&osal::osalMutex()); }
    ~Locked() { pthread_mutex_unlock(&osal::osalMutex()); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;
};

// Holds the layer's critical section for a scope.
struct Critical {
    Critical() { QJOSAL_EnterCritical(); }
    ~Critical() { QJOSAL_ExitCritical(); }
    Critical(const Critical&) = delete;
    Critical& operator=(const Critical&) = delete;
};

} // namespace quenta::osalcmn
