#pragma once

// Kit control of security: the records that the host registered.

#include <stackkit/security.h>

KIT_EXTERN_C_BEGIN

// Kit control: copies of the registered records, in order of registration, as far as `capacity`
// holds them; returns their count.
KIT_CONTROL_API U32 STACKKIT_SecurityRecords(BtSecurityRecord* records, U32 capacity);

KIT_EXTERN_C_END
