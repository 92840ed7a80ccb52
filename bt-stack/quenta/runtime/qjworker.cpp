// The worker: invokes of registered modules run on two lanes, each served by one job-queue
// thread; handlers run one at a time per lane, in queuing order, with no lock held. A module's
// de-registration returns once no handler of it runs, so that the module may free what they use.

#include <quenta/qjjobqueue.h>
#include <quenta/qjosal.h>
#include <quenta/qjosal_heap.h>
#include <quenta/qjworker.h>

#include "portal/osal/common/qjosal_lock.h"
#include "quenta/base/qjcheck.h"

#include <atomic>
#include <condition_variable>
#include <initializer_list>
#include <cstring>
#include <mutex>
#include <thread>

namespace quenta::worker {
namespace {

constexpr uint8_t kModule = kModWorker;
constexpr uint32_t kHeapReportEvery = 64;
constexpr uint32_t kHeapReportAt = 32;

enum ModuleState : uint32_t { kFree = 0, kRegistered = 1, kRemoving = 2 };
enum InvokeState : uint32_t { kInvokeFree = 0, kPending = 1, kCancelled = 2 };

struct Invoke {
    QJSLL_Node_t listNode;
    uint32_t check;
    QJWORKER_InvokeView_t view;
    QJWORKERModuleElement_t* pOwner;
    uint16_t fromHeap;
    uint32_t state;
};
static_assert(sizeof(Invoke) == 64, "an invoke record takes 64 bytes");

struct Lane {
    QJSLL_t invokes;
    QJJOBQ_Allocator_t allocator;
    QJJOBQ_Job_t jobs[2];
    // The module whose handler runs, and the lane thread running it (under Worker::runMutex).
    QJWORKERModuleElement_t* running;
    std::thread::id runner;
};

struct Worker {
    std::atomic<int32_t> initialized{0};
    // The worker lock: the module table, the invoke pool and both lanes' lists. Taken by every thread that
    // invokes a module and by the two lanes' jobs ("JobQ4", "JobQ5") as they take the next invoke.
    QJOSAL_SemaHandle_t ctrlSem = nullptr;
    QJWORKERModuleElement_t modules[QJWORKER_MAX_MODULE_ELEMENTS]{};
    uint32_t usedModuleIds = 0;
    Invoke pool[QJWORKER_NUM_POOL_INVOKES]{};
    QJSLL_t freeInvokes{};
    Lane eventLane{};
    Lane workerLane{};
    uint32_t heapInvokes = 0;
    QJWORKER_ModuleHandle_t eventQueueModule = nullptr;
    // Guards each lane's running module and runner; taken by the lanes as a handler starts and ends and by a
    // removal that waits for the handler to end (runEnded).
    std::mutex runMutex;
    std::condition_variable runEnded;
};

Worker w;

void emptyHandler(const QJWORKER_InvokeView_t*) {}

void lock()
{
    QJOSAL_SemaPend(w.ctrlSem, QJOSAL_INFINITE);
}

void unlock()
{
    QJOSAL_SemaPost(w.ctrlSem);
}

using Locked = QJOSAL_ScopedLock<lock, unlock>;

void recycle(Invoke* invoke)
{
    if (invoke->fromHeap) {
        QJOSAL_Free(invoke);
        return;
    }
    invoke->state = kInvokeFree;
    QJSLL_NodeInit(&invoke->listNode);
    QJSLL_PushBack(&w.freeInvokes, &invoke->listNode);
}

// Runs the invokes of a lane until it is empty; the job function of both lanes.
Boolean pollEvents(void* arg)
{
    auto* lane = static_cast<Lane*>(arg);
    if (w.initialized.load() == 0) {
        QJLOG_Log(QJLOG_LEVEL_WARNING, kModule, __FILE__, __func__, __LINE__,
                  "qjworker_PollEvents called while deinitialized.");
        return FALSE;
    }
    for (;;) {
        Locked locked;
        auto* invoke = reinterpret_cast<Invoke*>(QJSLL_PopFront(&lane->invokes));
        if (invoke == nullptr) {
            return FALSE;
        }
        QJ_CHECK(kModule, invoke->check == QJWORKER_INVOKE_CHECK, "pInvoke->check == QJWORKER_INVOKE_CHECK");
        QJ_CHECK(kModule, invoke->pOwner->check == QJWORKER_MODULE_CHECK,
                 "pInvoke->pOwner->check == QJWORKER_MODULE_CHECK");
        QJWORKER_InvokeView_t view{};
        QJWORKER_Handler_t handler = nullptr;
        if (invoke->pOwner->state == kRegistered && invoke->state == kPending && invoke->pOwner->handler != nullptr) {
            view = invoke->view;
            handler = invoke->pOwner->handler;
            // Marked before the lock is given back: a de-registration that follows sees the run.
            std::lock_guard<std::mutex> run(w.runMutex);
            lane->running = invoke->pOwner;
            lane->runner = std::this_thread::get_id();
        }
        recycle(invoke);
        locked.unlock();
        if (handler != nullptr) {
            handler(&view);
            {
                std::lock_guard<std::mutex> run(w.runMutex);
                lane->running = nullptr;
            }
            w.runEnded.notify_all();
        }
    }
}

QJSTATUS_t addInvoke(Lane& lane, QJWORKERModuleElement_t* module, QJWORKER_InvokeId_t* pInvokeId, void* param)
{
    if (pInvokeId != nullptr) {
        *pInvokeId = nullptr;
    }
    if (w.initialized.load() == 0 || module == nullptr) {
        return QJSTATUS_ERROR;
    }
    Locked locked;
    if (module->state != kRegistered) {
        return QJSTATUS_ERROR;
    }
    auto* invoke = reinterpret_cast<Invoke*>(QJSLL_PopFront(&w.freeInvokes));
    if (invoke == nullptr) {
        ++w.heapInvokes;
        if (w.heapInvokes % kHeapReportEvery == kHeapReportAt) {
            QJLOG_Log(QJLOG_LEVEL_WARNING, kModule, __FILE__, __func__, __LINE__, "%d Heap Allocs detected!",
                      static_cast<int>(w.heapInvokes));
        }
        invoke = static_cast<Invoke*>(QJOSAL_Malloc(sizeof(Invoke)));
        if (!QJ_CHECK(kModule, invoke != nullptr, "pFreeInvoke") || !QJ_CHECK(kModule, invoke != nullptr, "pInvoke")) {
            return QJSTATUS_ERROR;
        }
        invoke->check = QJWORKER_INVOKE_CHECK;
        invoke->fromHeap = TRUE;
    }
    invoke->view.pOwner = module;
    invoke->view.invokeId = invoke;
    invoke->view.flags = 0;
    invoke->view.param = param;
    invoke->pOwner = module;
    invoke->state = kPending;
    // Invokes already waiting on the lane have a job that will poll them, or a running poll that
    // ends only on finding the lane empty: only an idle lane needs a job for this one.
    const bool laneWasIdle = QJSLL_IsEmpty(&lane.invokes) != FALSE;
    QJSLL_PushBack(&lane.invokes, &invoke->listNode);
    locked.unlock();
    // Queued after the lock is released, so that the lane's thread, woken at once, does not
    // find it held. With both job records taken, the job already waiting on the lane runs
    // this invoke too; a job that finds the lane empty does nothing.
    if (laneWasIdle) {
        QJJOBQ_QueueJob(&lane.allocator, 0, pollEvents, &lane);
    }
    if (pInvokeId != nullptr) {
        *pInvokeId = invoke;
    }
    return QJSTATUS_OK;
}

// Marks the pending invokes of a module (or one of them) cancelled; under the lock.
void cancelInvokes(QJWORKERModuleElement_t* module, QJWORKER_InvokeId_t only)
{
    for (Lane* lane : {&w.eventLane, &w.workerLane}) {
        for (QJSLL_Node_t* n = QJSLL_Begin(&lane->invokes); n != QJSLL_End(&lane->invokes); n = n->pNext) {
            auto* invoke = reinterpret_cast<Invoke*>(n);
            if (invoke->pOwner == module && invoke->state == kPending && (only == nullptr || only == invoke)) {
                invoke->state = kCancelled;
            }
        }
    }
}

void removeModule(QJWORKERModuleElement_t* module)
{
    module->state = kRemoving;
    cancelInvokes(module, nullptr);
    module->handler = emptyHandler;
    module->moduleId = 0;
    module->state = kFree;
    if (w.usedModuleIds > 0) {
        --w.usedModuleIds;
    }
}

QJSTATUS_t invokeWithEventQ(QJWORKER_InvokeId_t* pInvokeId, const QJEVENTQ_Event_t* pEvent, bool tryOnly)
{
    if (pInvokeId != nullptr) {
        *pInvokeId = nullptr;
    }
    if (w.initialized.load() == 0 || w.eventQueueModule == nullptr) {
        return QJSTATUS_ERROR;
    }
    QJEVENTQ_Event_t* stored = nullptr;
    const QJSTATUS_t status = tryOnly ? QJEVENTQ_TryAddEvent(pEvent, &stored) : QJEVENTQ_AddEvent(pEvent, &stored);
    if (!QJ_SOFT_CHECK(kModule, status == QJSTATUS_OK, "status == QJSTATUS_OK")) {
        return status;
    }
    return addInvoke(w.eventLane, w.eventQueueModule, pInvokeId, stored);
}

} // namespace
} // namespace quenta::worker

using namespace quenta;
using worker::w;

extern "C" {

QJSTATUS_t QJWORKER_Init(void)
{
    using worker::kModule;
    if (w.initialized.load() > 0) {
        w.initialized.fetch_add(1);
        return QJSTATUS_OK;
    }
    w.ctrlSem = nullptr;
    QJSTATUS_t result = QJSTATUS_OK;
    if (!QJ_CHECK(kModule, QJOSAL_SemaCreate(&w.ctrlSem), "QJOSAL_SemaCreate( &qjworker.ctrlSem )")) {
        return QJSTATUS_ERROR;
    }
    worker::Locked locked;
    w.initialized.store(1);
    for (auto& m : w.modules) {
        m.check = QJWORKER_MODULE_CHECK;
        m.handler = worker::emptyHandler;
        m.moduleId = 0;
        m.state = worker::kFree;
    }
    QJSLL_Init(&w.freeInvokes);
    QJSLL_Init(&w.eventLane.invokes);
    QJSLL_Init(&w.workerLane.invokes);
    for (auto& invoke : w.pool) {
        invoke = worker::Invoke{};
        invoke.check = QJWORKER_INVOKE_CHECK;
        QJSLL_PushBack(&w.freeInvokes, &invoke.listNode);
    }
    w.usedModuleIds = 0;
    w.heapInvokes = 0;
    w.eventQueueModule = nullptr;
    if (QJJOBQ_Init() != 0) {
        result = QJSTATUS_ERROR;
    }
    QJ_CHECK(kModule, QJJOBQ_InitAllocator(&w.workerLane.allocator, QJWORKERPRIO, w.workerLane.jobs, 2) == 0,
             "0 == QJJOBQ_InitAllocator( &qjworker.jobAllocatorWorker, QJWORKERPRIO, ... )");
    QJ_CHECK(kModule, QJJOBQ_InitAllocator(&w.eventLane.allocator, QJEVENTQPRIO, w.eventLane.jobs, 2) == 0,
             "0 == QJJOBQ_InitAllocator( &qjworker.jobAllocatorEventQ, QJEVENTQPRIO, ... )");
    return result;
}

QJSTATUS_t QJWORKER_DeInit(void)
{
    using worker::kModule;
    const int32_t count = w.initialized.load();
    if (count > 1) {
        w.initialized.fetch_sub(1);
        return QJSTATUS_OK;
    }
    if (!QJ_CHECK(kModule, count >= 1, "initialized >= 0")) {
        return QJSTATUS_OK;
    }
    // What is still queued runs here, on the stopping thread.
    {
        worker::Locked locked;
        worker::pollEvents(&w.eventLane);
        worker::pollEvents(&w.workerLane);
        w.initialized.store(0);
    }
    QJ_CHECK(kModule, QJJOBQ_DeInitAllocator(&w.workerLane.allocator, TRUE) == 0,
             "0 == QJJOBQ_DeInitAllocator( &qjworker.jobAllocatorWorker, TRUE )");
    QJ_CHECK(kModule, QJJOBQ_DeInitAllocator(&w.eventLane.allocator, TRUE) == 0,
             "0 == QJJOBQ_DeInitAllocator( &qjworker.jobAllocatorEventQ, TRUE )");
    QJJOBQ_DeInit();
    {
        worker::Locked locked;
        for (auto& m : w.modules) {
            if (m.state == worker::kRegistered) {
                worker::removeModule(&m);
            }
        }
        // Invokes the lanes never reached: heap ones are freed.
        for (worker::Lane* lane : {&w.eventLane, &w.workerLane}) {
            while (auto* invoke = reinterpret_cast<worker::Invoke*>(QJSLL_PopFront(&lane->invokes))) {
                worker::recycle(invoke);
            }
        }
    }
    QJOSAL_SemaDelete(w.ctrlSem);
    w.ctrlSem = nullptr;
    return QJSTATUS_OK;
}

QJSTATUS_t QJWORKER_RegisterModule(uint32_t moduleId, QJWORKER_ModuleHandle_t* pModule, QJWORKER_Handler_t handler)
{
    if (pModule != nullptr) {
        *pModule = nullptr;
    }
    if (w.initialized.load() == 0 || handler == nullptr || pModule == nullptr) {
        return QJSTATUS_ERROR;
    }
    worker::Locked locked;
    if (!QJ_CHECK(worker::kModule, w.usedModuleIds < QJWORKER_MAX_MODULE_ELEMENTS,
                  "(qjworker.usedModuleIds < QJWORKER_MAX_MODULE_ELEMENTS )")) {
        return QJSTATUS_ERROR;
    }
    QJSTATUS_t status = QJSTATUS_ERROR;
    for (auto& m : w.modules) {
        if (m.state == worker::kFree) {
            m.handler = handler;
            m.moduleId = moduleId;
            m.state = worker::kRegistered;
            ++w.usedModuleIds;
            *pModule = &m;
            // The event lane serves the event queue's module.
            if (moduleId == QJWORKER_MODULE_ID_EVENTQ && w.eventQueueModule == nullptr) {
                w.eventQueueModule = &m;
            }
            status = QJSTATUS_OK;
            break;
        }
    }
    return status;
}

QJSTATUS_t QJWORKER_RegisterModuleGeneric(QJWORKER_ModuleHandle_t* pModule, QJWORKER_Handler_t handler)
{
    return QJWORKER_RegisterModule(QJWORKER_MODULE_ID_GENERIC, pModule, handler);
}

QJSTATUS_t QJWORKER_LookUpModule(uint32_t moduleId, QJWORKER_ModuleHandle_t* pModule)
{
    if (pModule != nullptr) {
        *pModule = nullptr;
    }
    if (w.initialized.load() == 0 || pModule == nullptr) {
        return QJSTATUS_ERROR;
    }
    {
        worker::Locked locked;
        for (auto& m : w.modules) {
            if (m.state == worker::kRegistered && m.moduleId == moduleId) {
                *pModule = &m;
                break;
            }
        }
    }
    return *pModule != nullptr ? QJSTATUS_OK : QJSTATUS_ERROR;
}

QJSTATUS_t QJWORKER_DeRegister(QJWORKER_ModuleHandle_t module)
{
    if (module == nullptr || w.initialized.load() == 0) {
        return QJSTATUS_ERROR;
    }
    {
        worker::Locked locked;
        if (module->state == worker::kRegistered) {
            worker::removeModule(module);
        }
        if (module == w.eventQueueModule) {
            w.eventQueueModule = nullptr;
        }
    }
    // A handler of the module that runs on another lane thread ends first; one that removes its
    // own module goes on.
    const std::thread::id self = std::this_thread::get_id();
    std::unique_lock<std::mutex> run(w.runMutex);
    w.runEnded.wait(run, [&] {
        for (const worker::Lane* lane : {&w.eventLane, &w.workerLane}) {
            if (lane->running == module && lane->runner != self) {
                return false;
            }
        }
        return true;
    });
    return QJSTATUS_OK;
}

QJSTATUS_t QJWORKER_InvokeFromModule(QJWORKER_ModuleHandle_t module, QJWORKER_InvokeId_t* pInvokeId, void* param)
{
    return worker::addInvoke(w.workerLane, module, pInvokeId, param);
}

QJSTATUS_t QJWORKER_InvokePublic(uint32_t moduleId, QJWORKER_InvokeId_t* pInvokeId, void* param)
{
    QJWORKER_ModuleHandle_t module = nullptr;
    if (QJWORKER_LookUpModule(moduleId, &module) != QJSTATUS_OK) {
        if (pInvokeId != nullptr) {
            *pInvokeId = nullptr;
        }
        return QJSTATUS_ERROR;
    }
    return QJWORKER_InvokeFromModule(module, pInvokeId, param);
}

QJSTATUS_t QJWORKER_InvokeWithEventQ(QJWORKER_InvokeId_t* pInvokeId, const QJEVENTQ_Event_t* pEvent)
{
    return worker::invokeWithEventQ(pInvokeId, pEvent, false);
}

QJSTATUS_t QJWORKER_TryInvokeWithEventQ(QJWORKER_InvokeId_t* pInvokeId, const QJEVENTQ_Event_t* pEvent)
{
    return worker::invokeWithEventQ(pInvokeId, pEvent, true);
}

QJSTATUS_t QJWORKER_GenerateServiceEvent(uint32_t event, uint32_t fid, void* param, uint16_t length, uint32_t service)
{
    QJEVENTQ_Event_t record{};
    record.event = event;
    record.service = service;
    record.fid = fid;
    record.length = length;
    record.param = param;
    QJWORKER_InvokeId_t invokeId = nullptr;
    const QJSTATUS_t status = worker::invokeWithEventQ(&invokeId, &record, false);
    if (status != QJSTATUS_OK) {
        QJLOG_Log(QJLOG_LEVEL_WARNING, worker::kModule, __FILE__, __func__, __LINE__,
                  "Failed to send event %d to application. Service %d, fid %d. Status %d", static_cast<int>(event),
                  static_cast<int>(service), static_cast<int>(fid), static_cast<int>(status));
    }
    return status;
}

QJSTATUS_t QJWORKER_GenerateEvent(uint32_t event, uint32_t fid, void* param, uint16_t length)
{
    return QJWORKER_GenerateServiceEvent(event, fid, param, length, 0);
}

QJSTATUS_t QJWORKER_CancelInvoke(QJWORKER_ModuleHandle_t module, QJWORKER_InvokeId_t invokeId)
{
    if (invokeId == nullptr || module == nullptr || w.initialized.load() == 0) {
        return QJSTATUS_ERROR;
    }
    worker::Locked locked;
    if (invokeId == QJWORKER_ALL_INVOKES) {
        const uint32_t state = module->state;
        module->state = worker::kRemoving;
        worker::cancelInvokes(module, nullptr);
        module->state = state;
    } else {
        QJ_CHECK(worker::kModule, static_cast<worker::Invoke*>(invokeId)->pOwner == module,
                 "pInvoke->pOwner == (QJWORKERModuleElement_t*)moduleId");
        worker::cancelInvokes(module, invokeId);
    }
    return QJSTATUS_OK;
}

} // extern "C"
