#pragma once

// Software timers: 30 slots, one-shot or periodic, whose callbacks all run on the thread
// "OSALTimer".

#include <quenta/qjtypes.h>

QJ_EXTERN_C_BEGIN

#define QJTIME_INVALID_ID 255u
#define QJTIME_MAX_TIMERS 30u

// (context of the registration, argument of the start)
typedef void (*QJTIME_TimerCb_t)(uint32_t context, uint32_t argument);

QJ_API Boolean QJTIME_Init(void);
QJ_API Boolean QJTIME_DeInit(void);
QJ_API uint8_t QJTIME_TimerRegister(QJTIME_TimerCb_t callback, uint32_t context);
QJ_API Boolean QJTIME_TimerStart(uint8_t timerId, uint32_t argument, uint32_t timeoutMs, Boolean periodic);
QJ_API Boolean QJTIME_TimerStop(uint8_t timerId);
QJ_API Boolean QJTIME_TimerStopIfRunning(uint8_t timerId, Boolean* pWasRunning);
QJ_API Boolean QJTIME_TimerIsRunning(uint8_t timerId);
QJ_API Boolean QJTIME_TimerDeRegister(uint8_t timerId);
// Whether no timer is due at the clock's present time and no callback runs: what a test that
// steps the manual clock waits for before the next step.
QJ_API Boolean QJTIME_IsIdle(void);

QJ_EXTERN_C_END
