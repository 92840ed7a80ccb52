#pragma once

// The kit's management entity as its host sees it: global handlers and their events, HCI
// commands a host sends itself, the local device (name, class, accessibility, address, features,
// buffers), the radio's life cycle, and the connection manager's, security's and Device ID's
// settings.

#include <stackkit/kit_types.h>
#include <stackkit/list.h>

KIT_EXTERN_C_BEGIN

// Global event types.
#define BTEVENT_ACCESSIBLE_CHANGE 10
#define BTEVENT_HCI_INIT_ERROR 101
#define BTEVENT_HCI_INITIALIZED 102
#define BTEVENT_HCI_FATAL_ERROR 103
#define BTEVENT_HCI_DEINITIALIZED 104
#define BTEVENT_COMMAND_COMPLETE 206
// A vendor-specific HCI event (0xFF) of the controller, with its parameter bytes.
#define BTEVENT_HCI_VENDOR_EVENT 33
#define BTEVENT_LOCAL_NAME_CHANGE 213
#define BTEVENT_LOCAL_OOB_DATA 229
#define BTEVENT_LOCAL_OOB_EXT_DATA 234

// HCI event codes a completed command can end with.
#define HCE_COMMAND_COMPLETE 0x0E
#define HCE_COMMAND_STATUS 0x0F

// Accessibility modes (the Write Scan Enable bits).
#define BAM_NOT_ACCESSIBLE 0x00
#define BAM_DISCOVERABLE_ONLY 0x01
#define BAM_CONNECTABLE_ONLY 0x02
#define BAM_GENERAL_ACCESSIBLE 0x03

// The error code of an event: 0, or the HCI status of the command or the reason the transport failed.
#define BEC_NO_ERROR 0x00

typedef struct BD_ADDR {
    U8 addr[6]; // least significant byte first
} BD_ADDR;

struct BtEvent;
struct BtInquiryResult;
struct BtRemoteInfo;
struct BtRemoteDevice;
typedef void (*BtCallback)(const struct BtEvent* event);

// An HCI command a host sends itself, and what the controller answered.
typedef struct MeCommandToken {
    ListEntry node;
    BtCallback callback;
    struct {
        U16 opCode;
        U8 parmLen;
        const U8* parms;
        U8 event; // the event that ends the command, normally HCE_COMMAND_COMPLETE
    } in;
    struct {
        U8 event;       // the event that ended it
        U8 parmLen;     // its parameter bytes, valid during the callback
        const U8* parms;
    } out;
    void* context;
} MeCommandToken;

// Out-of-band pairing values of the local controller (P-256 ones only in the extended form).
typedef struct OobData {
    U8 hashC192[16];
    U8 randR192[16];
    U8 hashC256[16];
    U8 randR256[16];
} OobData;

typedef struct BtEvent {
    U8 eType;
    U8 errCode;
    union {
        MeCommandToken* meToken; // BTEVENT_COMMAND_COMPLETE
        U8 aMode;                // BTEVENT_ACCESSIBLE_CHANGE
        const OobData* oob;      // BTEVENT_LOCAL_OOB_DATA, BTEVENT_LOCAL_OOB_EXT_DATA
        const struct BtInquiryResult* inqResult; // BTEVENT_INQUIRY_RESULT (stackkit/remote.h)
        const struct BtRemoteInfo* remote;        // the other events of remote devices
        struct BtScoConnect* scoConnect;          // the SCO events (stackkit/sco.h)
        struct {
            U8 len;
            const U8* data;
        } vendor; // BTEVENT_HCI_VENDOR_EVENT, valid during the callback
    } p;
} BtEvent;

// A global handler: its callback gets every event its mask lets through.
typedef struct BtHandler {
    ListEntry node;
    BtCallback callback;
    U32 maskLow;
    U32 maskHigh;
} BtHandler;

KIT_API BtStatus ME_RegisterGlobalHandler(BtHandler* handler);
KIT_API BtStatus ME_UnregisterGlobalHandler(BtHandler* handler);
KIT_API BtStatus ME_SetEventMaskEx(BtHandler* handler, U32 maskLow, U32 maskHigh);

// Queues the command for the controller: BT_STATUS_PENDING, and later the token's callback with
// BTEVENT_COMMAND_COMPLETE; BT_STATUS_FAILED while the HCI is down.
KIT_API BtStatus ME_SendHciCommandSync(MeCommandToken* token);
KIT_API BtStatus ME_SendHciCommandAsync(MeCommandToken* token);

// 1 once the HCI initialisation finished, 0 before and after.
KIT_API U8 ME_GetStackInitState(void);
// Shuts the radio down: BT_STATUS_PENDING, then BTEVENT_HCI_DEINITIALIZED; BT_STATUS_FAILED when
// it is down already.
KIT_API BtStatus ME_RadioShutdownTime(U32 timeMs);

KIT_API BtStatus ME_SetLocalDeviceName(const U8* name, U8 length);
KIT_API BtStatus ME_SetClassOfDevice(U32 classOfDevice);
KIT_API BtStatus ME_SetInquiryMode(U8 mode);
KIT_API BtStatus ME_SetDefaultLinkPolicy(U16 inbound, U16 outbound);
// Accessibility while no link exists (NC) and while links exist (C).
KIT_API BtStatus ME_SetAccessibleModeNC(U8 mode, const void* info);
KIT_API BtStatus ME_SetAccessibleModeC(U8 mode, const void* info);
KIT_API BtStatus ME_ReadLocalBdAddr(BD_ADDR* address);
// Byte `index` (0 to 7) of the controller's LMP features.
KIT_API U8 ME_GetBtFeatures(U8 index);
// TRUE when the controller has the LMP feature of bit number `feature`.
KIT_API BOOL ME_CheckRadioFeature(U32 feature);
// The local extended inquiry response as the kit builds it from what it knows of the local device
// (its name, shortened when it does not fit): the bytes written into `out`, at most `outLen`.
KIT_API U8 ME_AutoCreateExtInquiryRsp(U8* out, U8 outLen);
// Gives the controller a local extended inquiry response (Write Extended Inquiry Response, the 240
// bytes zero-padded), FEC required when `fec` is 1: BT_STATUS_PENDING; BT_STATUS_BUSY while the
// last one is still being written; BT_STATUS_FAILED before the radio is up or with no data.
KIT_API BtStatus ME_SetExtInquiryRsp(U8 fec, const U8* data, U8 length);

typedef struct HciFlowParms {
    U16 aclTxPacketLen;
    U16 aclTxPacketsLeft;
    U8 scoTxPacketLen;
    U16 scoTxPacketsLeft;
} HciFlowParms;
KIT_API BtStatus ME_GetHciFlowParms(HciFlowParms* parms);

// Security settings.
KIT_API BtStatus SEC_SetIoCapabilities(U32 ioCapabilities);
KIT_API BtStatus SEC_SetBondingMode(U32 mode);
KIT_API BtStatus SEC_SetAuthRequirements(U32 requirements);
KIT_API BtStatus SEC_SetAuthorizeRequirements(U32 requirements);
KIT_API BtStatus SEC_SetRequiredPinLenForMode4Level3(U8 length);
KIT_API BtStatus SEC_SetSecureConnRequirements(BOOL required);
// Reads the local out-of-band values: BT_STATUS_PENDING, then BTEVENT_LOCAL_OOB_EXT_DATA
// (BTEVENT_LOCAL_OOB_DATA for the P-192 form); the extended form answers BT_STATUS_NOT_SUPPORTED
// on a controller without secure connections.
KIT_API BtStatus SEC_GetLocalOobExtData(void);
KIT_API BtStatus SEC_GetLocalOobData(void);
// The remote device's out-of-band values for its next pairing.
KIT_API BtStatus SEC_OobExtDataReceived(const BD_ADDR* address, const U8* hashC192, const U8* randR192,
                                        const U8* hashC256, const U8* randR256, U32 value);
KIT_API BtStatus SEC_OobDataReceived(const BD_ADDR* address, const U8* hashC192, const U8* randR192);

// The connection manager's global handler and its audio settings.
typedef struct CmgrHandler CmgrHandler;
typedef void (*CmgrCallback)(CmgrHandler* handler, U8 event, BtStatus status);
struct CmgrHandler {
    ListEntry node;
    CmgrCallback callback;
    BOOL conCnfOnDisassoc;
    // Set for each event: the HCI error, the link's remote device and its address.
    U8 errCode;
    struct BtRemoteDevice* remDev;
    BD_ADDR bdAddr;
    // The link this handler holds a data link on (stackkit/remote.h), NULL for none.
    struct BtRemoteDevice* dataLink;
    BOOL masterRole;
};
KIT_API BtStatus CMGR_RegisterHandler(CmgrHandler* handler, CmgrCallback callback);
KIT_API BtStatus CMGR_DeregisterHandler(CmgrHandler* handler);
KIT_API BtStatus CMGR_EnableConCnfEventForDisassoc(CmgrHandler* handler, BOOL enable);
KIT_API void CMGR_SetUseEnhancedSco(BOOL enable);
KIT_API BtStatus CMGR_SetAudioDefaultParms(U8 set);
KIT_API BtStatus CMGR_SetAudioVoiceSettings(U16 voiceSetting);

typedef struct CmgrAudioParms {
    U32 transmitBandwidth;
    U32 receiveBandwidth;
    U16 maxLatency;
    U16 voiceSetting;
    U8 retransmissionEffort;
    U16 eScoPktType;
} CmgrAudioParms;
KIT_API BtStatus CMGR_GetAudioCustomParms(CmgrAudioParms* parms);
KIT_API BtStatus CMGR_SetAudioCustomParms(const CmgrAudioParms* parms);

// Device ID: one record published in the kit's SDP database.
#define DEVID_MAX_SERV_DESC_LEN 128
typedef struct DidRecord {
    U16 specificationId;
    U16 vendorIdSource;
    U16 vendorId;
    U16 productId;
    U16 version;
    BOOL primaryRecord;
    U16 languageBase;
    U16 characterEncoding;
    U8 serviceDescriptionLen;
    U8 serviceDescription[DEVID_MAX_SERV_DESC_LEN];
    U8 documentationUrlLen;
    U8 documentationUrl[DEVID_MAX_SERV_DESC_LEN];
    U8 clientExecutableUrlLen;
    U8 clientExecutableUrl[DEVID_MAX_SERV_DESC_LEN];
    U8 numRecords;
} DidRecord;
KIT_API BtStatus DID_Init(void);
KIT_API BtStatus DID_RegisterRecords(const DidRecord* record);
KIT_API BtStatus DID_Deinit(void);

KIT_EXTERN_C_END
