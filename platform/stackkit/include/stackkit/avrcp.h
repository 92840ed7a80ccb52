#pragma once

// The kit's AVRCP as its host sees it: one control channel a host registers with its callback,
// the control connection to a phone (outgoing, or an incoming request the host answers), the
// controller's pass-through keys with their confirmations, rejects and time-outs, and the target
// role through which the phone sends volume keys, sets the absolute volume and registers for
// volume changes. Every event reaches the channel's callback inside a stack pass, with the stack
// lock held.

#include <stackkit/bip.h>
#include <stackkit/kit_types.h>
#include <stackkit/me.h>
#include <stackkit/remote.h>

KIT_EXTERN_C_BEGIN

// AVRCP events.
#define AVRCP_EVENT_CONNECT 1
#define AVRCP_EVENT_CONNECT_IND 2
#define AVRCP_EVENT_DISCONNECT 3
#define AVRCP_EVENT_CMD_TIMEOUT 6
#define AVRCP_EVENT_REJECT 10
#define AVRCP_EVENT_PANEL_IND 13
#define AVRCP_EVENT_PANEL_CNF 14
#define AVRCP_EVENT_ADV_INFO 15

// AV/C response codes of a confirmation, and the kit's own codes for a confirmation it made
// itself and for a command the phone never answered.
#define AVRCP_RESPONSE_NOT_IMPLEMENTED 0x08
#define AVRCP_RESPONSE_ACCEPTED 0x09
#define AVRCP_RESPONSE_REJECTED 0x0A
#define AVRCP_RESPONSE_SKIPPED 0xF0
#define AVRCP_RESPONSE_TIMEOUT 0xF1

// Pass-through operation ids (AV/C panel subunit) the host uses.
#define AVRCP_POP_VOLUME_UP 0x41
#define AVRCP_POP_VOLUME_DOWN 0x42
#define AVRCP_POP_PLAY 0x44
#define AVRCP_POP_STOP 0x45
#define AVRCP_POP_PAUSE 0x46
#define AVRCP_POP_REWIND 0x48
#define AVRCP_POP_FAST_FORWARD 0x49
#define AVRCP_POP_FORWARD 0x4B
#define AVRCP_POP_BACKWARD 0x4C
// The vendor-unique group navigation operations, with the group operation in the high byte.
#define AVRCP_POP_NEXT_GROUP 0x017E
#define AVRCP_POP_PREV_GROUP 0x027E

// PDU ids of the target role's advanced commands.
#define AVRCP_PDU_REGISTER_NOTIFY 0x31
#define AVRCP_PDU_SET_ABSOLUTE_VOLUME 0x50
// AVRCP's volume-changed event, and its bit in the target's event mask.
#define AVRCP_EID_VOLUME_CHANGED 13
#define AVRCP_ENABLE_VOLUME_CHANGED 0x1000

// Feature bits of a registration.
#define AVRCP_FEATURES_CATEGORY_1 0x0001
#define AVRCP_FEATURES_ABSOLUTE_VOLUME 0x20000

// The control channel: the host's registration, then the kit's own state.
typedef struct AvrcpChannel AvrcpChannel;

typedef struct AvrcpPanelCnf {
    U16 operation;
    U16 press;
    U8 response;
} AvrcpPanelCnf;

typedef struct AvrcpPanelInd {
    U16 operation;
    U16 press;
} AvrcpPanelInd;

typedef struct AvrcpAdvInfo {
    U8 pduId;
    U8 param; // SetAbsoluteVolume: the volume; RegisterNotification: the event id
} AvrcpAdvInfo;

struct AvrcpAdvParms;
struct AvrcpBrowseParms; // stackkit/avrcp_browsing.h

typedef struct AvrcpCallbackParms {
    U8 event;
    BtStatus status;
    U16 discReason;
    BtRemoteDevice* remDev;
    const struct AvrcpAdvParms* advParms; // metadata events 17 to 20 (stackkit/avrcp_metadata.h)
    union {
        AvrcpPanelCnf panelCnf;
        AvrcpPanelInd panelInd;
        U16 operation; // the command that timed out or was rejected
        AvrcpAdvInfo adv;
        AvrcpCoverArtParms coverArt;
    } p;
    const struct AvrcpBrowseParms* browse; // browsing events and the answers of browsing's controller commands
} AvrcpCallbackParms;

typedef void (*AvrcpCallback)(AvrcpChannel* channel, const AvrcpCallbackParms* parms);

typedef struct AvrcpRegistration {
    AvrcpCallback callback;
    U32 features;
    void* context;
    U16 securityLevel;
    U8 securityMode;
    U8 encryptKeyLen;
} AvrcpRegistration;

struct AvrcpChannel {
    AvrcpCallback callback;
    void* context;
    U32 features;
    BtRemoteDevice* remDev;   // the connected or connecting phone
    U8 state;                 // the kit's own: 0 down, 1 incoming, 2 connecting, 3 connected
    U16 remoteVersion;        // the phone's AVRCP version, 0x0100 for 1.0
    U32 remoteFeatures;       // the phone's supported features
    U32 tgEventMask;          // the events the phone may register for in the host's target role
    U8 tgResponse;            // the response the kit sends to the target-role indication in hand
    U16 heldOperation;        // a key the host holds pressed, 0 none
};

BOOL AVRCP_Init(void);
BtStatus AVRCP_RegisterEx(AvrcpChannel* channel, const AvrcpRegistration* registration);
BtStatus AVRCP_Deregister(AvrcpChannel* channel);
BtStatus AVRCP_ConnectEx(AvrcpChannel* channel, const U8* address, U8 role);
BtStatus AVRCP_ConnectRsp(AvrcpChannel* channel, BOOL accept);
BtStatus AVRCP_Disconnect(AvrcpChannel* channel);
BtStatus AVRCP_SetPanelKey(AvrcpChannel* channel, U16 operation, BOOL press);
BtStatus AVRCP_TgSetEventMask(AvrcpChannel* channel, U32 mask);
// Tells the registered phone the head unit's volume (0..127) in answer to its registration.
BtStatus AVRCP_TgSetAbsoluteVolume(AvrcpChannel* channel, U8 volume);
BtRemoteDevice* AVRCP_RemoteDevice(AvrcpChannel* channel);

KIT_EXTERN_C_END
