#pragma once

// The SCO manager: it runs one request on a synchronous audio link at a time across every
// hands-free channel, chooses CVSD or mSBC for each link, switches the controller's codec through
// the hardware layer before a link is set up or accepted, and moves a running mSBC link to CVSD
// when another channel needs CVSD (codec fallback).

#include <quenta/qjhwal_audio.h>
#include <quenta/qjsll.h>
#include <quenta/qjtypes.h>
#include <quenta/quenta_service.h>

QJ_EXTERN_C_BEGIN

#define QJSCOMGR_CODEC_NONE 0u
#define QJSCOMGR_CODEC_CVSD 1u
#define QJSCOMGR_CODEC_MSBC 2u

#define QJSCOMGR_FID_CallAudioConnect 128u
#define QJSCOMGR_FID_CallAudioDisconnect 129u
#define QJSCOMGR_FID_CallAudioAuthorize 130u
#define QJSCOMGR_FID_CallRegisterCodecs 131u
#define QJSCOMGR_FID_CallCodecNegotiate 132u
#define QJSCOMGR_FID_GwAudioConnect 208u
#define QJSCOMGR_FID_GwAudioDisconnect 209u
#define QJSCOMGR_FID_GwAudioAuthorize 210u
#define QJSCOMGR_FID_GwRegisterCodecs 211u

#define QJSCOMGR_FT_Scheduled_PendingDependent 0u
#define QJSCOMGR_FT_Immediate_PendingDependent 1u

#define QJSCOMGR_EVENT_REQUEST_SCHEDULED 0u
#define QJSCOMGR_EVENT_REQUEST_COMPLETE 1u
#define QJSCOMGR_EVENT_REGISTER_CODECS 2u

// The HCI reason of a rejected audio link: connection rejected due to limited resources.
#define QJSCOMGR_REJECT_LIMITED_RESOURCES 13u

typedef struct {
    uint32_t functionId;
    uint32_t functionSrc;
    uint32_t status;
    union {
        struct {
            uint16_t codecId;
        } connect;
        struct {
            uint8_t rejectReason;
            uint16_t codecId;
        } authorize;
        struct {
            uint8_t number;
            uint16_t codecIds[2];
        } registerCodecs;
        uint8_t bytes[8];
    } reqCbData;
} QJSCOMGR_CbStatus;

struct QJSCOMGR_Handler;
typedef void (*QJSCOMGR_Callback_t)(struct QJSCOMGR_Handler* handler, uint32_t event, const QJSCOMGR_CbStatus* status);

typedef struct QJSCOMGR_Handler {
    QJSLL_Node_t node;
    QJSCOMGR_Callback_t callback;
    QUENTA_ServiceId serviceId;
    Boolean serviceConnected;
    Boolean scoAuthorizationPending;
    Boolean scoAudio;
    uint16_t selectedCodecId;
    uint16_t negotiatedCodecId;
    uint16_t registeredCodecId;
    Boolean codecFallbackOngoing;
    const pcmSettings* codecSettings;
    Boolean codecNegotiationSupported;
} QJSCOMGR_Handler;

// What a request carries when it is posted and when the handler starts it.
typedef union {
    struct {
        uint16_t codecId;
        uint16_t scoHandle;
    } connect;
    struct {
        uint8_t rejectFlag;
        uint16_t codecId;
        uint16_t scoHandle;
    } authorize;
    struct {
        uint8_t number;
        uint16_t codecIds[2];
    } registerCodecs;
    struct {
        uint16_t codecId;
        uint16_t connectionHandle;
    } codecNegotiate;
} QJSCOMGR_RequestParams;

QJ_API QJSTATUS_t QJSCOMGR_Init(void);
QJ_API QJSTATUS_t QJSCOMGR_DeInit(void);
QJ_API QJSTATUS_t QJSCOMGR_RegisterHandler(QJSCOMGR_Handler* handler, QUENTA_ServiceId serviceId, uint16_t setting,
                                           const pcmSettings* codecSettings, QJSCOMGR_Callback_t callback);
QJ_API QJSTATUS_t QJSCOMGR_DeregisterHandler(QJSCOMGR_Handler* handler);
QJ_API void QJSCOMGR_ServiceConnectionRequested(QJSCOMGR_Handler* handler);
QJ_API void QJSCOMGR_ServiceConnected(QJSCOMGR_Handler* handler, const uint8_t* remote, Boolean codecNegotiation);
QJ_API void QJSCOMGR_ServiceDisconnected(QJSCOMGR_Handler* handler);
// `remote`: the six address bytes (least significant first) and the further byte.
QJ_API void QJSCOMGR_ServiceAudioConnected(QJSCOMGR_Handler* handler, uint16_t scoHandle, const uint8_t* remote,
                                           uint32_t error);
QJ_API void QJSCOMGR_ServiceAudioDisconnected(QJSCOMGR_Handler* handler, const uint8_t* remote, uint32_t unused);
QJ_API QJSTATUS_t QJSCOMGR_PostScoRequest(QJSCOMGR_Handler* handler, uint32_t functionId, uint32_t functionSrc,
                                          const QJSCOMGR_RequestParams* params);
// A kit status: 2 pending, 0 success, 1 failure, 11 busy, 13 not found, 18 invalid parameter.
QJ_API uint32_t QJSCOMGR_StartScoRequest(QJSCOMGR_Handler* handler, uint32_t functionId, uint32_t functionSrc,
                                         const QJSCOMGR_RequestParams* params);
QJ_API void QJSCOMGR_StartScoRequestFailed(QJSCOMGR_Handler* handler, uint32_t functionId, uint32_t status);
QJ_API Boolean QJSCOMGR_IsRequestQueued(QJSCOMGR_Handler* handler, uint32_t functionId);
QJ_API Boolean QJSCOMGR_IsScoActive(QJSCOMGR_Handler* handler);
QJ_API Boolean QJSCOMGR_IsScoAuthorizePending(QJSCOMGR_Handler* handler);
QJ_API void QJSCOMGR_SetScoAuthorizePending(QJSCOMGR_Handler* handler);
QJ_API Boolean QJSCOMGR_IsCodecFallbackOngoing(void);
QJ_API Boolean QJSCOMGR_IsAnyScoActive(void);
QJ_API Boolean QJSCOMGR_IsAnyScoActiveWithCodec(uint16_t codecId);
QJ_API Boolean QJSCOMGR_IsScoLimitReached(void);
QJ_API uint32_t QJSCOMGR_AudioIsBringUp(QJSCOMGR_Handler* handler);
QJ_API void QJSCOMGR_InitStackAudio(void);
QJ_API uint32_t QJSCOMGR_EnableStackAudio(void* unused);
QJ_API uint32_t QJSCOMGR_StopStackAudio(void* unused);
QJ_API uint32_t QJSCOMGR_WriteStackRxPacket(void* unused);
QJ_API uint32_t QJSCOMGR_StackPacketSent(void* unused);
QJ_API uint32_t QJSCOMGR_SetStackOutputVolume(void* unused);

QJ_EXTERN_C_END
