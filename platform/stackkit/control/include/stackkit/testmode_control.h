#pragma once

// Kit control of the test mode: what the host set of it.

#include <stackkit/testmode.h>

KIT_EXTERN_C_BEGIN

// Test API: the debug mode the host set last (FALSE after STACKKIT_Reset).
KIT_CONTROL_API BOOL STACKKIT_SimplePairingDebugMode(void);

KIT_EXTERN_C_END
