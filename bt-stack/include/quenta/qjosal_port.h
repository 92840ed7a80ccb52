#pragma once

// The POSIX port of the operating-system layer. Only the common layer (quenta/qjosal.h) calls
// these; they are exported for the stack kit's porting functions.

#include <pthread.h>

#include <quenta/qjosal.h>

QJ_EXTERN_C_BEGIN

// Initialisers of the port's recursive and normal mutexes.
QJ_API extern const pthread_mutex_t rMutexInit;
// The normal mutexes' initial value.
QJ_API extern const pthread_mutex_t fMutexInit;

QJ_API Boolean QJOSAL_OSPortInit(void);
QJ_API void QJOSAL_OSPortQuit(void);
QJ_API void* QJOSAL_OSPortTaskCreate(QJOSAL_TaskFunc_t pTaskFunc, void* arg, const QJOSAL_TaskInfo_t* pTaskInfo,
                                     void** pStackAddr, uint32_t* pRequestedStackSize);
QJ_API Boolean QJOSAL_OSPortTaskDelete(void* pPortTask, Boolean ownThread);
QJ_API Boolean QJOSAL_OSPortIsCurrentTask(void* pPortTask);
QJ_API int QJOSAL_OSPortTranslatePrio(uint32_t prio);
QJ_API void* QJOSAL_OSPortMutexCreate(void);
QJ_API Boolean QJOSAL_OSPortMutexDelete(void* pPortMutex);
QJ_API Boolean QJOSAL_OsPortMutexPend(void* pPortMutex, uint32_t timeoutMs);
// Takes the mutex only when that needs no wait.
QJ_API Boolean QJOSAL_OsPortMutexTryPend(void* pPortMutex);
QJ_API Boolean QJOSAL_OsPortMutexPost(void* pPortMutex);

QJ_EXTERN_C_END
