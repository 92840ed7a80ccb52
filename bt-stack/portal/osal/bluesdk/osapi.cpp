// The stack kit's place to run and its locks: each run of the kit's event manager is one job on
// job queue 2, held back by a start gate until the manager has registered its handlers; the stack
// lock serialises everything that touches the kit and reports a suspected deadlock.

#include <stackkit/evm.h>
#include <stackkit/osapi.h>

#include <quenta/qjjobqueue.h>
#include <quenta/qjosal.h>
#include <quenta/qjosal_heap.h>
#include <quenta/qjtime.h>

#include "quenta/base/qjcheck.h"

#include <atomic>

namespace quenta::osapi {
namespace {

constexpr uint32_t kStackQueue = 2;
constexpr uint32_t kStackJobs = 3;
constexpr uint32_t kStackLockAttemptMs = 5000;
constexpr U32 kMaxTimerMs = 0x800000;
constexpr uint32_t kStopPollMs = 50;

struct OsApiState {
    std::atomic<bool> running{false};
    uint32_t randomState = 0;
    // The kit's stack lock (OS_LockStack): the kit's state. Taken by the kit's runs ("JobQ3"), the API calls and
    // the services' jobs that call the kit.
    QJOSAL_SemaHandle_t stackMux = nullptr;
    // The hardware lock (OS_StopHardware to OS_ResumeHardware): keeps the transport still; taken by the kit's
    // runs and the transport's jobs, counted per thread.
    QJOSAL_SemaHandle_t btHwMux = nullptr;
    // The kit's event manager lock (OS_LockEvm): taken wherever the kit asks for it, by its runs and the calls
    // into it.
    QJOSAL_SemaHandle_t evmMux = nullptr;
    // The start gate: a counting semaphore rather than a lock, so that any thread may open it
    // (a stop of a start that never got to OS_StartProcessing).
    QJOSAL_CntSemaHandle_t qjInitDoneMux = nullptr;
    std::atomic<bool> gateOpened{false};
    // Touched only by the stack runs, all on job queue 2.
    bool gatePassed = false;
    std::atomic<uint8_t> timerId{QJTIME_INVALID_ID};
    U32 maxTimerDuration = 0;
    std::atomic<OsTimerNotify> timerFunc{nullptr};
    QJJOBQ_Allocator_t allocator{};
    QJJOBQ_Job_t jobs[kStackJobs]{};
};

OsApiState qjosapi;
std::atomic<int> useCount{0};

// How often this thread holds the stack lock and the hardware lock. The locks are taken only
// while the stack runs, and a release must match the take even when the stack stopped running in
// between (a stop while a transport job held the hardware lock): a release that skipped its post
// would leave the lock held, and its deletion at the stop would wait for ever.
thread_local unsigned stackLockHeld = 0;
thread_local unsigned hardwareLockHeld = 0;

void resetState()
{
    qjosapi.running = false;
    qjosapi.randomState = 0;
    qjosapi.stackMux = nullptr;
    qjosapi.btHwMux = nullptr;
    qjosapi.evmMux = nullptr;
    qjosapi.qjInitDoneMux = nullptr;
    qjosapi.gateOpened = false;
    qjosapi.gatePassed = false;
    qjosapi.timerId = QJTIME_INVALID_ID;
    qjosapi.maxTimerDuration = 0;
    qjosapi.timerFunc = nullptr;
    qjosapi.allocator = QJJOBQ_Allocator_t{};
    for (auto& job : qjosapi.jobs) {
        job = QJJOBQ_Job_t{};
    }
}

void timerFired(uint32_t /*context*/, uint32_t /*argument*/)
{
    const OsTimerNotify function = qjosapi.timerFunc.load();
    if (QJ_CHECK(kModOsApi, function != nullptr, "qjosapi.timerFunc")) {
        function();
    }
}

Boolean stackThread(void* /*param*/)
{
    if (useCount.load() < 1) {
        qjosapi.running = false;
        return FALSE;
    }
    if (!qjosapi.gatePassed) {
        QJOSAL_CntSemaWait(qjosapi.qjInitDoneMux, QJOSAL_INFINITE);
        qjosapi.gatePassed = true;
        // A stop opened the gate: the kit's work is not started any more.
        if (useCount.load() < 1) {
            qjosapi.running = false;
            return FALSE;
        }
    }
    EVM_Process();
    return FALSE;
}

void deleteSema(QJOSAL_SemaHandle_t& handle)
{
    if (handle != nullptr) {
        QJOSAL_SemaDelete(handle);
        handle = nullptr;
    }
}

bool openGate()
{
    bool closed = false;
    if (!qjosapi.gateOpened.compare_exchange_strong(closed, true)) {
        return true;
    }
    return QJOSAL_CntSemaSignal(qjosapi.qjInitDoneMux, 1) != FALSE;
}

} // namespace
} // namespace quenta::osapi

using namespace quenta;
using namespace quenta::osapi;

extern "C" {

BOOL OS_Init(void)
{
    if (useCount.fetch_add(1) + 1 > 1) {
        return TRUE;
    }
    resetState();
    qjosapi.timerId = QJTIME_TimerRegister(timerFired, 0);
    QJ_CHECK(kModOsApi, QJTIME_INVALID_ID != qjosapi.timerId, "QJTIME_INVALID_ID != qjosapi.timerId");
    qjosapi.randomState = static_cast<uint32_t>(QJOSAL_Random());
    QJJOBQ_Init();
    QJJOBQ_InitAllocator(&qjosapi.allocator, kStackQueue, qjosapi.jobs, kStackJobs);

    QJ_CHECK(kModOsApi, QJOSAL_SemaCreate(&qjosapi.stackMux), "QJOSAL_SemaCreate( &qjosapi.stackMux )");
    QJ_CHECK(kModOsApi, QJOSAL_SemaCreate(&qjosapi.btHwMux), "QJOSAL_SemaCreate( &qjosapi.btHwMux )");
    QJ_CHECK(kModOsApi, QJOSAL_SemaCreate(&qjosapi.evmMux), "QJOSAL_SemaCreate( &qjosapi.evmMux )");
    qjosapi.gatePassed = false;
    // Created closed: the first stack run waits at it until OS_StartProcessing.
    QJ_CHECK(kModOsApi, QJOSAL_CntSemaCreate(0, 1, &qjosapi.qjInitDoneMux),
             "QJOSAL_CntSemaCreate( 0, 1, &qjosapi.qjInitDoneMux )");
    if (qjosapi.stackMux == nullptr || qjosapi.evmMux == nullptr || qjosapi.btHwMux == nullptr ||
        qjosapi.qjInitDoneMux == nullptr) {
        OS_Deinit();
        return FALSE;
    }
    qjosapi.running = true;
    qjosapi.maxTimerDuration = kMaxTimerMs;
    if (!EVM_Init()) {
        QJLOG_Log(QJLOG_LEVEL_ERROR, kModOsApi, __FILE__, __func__, __LINE__,
                  "EVM_Init() failed (likely due to radio init error), quit immediately");
        return FALSE;
    }
    OS_NotifyEvm();
    return TRUE;
}

BOOL OS_StartProcessing(void)
{
    return QJ_CHECK(kModOsApi, openGate(), "QJOSAL_CntSemaSignal( qjosapi.qjInitDoneMux, 1 )") ? TRUE : FALSE;
}

void OS_NotifyEvm(void)
{
    if (qjosapi.running) {
        // With all job records pending, a run is coming anyway and will see this work too.
        QJJOBQ_QueueJob(&qjosapi.allocator, 0, stackThread, nullptr);
    }
}

void OS_Deinit(void)
{
    if (useCount.load() < 1) {
        QJLOG_Log(QJLOG_LEVEL_WARNING, kModOsApi, __FILE__, __func__, __LINE__,
                  "OS_Deinit called more times than OS_Init was called.");
        return;
    }
    if (useCount.fetch_sub(1) - 1 > 0) {
        return;
    }
    if (qjosapi.running) {
        // A stop before the gate was opened would leave the first run waiting at it for ever.
        openGate();
        while (qjosapi.running) {
            OS_NotifyEvm();
            QJOSAL_TaskDelay(kStopPollMs);
        }
        // Only now that no stack run is left, which may still set the kit's timer, the timer goes.
        OS_LockEvm();
        OS_CancelTimer();
        QJTIME_TimerDeRegister(qjosapi.timerId);
        qjosapi.timerId = QJTIME_INVALID_ID;
        OS_UnlockEvm();
        EVM_Deinit();
    } else if (qjosapi.timerId != QJTIME_INVALID_ID) {
        QJTIME_TimerDeRegister(qjosapi.timerId);
        qjosapi.timerId = QJTIME_INVALID_ID;
    }
    deleteSema(qjosapi.stackMux);
    deleteSema(qjosapi.btHwMux);
    deleteSema(qjosapi.evmMux);
    if (qjosapi.qjInitDoneMux != nullptr) {
        QJOSAL_CntSemaDelete(qjosapi.qjInitDoneMux);
        qjosapi.qjInitDoneMux = nullptr;
    }
    QJJOBQ_DeInitAllocator(&qjosapi.allocator, FALSE);
    QJJOBQ_DeInit();
}

void _OS_LockStack(const char* file, U32 line)
{
    if (!qjosapi.running) {
        return;
    }
    bool reported = false;
    while (!_QJOSAL_SemaPend(qjosapi.stackMux, kStackLockAttemptMs, file, line)) {
        QJOSAL_TaskDelay(1);
        QJPRINTFEXT("OSAPI Mutex deadlock!\n");
        if (!reported) {
            reported = true;
            QJOSAL_HuntForDeadlocks();
        }
    }
    ++stackLockHeld;
}

BOOL OS_UnlockStack(void)
{
    if (stackLockHeld == 0) {
        return FALSE;
    }
    --stackLockHeld;
    return QJOSAL_SemaPost(qjosapi.stackMux) ? TRUE : FALSE;
}

void _OS_StopHardware(const char* file, U32 line)
{
    if (qjosapi.running && _QJOSAL_SemaPend(qjosapi.btHwMux, QJOSAL_INFINITE, file, line)) {
        ++hardwareLockHeld;
    }
}

void OS_ResumeHardware(void)
{
    if (hardwareLockHeld > 0) {
        --hardwareLockHeld;
        QJOSAL_SemaPost(qjosapi.btHwMux);
    }
}

BOOL _OS_LockEvm(const char* file, U32 line)
{
    return _QJOSAL_SemaPend(qjosapi.evmMux, QJOSAL_INFINITE, file, line) ? TRUE : FALSE;
}

BOOL OS_UnlockEvm(void)
{
    return QJOSAL_SemaPost(qjosapi.evmMux) ? TRUE : FALSE;
}

BOOL OS_StartTimer(U32 durationMs, OsTimerNotify timerFunc)
{
    const uint8_t timerId = qjosapi.timerId;
    if (useCount.load() < 1 || timerId == QJTIME_INVALID_ID) {
        QJLOG_Log(QJLOG_LEVEL_WARNING, kModOsApi, __FILE__, __func__, __LINE__,
                  "OS_StartTimer called in a deinitialized state or with invalid timerid %d", timerId);
        return FALSE;
    }
    qjosapi.timerFunc = timerFunc;
    Boolean wasRunning = FALSE;
    QJTIME_TimerStopIfRunning(timerId, &wasRunning);
    const U32 duration = durationMs > qjosapi.maxTimerDuration ? qjosapi.maxTimerDuration - 1 : durationMs;
    return QJTIME_TimerStart(timerId, 0, duration, FALSE) ? TRUE : FALSE;
}

BOOL OS_CancelTimer(void)
{
    const uint8_t timerId = qjosapi.timerId;
    if (timerId == QJTIME_INVALID_ID) {
        return FALSE;
    }
    return QJTIME_TimerStop(timerId) ? TRUE : FALSE;
}

U32 OS_GetSystemTime(void)
{
    return QJOSAL_Time();
}

U16 OS_Rand(void)
{
    qjosapi.randomState = (25173u * qjosapi.randomState + 13849u) % 65536u;
    return static_cast<U16>(qjosapi.randomState);
}

} // extern "C"
