#pragma once

// The phones' side of the kit's RFCOMM: a test or quenta-host plays a phone's serial ports through
// these calls. A phone port is one RFCOMM connection with the head unit, opened by either side
// over the phone's ACL link; what the phone does reaches the host in the next stack pass.

#include <stackkit/kit_types.h>

KIT_EXTERN_C_BEGIN

// States of a phone port.
#define STACKKIT_RF_OPENING 1
#define STACKKIT_RF_OPEN 2
#define STACKKIT_RF_CLOSED 3

typedef struct STACKKIT_RfPortState {
    U8 state;               // STACKKIT_RF_
    U8 serverChannel;       // the head unit's (phone opened) or the phone's (head unit opened)
    BOOL phoneOpened;
    U16 frameSize;          // agreed when open
    U16 phoneCredits;       // frames the phone may still send
    U16 headUnitCredits;    // frames the head unit may still send
    U32 receivedBytes;      // what the phone received
    U32 receivedFrames;
    U16 closeReason;        // RF_CLOSE_ (rfcomm.h) once closed
} STACKKIT_RfPortState;

// What every phone's RFCOMM offers from now on: its largest frame size (1000 by default) and the
// credits it gives the head unit when a port opens (7 by default).
KIT_CONTROL_API void STACKKIT_RfSetPhoneDefaults(U16 frameSize, U16 initialCredits);
// How the phone answers the head unit's open of its server channel `serverChannel`: 0 accepts, an
// RF_CLOSE_ reason refuses. Without an entry the open ends with RF_CLOSE_NO_SERVICE.
KIT_CONTROL_API void STACKKIT_RfSetPhoneServer(const U8 addr[6], U8 serverChannel, U16 answer);
// The phone opens the head unit's server channel `serverChannel` over its link: the new port, 0
// without a link.
KIT_CONTROL_API U32 STACKKIT_RfPhoneOpen(const U8 addr[6], U8 serverChannel);
// The newest port of the phone, 0 when it has none.
KIT_CONTROL_API U32 STACKKIT_RfPhoneLastPort(const U8 addr[6]);
// FALSE for an unknown port.
KIT_CONTROL_API BOOL STACKKIT_RfPhonePort(U32 port, STACKKIT_RfPortState* state);
// The phone sends `length` bytes in frames of the agreed size, each as the head unit's credits allow.
KIT_CONTROL_API void STACKKIT_RfPhoneSend(U32 port, const U8* data, U32 length);
// The phone sends one frame of any length, with a credit when it holds one and without when not:
// a phone that breaks the rules.
KIT_CONTROL_API void STACKKIT_RfPhoneSendFrame(U32 port, const U8* data, U16 length);
// A phone that holds its credits gives the head unit none back for the frames it receives (by
// default it returns one for each at once); STACKKIT_RfPhoneGrantCredits gives some.
KIT_CONTROL_API void STACKKIT_RfPhoneHoldCredits(U32 port, BOOL hold);
KIT_CONTROL_API void STACKKIT_RfPhoneGrantCredits(U32 port, U16 credits);
KIT_CONTROL_API void STACKKIT_RfPhoneClose(U32 port);
// The bytes the phone received on the port, as far as they fit; returns the count of all of them.
KIT_CONTROL_API U32 STACKKIT_RfPhoneReceived(U32 port, U8* data, U32 capacity);
// The lengths of the packets the head unit handed to RF_SendData on the port, in order; returns
// their count.
KIT_CONTROL_API U32 STACKKIT_RfSentPackets(U32 port, U16* lengths, U32 capacity);
// Whether the server channel number is registered and offered (registered, not every channel of
// it reserved).
KIT_CONTROL_API BOOL STACKKIT_RfServerRegistered(U8 serverChannel);
KIT_CONTROL_API BOOL STACKKIT_RfServerOffered(U8 serverChannel);

KIT_EXTERN_C_END
