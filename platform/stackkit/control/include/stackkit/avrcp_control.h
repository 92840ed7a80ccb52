#pragma once

// The scripted phones' AVRCP target and controller behind the kit's AVRCP: each phone (by
// address) answers the head unit's control connection and pass-through keys as scripted, connects
// itself, sends volume keys, sets the absolute volume and registers for volume changes. What a
// phone does reaches the host in the next stack pass; the kit's command time-out runs on the
// host's clock.

#include <stackkit/kit_types.h>

KIT_EXTERN_C_BEGIN

// How a phone answers the head unit's pass-through commands.
#define STACKKIT_AVRCP_ANSWER 0  // with the scripted response code
#define STACKKIT_AVRCP_REJECT 1  // with a reject of the command
#define STACKKIT_AVRCP_SILENT 2  // not at all: the kit's command time-out ends it

// The kit's time-out of a pass-through command, in ms on the host's clock.
#define STACKKIT_AVRCP_COMMAND_TIMEOUT_MS 1000

typedef struct STACKKIT_AvrcpState {
    BOOL connected;
    U32 connectAttempts;   // the head unit's connects that reached the phone
    U32 keys;              // pass-through commands received (press and release each count)
    U16 lastOperation;
    U16 lastPress;
    int16_t localVolume;      // the last volume the head unit told the phone, -1 none
    U32 refusedConnects;   // the phone's connects the head unit or the kit refused
    U8 keyResponse;        // the head unit's answer to the phone's last key
    BOOL volumeRegistered; // the phone's volume-changed registration was taken
} STACKKIT_AvrcpState;

// Forgets every phone's AVRCP side and every scripted answer.
KIT_CONTROL_API void STACKKIT_AvrcpReset(void);
// The phone's AVRCP version (0x0106 by default) and supported features.
KIT_CONTROL_API void STACKKIT_AvrcpSetVersion(const U8 addr[6], U16 version, U32 features);
// How the phone answers pass-through commands: with STACKKIT_AVRCP_ANSWER, presses with
// `pressResponse` and releases with `releaseResponse` (AV/C response codes; 0x09 accepted).
KIT_CONTROL_API void STACKKIT_AvrcpSetAnswer(const U8 addr[6], U8 mode, U8 pressResponse, U8 releaseResponse);
// The next `times` connects of the head unit to the phone fail with L2CAP reason `reason`.
KIT_CONTROL_API void STACKKIT_AvrcpFailConnects(const U8 addr[6], U32 times, U16 reason);
// The phone connects AVRCP to the head unit.
KIT_CONTROL_API void STACKKIT_AvrcpConnect(const U8 addr[6]);
KIT_CONTROL_API void STACKKIT_AvrcpDisconnect(const U8 addr[6], U16 reason);
// The phone presses and releases a key towards the head unit's target role.
KIT_CONTROL_API void STACKKIT_AvrcpSendKey(const U8 addr[6], U16 operation);
KIT_CONTROL_API void STACKKIT_AvrcpSetAbsoluteVolume(const U8 addr[6], U8 volume);
KIT_CONTROL_API void STACKKIT_AvrcpRegisterVolume(const U8 addr[6]);
// The kit repeats the press of the key the head unit holds, as it does while a key is held.
KIT_CONTROL_API void STACKKIT_AvrcpRepeatHeld(const U8 addr[6]);
KIT_CONTROL_API BOOL STACKKIT_AvrcpGetState(const U8 addr[6], STACKKIT_AvrcpState* state);

KIT_EXTERN_C_END
