#pragma once

// The kit's event manager. It has no thread of its own: the host runs one pass of it whenever the
// kit asked for one (OS_NotifyEvm), and every kit callback runs inside such a pass with the stack
// lock held.

#include <stackkit/kit_types.h>

KIT_EXTERN_C_BEGIN

// Starts the event manager (and with it the radio); FALSE when the radio could not be set up.
KIT_API BOOL EVM_Init(void);
// One pass: runs all work the kit has pending, under the stack lock.
KIT_API void EVM_Process(void);
KIT_API void EVM_Deinit(void);

KIT_EXTERN_C_END
