#pragma once

// The kit's side of remote devices: inquiry and remote names, ACL links through the connection
// manager, role and mode changes, pairing and authentication through the security layer, and the
// kit's own device list. Every operation is called with the stack lock held or takes it itself;
// every report comes in a stack pass.

#include <stackkit/kit_types.h>
#include <stackkit/list.h>
#include <stackkit/me.h>

KIT_EXTERN_C_BEGIN

typedef int8_t S8;

// Global events of remote devices (to the handlers of ME_RegisterGlobalHandler).
#define BTEVENT_INQUIRY_RESULT 1
#define BTEVENT_INQUIRY_COMPLETE 2
#define BTEVENT_INQUIRY_CANCELED 3
#define BTEVENT_MODE_CHANGE 9
#define BTEVENT_AUTHENTICATED 11
#define BTEVENT_ENCRYPTION_CHANGE 12
#define BTEVENT_ROLE_CHANGE 14
#define BTEVENT_SIMPLE_PAIRING_COMPLETE 17
#define BTEVENT_REMOTE_FEATURES 18
#define BTEVENT_REMOTE_EXT_FEATURES 20
#define BTEVENT_LINK_SUPERV_TIMEOUT_CHANGED 21
#define BTEVENT_UPDATE_EIR_REQ 32
// The end of a remote name request, to the callback of its token.
#define BTEVENT_NAME_RESULT 200
// Security events (to the handler of SEC_RegisterPairingHandler).
#define BTEVENT_AUTHORIZATION_REQ 222
#define BTEVENT_PIN_REQ 223
#define BTEVENT_PAIRING_COMPLETE 224
#define BTEVENT_AUTH_COMPLETE 225
#define BTEVENT_PASS_KEY_REQ 230
#define BTEVENT_CONFIRM_NUMERIC_REQ 231
#define BTEVENT_DISPLAY_NUMERIC_IND 232
#define BTEVENT_BOND_REQ 233
#define BTEVENT_CROSS_TRANS_KEY 239

// Connection-manager events (to every registered CmgrHandler).
#define CMEVENT_DATA_LINK_CON_CNF 1
#define CMEVENT_DATA_LINK_CON_IND 2
#define CMEVENT_DATA_LINK_DIS 3

// Statuses beyond those of kit_types.h.
#define BT_STATUS_NO_CONNECTION 17

// Roles of the local device on a link.
#define BCR_MASTER 0
#define BCR_SLAVE 1
#define BCR_UNKNOWN 4

// HCI error codes the kit reports.
#define BEC_NO_CONNECTION 0x02
#define BEC_PAGE_TIMEOUT 0x04
#define BEC_AUTHENTICATE_FAILURE 0x05
#define BEC_KEY_MISSING 0x06
#define BEC_CONNECTION_TIMEOUT 0x08
#define BEC_USER_TERMINATED 0x13
#define BEC_LOCAL_TERMINATED 0x16
#define BEC_PAIRING_NOT_ALLOWED 0x18
#define BEC_LMP_RESPONSE_TIMEOUT 0x22
// A PIN or passkey answer that came after the pairing had ended.
#define BEC_ANSWER_TOO_LATE 0xF2
// ME_GetLatestHciAuthErrCode before any authentication.
#define BEC_NOT_AVAILABLE 0xFF

// A remote device with a link (or a link coming up). The kit keeps it until the link is gone.
typedef struct BtRemoteDevice {
    BD_ADDR bdAddr;
    U16 hciHandle;
    U8 role;      // the local device's role: BCR_MASTER or BCR_SLAVE
    U8 mode;      // 0 active, 2 sniff
    U16 sniffInterval;
    U8 authState; // 0 none, 3 authenticating, 7 authenticated
    U8 encryptMode;
    U8 remoteFeatures[8];
} BtRemoteDevice;

// One inquiry result.
typedef struct BtInquiryResult {
    BD_ADDR bdAddr;
    U8 psRepMode;
    U8 inqMode; // 0 standard, 1 with RSSI, 2 extended
    U16 clockOffset;
    U32 classOfDevice;
    S8 rssi;
    U8 extInqRespLen;
    U8 extInqResp[240];
} BtInquiryResult;

// What a remote-device event carries beyond its type and error.
typedef struct BtRemoteInfo {
    BtRemoteDevice* remDev;
    BD_ADDR bdAddr;
    U32 numeric;     // the six-digit value of BTEVENT_CONFIRM_NUMERIC_REQ, BTEVENT_DISPLAY_NUMERIC_IND
    BOOL keyReplace; // BTEVENT_BOND_REQ: the device already has a stored key
    U8 mode;         // BTEVENT_MODE_CHANGE
    U16 interval;    // BTEVENT_MODE_CHANGE, in slots
    U8 role;         // BTEVENT_ROLE_CHANGE
    U16 lstSlots;    // BTEVENT_LINK_SUPERV_TIMEOUT_CHANGED
    U8 encryptMode;  // BTEVENT_ENCRYPTION_CHANGE
    U8 keySize;
    U8 keyType;
    U8 features[8];  // BTEVENT_REMOTE_FEATURES, the page of BTEVENT_REMOTE_EXT_FEATURES
    const U8* name;  // BTEVENT_NAME_RESULT, with the request's token
    U8 nameLen;
    struct BtRemoteNameToken* token;
    U32 service;        // BTEVENT_AUTHORIZATION_REQ: the service type and instance of the security
    U8 serviceInstance; // record that protects the service the device opens
} BtRemoteInfo;

// A remote name request: the token stays the caller's until its callback ran.
typedef struct BtRemoteNameToken {
    ListEntry node;
    BtCallback callback;
    BD_ADDR bdAddr;
    U8 psRepMode;
    U16 clockOffset;
    void* context;
} BtRemoteNameToken;

// Inquiry with the access code `lap` for `length` units of 1.28 s: results come as
// BTEVENT_INQUIRY_RESULT, the end as BTEVENT_INQUIRY_COMPLETE (BTEVENT_INQUIRY_CANCELED after a
// cancel). BT_STATUS_IN_PROGRESS while one runs.
KIT_API BtStatus ME_Inquiry(U32 lap, U8 length, U8 maxResponses);
KIT_API BtStatus ME_CancelInquiry(void);
KIT_API BtStatus ME_GetRemoteDeviceName(BtRemoteNameToken* token);
KIT_API BtStatus ME_CancelGetRemoteDeviceName(BtRemoteNameToken* token);
// The transmit power of inquiries; BT_STATUS_NOT_SUPPORTED on a controller that cannot set it.
KIT_API BtStatus ME_SetInqTxPowerLevel(S8 dBm);
// Extended inquiry response helpers: the name (complete or shortened) into `out` with its
// terminator, the UUIDs of `uuidSize` bytes (2, 4 or 16, complete and incomplete lists) as the
// response holds them, and the data of one type; each answers the bytes it wrote.
KIT_API U8 ME_GetExtInqRemoteDeviceName(const U8* eir, U8* out, U8 outLen);
KIT_API U8 ME_GetExtInqServiceClassList(const U8* eir, U8 uuidSize, U8* out, U8 outLen);
KIT_API U8 ME_GetEirAdData(const U8* eir, U8 type, U8* out, U8 outLen);

KIT_API BtRemoteDevice* ME_FindRemoteDeviceP(const BD_ADDR* address);
KIT_API BtStatus ME_SwitchRole(BtRemoteDevice* remDev);
KIT_API BtStatus ME_StopSniff(BtRemoteDevice* remDev);
// The role the local device asks for when a link is set up (BCR_MASTER: master at set-up).
KIT_API BtStatus ME_SetConnectionRole(U8 role);
KIT_API BtStatus ME_ForceDisconnectLinkWithReason(BtHandler* handler, BtRemoteDevice* remDev, U8 reason,
                                                  BOOL forceDisconnect);
KIT_API U8 ME_GetLatestHciAuthErrCode(void);

// A data link on the link to `address`: BT_STATUS_SUCCESS when the link is up already,
// BT_STATUS_PENDING and later CMEVENT_DATA_LINK_CON_CNF when it is being created.
KIT_API BtStatus CMGR_CreateDataLinkEx(CmgrHandler* handler, const BD_ADDR* address);
KIT_API BtStatus CMGR_RemoveDataLink(CmgrHandler* handler);
// Drops the link of the handler's data link with an HCI reason: BT_STATUS_PENDING, then
// CMEVENT_DATA_LINK_DIS (CMEVENT_DATA_LINK_CON_CNF with BEC_NO_CONNECTION for a link still being
// created); BT_STATUS_NO_CONNECTION without a link.
KIT_API BtStatus CMGR_ForceDisconnectLinkEx(CmgrHandler* handler, U8 flags, U8 reason);
KIT_API BtStatus CMGR_SetMasterRole(CmgrHandler* handler, BOOL master);

KIT_API BtStatus SEC_RegisterPairingHandler(BtHandler* handler);
KIT_API BtStatus SEC_RegisterAuthorizeHandler(BtHandler* handler);
// Answers to the pending request of a pairing: a NULL PIN or passkey (length 0), or accept
// FALSE, refuses it. `type` is the pairing type (bonding) the host chose.
KIT_API BtStatus SEC_SetPin(BtRemoteDevice* remDev, const U8* pin, U8 length, U8 type);
KIT_API BtStatus SEC_SetPassKey(BtRemoteDevice* remDev, const U8* passKey, U8 length, U8 type);
KIT_API BtStatus SEC_UserConfirm(BtRemoteDevice* remDev, BOOL accept, U8 type);
KIT_API U8 SEC_GetRemoteIoCapabilities(BtRemoteDevice* remDev);
KIT_API U8 SEC_GetSimplePairingMode(void);
KIT_API U32 SEC_GetBondingMode(void);
// Authenticates the link: with the stored key, or by pairing. BT_STATUS_PENDING, then the
// security and global events of the outcome.
KIT_API BtStatus SEC_AuthenticateLinkEx(BtHandler* handler, BtRemoteDevice* remDev, U8 flags);
// Deletes every stored key of the device: BT_STATUS_SUCCESS, BT_STATUS_PENDING while a link to
// it is up (done when the link goes), BT_STATUS_FAILED when it had none.
KIT_API BtStatus SEC_DeleteDeviceRecordExx(const U8* bdAddr7);

// The kit's device list: every device it has a link to, knows a key of or found by inquiry.
typedef struct BtDeviceContext {
    BD_ADDR addr;
    U8 addrType;
    U32 classOfDevice;
    U8 identityAddr[7]; // type byte 0xF0: none
} BtDeviceContext;
#define BTDS_LINK_CONNECTED 36
KIT_API BtDeviceContext* DS_FindDeviceEx(const U8* bdAddr7);
// BT_STATUS_SUCCESS, BT_STATUS_NOT_FOUND, or BTDS_LINK_CONNECTED while a link to it is up.
KIT_API BtStatus DS_DeleteDevice(const U8* bdAddr7);

KIT_EXTERN_C_END
