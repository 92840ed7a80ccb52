#pragma once

// Kit control of SCO links: a phone's side of its audio link.

#include <stackkit/sco.h>

KIT_EXTERN_C_BEGIN

// Test API: what a phone does with its audio link and what it saw of the head unit's answers.
typedef struct STACKKIT_PhoneSco {
    BOOL requested;       // a request of the phone waits for the head unit's answer and its outcome
    BOOL up;
    U16 handle;
    int lastRejectReason; // the reason the head unit refused its last request with, -1 for none
    U32 accepted;         // requests the head unit accepted
} STACKKIT_PhoneSco;

// The phone asks for an audio link over its ACL link (nothing without one, or while it has one).
// Without a host's handler for the device the kit refuses it with 0x0F (unacceptable address).
KIT_CONTROL_API void STACKKIT_PhoneScoConnect(const U8 addr[6]);
// The phone drops its audio link with `reason`.
KIT_CONTROL_API void STACKKIT_PhoneScoDisconnect(const U8 addr[6], U8 reason);
KIT_CONTROL_API BOOL STACKKIT_GetPhoneSco(const U8 addr[6], STACKKIT_PhoneSco* state);

KIT_EXTERN_C_END
