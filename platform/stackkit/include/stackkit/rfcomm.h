#pragma once

// The kit's RFCOMM (TS 07.10 as the Bluetooth RFCOMM specification adapts it) as its host sees it:
// server channels a host registers under a server channel number (its RFCOMM service), client
// channels it opens to a phone's server channel, data in frames of at most the channel's frame
// size, and credit-based flow control both ways. Every event reaches the channel's callback in a
// stack pass; no operation calls back before it returns. The operations take no host lock, so a
// host may call them while it holds its own.

#include <stackkit/kit_types.h>
#include <stackkit/list.h>
#include <stackkit/remote.h>

KIT_EXTERN_C_BEGIN

// Channel events.
#define RFEVENT_OPEN_IND 1       // a phone asks to open a server channel: answer with RF_RespondChannel
#define RFEVENT_OPEN 2           // the channel is open (remDev, the frame size through RF_FrameSize)
#define RFEVENT_CLOSE_IND 3      // the channel is closing
#define RFEVENT_CLOSED 4         // the channel is closed (closeReason, errCode)
#define RFEVENT_DATA_IND 5       // one frame from the phone (data, dataLen); it used one of the host's credits
#define RFEVENT_PACKET_HANDLED 6 // a packet of RF_SendData went out (status success) or was dropped (failed)

// Frame sizes a channel may ask for.
#define RF_MIN_FRAME_SIZE 23
#define RF_MAX_FRAME_SIZE 1000

// Why a channel closed (closeReason of RFEVENT_CLOSED).
#define RF_CLOSE_LOCAL 0       // the host closed it
#define RF_CLOSE_REMOTE 1      // the phone closed it
#define RF_CLOSE_TIMEOUT 2     // the phone did not answer the open
#define RF_CLOSE_LINK_LOST 3   // the ACL link went
#define RF_CLOSE_REFUSED 6     // the other side refused the open
#define RF_CLOSE_NO_SERVICE 66 // no server channel of that number

// One packet to send: the kit holds it from RF_SendData until RFEVENT_PACKET_HANDLED.
typedef struct BtPacket {
    ListEntry node;
    const U8* data;
    U16 dataLen;
    void* context; // the host's
} BtPacket;

struct RfChannel;

typedef struct RfCallbackParms {
    U8 event;
    BtStatus status;          // RFEVENT_PACKET_HANDLED: BT_STATUS_SUCCESS or BT_STATUS_FAILED
    U8 errCode;               // RFEVENT_CLOSED: the HCI reason when the link went, else 0
    U16 closeReason;          // RFEVENT_CLOSED: RF_CLOSE_
    BtRemoteDevice* remDev;   // RFEVENT_OPEN_IND, RFEVENT_OPEN
    const U8* data;           // RFEVENT_DATA_IND: valid during the callback only
    U16 dataLen;
    BtPacket* packet;         // RFEVENT_PACKET_HANDLED
} RfCallbackParms;

typedef void (*RfCallback)(struct RfChannel* channel, const RfCallbackParms* parms);

// A channel: the host fills callback, maxFrameSize (RF_MIN_FRAME_SIZE..RF_MAX_FRAME_SIZE) and
// priority before it registers or opens it; the rest is the kit's.
typedef struct RfChannel {
    RfCallback callback;
    U16 maxFrameSize;
    U8 priority;
    void* kit;
} RfChannel;

// A server channel number: serviceId 0 asks the kit for a free one (1..30), which it writes back;
// a number already registered adds the channel to it, so that several channels serve one number.
typedef struct RfService {
    U8 serviceId;
} RfService;

// Registers a server channel that gives the phone `credit` credits when it opens.
// BT_STATUS_INVALID_PARM for a frame size out of range, a missing callback or an unknown number,
// BT_STATUS_IN_PROGRESS for a channel registered already, BT_STATUS_NO_RESOURCES when all 30
// numbers are taken.
KIT_API BtStatus RF_RegisterServerChannel(RfChannel* channel, RfService* service, U8 credit);
// BT_STATUS_IN_PROGRESS while the channel is open or being opened, BT_STATUS_NOT_FOUND when it is
// not registered; the number goes with its last channel.
KIT_API BtStatus RF_DeregisterServerChannel(RfChannel* channel, RfService* service);
// A reserved server channel is offered no open request.
KIT_API BtStatus RF_ReserveChannel(RfChannel* channel, BOOL reserve);
// Answers RFEVENT_OPEN_IND: RFEVENT_OPEN follows an accept, RFEVENT_CLOSED a refusal.
KIT_API BtStatus RF_RespondChannel(RfChannel* channel, BOOL accept);
// Opens a client channel to the phone's server channel `serverChannel` over its ACL link,
// giving the phone `credit` credits: BT_STATUS_PENDING, then RFEVENT_OPEN or RFEVENT_CLOSED.
// BT_STATUS_NO_CONNECTION without a link.
KIT_API BtStatus RF_OpenClientChannel(BtRemoteDevice* remDev, U8 serverChannel, RfChannel* channel, U8 credit);
// BT_STATUS_PENDING, then RFEVENT_CLOSE_IND and RFEVENT_CLOSED.
KIT_API BtStatus RF_CloseChannel(RfChannel* channel);
// Queues one frame: BT_STATUS_PENDING, then RFEVENT_PACKET_HANDLED once the phone's credits let
// it out. BT_STATUS_INVALID_PARM for an empty packet or one longer than the frame size,
// BT_STATUS_NO_CONNECTION on a channel that is not open.
KIT_API BtStatus RF_SendData(RfChannel* channel, BtPacket* packet);
// Gives the phone `credit` more credits.
KIT_API BtStatus RF_AdvanceCredit(RfChannel* channel, U8 credit);
// The frame size both sides agreed on, 0 while the channel is not open.
KIT_API U16 RF_FrameSize(RfChannel* channel);

KIT_EXTERN_C_END
