#pragma once

// The porting functions the kit expects of its host: a place to run its event manager, the stack,
// hardware and event-manager locks, one software timer, the clock, random numbers, memory and text
// helpers. The host library defines them under these names.

#include <stackkit/kit_types.h>

KIT_EXTERN_C_BEGIN

typedef void (*OsTimerNotify)(void);

KIT_API BOOL OS_Init(void);
KIT_API void OS_Deinit(void);
KIT_API BOOL OS_StartProcessing(void);
KIT_API void OS_NotifyEvm(void);

KIT_API void _OS_LockStack(const char* file, U32 line);
KIT_API BOOL OS_UnlockStack(void);
KIT_API void _OS_StopHardware(const char* file, U32 line);
KIT_API void OS_ResumeHardware(void);
KIT_API BOOL _OS_LockEvm(const char* file, U32 line);
KIT_API BOOL OS_UnlockEvm(void);
#define OS_LockStack() _OS_LockStack(__FILE__, __LINE__)
#define OS_StopHardware() _OS_StopHardware(__FILE__, __LINE__)
#define OS_LockEvm() _OS_LockEvm(__FILE__, __LINE__)

KIT_API BOOL OS_StartTimer(U32 durationMs, OsTimerNotify timerFunc);
KIT_API BOOL OS_CancelTimer(void);
KIT_API U32 OS_GetSystemTime(void);
KIT_API U16 OS_Rand(void);

KIT_API void* _OS_Malloc(U32 size, const char* file, U32 line);
#define OS_Malloc(size) _OS_Malloc((size), __FILE__, __LINE__)
KIT_API void* OS_ReAlloc(void* mem, U32 size);
KIT_API BOOL OS_Free(void* mem);
KIT_API void OS_MemCopy(void* dest, const void* source, U32 length);
KIT_API BOOL OS_MemCmp(const void* bufferA, U16 lengthA, const void* bufferB, U16 lengthB);
KIT_API void* OS_MemSet(void* dest, U8 byte, U32 length);
KIT_API U8 OS_StrCmp(const char* textA, const char* textB);
KIT_API U16 OS_StrLen(const char* text);
KIT_API void OS_StrCopy(char* dest, const char* source, U32 size);
KIT_API char* OS_StrCat(char* dest, const char* source, U32 size);
KIT_API char* OS_StrStr(const char* text, const char* pattern);
KIT_API U8 OS_Itoa(char* buffer, U32 value);
KIT_API U32 OS_Atoi(const char* text);
KIT_API void OS_LibCheck(void);

KIT_EXTERN_C_END
