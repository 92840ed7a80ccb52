#pragma once

// The serial-port service: ports over RFCOMM, each with a server part that publishes an SDP record
// and accepts one incoming connection, a client part that finds a phone's channel by SDP and
// connects to it, or both. Received data goes to the application as QUENTA_EVENT_SERVICE_DATA
// (returned with QUENTA_ServiceDataRelease, which gives the phone its credit back) or through an
// I/O interface of the application's; sent buffers come back with QUENTA_EVENT_SERVICE_DATA_SENT.

#include <quenta/qjutils.h>
#include <quenta/quenta_service.h>

QJ_EXTERN_C_BEGIN

// Roles of a port.
#define QJSPP_ROLE_SERVER 1u
#define QJSPP_ROLE_CLIENT 2u

// Port states.
#define QJSPP_PORT_IDLE 0u
#define QJSPP_PORT_CONNECT_REQUESTED 1u
#define QJSPP_PORT_SDP_QUERY 2u
#define QJSPP_PORT_SDP_DONE 3u
#define QJSPP_PORT_RFCOMM_CONNECTING 4u
#define QJSPP_PORT_CONNECTED 5u
#define QJSPP_PORT_DISCONNECTING 6u

// The application's I/O interface: the port opens it once connected (`mode` bit 0 when `write`
// exists, bit 1 when `read` does; handle 0 means not opened), writes what it receives and reads
// what to send after the application called `inputReady` with the handle. `context` is the
// service's creation context.
typedef void (*QJSPP_InputReady_t)(uint32_t handle);
typedef struct {
    uint32_t (*open)(QUENTA_ServiceId id, uint32_t mode, uint32_t flags, QJSPP_InputReady_t inputReady,
                     void* context);
    void (*close)(uint32_t handle);
    void (*write)(uint32_t handle, void* context, const uint8_t* data, uint16_t length);
    uint16_t (*read)(uint32_t handle, void* context, uint8_t* buffer, uint16_t maxLength);
} QJSPP_IoInterface;

// A service search pattern: `length` bytes of a data-element sequence's contents.
typedef struct {
    uint8_t length;
    const uint8_t* pattern;
} QJSPP_SearchPattern;

typedef struct {
    uint32_t role;            // QJSPP_ROLE_ bits: 1, 2 or 3
    const char* serviceName;  // SDP service name; NULL or empty for none
    uint32_t priority;        // 1..6: the port's job queue and the RFCOMM channel priority
    uint8_t rxCredit;         // credits the phone gets when the channel opens
    uint16_t maxFrameSize;    // RFCOMM frame size, held to 23..1000
    const QJSPP_IoInterface* ioInterface; // NULL: data travels as events
    const uint8_t* sdpRecord; // a complete attribute list (one data-element sequence) in place of the standard record
    const QJSPP_SearchPattern* searchPattern; // the client's SDP search pattern
    uint32_t securityMode;    // 0 for 0x0202
} QJSPP_ServiceSettings;

// QUENTA_EVENT_SERVICE_CREATED.
typedef struct {
    QUENTA_ServiceId id;
    uint64_t context;
} QJSPP_Created;

// QUENTA_EVENT_SERVICE_CONNECTED.
typedef struct {
    QUENTA_ServiceId id;
    bdAddr remote;
} QJSPP_Connected;

// QUENTA_EVENT_SERVICE_DISCONNECTED: the status (0 normal close or cancelled connect, 1 open
// refused, 5 no matching record on the phone, 6 no link, 9 SDP request refused, others from the
// close), the link's HCI reason and RFCOMM's close reason.
typedef struct {
    QUENTA_ServiceId id;
    uint32_t status;
    uint8_t linkReason;
    uint16_t closeReason;
    bdAddr remote;
} QJSPP_Disconnected;

// QUENTA_EVENT_SERVICE_DATA: the application's until QUENTA_ServiceDataRelease(id, data).
typedef struct {
    QUENTA_ServiceId id;
    uint16_t length;
    uint8_t* data;
} QJSPP_Data;

// QUENTA_EVENT_SERVICE_DATA_SENT: the application's buffer back; delivered 1 when it went out, 0
// when it was dropped.
typedef struct {
    QUENTA_ServiceId id;
    uint16_t length;
    void* buffer;
    uint16_t delivered;
} QJSPP_DataSent;

// QUENTA_ServiceConnInfo of a port; 36 bytes.
typedef struct {
    QUENTA_ServiceId id;
    bdAddr remote;
    uint8_t serverChannel; // the phone's channel the port connected to, 0 for an incoming connection
    uint16_t frameSize;
    uint8_t incoming;
    uint8_t reserved[17];
} QJSPP_ConnInfo;

QJ_API QJSTATUS_t QJSPP_Init(void);
QJ_API QJSTATUS_t QJSPP_DeInit(void);
QJ_API QJSTATUS_t QJSPP_GetDefaultServiceSettings(void* pSettings);
QJ_API QJSTATUS_t QJSPP_ServiceCreate(const void* pSettings, uint64_t context);
QJ_API QJSTATUS_t QJSPP_ServiceDelete(QUENTA_ServiceId id);
// Connects the client part to the phone, whose ACL link is up: to its server channel `*channel`,
// or to the one SDP finds when `channel` is NULL or 0.
QJ_API QJSTATUS_t QJSPP_ServiceConnect(QUENTA_ServiceId id, const bdAddr* remote, const uint8_t* channel);
QJ_API QJSTATUS_t QJSPP_ServiceDisconnect(QUENTA_ServiceId id);
QJ_API QJSTATUS_t QJSPP_ServiceConnInfo(QUENTA_ServiceId id, void* pInfo);
QJ_API QJSTATUS_t QJSPP_ServiceDataSend(QUENTA_ServiceId id, uint16_t length, void* pData);
QJ_API QJSTATUS_t QJSPP_ServiceDataRelease(QUENTA_ServiceId id, void* pData);

QJ_EXTERN_C_END
