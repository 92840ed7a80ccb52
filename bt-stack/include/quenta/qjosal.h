#pragma once

// Operating-system layer: tasks, binary and counting semaphores, pointer message queues, the
// process-wide critical section, the millisecond clock, statistics and the deadlock hunt.

#include <quenta/qjlog.h>
#include <quenta/qjtypes.h>

QJ_EXTERN_C_BEGIN

#define QJOSAL_MAX_TASKS 20u
#define QJOSAL_MAX_MUTEXES 80u
#define QJOSAL_MAX_CNTSEMS 31u
#define QJOSAL_MAX_QUEUES 50u
#define QJOSAL_MAX_MESSAGES 50u
// As a timeout: wait without limit. As the maximum of a counting semaphore: no maximum.
#define QJOSAL_INFINITE 0xFFFFu

#define QJOSAL_PRIO_INVALID 0u
#define QJOSAL_PRIO_CRITICAL 1u
#define QJOSAL_PRIO_HIGH 2u
#define QJOSAL_PRIO_IA 3u
#define QJOSAL_PRIO_MEDIUM 4u
#define QJOSAL_PRIO_LOW 5u
#define QJOSAL_PRIO_BACKGND 6u

// Marks a live task slot.
#define QJOSAL_TASK_CHK 0x93746212u

// What a task creator gives: priority 1 to 6, stack class 0 to 4, a name of at most 15
// characters, and whether the thread is detached.
typedef struct {
    uint32_t prio;
    uint32_t stackSize;
    char name[16];
    uint32_t detached;
} QJOSAL_TaskInfo_t;

typedef void (*QJOSAL_TaskFunc_t)(void* arg);
typedef void* QJOSAL_TaskHandle_t;
typedef void* QJOSAL_SemaHandle_t;
typedef void* QJOSAL_CntSemaHandle_t;
typedef void* QJOSAL_QHandle_t;

// The timer function that the "OSALTimer" task runs: (now, out next expiry).
typedef void (*QJOSAL_TimerFunc_t)(uint32_t now, uint32_t* pNext);

// Current and peak counts of the OSAL's objects.
typedef struct {
    uint32_t numMutexes;
    uint32_t peakMutexes;
    uint32_t numSems;
    uint32_t peakSems;
    uint32_t numTimers;
    uint32_t peakTimers;
    uint32_t numTasks;
    uint32_t peakTasks;
    uint32_t numQueues;
    uint32_t peakQueues;
    uint32_t numAllocs;
    uint32_t peakAllocs;
} QJOSAL_Stats_t;

QJ_API extern QJOSAL_Stats_t QJOSALStats;
// An always-false condition: a check of it is an unconditional failure report.
QJ_API extern const int _fail_;
// The distance added to a local's address when a task's stack bounds are worked out.
QJ_API extern const uintptr_t QJOSALPortInfo;

QJ_API QJSTATUS_t QJOSAL_Init(void);
QJ_API void QJOSAL_DeInit(void);

QJ_API Boolean QJOSAL_TaskCreate(QJOSAL_TaskFunc_t pTaskFunc, void* arg, const QJOSAL_TaskInfo_t* pTaskInfo,
                                 QJOSAL_TaskHandle_t* pHandle);
QJ_API Boolean QJOSAL_TaskDelete(QJOSAL_TaskHandle_t handle);
QJ_API Boolean QJOSAL_IsCurrentTask(QJOSAL_TaskHandle_t handle);
QJ_API void QJOSAL_TaskDelay(uint32_t ms);

QJ_API Boolean QJOSAL_SemaCreate(QJOSAL_SemaHandle_t* pHandle);
QJ_API Boolean QJOSAL_SemaDelete(QJOSAL_SemaHandle_t handle);
QJ_API Boolean _QJOSAL_SemaPend(QJOSAL_SemaHandle_t handle, uint32_t timeoutMs, const char* file, uint32_t line);
#define QJOSAL_SemaPend(handle, timeoutMs) _QJOSAL_SemaPend((handle), (timeoutMs), __FILE__, __LINE__)
QJ_API Boolean QJOSAL_SemaPost(QJOSAL_SemaHandle_t handle);

QJ_API Boolean QJOSAL_CntSemaCreate(uint32_t initialCount, uint32_t maxCount, QJOSAL_CntSemaHandle_t* pId);
QJ_API Boolean QJOSAL_CntSemaDelete(QJOSAL_CntSemaHandle_t handle);
QJ_API Boolean QJOSAL_CntSemaSignal(QJOSAL_CntSemaHandle_t handle, uint32_t numSignals);
QJ_API Boolean QJOSAL_CntSemaWait(QJOSAL_CntSemaHandle_t handle, uint32_t timeoutMs);

QJ_API Boolean QJOSAL_QCreate(uint8_t size, void** messageArray, QJOSAL_QHandle_t* ppQ);
QJ_API Boolean QJOSAL_QDelete(QJOSAL_QHandle_t handle);
QJ_API Boolean QJOSAL_QPost(QJOSAL_QHandle_t handle, void* message);
QJ_API Boolean QJOSAL_QPend(QJOSAL_QHandle_t handle, uint32_t timeoutMs, void** ppMessage);
QJ_API Boolean QJOSAL_QAccept(QJOSAL_QHandle_t handle, void** ppMessage);
QJ_API uint16_t QJOSAL_QPendingMessages(QJOSAL_QHandle_t handle);

QJ_API void QJOSAL_EnterCritical(void);
QJ_API void QJOSAL_ExitCritical(void);
QJ_API Boolean QJOSAL_LockOsalMutex(void);
QJ_API Boolean QJOSAL_UnlockOsalMutex(void);

QJ_API uint32_t QJOSAL_Time(void);
QJ_API uint32_t QJOSAL_TimeUs(void);
QJ_API int QJOSAL_Random(void);
QJ_API const char* QJOSAL_GetPrioStr(uint32_t prio);

QJ_API Boolean QJOSAL_GetStats(QJOSAL_Stats_t* pStats);
QJ_API void QJOSAL_PrintStats(QJLOG_OutputFunc_t printer, void* context, uint16_t printLeaks);
QJ_API void QJOSAL_PrintTasksInfo(QJLOG_OutputFunc_t printer, void* context);
QJ_API void QJOSAL_defaultPrinter(const char* text, uint32_t length, void* context, uint32_t timeStamp,
                                  uint32_t level, uint32_t origin, const char* file, const char* function,
                                  uint32_t line);
QJ_API void QJOSAL_HuntForDeadlocks(void);
QJ_API void QJOSAL_SetDeadlockCallback(QUENTA_EventCallback callback);

QJ_API Boolean QJOSAL_SetTimer(QJOSAL_TimerFunc_t timerFunc);
QJ_API Boolean QJOSAL_KillTimer(void);
QJ_API Boolean QJOSAL_TimerSemaSignal(void);

QJ_EXTERN_C_END
