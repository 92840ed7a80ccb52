#pragma once

// The test side of the stack-kit stand-in: what a test uses to script the kit and to see what the
// host did with it. Every call the host makes into the kit is recorded by name.

#include <stackkit/kit_types.h>

KIT_EXTERN_C_BEGIN

typedef void (*STACKKIT_Work)(void* context);

// Forgets the record and the scripted answers.
KIT_API void STACKKIT_Reset(void);
// How often the host called the kit operation `name` since the last reset.
KIT_API U32 STACKKIT_CallCount(const char* name);
// The answer of the next EVM_Init calls (TRUE by default).
KIT_API void STACKKIT_SetEvmInitResult(BOOL result);
// Hands the kit work that its event manager runs in its next pass, and asks the host for that pass.
KIT_API void STACKKIT_PostWork(STACKKIT_Work work, void* context);
// Starts the kit's own one-shot timer through the host; on expiry the kit posts `work`.
KIT_API BOOL STACKKIT_StartTimer(U32 durationMs, STACKKIT_Work work, void* context);

// What the kit reports of the controller: secure-connections mode (1 on, the default) and the
// largest encryption key size (16 by default).
KIT_API void STACKKIT_SetSecurity(U8 secureConnections, U8 maxKeySize);

KIT_EXTERN_C_END
