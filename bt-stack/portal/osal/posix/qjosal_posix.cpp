// POSIX port of the operating-system layer: threads, the port mutex behind binary semaphores,
// counting semaphores, the critical section and the clock.

#include <quenta/qjosal.h>
#include <quenta/qjosal_heap.h>
#include <quenta/qjosal_port.h>

#include "portal/osal/common/qjosal_internal.h"
#include "portal/osal/posix/qjclock_internal.h"
#include "quenta/base/qjcheck.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sched.h>
#include <linux/futex.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

extern "C" {
// The recursive mutexes' initial value, copied into new ones; not a lock itself.
const pthread_mutex_t rMutexInit = PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP;
// The plain mutexes' initial value; not a lock itself.
const pthread_mutex_t fMutexInit = PTHREAD_MUTEX_INITIALIZER;
QJOSAL_Stats_t QJOSALStats = {};
const int _fail_ = 0;
const uintptr_t QJOSALPortInfo = 0;
}

namespace quenta::osalport {
namespace {

constexpr uint8_t kModule = kModOsalPosix;

// How often a waiter for a lock tries it again before it sleeps.
constexpr uint32_t kLockSpins = 200;

inline void cpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

struct PortMutex {
    pthread_mutex_t mutex;          // recursive: the holder may pend again
    pthread_mutex_t conditionMutex; // guards timed waiters
    pthread_cond_t condition;       // signalled at a post while a timed waiter waits
    std::atomic<uint32_t> timedWaiters;
    // The holder and its number of holds: a post by any other thread is refused before it
    // reaches the mutex, and a deletion by the holder releases every hold.
    std::atomic<pthread_t> owner;
    uint32_t depth;
};

bool heldByCaller(const PortMutex* pMutex)
{
    return pthread_equal(pMutex->owner.load(), pthread_self()) != 0;
}

void noteTaken(PortMutex* pMutex)
{
    if (pMutex->depth++ == 0) {
        pMutex->owner.store(pthread_self());
    }
}

void releaseOnce(PortMutex* pMutex)
{
    if (--pMutex->depth == 0) {
        pMutex->owner.store(pthread_t{});
    }
    pthread_mutex_unlock(&pMutex->mutex);
}

// A counting semaphore on a futex word: taking a unit that is there and signalling a consumer
// that is not blocked cost no system call. Only a thread that finds no unit sleeps, counted in
// `waiters`; a signal wakes at most as many sleepers as it adds units.
struct CntSemSlot {
    osal::ObjHeader hdr;
    uint32_t maxCount;
    std::atomic<uint32_t> count;
    std::atomic<uint32_t> waiters;

    void reset(uint32_t initialCount, uint32_t maximum)
    {
        hdr = osal::ObjHeader{};
        maxCount = maximum;
        count.store(initialCount);
        waiters.store(0);
    }
};

bool takeUnit(CntSemSlot* pSem)
{
    uint32_t c = pSem->count.load();
    while (c > 0) {
        if (pSem->count.compare_exchange_weak(c, c - 1)) {
            return true;
        }
    }
    return false;
}

// Sleeps while the count is 0, at most `timeout` when given. The waiter counts itself before the
// kernel looks at the count, and a signaller raises the count before it looks at the waiters:
// either the signaller sees the waiter and wakes it, or the kernel sees the raised count and
// does not put the waiter to sleep. Waking is no promise of a unit: the caller tries again.
void sleepWhileEmpty(CntSemSlot* pSem, const timespec* timeout)
{
    pSem->waiters.fetch_add(1);
    syscall(SYS_futex, &pSem->count, FUTEX_WAIT_PRIVATE, 0u, timeout, nullptr, 0);
    pSem->waiters.fetch_sub(1);
}

void wakeSleepers(CntSemSlot* pSem, uint32_t most)
{
    const uint32_t sleeping = pSem->waiters.load();
    if (sleeping > 0 && most > 0) {
        const uint32_t n = std::min({most, sleeping, static_cast<uint32_t>(INT32_MAX)});
        syscall(SYS_futex, &pSem->count, FUTEX_WAKE_PRIVATE, static_cast<int>(n), nullptr, nullptr, 0);
    }
}

struct PortTaskSlot {
    osal::ObjHeader hdr;
    QJOSAL_TaskFunc_t func;
    void* arg;
    QJOSAL_TaskInfo_t info;
    Boolean created;
    Boolean started;
    uint32_t requestedStackSize;
    uint32_t actualStackSizeBytes;
    pthread_t hThread;
    pthread_attr_t attr;
};

struct PortState {
    std::atomic<uint64_t> startTime{0};
    // The OS layer's own lock (recursive): the task and object slots (running flags, stack bounds, port handles)
    // and the statistics. Taken by every thread that creates or deletes a task, semaphore or queue, and by each
    // task as it starts and ends.
    pthread_mutex_t osalMutex = PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP;
    // Not a lock: made at the start and deleted at the stop; nothing waits on it (a delay of 0 yields).
    QJOSAL_CntSemaHandle_t delay0Sem = nullptr;
    // The process-wide critical section (QJOSAL_EnterCritical, recursive); taken by any thread for a few
    // instructions, and no other lock is taken under it.
    pthread_mutex_t csMutex = PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP;
    CntSemSlot sems[QJOSAL_MAX_CNTSEMS] = {};
    PortTaskSlot tasks[QJOSAL_MAX_TASKS] = {};
    int useCount = 0;
};

PortState port;

struct Locked {
    Locked() { pthread_mutex_lock(&port.osalMutex); }
    ~Locked() { pthread_mutex_unlock(&port.osalMutex); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;
};

void* threadStart(void* arg)
{
    auto* pTaskSlot = static_cast<PortTaskSlot*>(arg);
    if (!QJ_CHECK(kModule, pTaskSlot != nullptr, "pTaskSlot != NULL")) {
        return nullptr;
    }
    char name[sizeof pTaskSlot->info.name];
    {
        Locked lock;
        QJ_CHECK(kModule, pTaskSlot->hdr.check == osal::kCheckTask, "(pTaskSlot)->hdr.check == 0x040");
        QJ_CHECK(kModule, pTaskSlot->hdr.id != 0, "pTaskSlot->hdr.id != 0");
        pTaskSlot->started = TRUE;
        std::memcpy(name, pTaskSlot->info.name, sizeof name);
    }
    prctl(PR_SET_NAME, name, 0, 0, 0);
    QJLOG_Log(QJLOG_LEVEL_VERBOSE, kModule, __FILE__, __func__, __LINE__,
              "qjosal_ThreadTask(): Task %s about to be executed.", name);
    // The creator's table entry is complete once it has released the OSAL mutex.
    pTaskSlot->func(pTaskSlot->arg);
    QJLOG_Log(QJLOG_LEVEL_INFO, kModule, __FILE__, __func__, __LINE__, "Task %s has exited!", name);
    return nullptr;
}

uint32_t translateStackSize(uint32_t stackClass)
{
    if (stackClass < sizeof osal::kStackSizes / sizeof osal::kStackSizes[0]) {
        return osal::kStackSizes[stackClass];
    }
    QJ_FAIL(kModule);
    return 0;
}

bool setThreadAttributes(pthread_attr_t* attr, uint32_t stackSize)
{
    // Every thread is joinable: the library ends its threads by asking them and joining them,
    // and a thread that ends itself detaches on the way out.
    bool ok = QJ_CHECK(kModule, pthread_attr_init(attr) == 0, "EOK == pthread_attr_init (thread_attr)");
    ok = QJ_CHECK(kModule, pthread_attr_setdetachstate(attr, PTHREAD_CREATE_JOINABLE) == 0,
                  "EOK == pthread_attr_setdetachstate (thread_attr, PTHREAD_CREATE_JOINABLE)") && ok;
    ok = QJ_CHECK(kModule, pthread_attr_setscope(attr, PTHREAD_SCOPE_SYSTEM) == 0,
                  "EOK == pthread_attr_setscope (thread_attr, PTHREAD_SCOPE_SYSTEM)") && ok;
    ok = QJ_CHECK(kModule, pthread_attr_setstacksize(attr, stackSize) == 0,
                  "EOK == pthread_attr_setstacksize (thread_attr, stack_size)") && ok;
    return ok;
}

CntSemSlot* semFromHandle(QJOSAL_CntSemaHandle_t handle)
{
    auto* pSem = static_cast<CntSemSlot*>(handle);
    if (!QJ_CHECK(kModule, pSem != nullptr && pSem->hdr.check == osal::kCheckCntSem, "(pSem)->hdr.check == 0x030")) {
        return nullptr;
    }
    return pSem;
}

} // namespace
} // namespace quenta::osalport

namespace quenta::osal {

using osalport::port;

pthread_mutex_t& osalMutex()
{
    return port.osalMutex;
}

uint64_t startTimeMs()
{
    return port.startTime.load();
}

Boolean cntSemaWaitForever(QJOSAL_CntSemaHandle_t handle)
{
    auto* pSem = osalport::semFromHandle(handle);
    if (pSem == nullptr) {
        return FALSE;
    }
    while (!osalport::takeUnit(pSem)) {
        osalport::sleepWhileEmpty(pSem, nullptr);
    }
    return TRUE;
}

namespace {

// Takes a unit of the semaphore, sleeping while `leftMs()` (the milliseconds still to wait) is
// above 0.
template <typename Left>
Boolean takeUnitWithin(QJOSAL_CntSemaHandle_t handle, Left leftMs)
{
    auto* pSem = osalport::semFromHandle(handle);
    if (pSem == nullptr) {
        return FALSE;
    }
    for (;;) {
        if (osalport::takeUnit(pSem)) {
            return TRUE;
        }
        const uint64_t left = leftMs();
        if (left == 0) {
            return FALSE;
        }
        const timespec sleep = clock::sleepBefore(left);
        osalport::sleepWhileEmpty(pSem, &sleep);
    }
}

} // namespace

Boolean cntSemaWaitFor(QJOSAL_CntSemaHandle_t handle, uint32_t timeoutMs)
{
    const uint64_t deadline = clock::nowMs() + timeoutMs;
    return takeUnitWithin(handle, [deadline] {
        const uint64_t now = clock::nowMs();
        return now >= deadline ? uint64_t{0} : deadline - now;
    });
}

Boolean cntSemaWaitUntil(QJOSAL_CntSemaHandle_t handle, uint32_t timeMs)
{
    return takeUnitWithin(handle, [timeMs] {
        const int32_t left = static_cast<int32_t>(timeMs - QJOSAL_Time());
        return left > 0 ? static_cast<uint64_t>(left) : uint64_t{0};
    });
}

} // namespace quenta::osal

void quenta::osal::detachOwnThread(void* pPortTask)
{
    auto* pTaskSlot = static_cast<osalport::PortTaskSlot*>(pPortTask);
    osalport::Locked lock;
    if (pTaskSlot == nullptr || pTaskSlot->hdr.id == 0) {
        return;
    }
    pTaskSlot->hdr.id = 0;
    if (QJOSALStats.numTasks > 0) {
        --QJOSALStats.numTasks;
    }
    pthread_attr_destroy(&pTaskSlot->attr);
    pthread_detach(pTaskSlot->hThread);
}

using namespace quenta;
using osalport::port;

extern "C" {

Boolean QJOSAL_OSPortInit(void)
{
    pthread_mutex_lock(&port.osalMutex);
    if (port.useCount++ > 0) {
        pthread_mutex_unlock(&port.osalMutex);
        return TRUE;
    }
    pthread_mutex_unlock(&port.osalMutex);
    QJOSALStats = QJOSAL_Stats_t{};
    for (auto& slot : port.sems) {
        slot.reset(0, 0);
    }
    for (auto& slot : port.tasks) {
        slot = osalport::PortTaskSlot{};
    }
    QJOSAL_CntSemaCreate(0, QJOSAL_INFINITE, &port.delay0Sem);
    pthread_mutex_lock(&port.osalMutex);
    port.startTime.store(clock::nowMs());
    QJLOG_Log(QJLOG_LEVEL_INFO, osalport::kModule, __FILE__, __func__, __LINE__, "QJOSAL.startTime (unsigned) = %u",
              static_cast<unsigned>(port.startTime.load()));
    srand(static_cast<unsigned>(port.startTime.load()));
    pthread_mutex_unlock(&port.osalMutex);
    return TRUE;
}

void QJOSAL_OSPortQuit(void)
{
    pthread_mutex_lock(&port.osalMutex);
    if (port.useCount == 0 || --port.useCount > 0) {
        pthread_mutex_unlock(&port.osalMutex);
        return;
    }
    pthread_mutex_unlock(&port.osalMutex);
    // Nobody may be inside the critical section any more.
    pthread_mutex_lock(&port.csMutex);
    pthread_mutex_unlock(&port.csMutex);
    QJOSAL_CntSemaDelete(port.delay0Sem);
    port.delay0Sem = nullptr;
}

int QJOSAL_OSPortTranslatePrio(uint32_t prio)
{
    static const int kOsPrio[] = {-1, 15, 14, 13, 11, 4, 2};
    return prio <= QJOSAL_PRIO_BACKGND ? kOsPrio[prio] : -1;
}

void* QJOSAL_OSPortTaskCreate(QJOSAL_TaskFunc_t pTaskFunc, void* arg, const QJOSAL_TaskInfo_t* pTaskInfo,
                              void** pStackAddr, uint32_t* pRequestedStackSize)
{
    using osalport::kModule;
    osalport::Locked lock;
    if (!QJ_CHECK(kModule, pTaskFunc != nullptr, "pTaskFunc != NULL") ||
        !QJ_CHECK(kModule, pTaskInfo != nullptr, "pTaskInfo != NULL") ||
        !QJ_CHECK(kModule, pTaskInfo->prio >= QJOSAL_PRIO_CRITICAL && pTaskInfo->prio <= QJOSAL_PRIO_BACKGND,
                  "( pTaskInfo->prio >= QJOSAL_PRIO_CRITICAL) && ( pTaskInfo->prio <= QJOSAL_PRIO_BACKGND)") ||
        !QJ_CHECK(kModule, QJOSALStats.numTasks < QJOSAL_MAX_TASKS, "QJOSALStats.numTasks < QJOSAL_MAX_TASKS")) {
        return nullptr;
    }
    osalport::PortTaskSlot* pTaskSlot = nullptr;
    uint16_t index = 0;
    for (; index < QJOSAL_MAX_TASKS; ++index) {
        if (port.tasks[index].hdr.id == 0) {
            pTaskSlot = &port.tasks[index];
            break;
        }
    }
    if (!QJ_CHECK(kModule, pTaskSlot != nullptr, "NULL != pTaskSlot")) {
        return nullptr;
    }
    *pTaskSlot = osalport::PortTaskSlot{};
    pTaskSlot->hdr.id = static_cast<uint16_t>(index + 1);
    pTaskSlot->hdr.check = osal::kCheckTask;
    pTaskSlot->created = TRUE;
    pTaskSlot->func = pTaskFunc;
    pTaskSlot->arg = arg;
    pTaskSlot->info = *pTaskInfo;
    pTaskSlot->requestedStackSize = osalport::translateStackSize(pTaskInfo->stackSize);
    pTaskSlot->actualStackSizeBytes = std::max(pTaskSlot->requestedStackSize, osal::kMinThreadStack);
    QJ_CHECK(kModule, pTaskSlot->requestedStackSize >= 300, "stack_size >= 300");
    osalport::setThreadAttributes(&pTaskSlot->attr, pTaskSlot->actualStackSizeBytes);
    const int rc = pthread_create(&pTaskSlot->hThread, &pTaskSlot->attr, osalport::threadStart, pTaskSlot);
    if (rc != 0) {
        if (rc == EPERM) {
            QJPRINTFEXT("%s", "No permission to set scheduling policy. Aborting.\n");
        }
        QJ_FAIL(kModule);
        pthread_attr_destroy(&pTaskSlot->attr);
        *pTaskSlot = osalport::PortTaskSlot{};
        return nullptr;
    }
    // Named by its creator as well as by itself, so that the name is there when the creator goes
    // on: a thread listing made right after the start sees every thread under its own name.
    char threadName[16] = {};
    static_assert(sizeof pTaskSlot->info.name >= sizeof threadName - 1, "a task name fills a thread name");
    std::memcpy(threadName, pTaskSlot->info.name, sizeof threadName - 1);
    pthread_setname_np(pTaskSlot->hThread, threadName);
    osal::countUp(QJOSALStats.numTasks, QJOSALStats.peakTasks);
    if (pStackAddr != nullptr) {
        *pStackAddr = nullptr;
    }
    if (pRequestedStackSize != nullptr) {
        *pRequestedStackSize = pTaskSlot->requestedStackSize;
    }
    return pTaskSlot;
}

Boolean QJOSAL_OSPortTaskDelete(void* pPortTask, Boolean ownThread)
{
    using osalport::kModule;
    auto* pTaskSlot = static_cast<osalport::PortTaskSlot*>(pPortTask);
    pthread_mutex_lock(&port.osalMutex);
    if (pTaskSlot == nullptr || pTaskSlot->hdr.id == 0) {
        pthread_mutex_unlock(&port.osalMutex);
        return TRUE;
    }
    QJ_CHECK(kModule, pTaskSlot->hdr.id - 1u < QJOSAL_MAX_TASKS, "pTaskSlot->hdr.id - 1 < QJOSAL_MAX_TASKS");
    const pthread_t thread = pTaskSlot->hThread;
    if (ownThread) {
        // Nobody will join a thread that ends itself.
        pTaskSlot->hdr.id = 0;
        if (QJOSALStats.numTasks > 0) {
            --QJOSALStats.numTasks;
        }
        pthread_attr_destroy(&pTaskSlot->attr);
        pthread_detach(thread);
        pthread_mutex_unlock(&port.osalMutex);
        pthread_exit(nullptr);
    }
    pthread_mutex_unlock(&port.osalMutex);
    // The task has been asked to end; it returns from its function and its thread ends. The slot
    // stays taken until then, so the thread never finds it reused.
    QJ_CHECK(kModule, pthread_join(thread, nullptr) == 0, "EOK == pthread_join( pTaskSlot->hThread, NULL )");
    osalport::Locked lock;
    QJ_CHECK(kModule, pthread_attr_destroy(&pTaskSlot->attr) == 0, "EOK == pthread_attr_destroy( &pTaskSlot->attr )");
    pTaskSlot->hdr.id = 0;
    if (QJOSALStats.numTasks > 0) {
        --QJOSALStats.numTasks;
    }
    return TRUE;
}

Boolean QJOSAL_OSPortIsCurrentTask(void* pPortTask)
{
    auto* pTaskSlot = static_cast<osalport::PortTaskSlot*>(pPortTask);
    osalport::Locked lock;
    return (pTaskSlot != nullptr && pTaskSlot->hdr.id != 0 && pthread_equal(pTaskSlot->hThread, pthread_self()))
               ? TRUE
               : FALSE;
}

void* QJOSAL_OSPortMutexCreate(void)
{
    auto* pMutex = static_cast<osalport::PortMutex*>(QJOSAL_Malloc(sizeof(osalport::PortMutex)));
    if (pMutex == nullptr) {
        return nullptr;
    }
    pMutex->mutex = rMutexInit;
    pMutex->conditionMutex = fMutexInit;
    pMutex->owner.store(pthread_t{});
    pMutex->depth = 0;
    pMutex->timedWaiters.store(0);
    clock::initCondition(&pMutex->condition);
    return pMutex;
}

Boolean QJOSAL_OSPortMutexDelete(void* pPortMutex)
{
    using osalport::kModule;
    auto* pMutex = static_cast<osalport::PortMutex*>(pPortMutex);
    if (pMutex == nullptr) {
        return FALSE;
    }
    QJ_CHECK(kModule, osalport::heldByCaller(pMutex), "EOK == pthread_mutex_unlock( &pMutex->mutex )");
    while (osalport::heldByCaller(pMutex)) {
        osalport::releaseOnce(pMutex);
    }
    pthread_mutex_lock(&pMutex->conditionMutex);
    pthread_cond_broadcast(&pMutex->condition);
    pthread_mutex_unlock(&pMutex->conditionMutex);
    pthread_cond_destroy(&pMutex->condition);
    pthread_mutex_destroy(&pMutex->mutex);
    pthread_mutex_destroy(&pMutex->conditionMutex);
    QJ_CHECK(kModule, QJOSAL_Free(pMutex), "QJOSAL_Free( pMutex )");
    return TRUE;
}

Boolean QJOSAL_OsPortMutexTryPend(void* pPortMutex)
{
    auto* pMutex = static_cast<osalport::PortMutex*>(pPortMutex);
    if (pMutex == nullptr || pthread_mutex_trylock(&pMutex->mutex) != 0) {
        return FALSE;
    }
    osalport::noteTaken(pMutex);
    return TRUE;
}

Boolean QJOSAL_OsPortMutexPend(void* pPortMutex, uint32_t timeoutMs)
{
    auto* pMutex = static_cast<osalport::PortMutex*>(pPortMutex);
    if (pMutex == nullptr) {
        return FALSE;
    }
    if (timeoutMs == QJOSAL_INFINITE) {
        // The library's locks are held for a few hundred instructions: a waiter that spins a
        // little is usually let in without either thread sleeping.
        for (uint32_t spin = 0; spin < osalport::kLockSpins; ++spin) {
            if (pthread_mutex_trylock(&pMutex->mutex) == 0) {
                osalport::noteTaken(pMutex);
                return TRUE;
            }
            osalport::cpuRelax();
        }
        if (pthread_mutex_lock(&pMutex->mutex) != 0) {
            return FALSE;
        }
        osalport::noteTaken(pMutex);
        return TRUE;
    }
    pthread_mutex_lock(&pMutex->conditionMutex);
    pMutex->timedWaiters.fetch_add(1);
    bool taken = pthread_mutex_trylock(&pMutex->mutex) == 0;
    if (!taken) {
        const uint64_t deadline = clock::nowMs() + timeoutMs;
        for (;;) {
            const int rc = clock::waitUntil(&pMutex->condition, &pMutex->conditionMutex, deadline);
            taken = pthread_mutex_trylock(&pMutex->mutex) == 0;
            if (taken || rc != 0) {
                if (!taken && rc != ETIMEDOUT) {
                    QJLOG_Log(QJLOG_LEVEL_ERROR, osalport::kModule, __FILE__, __func__, __LINE__,
                              "Error waiting to lock");
                }
                break;
            }
        }
    }
    pMutex->timedWaiters.fetch_sub(1);
    pthread_mutex_unlock(&pMutex->conditionMutex);
    if (taken) {
        osalport::noteTaken(pMutex);
    }
    return taken ? TRUE : FALSE;
}

Boolean QJOSAL_OsPortMutexPost(void* pPortMutex)
{
    auto* pMutex = static_cast<osalport::PortMutex*>(pPortMutex);
    if (pMutex == nullptr) {
        return FALSE;
    }
    if (!osalport::heldByCaller(pMutex)) {
        return FALSE;
    }
    osalport::releaseOnce(pMutex);
    // A timed waiter counts itself (a read-modify-write) before it tries the mutex, and this
    // read-modify-write of the count comes after the release: either the waiter's try finds the
    // mutex free, or it is woken here.
    if (pMutex->timedWaiters.fetch_add(0) > 0) {
        pthread_mutex_lock(&pMutex->conditionMutex);
        pthread_cond_broadcast(&pMutex->condition);
        pthread_mutex_unlock(&pMutex->conditionMutex);
    }
    return TRUE;
}

Boolean QJOSAL_CntSemaCreate(uint32_t initialCount, uint32_t maxCount, QJOSAL_CntSemaHandle_t* pId)
{
    using osalport::kModule;
    if (!QJ_CHECK(kModule, pId != nullptr, "NULL != pId")) {
        return FALSE;
    }
    *pId = nullptr;
    osalport::Locked lock;
    if (!QJ_CHECK(kModule, QJOSALStats.numSems < QJOSAL_MAX_CNTSEMS, "QJOSALStats.numSems < QJOSAL_MAX_CNTSEMS")) {
        return FALSE;
    }
    osalport::CntSemSlot* pSem = nullptr;
    uint16_t index = 0;
    for (; index < QJOSAL_MAX_CNTSEMS; ++index) {
        if (port.sems[index].hdr.id == 0) {
            pSem = &port.sems[index];
            break;
        }
    }
    if (!QJ_CHECK(kModule, pSem != nullptr, "pSem != NULL")) {
        return FALSE;
    }
    pSem->reset(initialCount, maxCount);
    pSem->hdr.id = static_cast<uint16_t>(index + 1);
    pSem->hdr.check = osal::kCheckCntSem;
    osal::countUp(QJOSALStats.numSems, QJOSALStats.peakSems);
    *pId = pSem;
    return TRUE;
}

Boolean QJOSAL_CntSemaDelete(QJOSAL_CntSemaHandle_t handle)
{
    using osalport::kModule;
    osalport::Locked lock;
    auto* pSem = osalport::semFromHandle(handle);
    if (pSem == nullptr) {
        return FALSE;
    }
    pSem->hdr = osal::ObjHeader{};
    osalport::wakeSleepers(pSem, UINT32_MAX);
    if (QJ_CHECK(kModule, QJOSALStats.numSems > 0, "QJOSALStats.numSems > 0")) {
        --QJOSALStats.numSems;
    }
    return TRUE;
}

Boolean QJOSAL_CntSemaSignal(QJOSAL_CntSemaHandle_t handle, uint32_t numSignals)
{
    auto* pSem = osalport::semFromHandle(handle);
    if (pSem == nullptr) {
        return FALSE;
    }
    uint32_t c = pSem->count.load();
    uint32_t added = 0;
    do {
        added = numSignals;
        if (pSem->maxCount != QJOSAL_INFINITE && c + added > pSem->maxCount) {
            added = pSem->maxCount > c ? pSem->maxCount - c : 0;
        }
    } while (added > 0 && !pSem->count.compare_exchange_weak(c, c + added));
    osalport::wakeSleepers(pSem, added);
    return TRUE;
}

Boolean QJOSAL_CntSemaWait(QJOSAL_CntSemaHandle_t handle, uint32_t timeoutMs)
{
    return timeoutMs == QJOSAL_INFINITE ? osal::cntSemaWaitForever(handle) : osal::cntSemaWaitFor(handle, timeoutMs);
}

void QJOSAL_EnterCritical(void)
{
    QJ_CHECK(osalport::kModule, pthread_mutex_lock(&port.csMutex) == 0, "EOK == pthread_mutex_lock( &QJOSAL.cs_mutex )");
}

void QJOSAL_ExitCritical(void)
{
    QJ_CHECK(osalport::kModule, pthread_mutex_unlock(&port.csMutex) == 0,
             "EOK == pthread_mutex_unlock( &QJOSAL.cs_mutex )");
}

Boolean QJOSAL_LockOsalMutex(void)
{
    return pthread_mutex_lock(&port.osalMutex) == 0 ? TRUE : FALSE;
}

Boolean QJOSAL_UnlockOsalMutex(void)
{
    return pthread_mutex_unlock(&port.osalMutex) == 0 ? TRUE : FALSE;
}

uint32_t QJOSAL_Time(void)
{
    return static_cast<uint32_t>(clock::nowMs() - port.startTime.load());
}

uint32_t QJOSAL_TimeUs(void)
{
    return static_cast<uint32_t>(clock::nowUs() - port.startTime.load() * 1000u);
}

int QJOSAL_Random(void)
{
    return rand();
}

void QJOSAL_TaskDelay(uint32_t ms)
{
    if (ms == 0) {
        sched_yield();
        return;
    }
    clock::pause(ms);
}

} // extern "C"
