#pragma once

// The service registry's own view of the profile service modules (the call (hands-free), media,
// phonebook, message and serial-port modules): what it and the API call of them beyond the
// modules' own headers, and the phonebook's and message's entry points, which the registry
// reaches only through this view because those two services stand above the manager (they read
// its device database). Their instances live in the modules; a created instance is announced
// with QUENTA_EVENT_SERVICE_CREATED, whose record carries its id.
// A module's connection information record begins with the service id and the connected device.
// The modules are internal to the library: the application reaches them through QUENTA_ calls.

#include <quenta/qjtypes.h>
#include <quenta/quenta_service.h>

QJ_EXTERN_C_BEGIN

// Call module: its operations are those of <quenta/qjcallmgr.h>, which take the id's channel.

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

QJ_API QJSTATUS_t QJMEDIA_Init(QJMEDIA_AudioEventCb_t audioEventCb);
QJ_API QJSTATUS_t QJMEDIA_DeInit(void);
QJ_API QJSTATUS_t QJMEDIA_GetDefaultServiceSettings(void* pSettings);
QJ_API QJSTATUS_t QJMEDIA_ServiceCreate(const void* pSettings, QUENTA_ServiceId* pId, uint64_t context);
QJ_API QJSTATUS_t QJMEDIA_ServiceDelete(QUENTA_ServiceId id);
QJ_API QJSTATUS_t QJMEDIA_ServiceConnInfo(QUENTA_ServiceId id, void* pInfo);
// The media service's further operations are those of <quenta/qjmediamgr.h>.

// Phonebook module: its operations are those of <quenta/qjpimgr.h>; the registry starts, stops,
// connects and describes its services with these.
QJ_API QJSTATUS_t QJPIM_Init(void);
QJ_API QJSTATUS_t QJPIM_DeInit(void);
QJ_API QJSTATUS_t QJPIM_ServiceConnect(QUENTA_ServiceId id, const uint8_t* pDevice);
QJ_API QJSTATUS_t QJPIM_ServiceDisconnect(QUENTA_ServiceId id);
QJ_API QJSTATUS_t QJPIM_ServiceConnInfo(QUENTA_ServiceId id, void* pInfo);

// Message module: its operations are those of <quenta/qjmessmgr.h>; the registry's use of it:
QJ_API QJSTATUS_t QJMSG_Init(void);
QJ_API QJSTATUS_t QJMSG_DeInit(void);
QJ_API QJSTATUS_t QJMSG_ServiceConnect(QUENTA_ServiceId id, const uint8_t* address);
QJ_API QJSTATUS_t QJMSG_ServiceDisconnect(QUENTA_ServiceId id);
QJ_API QJSTATUS_t QJMSG_ServiceConnInfo(QUENTA_ServiceId id, void* pInfo);

// Serial-port module: its operations are those of <quenta/qjspp.h>; the new port's id comes with
// its QUENTA_EVENT_SERVICE_CREATED.

QJ_EXTERN_C_END
