#pragma once

// Service types of the Bluetooth library: one bit each, combined into sets where a call or an
// event names several; the service id; and the calls that make, inspect and remove service
// instances, which go to the module of the id's service type.

#define QUENTA_SERVICE_NOT_SPECIFIED 0x0u
#define QUENTA_SERVICE_CALL 0x1u
#define QUENTA_SERVICE_CALL_GW 0x2u
#define QUENTA_SERVICE_MEDIA_AUDIO 0x4u
#define QUENTA_SERVICE_MEDIA_AUDIO_STREAMER 0x8u
#define QUENTA_SERVICE_MEDIA_VIDEO 0x10u
#define QUENTA_SERVICE_MEDIA_VIDEO_STREAMER 0x20u
#define QUENTA_SERVICE_PIM 0x40u
#define QUENTA_SERVICE_PIM_SERVER 0x80u
#define QUENTA_SERVICE_MESSAGE 0x100u
#define QUENTA_SERVICE_MESSAGE_SERVER 0x200u
#define QUENTA_SERVICE_SERIAL_PORT 0x400u
#define QUENTA_SERVICE_FILE 0x1000u
#define QUENTA_SERVICE_FILE_SERVER 0x2000u
#define QUENTA_SERVICE_NETWORK 0x4000u
#define QUENTA_SERVICE_NETWORK_GATEWAY 0x8000u
#define QUENTA_SERVICE_LOW_ENERGY 0x10000u
#define QUENTA_SERVICE_LOW_ENERGY_SERVER 0x20000u
#define QUENTA_SERVICE_CALENDAR 0x40000u
#define QUENTA_SERVICE_CALENDAR_SERVER 0x80000u
#define QUENTA_SERVICE_HID 0x100000u
#define QUENTA_SERVICE_HID_HOST 0x200000u
#define QUENTA_SERVICE_UNKNOWN 0x80000000u

#include <quenta/qjtypes.h>
#include <quenta/qjutils.h>

// A service instance: the instance number its module gave it, and its service type. Passed by
// value; 8 bytes.
typedef struct {
    uint8_t id;
    uint32_t service;
} QUENTA_ServiceId;

// Events of service instances.
#define QUENTA_EVENT_SERVICE_CONNECTED 8u
#define QUENTA_EVENT_SERVICE_DISCONNECTED 9u
#define QUENTA_EVENT_SERVICE_CREATED 28u
#define QUENTA_EVENT_SERVICE_DELETED 29u
#define QUENTA_EVENT_SERVICE_UPDATED 30u
#define QUENTA_EVENT_SERVICE_DATA 31u
#define QUENTA_EVENT_SERVICE_DATA_SENT 32u
#define QUENTA_EVENT_AUTHORIZATION_REQUEST 23u

// Function ids of the service calls.
#define QUENTA_FID_SERVICE_CONNECT 12u
#define QUENTA_FID_SERVICE_DISCONNECT 13u

// QUENTA_EVENT_SERVICE_DISCONNECTED (24 bytes): the instance, the status of its end, the HCI
// reason of the link (0 when none), the stack's reason, and the device.
typedef struct {
    QUENTA_ServiceId id;
    QJSTATUS_t status;
    uint8_t hciError;
    uint16_t stackReason;
    bdAddr addr;
} QUENTA_ServiceDisconnected_t;

// QUENTA_EVENT_AUTHORIZATION_REQUEST, and the answer of QUENTA_Authorize: the service a device
// asks to use (an id of 0xFF in the answer stands for the instance of the last request), and the
// device.
typedef struct {
    QUENTA_ServiceId id;
    bdAddr addr;
} QUENTA_IdsAddr_t;

QJ_EXTERN_C_BEGIN

// The module's defaults for its settings record `pSettings`.
QJ_API QJSTATUS_t QUENTA_GetDefaultServiceSettings(void* pSettings, uint32_t service);
// A new instance of the service type: the module announces it with QUENTA_EVENT_SERVICE_CREATED,
// whose record holds its id and `context` (0 through QUENTA_ServiceCreate).
QJ_API QJSTATUS_t QUENTA_ServiceCreateEx(uint32_t service, const void* pSetting, uint64_t context);
QJ_API QJSTATUS_t QUENTA_ServiceCreate(uint32_t service, const void* pSetting);
// Removes the instance: QUENTA_EVENT_SERVICE_DELETED.
QJ_API QJSTATUS_t QUENTA_ServiceDelete(QUENTA_ServiceId id);
// The module's connection information of the instance (the connected device first).
QJ_API QJSTATUS_t QUENTA_ServiceConnInfo(QUENTA_ServiceId id, void* pInfo);
// Sends the buffer over the instance's connection; it comes back with QUENTA_EVENT_SERVICE_DATA_SENT.
QJ_API QJSTATUS_t QUENTA_ServiceDataSend(QUENTA_ServiceId id, uint16_t dataLength, void* pData);
// Gives back a block that a service event handed to the application.
QJ_API QJSTATUS_t QUENTA_ServiceDataRelease(QUENTA_ServiceId id, void* pData);
// Connects the instance to the device, bringing the link up first when there is none; the end
// comes as QUENTA_EVENT_SERVICE_CONNECTED or QUENTA_EVENT_SERVICE_DISCONNECTED. `pParams`: 4 bytes
// for the serial port, else NULL.
QJ_API QJSTATUS_t QUENTA_ServiceConnectEx(QUENTA_ServiceId id, const bdAddr* pRemoteDevice, const void* pParams);
QJ_API QJSTATUS_t QUENTA_ServiceConnect(QUENTA_ServiceId id, const bdAddr* pRemoteDevice);
QJ_API QJSTATUS_t QUENTA_ServiceDisconnect(QUENTA_ServiceId id);
// The answer to QUENTA_EVENT_AUTHORIZATION_REQUEST.
QJ_API QJSTATUS_t QUENTA_Authorize(const QUENTA_IdsAddr_t* idsAddr, Boolean allow);

QJ_EXTERN_C_END

#ifdef __cplusplus
#include <cstddef>
static_assert(sizeof(QUENTA_ServiceDisconnected_t) == 24 && offsetof(QUENTA_ServiceDisconnected_t, addr) == 16,
              "service disconnected layout");
static_assert(sizeof(QUENTA_IdsAddr_t) == 16, "authorization record layout");
#endif
