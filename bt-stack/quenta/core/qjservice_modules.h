#pragma once

// What the service registry and the API call of the profile service modules: the call
// (hands-free), media, phonebook, message and serial-port modules. Their instances live in the modules; a
// created instance is announced with QUENTA_EVENT_SERVICE_CREATED, whose record carries its id.
// The modules are internal to the library: the application reaches them through QUENTA_ calls.

#include <quenta/quenta.h>

QJ_EXTERN_C_BEGIN

// Call module: `hfpSupportedFeatures` is the hands-free supported-features bit mask.
QJSTATUS_t QJCALL_Init(uint32_t hfpSupportedFeatures);
QJSTATUS_t QJCALL_DeInit(void);
QJSTATUS_t QJCALL_GetDefaultServiceSettings(void* pSettings);
QJSTATUS_t QJCALL_ServiceCreate(const void* pSettings, QUENTA_ServiceId* pId, uint64_t context);
QJSTATUS_t QJCALL_ServiceDelete(QUENTA_ServiceId id);
QJSTATUS_t QJCALL_ServiceConnInfo(QUENTA_ServiceId id, void* pInfo);
QJSTATUS_t QJCALL_ServiceDataSend(QUENTA_ServiceId id, uint16_t length, void* pData);
// The call commands, with the API's arguments.
QJSTATUS_t QJCALL_Answer(QUENTA_ServiceId id, Boolean releaseActive);
QJSTATUS_t QJCALL_DialNumber(QUENTA_ServiceId id, const char* number);
QJSTATUS_t QJCALL_Redial(QUENTA_ServiceId id);
QJSTATUS_t QJCALL_MemoryDial(QUENTA_ServiceId id, const char* memoryLocation);
QJSTATUS_t QJCALL_VoiceDial(QUENTA_ServiceId id, uint8_t timeout);
QJSTATUS_t QJCALL_CancelVoiceDial(QUENTA_ServiceId id);
QJSTATUS_t QJCALL_Hangup(QUENTA_ServiceId id, uint8_t callId);
QJSTATUS_t QJCALL_Reject(QUENTA_ServiceId id);
QJSTATUS_t QJCALL_HangupAll(QUENTA_ServiceId id);
QJSTATUS_t QJCALL_Dtmf(QUENTA_ServiceId id, const char* number, uint16_t delayMs);
QJSTATUS_t QJCALL_CancelDtmf(QUENTA_ServiceId id);
QJSTATUS_t QJCALL_Switch(QUENTA_ServiceId id, uint8_t callId);
QJSTATUS_t QJCALL_Conference(QUENTA_ServiceId id);
QJSTATUS_t QJCALL_AudioConnect(QUENTA_ServiceId id);
QJSTATUS_t QJCALL_AudioDisconnect(QUENTA_ServiceId id);
QJSTATUS_t QJCALL_AudioAuthorize(QUENTA_ServiceId id, Boolean accept);
QJSTATUS_t QJCALL_Volume(QUENTA_ServiceId id, uint8_t volume, Boolean speaker);
QJSTATUS_t QJCALL_CallRequest(QUENTA_ServiceId id, int requestType, void* requestParam);
QJSTATUS_t QJCALL_ReadCallList(QUENTA_ServiceId id, void* pCallList);
QJSTATUS_t QJCALL_ReadCallInfo(QUENTA_ServiceId id, uint8_t callId, void* pCallInfo);
QJSTATUS_t QJCALL_SendIndicatorValue(QUENTA_ServiceId id, int indicator, uint16_t value);

// Media module. Its audio events to the registry: the service and what the audio did.
#define QJMEDIA_AUDIO_STARTED 0u
#define QJMEDIA_AUDIO_SIGNAL_DETECTED 1u
#define QJMEDIA_AUDIO_SILENCE_DETECTED 2u
#define QJMEDIA_AUDIO_STALLED 3u
#define QJMEDIA_AUDIO_ENCODED_DATA_WRITTEN 4u
typedef struct {
    QUENTA_ServiceId serviceId;
    uint32_t audioEvent;
} QJMEDIA_AudioEvent_t;
typedef void (*QJMEDIA_AudioEventCb_t)(const QJMEDIA_AudioEvent_t* event);

QJSTATUS_t QJMEDIA_Init(QJMEDIA_AudioEventCb_t audioEventCb);
QJSTATUS_t QJMEDIA_DeInit(void);
QJSTATUS_t QJMEDIA_GetDefaultServiceSettings(void* pSettings);
QJSTATUS_t QJMEDIA_ServiceCreate(const void* pSettings, QUENTA_ServiceId* pId, uint64_t context);
QJSTATUS_t QJMEDIA_ServiceDelete(QUENTA_ServiceId id);
QJSTATUS_t QJMEDIA_ServiceConnInfo(QUENTA_ServiceId id, void* pInfo);

// Phonebook module.
QJSTATUS_t QJPIM_Init(void);
QJSTATUS_t QJPIM_DeInit(void);
QJSTATUS_t QJPIM_GetDefaultServiceSettings(void* pSettings);
QJSTATUS_t QJPIM_ServiceCreate(const void* pSettings, QUENTA_ServiceId* pId, uint64_t context);
QJSTATUS_t QJPIM_ServiceDelete(QUENTA_ServiceId id);
QJSTATUS_t QJPIM_ServiceConnInfo(QUENTA_ServiceId id, void* pInfo);
QJSTATUS_t QJPIM_DataRelease(QUENTA_ServiceId id, void* pData);

// Message module.
QJSTATUS_t QJMSG_Init(void);
QJSTATUS_t QJMSG_DeInit(void);
QJSTATUS_t QJMSG_GetDefaultServiceSettings(void* pSettings);
QJSTATUS_t QJMSG_ServiceCreate(const void* pSettings, QUENTA_ServiceId* pId, uint64_t context);
QJSTATUS_t QJMSG_ServiceDelete(QUENTA_ServiceId id);
QJSTATUS_t QJMSG_ServiceConnInfo(QUENTA_ServiceId id, void* pInfo);
QJSTATUS_t QJMSG_DataRelease(QUENTA_ServiceId id, void* pData);

// Serial-port module: the new port's id comes with its QUENTA_EVENT_SERVICE_CREATED.
QJSTATUS_t QJSPP_Init(void);
QJSTATUS_t QJSPP_DeInit(void);
QJSTATUS_t QJSPP_GetDefaultServiceSettings(void* pSettings);
QJSTATUS_t QJSPP_ServiceCreate(const void* pSettings, uint64_t context);
QJSTATUS_t QJSPP_ServiceDelete(QUENTA_ServiceId id);
QJSTATUS_t QJSPP_ServiceConnInfo(QUENTA_ServiceId id, void* pInfo);
QJSTATUS_t QJSPP_ServiceDataSend(QUENTA_ServiceId id, uint16_t length, void* pData);
QJSTATUS_t QJSPP_ServiceDataRelease(QUENTA_ServiceId id, void* pData);

QJ_EXTERN_C_END
