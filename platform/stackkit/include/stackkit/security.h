#pragma once

// What the kit knows of the local controller's security abilities.

#include <stackkit/kit_types.h>

KIT_EXTERN_C_BEGIN

// 1 when secure connections are enabled, 0 when not.
KIT_API U8 SEC_GetSecureConnectionMode(void);
// The largest encryption key size the controller supports, in bytes.
KIT_API U8 ME_GetMaximumEncryptKeySize(void);

KIT_EXTERN_C_END
