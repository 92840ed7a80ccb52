#pragma once

// The simulated phones of the stack-kit stand-in: devices above the HCI that answer inquiries and
// name requests, take or open links, pair (simple pairing or legacy PIN, with a scripted user) and
// keep the key they paired with. A test or a shell adds phones and drives them through these calls;
// each takes effect in the kit's next stack pass, and every delay runs on the host's clock.

#include <stackkit/kit_types.h>
#include <stackkit/remote.h>

KIT_EXTERN_C_BEGIN

// IO capabilities of simple pairing.
#define STACKKIT_IO_DISPLAY_ONLY 0
#define STACKKIT_IO_DISPLAY_YES_NO 1
#define STACKKIT_IO_KEYBOARD_ONLY 2
#define STACKKIT_IO_NO_INPUT_NO_OUTPUT 3

// What the phone's user does when the phone asks: accept (confirm, type the passkey or PIN),
// refuse, or answer nothing.
#define STACKKIT_USER_ACCEPT 0
#define STACKKIT_USER_REFUSE 1
#define STACKKIT_USER_SILENT 2

typedef struct STACKKIT_Phone {
    U8 addr[6]; // least significant byte first
    U32 classOfDevice;
    char name[249];
    U8 eir[240]; // extended inquiry response; length 0: the phone answers without one
    U8 eirLength;
    S8 rssi;
    BOOL inRange;          // answers inquiries, pages and name requests
    U32 responseDelayMs;   // of its inquiry response and of its name
    U8 inquiryResponses;   // how often it answers one inquiry, responseDelayMs apart
    U8 ioCapability;
    BOOL simplePairing;    // FALSE: legacy pairing with `pin`
    BOOL secureConnections;
    char pin[17];
    U8 user;               // STACKKIT_USER_
    U32 userDelayMs;       // how long its user takes to answer
    U32 passKey;           // what its user types, or shows on a passkey entry of the head unit
    U8 connectAnswer;      // 0 accepts a page, else the HCI reason it refuses with
    U32 pageDelayMs;       // how long it takes to answer a page
    BOOL takesSlaveBack;   // switches the role back after the head unit became master
    U8 features[8];
    U8 extFeatures[8];
} STACKKIT_Phone;

// What a phone sees of its link and its pairings.
typedef struct STACKKIT_PhoneState {
    BOOL linkUp;
    U16 handle;
    U8 localRole;     // the head unit's role on the link
    U8 mode;
    BOOL hasKey;      // the phone keeps a key of the head unit
    U32 pairings;     // pairings that ended with a key
    U32 authentications; // authentications with a stored key
    int lastDisconnectReason; // the reason the head unit dropped the link with, -1 for none
    U32 lastDisconnectTime;   // when, on the host's clock
    U32 roleSwitches; // role switches the head unit asked for
} STACKKIT_PhoneState;

// A phone with the defaults: in range, a smartphone's class of device, simple pairing with
// display and yes/no, a user who accepts at once, accepting pages, no extended inquiry response.
KIT_CONTROL_API void STACKKIT_DefaultPhone(STACKKIT_Phone* phone, const U8 addr[6]);
// Adds the phone or replaces the settings of the phone with its address.
KIT_CONTROL_API void STACKKIT_AddPhone(const STACKKIT_Phone* phone);
KIT_CONTROL_API BOOL STACKKIT_GetPhoneState(const U8 addr[6], STACKKIT_PhoneState* state);
// The phone opens a link to the head unit.
KIT_CONTROL_API void STACKKIT_PhoneConnect(const U8 addr[6]);
// The phone authenticates its link: with its stored key, else by pairing.
KIT_CONTROL_API void STACKKIT_PhonePair(const U8 addr[6]);
// The phone drops its link with `reason`.
KIT_CONTROL_API void STACKKIT_PhoneDrop(const U8 addr[6], U8 reason);
// The phone puts its link into sniff mode with `interval` slots.
KIT_CONTROL_API void STACKKIT_PhoneSniff(const U8 addr[6], U16 interval);
// The phone forgets the key it paired with.
KIT_CONTROL_API void STACKKIT_PhoneForgetKey(const U8 addr[6]);
// The phone keeps `key` from an earlier pairing with the head unit: a real phone's memory outlives
// the host's process, a simulated phone's is given back this way.
KIT_CONTROL_API void STACKKIT_PhoneSetKey(const U8 addr[6], const U8 key[16]);
// The phone's user answers the phone's pending question now (after STACKKIT_USER_SILENT).
KIT_CONTROL_API void STACKKIT_PhoneUserAnswer(const U8 addr[6], BOOL accept);

// The controller's inquiry transmit power: whether it can be set (TRUE by default), and the
// levels set since the last reset, oldest first; answers their count.
KIT_CONTROL_API void STACKKIT_SetInquiryTxPowerSupported(BOOL supported);
KIT_CONTROL_API U32 STACKKIT_InquiryTxPowerLevels(S8* levels, U32 capacity);
// The length (units of 1.28 s) of the last inquiry started.
KIT_CONTROL_API U8 STACKKIT_LastInquiryLength(void);

KIT_EXTERN_C_END
