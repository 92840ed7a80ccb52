// The kit's event manager: work the kit has pending runs only inside EVM_Process, under the stack
// lock, on whatever thread the host gives it. Its timers share the host's one timer, which is
// always set for the earliest of them; an expiry only asks for a pass, and the timer functions
// run there.

#include "bip_phone.h"
#include "hci_layer.h"
#include "hf_unit.h"
#include "kit_record.h"
#include "obex_session.h"
#include "pbap_phone.h"
#include "phone_model.h"
#include "sdp_wire.h"

#include <stackkit/evm.h>
#include <stackkit/options.h>
#include <stackkit/kit_control.h>
#include <stackkit/osapi.h>

#include <deque>
#include <mutex>
#include <utility>

namespace stackkit {

namespace {

struct PendingWork {
    STACKKIT_Work work;
    void* context;
    // Frees a context the work owns when the item is dropped unrun; nullptr when it owns none.
    STACKKIT_Work discard;
};

// Items dropped unrun give their contexts back, those left at the process's end too.
struct PendingQueue {
    std::deque<PendingWork> items;

    PendingQueue() = default;
    PendingQueue(const PendingQueue&) = delete;
    PendingQueue& operator=(const PendingQueue&) = delete;
    ~PendingQueue() { discard(std::move(items)); }

    static void discard(std::deque<PendingWork> dropped)
    {
        for (const PendingWork& item : dropped) {
            if (item.discard != nullptr) {
                item.discard(item.context);
            }
        }
    }
};

std::mutex workMutex;
PendingQueue pending;
// A pass is running a work item.
bool working = false;
BOOL evmInitResult = TRUE;
BOOL radioPresent = TRUE;
// Started timers, earliest first; under workMutex.
ListEntry timers = {&timers, &timers};

// The test API's timer: the host's timer itself, with the test's work.
STACKKIT_Work testTimerWork = nullptr;
void* testTimerContext = nullptr;

void postWork(STACKKIT_Work work, void* context, STACKKIT_Work discard = nullptr)
{
    {
        std::lock_guard<std::mutex> lock(workMutex);
        pending.items.push_back(PendingWork{work, context, discard});
    }
    OS_NotifyEvm();
}

U32 dueTime(const EvmTimer* timer)
{
    return timer->startTime + timer->time;
}

// The clock wraps: the signed difference tells which comes first.
bool before(U32 a, U32 b)
{
    return static_cast<int32_t>(a - b) < 0;
}

bool listed(const EvmTimer* timer)
{
    for (const ListEntry* e = timers.Flink; e != &timers; e = e->Flink) {
        if (e == &timer->node) {
            return true;
        }
    }
    return false;
}

void kitTimerFired();

// Sets the host's timer for the earliest timer, or cancels it; under workMutex.
void programHostTimer()
{
    if (IsListEmpty(&timers)) {
        OS_CancelTimer();
        return;
    }
    const auto* first = reinterpret_cast<const EvmTimer*>(timers.Flink);
    const U32 due = dueTime(first);
    // The host's timer takes a duration from the moment it is set: a clock that moved after the
    // time was read would set it a whole step late, and the kit would wait for it with a timer
    // due. It is set again until the time read is still the time (a test's clock moves in steps;
    // on the system clock a millisecond late is harmless, so a few tries suffice).
    for (int tries = 0; tries < 3; ++tries) {
        const U32 now = OS_GetSystemTime();
        OS_StartTimer(before(now, due) ? due - now : 0, kitTimerFired);
        if (OS_GetSystemTime() == now) {
            break;
        }
    }
}

void runExpiredTimers(void*)
{
    for (;;) {
        EvmTimer* expired = nullptr;
        {
            std::lock_guard<std::mutex> lock(workMutex);
            if (!IsListEmpty(&timers)) {
                auto* first = reinterpret_cast<EvmTimer*>(timers.Flink);
                if (!before(OS_GetSystemTime(), dueTime(first))) {
                    RemoveEntryList(&first->node);
                    expired = first;
                }
            }
            if (expired == nullptr) {
                programHostTimer();
                return;
            }
        }
        expired->func(expired);
    }
}

// The kit's timer function: it runs outside the stack lock, so it only asks for a pass.
void kitTimerFired()
{
    recordCall("timer fired");
    postWork(runExpiredTimers, nullptr);
}

void testTimerFired()
{
    recordCall("timer fired");
    STACKKIT_Work work = nullptr;
    void* context = nullptr;
    {
        std::lock_guard<std::mutex> lock(workMutex);
        std::swap(work, testTimerWork);
        std::swap(context, testTimerContext);
    }
    if (work != nullptr) {
        postWork(work, context);
    }
}

void startRadio(void*)
{
    TRAN_Init();
}

} // namespace

void postOwnedWork(STACKKIT_Work work, STACKKIT_Work discard, void* context)
{
    postWork(work, context, discard);
}

} // namespace stackkit

using namespace stackkit;

extern "C" {

BOOL EVM_Init(void)
{
    recordCall("EVM_Init");
    // The kit's start asks the host's option interface: a host with a static configuration parses
    // nothing, and the kit keeps its defaults.
    recordCall(ParseStandardOptions(getStandardOptions()) ? "options parsed" : "options not parsed");
    applyDebugOutLevelOption();
    BOOL result = FALSE;
    BOOL radio = FALSE;
    {
        std::lock_guard<std::mutex> lock(workMutex);
        result = evmInitResult;
        radio = radioPresent;
    }
    // The radio starts in the first pass, which the host holds back until it is ready for the
    // kit's events.
    if (result && radio) {
        postWork(startRadio, nullptr);
    }
    return result;
}

void EVM_Process(void)
{
    recordCall("EVM_Process");
    OS_LockStack();
    for (;;) {
        PendingWork next{};
        {
            std::lock_guard<std::mutex> lock(workMutex);
            working = !pending.items.empty();
            if (!working) {
                break;
            }
            next = pending.items.front();
            pending.items.pop_front();
        }
        next.work(next.context);
    }
    OS_UnlockStack();
}

void EVM_Deinit(void)
{
    recordCall("EVM_Deinit");
    std::deque<PendingWork> dropped;
    {
        std::lock_guard<std::mutex> lock(workMutex);
        dropped.swap(pending.items);
        InitializeListHead(&timers);
    }
    PendingQueue::discard(std::move(dropped));
    hciDeinit();
}

void EvmStartTimer(EvmTimer* timer, U32 ms)
{
    std::lock_guard<std::mutex> lock(workMutex);
    if (listed(timer)) {
        RemoveEntryList(&timer->node);
    }
    timer->time = ms;
    timer->startTime = OS_GetSystemTime();
    ListEntry* e = timers.Flink;
    while (e != &timers && !before(dueTime(timer), dueTime(reinterpret_cast<EvmTimer*>(e)))) {
        e = e->Flink;
    }
    // Inserted in front of the first timer that is due later.
    InsertTailList(e, &timer->node);
    programHostTimer();
}

void EvmCancelTimer(EvmTimer* timer)
{
    std::lock_guard<std::mutex> lock(workMutex);
    if (listed(timer)) {
        RemoveEntryList(&timer->node);
        programHostTimer();
    }
}

void STACKKIT_Reset(void)
{
    forgetCalls();
    resetSecurity();
    resetTestMode();
    resetSettings();
    resetHciLayer();
    resetTransport();
    resetPhones();
    resetHf();
    resetAg();
    resetRfcomm();
    sdp::resetClient();
    sdp::resetPhoneServers();
    sdp::resetLocalRecords();
    obex::resetSessions();
    pbap::resetClients();
    pbap::resetPhones();
    resetMedia();
    resetAvrcp();
    bip::resetClients();
    bip::resetPhones();
    std::deque<PendingWork> dropped;
    {
        std::lock_guard<std::mutex> lock(workMutex);
        dropped.swap(pending.items);
        working = false;
        InitializeListHead(&timers);
        evmInitResult = TRUE;
        radioPresent = TRUE;
        testTimerWork = nullptr;
        testTimerContext = nullptr;
    }
    PendingQueue::discard(std::move(dropped));
}

void STACKKIT_SetEvmInitResult(BOOL result)
{
    std::lock_guard<std::mutex> lock(workMutex);
    evmInitResult = result;
}

void STACKKIT_SetRadioPresent(BOOL present)
{
    std::lock_guard<std::mutex> lock(workMutex);
    radioPresent = present;
}

void STACKKIT_PostWork(STACKKIT_Work work, void* context)
{
    postWork(work, context);
}

BOOL STACKKIT_Settled(void)
{
    std::lock_guard<std::mutex> lock(workMutex);
    if (working || !pending.items.empty()) {
        return FALSE;
    }
    if (IsListEmpty(&timers)) {
        return TRUE;
    }
    return before(OS_GetSystemTime(), dueTime(reinterpret_cast<const EvmTimer*>(timers.Flink))) ? TRUE : FALSE;
}

BOOL STACKKIT_StartTimer(U32 durationMs, STACKKIT_Work work, void* context)
{
    {
        std::lock_guard<std::mutex> lock(workMutex);
        testTimerWork = work;
        testTimerContext = context;
    }
    return OS_StartTimer(durationMs, testTimerFired);
}

} // extern "C"
