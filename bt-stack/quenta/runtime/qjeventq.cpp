// The event queue to the application: 160 event records and one shared 64000-byte buffer for
// their parameter records; one invoke on the event lane per queued event delivers the oldest.
// The events that end something (a service deleted or disconnected, a link down, audio down, the
// stack failed, events lost) have records of their own beyond the 160, taken when those are in
// use, and keep their small parameter records in the record: a burst of other events that fills
// the queue cannot make the application miss the end of what it holds.

#include <quenta/qjeventq.h>
#include <quenta/qjosal.h>
#include <quenta/qjosal_heap.h>
#include <quenta/qjq.h>
#include <quenta/qjsll.h>
#include <quenta/qjworker.h>
#include <quenta/quenta.h>
#include <quenta/quenta_call.h>
#include <quenta/quenta_service.h>

#include "portal/osal/common/qjosal_lock.h"
#include "portal/osal/posix/qjclock_internal.h"
#include "quenta/base/qjcheck.h"

#include <atomic>
#include <cstddef>
#include <cstring>
#include <ctime>

static_assert(sizeof(QJEVENTQ_Event_t) == 40, "an event record takes 40 bytes");

namespace quenta::eventq {
namespace {

constexpr uint8_t kModule = kModEventQ;
constexpr uint32_t kDrainPollMs = 1000;
constexpr int kDrainRetries = 11;
// Records up to this size are copied for delivery on the event lane's stack.
constexpr size_t kAlignedCopyBytes = 1024;
// The records kept for the ending events, beyond the bound of the others: more than every
// service and link of the library can end at once.
constexpr size_t kReservedEvents = 64;
// The largest parameter record of an ending event (a service's disconnection).
constexpr size_t kInlineBytes = 32;

struct Element {
    QJSLL_Node_t listNode;
    QJEVENTQ_Event_t event;
    bool reserved;               // one of the records kept for the ending events
    bool inlineParam;            // the parameter record is in `param`, not in the shared buffer
    alignas(8) uint8_t param[kInlineBytes];
};

// The events the application must never miss: each ends something it holds or waits for.
bool mustKeep(const QJEVENTQ_Event_t& e)
{
    switch (e.event) {
    case QUENTA_EVENT_SERVICE_DELETED:
    case QUENTA_EVENT_SERVICE_DISCONNECTED:
    case QUENTA_EVENT_DISCONNECTED:
    case QUENTA_EVENT_AUDIO_DISCONNECTED:
    case QUENTA_EVENT_STACK_FAILURE:
    case QUENTA_EVENT_INTERNAL_ERROR:
        return e.length <= kInlineBytes;
    default:
        return false;
    }
}

struct EventQueue {
    std::atomic<bool> initialised{false};
    Boolean overflow = FALSE;
    QJWORKER_ModuleHandle_t module = nullptr;
    QJSLL_t used{};
    QJSLL_t free{};
    QJSLL_t reservedFree{};
    Element elements[EVENTQ_NUM_EVENTS + kReservedEvents]{};
    alignas(4) uint8_t shared[EVENTQ_TOTAL_SHARED_EVENT_SIZE]{};
    QJQ_t ring{};
    // The queue lock: the used and free element lists, the shared area, the ring and the consumer's state. Taken
    // by every thread that posts an event (the kit's thread, the worker, the application's threads) and by the
    // event lane ("JobQ4") that delivers them.
    QJOSAL_SemaHandle_t sema = nullptr;
    QJEVENTQ_Consumer_t consumer = nullptr;
    Boolean consumerRunning = FALSE;
};

EventQueue q;

void lock()
{
    QJOSAL_SemaPend(q.sema, QJOSAL_INFINITE);
}

void unlock()
{
    QJOSAL_SemaPost(q.sema);
}

using Locked = QJOSAL_ScopedLock<lock, unlock>;

// A full queue drops the event: the application hears of it through one internal-error event
// after the next delivery, so the loss is a warning, not the end of the process.
QJSTATUS_t addEvent(const QJEVENTQ_Event_t* pEvent, QJEVENTQ_Event_t** ppStored, bool tryOnly)
{
    if (ppStored != nullptr) {
        *ppStored = nullptr;
    }
    if (!QJ_CHECK(kModule, q.initialised.load() && pEvent != nullptr, "initialized && (pEvent != NULL)")) {
        return QJSTATUS_ERROR;
    }
    const bool keep = mustKeep(*pEvent);
    Locked locked;
    // The ending events take the records of their own only when the others are all in use, so
    // the queue counts every event against its bound as long as it can.
    auto* element = reinterpret_cast<Element*>(QJSLL_PopFront(&q.free));
    if (element == nullptr && keep) {
        element = reinterpret_cast<Element*>(QJSLL_PopFront(&q.reservedFree));
    }
    if (element == nullptr) {
        if (!tryOnly) {
            QJ_SOFT_CHECK(kModule, false, "pElement != NULL");
            q.overflow = TRUE;
        }
        return QJSTATUS_NO_MEMORY;
    }
    element->event = *pEvent;
    element->event.param = nullptr;
    element->inlineParam = false;
    if (pEvent->length != 0 && pEvent->param != nullptr) {
        if (keep) {
            memcpy(element->param, pEvent->param, pEvent->length);
            element->event.param = element->param;
            element->inlineParam = true;
        } else {
            uint8_t* copy = nullptr;
            if (QJQMsgWriteUnsafe(&q.ring, static_cast<const uint8_t*>(pEvent->param), pEvent->length, &copy) !=
                pEvent->length) {
                QJSLL_PushBack(&q.free, &element->listNode);
                QJ_SOFT_CHECK(kModule, false, "QJQMsgWriteUnsafe( &eventQ.sharedQ, ... ) == pEvent->length");
                q.overflow = TRUE;
                return QJSTATUS_NO_MEMORY;
            }
            element->event.param = copy;
        }
    }
    QJSLL_PushBack(&q.used, &element->listNode);
    if (ppStored != nullptr) {
        *ppStored = &element->event;
    }
    return QJSTATUS_OK;
}

// The handler of the event queue's module, on the event lane: delivers the oldest event.
void deliver(const QJWORKER_InvokeView_t*)
{
    Locked locked;
    auto* element = reinterpret_cast<Element*>(QJSLL_PopFront(&q.used));
    if (element == nullptr) {
        return;
    }
    q.consumerRunning = TRUE;
    const QJEVENTQ_Consumer_t consumer = q.consumer;
    locked.unlock();

    const QJEVENTQ_Event_t& e = element->event;
    // The shared buffer keeps records 4-byte aligned; the consumer reads them as the structures
    // they are (pointers among their fields), so it gets an aligned copy.
    alignas(std::max_align_t) uint8_t local[kAlignedCopyBytes];
    void* param = e.param;
    void* heapCopy = nullptr;
    if (e.param != nullptr && e.length > 0) {
        param = e.length <= sizeof local ? static_cast<void*>(local) : (heapCopy = QJOSAL_Malloc(e.length));
        if (param != nullptr) {
            memcpy(param, e.param, e.length);
        } else {
            param = e.param;
        }
    }
    consumer(e.event, e.service, e.fid, param);
    if (e.completion != nullptr) {
        e.completion(e.event, e.service, e.fid, param, e.context);
    }
    if (heapCopy != nullptr) {
        QJOSAL_Free(heapCopy);
    }

    locked.lock();
    q.consumerRunning = FALSE;
    if (e.param != nullptr && !element->inlineParam) {
        QJQMsgSetRdIdxFromPtrUnsafe(&q.ring, static_cast<const uint8_t*>(e.param), e.length);
    }
    QJSLL_PushBack(element->reserved ? &q.reservedFree : &q.free, &element->listNode);
    if (q.overflow) {
        q.overflow = FALSE;
        QJEVENTQ_Event_t lost{};
        lost.event = QUENTA_EVENT_INTERNAL_ERROR;
        lost.fid = QUENTA_FID_NONE;
        QJWORKER_InvokeId_t invokeId = nullptr;
        QJWORKER_InvokeWithEventQ(&invokeId, &lost);
    }
}

} // namespace
} // namespace quenta::eventq

using namespace quenta;
using eventq::q;

extern "C" {

QJSTATUS_t QJEVENTQ_Init(QJEVENTQ_Consumer_t consumer)
{
    using eventq::kModule;
    if (q.initialised.load() || consumer == nullptr) {
        return QJSTATUS_OK;
    }
    q.overflow = FALSE;
    q.consumerRunning = FALSE;
    QJ_CHECK(kModule, QJQCreate(&q.ring, q.shared, sizeof q.shared, QJQ_NoFlags),
             "QJQCreate( &eventQ.sharedQ, eventQ.sharedBuffer, EVENTQ_TOTAL_SHARED_EVENT_SIZE, QJQ_NoFlags )");
    QJSLL_Init(&q.used);
    QJSLL_Init(&q.free);
    QJSLL_Init(&q.reservedFree);
    for (size_t i = 0; i < EVENTQ_NUM_EVENTS + eventq::kReservedEvents; ++i) {
        eventq::Element& element = q.elements[i];
        QJSLL_NodeInit(&element.listNode);
        element.reserved = i >= EVENTQ_NUM_EVENTS;
        QJSLL_PushBack(element.reserved ? &q.reservedFree : &q.free, &element.listNode);
    }
    if (!QJ_CHECK(kModule, QJOSAL_SemaCreate(&q.sema), "QJOSAL_SemaCreate( &eventQ.sema )")) {
        return QJSTATUS_ERROR;
    }
    q.consumer = consumer;
    const QJSTATUS_t status = QJWORKER_RegisterModule(QJWORKER_MODULE_ID_EVENTQ, &q.module, eventq::deliver);
    if (!QJ_CHECK(kModule, status == QJSTATUS_OK, "status == QJSTATUS_OK")) {
        QJOSAL_SemaDelete(q.sema);
        q.sema = nullptr;
        return status;
    }
    q.initialised.store(true);
    return QJSTATUS_OK;
}

QJSTATUS_t QJEVENTQ_DeInit(void)
{
    using eventq::kModule;
    if (!q.initialised.load()) {
        return QJSTATUS_OK;
    }
    // The drain waits on the library's clock: up to a second per retry, looking every
    // millisecond whether the lane has delivered everything.
    const uint64_t start = clock::nowMs();
    for (int retry = 1;; ++retry) {
        const uint64_t until = start + static_cast<uint64_t>(retry) * eventq::kDrainPollMs;
        uint32_t queued = 0;
        for (;;) {
            eventq::Locked locked;
            queued = QJSLL_Size(&q.used);
            const bool running = q.consumerRunning != FALSE;
            locked.unlock();
            if (queued == 0 && !running) {
                break;
            }
            if (clock::nowMs() >= until) {
                break;
            }
            const timespec poll = clock::sleepBefore(1);
            nanosleep(&poll, nullptr);
        }
        eventq::Locked locked;
        const bool drained = QJSLL_Size(&q.used) == 0 && q.consumerRunning == FALSE;
        locked.unlock();
        if (drained) {
            break;
        }
        QJLOG_Log(QJLOG_LEVEL_WARNING, kModule, __FILE__, __func__, __LINE__,
                  "Eventqueue busy during deinit, queue size %d, retry count %d", static_cast<int>(queued), retry);
        if (retry == eventq::kDrainRetries) {
            QJLOG_Log(QJLOG_LEVEL_WARNING, kModule, __FILE__, __func__, __LINE__,
                      "Max waiting time for deinit reached.");
            return QJSTATUS_ERROR;
        }
    }
    QJSTATUS_t result = QJSTATUS_OK;
    if (!QJ_CHECK(kModule, QJWORKER_DeRegister(q.module) == QJSTATUS_OK, "QJWORKER_DeRegister( eventQ.module )")) {
        result = QJSTATUS_ERROR;
    }
    q.module = nullptr;
    if (!QJ_CHECK(kModule, QJOSAL_SemaDelete(q.sema), "QJOSAL_SemaDelete( eventQ.sema )")) {
        result = QJSTATUS_ERROR;
    }
    q.sema = nullptr;
    if (!QJ_CHECK(kModule, QJQDestroy(&q.ring), "QJQDestroy( &eventQ.sharedQ )")) {
        result = QJSTATUS_ERROR;
    }
    q.initialised.store(false);
    return result;
}

QJSTATUS_t QJEVENTQ_AddEvent(const QJEVENTQ_Event_t* pEvent, QJEVENTQ_Event_t** ppStored)
{
    return eventq::addEvent(pEvent, ppStored, false);
}

QJSTATUS_t QJEVENTQ_TryAddEvent(const QJEVENTQ_Event_t* pEvent, QJEVENTQ_Event_t** ppStored)
{
    return eventq::addEvent(pEvent, ppStored, true);
}

} // extern "C"
