#pragma once

// Kit control of authorization: a phone opens a protected service and reads the host's answer.

#include <stackkit/authorization.h>

KIT_EXTERN_C_BEGIN

// Kit control: the phone (its link up) opens the protected service of `service` and `instance`.
KIT_CONTROL_API void STACKKIT_PhoneOpenProtectedService(const U8 addr[6], U32 service, U8 instance);
// What the host answered the phone's last request: FALSE while none was answered since it was
// made, else TRUE with the answer in `allowed`.
KIT_CONTROL_API BOOL STACKKIT_AuthorizationAnswer(const U8 addr[6], BOOL* allowed);

KIT_EXTERN_C_END
