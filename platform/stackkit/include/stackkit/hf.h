#pragma once

// The kit's hands-free unit (HF side of HFP 1.8) as its host sees it: channels a host registers,
// the service link to an audio gateway, the AT commands each HF_ operation stands for, the audio
// (SCO/eSCO) link, codec negotiation, and the events that report all of it. Every event reaches
// the channel's callback inside a stack pass, with the stack lock held.

#include <stackkit/kit_types.h>
#include <stackkit/list.h>
#include <stackkit/me.h>

KIT_EXTERN_C_BEGIN

// HF events.
#define HF_EVENT_SERVICE_CONNECT_REQ 0
#define HF_EVENT_SERVICE_CONNECTED 2
#define HF_EVENT_SERVICE_DISCONNECTED 3
#define HF_EVENT_AUDIO_CONNECT_REQ 4
#define HF_EVENT_AUDIO_CONNECTED 5
#define HF_EVENT_AUDIO_DISCONNECTED 6
#define HF_EVENT_GATEWAY_FEATURES 9
#define HF_EVENT_GW_HOLD_FEATURES 10
#define HF_EVENT_CALL_STATE 11
#define HF_EVENT_CALLER_ID 12
#define HF_EVENT_CALL_LISTING_ENABLED 13
#define HF_EVENT_SERVICE_IND 23
#define HF_EVENT_BATTERY_IND 24
#define HF_EVENT_SIGNAL_IND 25
#define HF_EVENT_ROAM_IND 26
#define HF_EVENT_VOICE_REC_STATE 28
#define HF_EVENT_SPEAKER_VOLUME 30
#define HF_EVENT_MIC_VOLUME 31
#define HF_EVENT_IN_BAND_RING 32
#define HF_EVENT_NETWORK_OPERATOR 33
#define HF_EVENT_SUBSCRIBER_NUMBER 34
#define HF_EVENT_NO_CARRIER 35
#define HF_EVENT_BUSY 36
#define HF_EVENT_NO_ANSWER 37
#define HF_EVENT_DELAYED 38
#define HF_EVENT_BLACKLISTED 39
#define HF_EVENT_AT_RESULT_DATA 44
#define HF_EVENT_COMMAND_COMPLETE 45
#define HF_EVENT_SELECTED_CODEC_IND 46
#define HF_EVENT_GW_HF_INDICATORS 47
#define HF_EVENT_GW_HF_INDICATOR_STATE 48
#define HF_EVENT_CALLER_ID_COMPLETE 51
#define HF_EVENT_GW_VALUE_53 53
#define HF_EVENT_GW_VALUE_54 54

// Call status values of HF_EVENT_CALL_STATE.
#define HF_CALL_STATUS_ACTIVE 0
#define HF_CALL_STATUS_HELD 1
#define HF_CALL_STATUS_DIALING 2
#define HF_CALL_STATUS_ALERTING 3
#define HF_CALL_STATUS_INCOMING 4
#define HF_CALL_STATUS_WAITING 5
#define HF_CALL_STATUS_UNKNOWN 254
#define HF_CALL_STATUS_NONE 255

// Types of a completed command; HF_COMMAND_REGISTER_CODECS is the codec registration.
#define HF_COMMAND_AT 1
#define HF_COMMAND_REGISTER_CODECS 30

// One command: the kit fills it and reports its end with HF_EVENT_COMMAND_COMPLETE.
typedef struct HfCommand {
    ListEntry node;
    U8 type;
    U8 status; // 0 done, 1 failed (the AG answered ERROR or +CME ERROR)
    U8 extErr; // the +CME ERROR code, 0 otherwise
    U8 spare[85];
} HfCommand;

typedef struct HfCallStateParms {
    U8 line; // 1 or 2
    BOOL multiParty;
    U8 state; // HF_CALL_STATUS_
} HfCallStateParms;

typedef struct HfCallerIdParms {
    U8 line; // 1, 2, or 255 when the AG listed the call without a line
    U8 index;
    BOOL multiParty;
    const char* number;
    U8 type;
    U8 direction;
    const char* name;
} HfCallerIdParms;

typedef struct HfVoiceRecParms {
    U32 state;
    U8 subState;
} HfVoiceRecParms;

// An AT result: `length` bytes, not terminated.
typedef struct HfAtResultParms {
    const char* text;
    U16 length;
} HfAtResultParms;

typedef struct HfIndicatorListParms {
    U8 count;
    U16 ids[8];
} HfIndicatorListParms;

typedef struct HfIndicatorStateParms {
    U16 indicator;
    U8 state;
} HfIndicatorStateParms;

typedef struct HfCommandDoneParms {
    HfCommand* command;
    U8 type;
    U8 extErr;
} HfCommandDoneParms;

typedef struct HfCallbackParms {
    U8 event;
    BtStatus status;
    U16 discReason; // the L2CAP disconnect reason of HF_EVENT_SERVICE_DISCONNECTED
    U8 errCode;     // the latest HCI error of the link
    BD_ADDR addr;   // the remote device
    U8 addrType;    // the one further byte of the remote device
    U16 scoHandle;  // the SCO connection handle of the audio events
    union {
        U32 value;
        const HfCallStateParms* callState;
        const HfCallerIdParms* callerId;
        const HfVoiceRecParms* voiceRec;
        const HfAtResultParms* atResult;
        const char* text; // operator name, subscriber number (terminated)
        const HfIndicatorListParms* indicators;
        const HfIndicatorStateParms* indicatorState;
        U16 codec;
        const HfCommandDoneParms* done;
    } p;
} HfCallbackParms;

struct HfChannel;
typedef void (*HfCallback)(struct HfChannel* channel, const HfCallbackParms* parms);

typedef struct HfRegistration {
    HfCallback callback;
    void* context;
    U16 securityMode;
    U8 role;
    U8 encryptKeyLen;
} HfRegistration;

// A channel the host owns; the kit keeps it between HF_RegisterEx and HF_Deregister.
typedef struct HfChannel {
    ListEntry node;
    HfCallback callback;
    void* context;
    U32 linkMark;    // a host's mark before it creates the service link
    U16 codecId;     // the codec the AG selected last (1 CVSD when none was)
    U16 hciHandle;   // the ACL link of the service link
    U16 scoHandle;   // the SCO link, 0 while none is up
    BD_ADDR remote;
    U8 remoteType;
    U32 state; // the kit's own: 0 free, 1 registered, 2 connecting, 3 connected
    U16 gwVersion;
    U32 gwFeatures;
    U32 gwHoldFeatures;
    BOOL audioReqEnabled;
    HfCommand* pending;
} HfChannel;

KIT_API BtStatus HF_Init(void);
KIT_API BtStatus HF_RegisterEx(HfChannel* channel, const HfRegistration* registration);
KIT_API BtStatus HF_Deregister(HfChannel* channel);
KIT_API BtStatus HF_SetLocalFeatures(U32 features);
KIT_API BtStatus HF_RegisterHfIndicators(HfChannel* channel, U8 count, const U16* ids);
KIT_API BtStatus HF_EnableAudioReq(HfChannel* channel, BOOL enable);
KIT_API BtStatus HF_CreateServiceLink(HfChannel* channel, const BD_ADDR* remote);
KIT_API BtStatus HF_DisconnectServiceLink(HfChannel* channel);
KIT_API BtStatus HF_ConnectionRsp(HfChannel* channel, BOOL accept, const BD_ADDR* remote);
KIT_API U16 HF_ProfileVersion(HfChannel* channel);
KIT_API U32 HF_GatewayFeatures(HfChannel* channel);
KIT_API U32 HF_GatewayHoldFeatures(HfChannel* channel);

KIT_API BtStatus HF_CreateAudioLink(HfChannel* channel);
KIT_API BtStatus HF_DisconnectAudioLink(HfChannel* channel);
// 0 accepts the AG's audio request, any other value is the HCI reason of the rejection.
KIT_API BtStatus HF_AcceptAudioLink(HfChannel* channel, U8 reason);
KIT_API BtStatus HF_RegisterCodecs(HfChannel* channel, U8 count, const U16* codecs, HfCommand* command);
KIT_API BtStatus HF_CompleteCodecNegotiation(HfChannel* channel);

// Each sends one AT command: BT_STATUS_PENDING and later HF_EVENT_COMMAND_COMPLETE, or
// BT_STATUS_NO_CONNECTION without a service link and BT_STATUS_IN_PROGRESS while a command is out.
KIT_API BtStatus HF_EnableCallerIdNotify(HfChannel* channel, BOOL enable, HfCommand* command);
KIT_API BtStatus HF_EnableCallWaitNotify(HfChannel* channel, BOOL enable, HfCommand* command);
KIT_API BtStatus HF_DisableNREC(HfChannel* channel, HfCommand* command);
KIT_API BtStatus HF_EnableExtendedErrors(HfChannel* channel, HfCommand* command);
KIT_API BtStatus HF_ListCurrentCalls(HfChannel* channel, HfCommand* command);
KIT_API BtStatus HF_SendAtCommand(HfChannel* channel, const char* text, HfCommand* command);
KIT_API BtStatus HF_AnswerCall(HfChannel* channel, HfCommand* command);
KIT_API BtStatus HF_CallHold(HfChannel* channel, U8 action, U8 index, HfCommand* command);
KIT_API BtStatus HF_DialNumber(HfChannel* channel, const char* number, U16 length, HfCommand* command);
KIT_API BtStatus HF_MemoryDial(HfChannel* channel, const char* location, U16 length, HfCommand* command);
KIT_API BtStatus HF_Redial(HfChannel* channel, HfCommand* command);
KIT_API BtStatus HF_SendEnhancedVoiceRecognition(HfChannel* channel, U8 mode, HfCommand* command);
KIT_API BtStatus HF_Hangup(HfChannel* channel, HfCommand* command);
KIT_API BtStatus HF_GenerateDtmf(HfChannel* channel, char digit, HfCommand* command);
KIT_API BtStatus HF_ReportSpeakerVolume(HfChannel* channel, U8 volume, HfCommand* command);
KIT_API BtStatus HF_ReportMicVolume(HfChannel* channel, U8 volume, HfCommand* command);
KIT_API BtStatus HF_HfIndicatorValue(HfChannel* channel, U16 indicator, U16 value, HfCommand* command);

// The connection manager's audio side: links up now, and the default audio parameter set.
KIT_API U8 CMGR_GetNumAudioLinks(void);
KIT_API U8 CMGR_GetAudioDefaultParms(void);

#define BT_STATUS_NO_CONNECTION 17

KIT_EXTERN_C_END
