#pragma once

// The kit's calls that a host's controller test functions use beyond the HCI commands it sends
// itself: the simple pairing debug mode, the BR/EDR channel classification and sniff mode on a
// link.

#include <stackkit/kit_types.h>
#include <stackkit/remote.h>

KIT_EXTERN_C_BEGIN

// Debug keys in simple pairing (on with TRUE): the kit sends Write Simple Pairing Debug Mode.
KIT_API BtStatus SEC_SetSimplePairingDebugMode(BOOL enable);
// The host's channel map (10 bytes, bit n for channel n): Set AFH Host Channel Classification.
// With `controllerToo` the controller's own channel assessment is switched on first.
KIT_API BtStatus ME_SetChannelClassification(const U8* map, BOOL controllerToo);

// Sniff parameters in slots, as HCI Sniff Mode takes them.
typedef struct BtSniffInfo {
    U16 maxInterval;
    U16 minInterval;
    U16 attempt;
    U16 timeout;
} BtSniffInfo;
// Puts the link into sniff mode: BT_STATUS_PENDING, then BTEVENT_MODE_CHANGE.
KIT_API BtStatus ME_StartSniff(BtRemoteDevice* remDev, const BtSniffInfo* info);

KIT_EXTERN_C_END
