#pragma once

// The public API of the Bluetooth library: starting and stopping it with its settings, the
// events of the application callback with their records, the local device's calls, and the
// utility calls that work before the start.

#include <quenta/qjlog.h>
#include <quenta/qjtypes.h>
#include <quenta/qjutils.h>
#include <quenta/quenta_service.h>
#include <quenta/quentautils.h>

QJ_EXTERN_C_BEGIN

// Application events (QUENTA_EVENT_INTERNAL_ERROR is in quenta/qjtypes.h).
#define QUENTA_EVENT_FUNCTION_COMPLETE 0u
#define QUENTA_EVENT_STACK_FAILURE 1u
#define QUENTA_EVENT_ACCESS_CHANGED 3u
#define QUENTA_EVENT_LOCAL_NAME_CHANGED 4u
#define QUENTA_EVENT_OOB_DATA 25u

// Function ids of the calls whose ends are events.
#define QUENTA_FID_INIT 0u
#define QUENTA_FID_DEINIT 1u
#define QUENTA_FID_REQUEST_OOB_DATA 8u
#define QUENTA_FID_SET_LOCAL_NAME 241u
#define QUENTA_FID_DISCOVERABLE_CONNECTABLE 242u

// Role policy of `forceMasterRole`.
#define QUENTA_TRY_MASTER 1u
#define QUENTA_FORCE_MASTER_ON_CONNECTION 2u

typedef struct {
    Boolean allowRoleSwitch;
    Boolean allowSniffMode;
} QUENTA_LinkPolicy;

// Connection-manager timeouts in ms, and the link supervision timeout in baseband slots; 0
// takes the library's default.
typedef struct {
    uint32_t localIdle;
    uint32_t remoteIdle;
    uint32_t idleLinkUnused;
    uint32_t failed;
    uint32_t failedInteractive;
    uint16_t LST;
} QUENTA_Timeouts;

typedef struct {
    const char* localName;
    uint32_t cod; // 0x80000000 stands for 0x240408
    uint16_t vendorId; // 0xFFFF: no Device ID record
    uint16_t vendorIdSource;
    uint16_t productId;
    uint16_t version;
    const char* description;
    const char* documentationUrl;
    const char* clientExecUrl;
    const char* fixedPin;
    uint32_t defaultStore;
    bdAddr setLocalBDAddress; // all six address bytes zero keep the controller's own
    uint32_t ioCap;
    QUENTA_LinkPolicy linkPolicy;
    uint32_t forceMasterRole;
    Boolean requestMasterRole;
    QUENTA_Timeouts timeout;
    Boolean mdHandling; // must be FALSE
    Boolean csrWorkaroundSspResult;
    Boolean markPrevLinkKeyInvalid;
} QUENTA_Settings;

typedef struct {
    uint32_t hfpSupportedFeatures;
} QUENTA_StackSettings;

// QUENTA_EVENT_FUNCTION_COMPLETE: the service instance (all zero when none) and the status.
typedef struct {
    QUENTA_ServiceId id;
    QJSTATUS_t status;
} QUENTA_FunctionComplete_t;

// QUENTA_EVENT_ACCESS_CHANGED: the stack kit's accessibility mode.
typedef struct {
    uint8_t mode;
    uint8_t reserved[3];
} QUENTA_AccessChanged_t;

// QUENTA_EVENT_LOCAL_NAME_CHANGED: 0 changed, 1 failed; the name now in force.
typedef struct {
    uint32_t result;
    const char* name;
} QUENTA_LocalNameChanged_t;

// Out-of-band pairing values: those of the local controller in QUENTA_EVENT_OOB_DATA, and those
// of a remote device given to the library.
typedef struct {
    Boolean p192Present;
    Boolean p256Present;
    uint8_t hashC192[16];
    uint8_t randR192[16];
    uint8_t hashC256[16];
    uint8_t randR256[16];
} QUENTA_OobData_t;

// What the library read of the local controller at its start.
typedef struct {
    bdAddr address;
    uint16_t manufacturer;
    uint8_t hciVersion; // 255 until read
    uint16_t hciRevision;
    uint8_t lmpVersion;
    uint16_t lmpSubversion;
    uint16_t reserved630;
    uint32_t classOfDevice;
    uint8_t features[8];
    uint8_t extendedFeaturePages; // the highest page read
    uint8_t* extendedFeatures;    // 8 bytes a page, page 1 first
    uint16_t bufferInfo[4];
    const uint8_t* customData;
    uint8_t customDataLength;
    uint32_t libraryVersion;
    char libraryVersionText[32];
    Boolean secureConnections;
} QUENTA_LocalInfo_t;

QJ_API QJSTATUS_t QUENTA_GetDefaultSettings(QUENTA_Settings* pSettings);
QJ_API QJSTATUS_t QUENTA_Init(const QUENTA_Settings* pSettings, const QUENTA_StackSettings* pStackSettings,
                              QUENTA_EventCallback callback);
QJ_API QJSTATUS_t QUENTA_DeInit(void);

QJ_API QJSTATUS_t QUENTA_SetLocalName(const char* localName);
// state 1: the mode while no link exists, 2: while links exist; access: the kit's mode (bit 0
// discoverable, bit 1 connectable); a name, when given, is set first.
QJ_API QJSTATUS_t QUENTA_DiscoverableConnectable(uint32_t state, uint8_t access, const char* name);
QJ_API const QUENTA_LocalInfo_t* QUENTA_ReadLocalInfo(void);

// Log handlers, in the form of the log's output.
typedef QJLOG_OutputFunc_t QUENTA_LogHandler_t;
QJ_API void QUENTAUTILS_SetLogHandler(QUENTA_LogHandler_t handler);
QJ_API void QUENTAUTILS_SetExtLogHandler(QUENTA_LogHandler_t handler);
QJ_API const char* QUENTAUTILS_QuentaService2String(uint32_t value);
QJ_API const char* QUENTAUTILS_QuentaStatus2String(uint32_t value);
QJ_API QJSTATUS_t QUENTAUTILS_VirtualSniffer(void);
QJ_API QJSTATUS_t QUENTAUTILS_SetSnifferSettings(const char* addr, const char* port);
QJ_API QJSTATUS_t QUENTAUTILS_VirtualSnifferFilterMedia(Boolean filter);
QJ_API void QUENTAUTILS_SetSniffHandler(void* handler);
QJ_API void QUENTAUTILS_SetSniffTimeStampHandler(void* handler);

QJ_EXTERN_C_END
