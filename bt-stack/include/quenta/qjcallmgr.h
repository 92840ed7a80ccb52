#pragma once

// The call service: the hands-free unit of the library. Up to three phones (channels) at once;
// each channel is created, connected to one phone, disconnected and deleted. Call requests are
// queued and carried out one at a time against the phone; their outcome, the phone's call states
// and indicators reach the application as events.

#include <quenta/qjhwal_audio.h>
#include <quenta/qjtypes.h>
#include <quenta/quenta_service.h>

QJ_EXTERN_C_BEGIN

#define QJCALL_NUMBER_OF_CHANNELS 3u
#define QUENTA_CALL_NUMBER_OF_LINES 3u
#define QUENTA_CALL_NUMBER_OF_CALLS 8u
#define QUENTA_CALL_ID_INVALID 255u
#define QJCALL_TEXT_SIZE 41u

// Function ids of the call operations.
#define QJCALL_FID_SERVICE_CREATE 10u
#define QJCALL_FID_SERVICE_DELETE 11u
#define QJCALL_FID_CONNECT 12u
#define QJCALL_FID_DISCONNECT 13u
#define QJCALL_FID_DATA_SEND 15u
#define QJCALL_FID_AUDIO_CONNECT 128u
#define QJCALL_FID_AUDIO_DISCONNECT 129u
#define QJCALL_FID_AUDIO_AUTHORIZE 130u
#define QJCALL_FID_ANSWER 131u
#define QJCALL_FID_DIAL 132u
#define QJCALL_FID_REDIAL 133u
#define QJCALL_FID_VOICE_DIAL 134u
#define QJCALL_FID_CANCEL_VOICE_DIAL 135u
#define QJCALL_FID_HANGUP 136u
#define QJCALL_FID_HANGUP_ALL 137u
#define QJCALL_FID_REJECT 138u
#define QJCALL_FID_DTMF 139u
#define QJCALL_FID_CANCEL_DTMF 140u
#define QJCALL_FID_VOLUME 141u
#define QJCALL_FID_SWITCH 142u
#define QJCALL_FID_CONFERENCE 144u
#define QJCALL_FID_MEMORY_DIAL 145u
#define QJCALL_FID_INDICATOR_VALUE 146u
#define QJCALL_FID_CALL_REQUEST 147u

// Events of the call service.
#define QUENTA_EVENT_SERVICE_CONNECTED 8u
#define QUENTA_EVENT_SERVICE_DISCONNECTED 9u
#define QUENTA_EVENT_AUDIO_CONNECT_REQUEST 10u
#define QUENTA_EVENT_AUDIO_CONNECTED 11u
#define QUENTA_EVENT_AUDIO_DISCONNECTED 12u
#define QUENTA_EVENT_SERVICE_CREATED 28u
#define QUENTA_EVENT_SERVICE_DELETED 29u
#define QUENTA_EVENT_SERVICE_UPDATED 30u
#define QUENTA_EVENT_SERVICE_DATA 31u
#define QUENTA_EVENT_SERVICE_DATA_SENT 32u

// Update types of QUENTA_EVENT_SERVICE_UPDATED.
#define QUENTA_UPDATE_HF_STATE 13u
#define QUENTA_UPDATE_HF_CALL_LIST_CHANGE 14u

typedef struct {
    uint8_t reserved[8];
    uint16_t disableNrec;
    uint32_t securityMode;
    uint16_t forwardAtData;
    uint16_t appAuthorisesAudio;
    pcmSettings scoCodecSettings;
    uint16_t externalScoConfig;
} QJCALL_ServiceSettings;

typedef struct {
    QUENTA_ServiceId id;
    uint8_t address[6];
    uint8_t addressType;
} QJCALL_ServiceDevice;

typedef struct {
    QUENTA_ServiceId id;
    uint8_t address[6];
    uint8_t addressType;
    uint32_t remoteService;
    uint8_t spare;
    uint16_t initiatedLocally;
    uint32_t uuids[3];
} QJCALL_ConnInfo;

typedef struct {
    QUENTA_ServiceId id;
    uint32_t status;
} QJCALL_RequestResult;

typedef struct {
    QUENTA_ServiceId id;
    uint32_t reason;
    uint8_t hciError;
    uint16_t discReason;
    uint8_t address[6];
    uint8_t addressType;
} QJCALL_DisconnectInfo;

// The parameter of QUENTA_EVENT_SERVICE_CREATED; its padding bytes are zero.
typedef struct {
    uint32_t id;
    uint32_t service;
    uint64_t context;
} QJCALL_Created;

typedef struct {
    QUENTA_ServiceId id;
    uint32_t callState;
    uint8_t numberOfCalls;
    uint16_t multiparty;
    uint32_t updateType;
    uint32_t value;
    uint8_t spare[16];
} QUENTA_IdUpdate_t;

typedef struct {
    uint8_t id;
    uint32_t service;
    uint16_t length;
    void* buffer;
    uint32_t dataType; // 0 AT result data, 1 call-request result
    uint8_t spare[88];
} QJCALL_ServiceData;

typedef struct {
    QUENTA_ServiceId id;
    uint32_t length;
    const void* data;
    uint32_t one;
} QJCALL_DataSent;

typedef struct {
    uint32_t callId;
    uint32_t lineState;
    uint16_t conference;
    char number[42];
    char name[42];
    uint32_t direction;
} QJCALL_CallInfo;

QJ_API QJSTATUS_t QJCALL_Init(uint32_t hfFeatures);
QJ_API QJSTATUS_t QJCALL_DeInit(void);
QJ_API QJSTATUS_t QJCALL_GetDefaultServiceSettings(QJCALL_ServiceSettings* settings);
QJ_API QJSTATUS_t QJCALL_ServiceCreate(const QJCALL_ServiceSettings* settings, QUENTA_ServiceId* id, uint64_t context);
QJ_API QJSTATUS_t QJCALL_ServiceDelete(uint8_t channel);
// `remote`: the six address bytes (least significant first) and the further byte.
QJ_API QJSTATUS_t QJCALL_ServiceConnect(uint8_t channel, const uint8_t remote[7]);
QJ_API QJSTATUS_t QJCALL_ServiceDisconnect(uint8_t channel);
QJ_API QJSTATUS_t QJCALL_ServiceConnInfo(uint8_t channel, QJCALL_ConnInfo* info);
QJ_API QJSTATUS_t QJCALL_EnableAudio(uint8_t channel);
QJ_API void QJCALL_DecrementDataEventsCounter(uint32_t dataType);
QJ_API QJSTATUS_t QJCALL_CallResponseAndHold(uint8_t channel, uint32_t action);

QJ_API QJSTATUS_t QJCALL_ServiceDataSend(uint8_t channel, uint16_t length, const char* text);
QJ_API QJSTATUS_t QJCALL_Answer(uint8_t channel, uint16_t releaseActive);
QJ_API QJSTATUS_t QJCALL_DialNumber(uint8_t channel, const char* number);
QJ_API QJSTATUS_t QJCALL_Redial(uint8_t channel);
QJ_API QJSTATUS_t QJCALL_MemoryDial(uint8_t channel, const char* location);
QJ_API QJSTATUS_t QJCALL_VoiceDial(uint8_t channel, uint32_t timeout);
QJ_API QJSTATUS_t QJCALL_CancelVoiceDial(uint8_t channel);
QJ_API QJSTATUS_t QJCALL_Hangup(uint8_t channel, uint8_t callId);
QJ_API QJSTATUS_t QJCALL_Reject(uint8_t channel);
QJ_API QJSTATUS_t QJCALL_HangupAll(uint8_t channel);
QJ_API QJSTATUS_t QJCALL_Dtmf(uint8_t channel, const char* digits, uint16_t delayMs);
QJ_API QJSTATUS_t QJCALL_CancelDtmf(uint8_t channel);
QJ_API QJSTATUS_t QJCALL_Switch(uint8_t channel, uint8_t callId);
QJ_API QJSTATUS_t QJCALL_Conference(uint8_t channel);
QJ_API QJSTATUS_t QJCALL_Volume(uint8_t channel, uint8_t volume, uint16_t speaker);
QJ_API QJSTATUS_t QJCALL_CallRequest(uint8_t channel, uint32_t type, void* unused);
QJ_API QJSTATUS_t QJCALL_SendIndicatorValue(uint8_t channel, uint32_t indicator, uint16_t value);
QJ_API QJSTATUS_t QJCALL_AudioConnect(uint8_t channel);
QJ_API QJSTATUS_t QJCALL_AudioDisconnect(uint8_t channel);
QJ_API QJSTATUS_t QJCALL_AudioAuthorize(uint8_t channel, uint16_t accept);

// The stable call list: the ids of the calls, then 255 up to 8 entries.
QJ_API QJSTATUS_t QJCALL_ReadCallList(uint8_t channel, uint8_t list[8]);
QJ_API QJSTATUS_t QJCALL_ReadCallInfo(uint8_t channel, uint8_t callId, QJCALL_CallInfo* info);

// Tests interleave the phone's answer to a request with the request's answer bound: `hook` runs
// on the thread of the phone's events while the service handles an answer, with
// QJCALL_ANSWER_ARRIVED before the service looks at the request's command and with
// QJCALL_ANSWER_TAKEN once it has taken the command for the answer, before it ends it; and on the
// service's worker with QJCALL_PENDING_TAKEN once it has taken a command for its request, before
// it starts it. NULL removes it.
#define QJCALL_ANSWER_ARRIVED 0u
#define QJCALL_ANSWER_TAKEN 1u
#define QJCALL_PENDING_TAKEN 2u
typedef void (*QJCALL_AnswerHook_t)(uint32_t stage, void* context);
QJ_API void QJCALL_SetAnswerHook(QJCALL_AnswerHook_t hook, void* context);

QJ_EXTERN_C_END
