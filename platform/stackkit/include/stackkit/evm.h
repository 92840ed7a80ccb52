#pragma once

// The kit's event manager. It has no thread of its own: the host runs one pass of it whenever the
// kit asked for one (OS_NotifyEvm), and every kit callback runs inside such a pass with the stack
// lock held. Its timers share the host's single timer; their functions run inside a pass too.

#include <stackkit/kit_types.h>
#include <stackkit/list.h>

KIT_EXTERN_C_BEGIN

// Starts the event manager; the radio starts in its first pass. FALSE when it could not be set up.
KIT_API BOOL EVM_Init(void);
// One pass: runs all work the kit has pending, under the stack lock.
KIT_API void EVM_Process(void);
KIT_API void EVM_Deinit(void);

typedef struct EvmTimer EvmTimer;
typedef void (*EvmTimerNotify)(EvmTimer* timer);

struct EvmTimer {
    ListEntry node;
    EvmTimerNotify func;
    void* context;
    U32 time;      // the duration it was started with, ms
    U32 startTime; // when it was started, on the host's clock
};

// (Re)starts a one-shot timer; its function runs in a stack pass once `ms` have passed.
KIT_API void EvmStartTimer(EvmTimer* timer, U32 ms);
KIT_API void EvmCancelTimer(EvmTimer* timer);

KIT_EXTERN_C_END
