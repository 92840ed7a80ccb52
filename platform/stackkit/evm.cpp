// The kit's event manager: work the kit has pending runs only inside EVM_Process, under the stack
// lock, on whatever thread the host gives it.

#include "kit_record.h"

#include <stackkit/evm.h>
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
};

std::mutex workMutex;
std::deque<PendingWork> pending;
BOOL evmInitResult = TRUE;
STACKKIT_Work timerWork = nullptr;
void* timerContext = nullptr;

void postWork(STACKKIT_Work work, void* context)
{
    {
        std::lock_guard<std::mutex> lock(workMutex);
        pending.push_back(PendingWork{work, context});
    }
    OS_NotifyEvm();
}

// The kit's timer function: it runs outside the stack lock, so it only hands its work on.
void kitTimerFired()
{
    recordCall("timer fired");
    STACKKIT_Work work = nullptr;
    void* context = nullptr;
    {
        std::lock_guard<std::mutex> lock(workMutex);
        std::swap(work, timerWork);
        std::swap(context, timerContext);
    }
    if (work != nullptr) {
        postWork(work, context);
    }
}

} // namespace
} // namespace stackkit

using namespace stackkit;

extern "C" {

BOOL EVM_Init(void)
{
    recordCall("EVM_Init");
    std::lock_guard<std::mutex> lock(workMutex);
    return evmInitResult;
}

void EVM_Process(void)
{
    recordCall("EVM_Process");
    OS_LockStack();
    for (;;) {
        PendingWork next{};
        {
            std::lock_guard<std::mutex> lock(workMutex);
            if (pending.empty()) {
                break;
            }
            next = pending.front();
            pending.pop_front();
        }
        next.work(next.context);
    }
    OS_UnlockStack();
}

void EVM_Deinit(void)
{
    recordCall("EVM_Deinit");
    std::lock_guard<std::mutex> lock(workMutex);
    pending.clear();
}

void STACKKIT_Reset(void)
{
    forgetCalls();
    resetSecurity();
    resetTransport();
    std::lock_guard<std::mutex> lock(workMutex);
    pending.clear();
    evmInitResult = TRUE;
    timerWork = nullptr;
    timerContext = nullptr;
}

void STACKKIT_SetEvmInitResult(BOOL result)
{
    std::lock_guard<std::mutex> lock(workMutex);
    evmInitResult = result;
}

void STACKKIT_PostWork(STACKKIT_Work work, void* context)
{
    postWork(work, context);
}

BOOL STACKKIT_StartTimer(U32 durationMs, STACKKIT_Work work, void* context)
{
    {
        std::lock_guard<std::mutex> lock(workMutex);
        timerWork = work;
        timerContext = context;
    }
    return OS_StartTimer(durationMs, kitTimerFired);
}

} // extern "C"
