#pragma once

// What the OSAL's common layer and its POSIX port share, and the calls that the library's own
// modules use beside the exported ones.

#include <pthread.h>

#include <quenta/qjosal.h>

namespace quenta::osal {

// Kinds of OSAL objects, in each slot's header.
constexpr uint16_t kCheckMutex = 0x020;
constexpr uint16_t kCheckCntSem = 0x030;
constexpr uint16_t kCheckTask = 0x040;
constexpr uint16_t kCheckQueue = 0x080;

struct ObjHeader {
    uint16_t id;    // slot index + 1; 0 marks a free slot
    uint16_t check; // the slot's kind
};

// Stack sizes: requested by class, and the least a thread gets.
constexpr uint32_t kStackSizes[] = {8192, 16384, 32768, 98304, 196608};
constexpr uint32_t kMinThreadStack = 131072;

// The OSAL's recursive lock over its tables.
pthread_mutex_t& osalMutex();
// Milliseconds of the clock at port initialisation.
uint64_t startTimeMs();

// Ends a task that the library stops: marks it deleted, runs `wake` (which makes the task
// function return), then waits for the thread to end. Never cancels the thread.
Boolean stopTask(QJOSAL_TaskHandle_t handle, void (*wake)(void* context), void* context);

// Frees the port slot of the calling thread and detaches it: it ends when its function returns.
void detachOwnThread(void* pPortTask);

// A counting-semaphore wait whose timeout has no "infinite" value.
Boolean cntSemaWaitFor(QJOSAL_CntSemaHandle_t handle, uint32_t timeoutMs);
// Waits for a unit until `QJOSAL_Time()` reaches `timeMs` (compared as a signed difference, across
// the wrap). The timer task waits for its next expiry this way: a wait for the time left, reckoned
// before the wait starts, would miss a step of the test clock taken in between and sleep a whole
// step too long, until the clock is stepped again.
Boolean cntSemaWaitUntil(QJOSAL_CntSemaHandle_t handle, uint32_t timeMs);
Boolean cntSemaWaitForever(QJOSAL_CntSemaHandle_t handle);

// The task record of one of the library's own tasks.
QJOSAL_TaskInfo_t taskInfo(uint32_t prio, uint32_t stackClass, const char* name, bool detached);

// Raises a current count and its peak (called under the OSAL mutex or critical section).
inline void countUp(uint32_t& current, uint32_t& peak)
{
    ++current;
    if (current > peak) {
        peak = current;
    }
}

} // namespace quenta::osal
