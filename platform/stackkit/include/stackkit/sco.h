#pragma once

// The kit's SCO links of remote devices: a host registers a handler for a device whose link is
// up, hears that device's requests for an audio link and answers them; the kit sends the answer
// to the controller (Accept or Reject Synchronous Connection Request) and reports the link's
// coming and going to the handler.

#include <stackkit/kit_types.h>
#include <stackkit/me.h>
#include <stackkit/remote.h>

KIT_EXTERN_C_BEGIN

// Events to a SCO handler; the event's p.scoConnect is valid during the callback.
#define BTEVENT_SCO_CONNECTED 5      // errCode 0, or the controller's refusal of the accept
#define BTEVENT_SCO_DISCONNECTED 15  // errCode: the reason the link went
#define BTEVENT_SCO_CONNECT_REQ 207  // answer with SCO_AcceptIncomingConnection or SCO_RejectIncomingConnection

// Link types of a request.
#define BLT_SCO 0x00
#define BLT_ESCO 0x02

// A device's audio link, from its request until it is gone.
typedef struct BtScoConnect {
    BtRemoteDevice* remDev;
    BD_ADDR bdAddr;
    U8 linkType;
    U16 scoHandle; // 0 until the link is up
} BtScoConnect;

// The handler gets the SCO events of the device until its link is gone; registering again
// replaces the handler. BT_STATUS_NO_CONNECTION when the device has no link.
KIT_API BtStatus SCO_RegisterHandler(BtRemoteDevice* remDev, BtHandler* handler);
// Answers a request of BTEVENT_SCO_CONNECT_REQ: BT_STATUS_PENDING, then BTEVENT_SCO_CONNECTED;
// BT_STATUS_FAILED when the request is not waiting for this handler's answer.
KIT_API BtStatus SCO_AcceptIncomingConnection(BtScoConnect* scoCon, BtHandler* handler);
// Refuses it with the HCI reason: BT_STATUS_PENDING, and no event follows.
KIT_API BtStatus SCO_RejectIncomingConnection(BtScoConnect* scoCon, BtHandler* handler, U8 reason);

KIT_EXTERN_C_END
