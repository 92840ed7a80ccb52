#pragma once

// The manager core: the library's start and stop in their fixed order, the state machine that
// brings the controller and the core stack to ACTIVE, the manager worker that runs every
// manager module's deferred work, and the local device.

#include <quenta/quenta.h>

QJ_EXTERN_C_BEGIN

#define QJMGR_STATE_IDLE 0u
#define QJMGR_STATE_INIT_CORE 1u
#define QJMGR_STATE_INIT_BTSETTINGS 2u
#define QJMGR_STATE_INIT_LOCALINFO 3u
#define QJMGR_STATE_DEINIT 4u
#define QJMGR_STATE_FAIL 5u
#define QJMGR_STATE_HCI_FAILURE 6u
#define QJMGR_STATE_ACTIVE 7u

// Manager worker commands.
#define QJMGRINT_CMD_STATE_MACHINE 0u
#define QJMGRINT_CMD_NAME_SEARCH 1u
#define QJMGRINT_CMD_INQUIRY 2u
#define QJMGRINT_CMD_SEARCH_STEP 3u
#define QJMGRINT_CMD_LOCAL_NAME 6u
#define QJMGRINT_CMD_ACCESS_ACTIVE 7u
#define QJMGRINT_CMD_ACCESS_IDLE 8u
#define QJMGRINT_CMD_RECONNECT 9u
#define QJMGRINT_CMD_SUPERVISION 10u
#define QJMGRINT_CMD_ROLE_SWITCH 11u
#define QJMGRINT_CMD_STACK_EVENT 12u
#define QJMGRINT_CMD_NAME_RESULT 13u
#define QJMGRINT_CMD_COMMAND_EVENT 14u
#define QJMGRINT_CMD_SDP_EVENT 15u
#define QJMGRINT_CMD_SECURITY_EVENT 16u
#define QJMGRINT_CMD_DEVICE_ID 18u
#define QJMGRINT_CMD_INQUIRY_EVENT 21u
#define QJMGRINT_CMD_CMGR_EVENT 22u

typedef void (*QJMGR_LinePrinter_t)(const char* text, uint32_t length, void* context, uint32_t timeStamp,
                                    uint32_t level, uint32_t origin, const char* file, const char* function,
                                    uint32_t line);

// `started` is the API's started flag, cleared once the library has stopped.
QJ_API QJSTATUS_t QJMGR_Init(const QUENTA_Settings* settings, const QUENTA_StackSettings* stackSettings,
                             QUENTA_EventCallback callback, QJMGR_LinePrinter_t printer, Boolean* started);
QJ_API QJSTATUS_t QJMGR_DeInit(Boolean* started);
QJ_API Boolean QJMGR_IsStateActive(void);
QJ_API QJSTATUS_t QJMGR_GetQuentaSettings(const QUENTA_Settings** ppSettings);
QJ_API QJSTATUS_t QJMGR_UpdateClassOfDevice(uint32_t cod);
QJ_API QJSTATUS_t QJMGR_DataRelease(void* pointer);

QJ_API uint32_t QJMGRINT_CurrentState(void);
QJ_API void QJMGRINT_SetState(uint32_t state);
QJ_API const char* QJMGRINT_CurrentStateAsString(void);
QJ_API const char* QJMGRINT_DebugState2Str(uint32_t state);
QJ_API Boolean QJMGRINT_IsQjmgrStateValid(void);
QJ_API void QJMGRINT_StartWorker(uint32_t code);
QJ_API void QJMGRINT_StartWorkerWithParam(uint32_t code, void* param);
QJ_API void QJMGRINT_StartWorkerDelayed(uint32_t code, uint32_t delayMs);
QJ_API void QJMGRINT_StartWorkerDelayedWithParam(uint32_t code, uint32_t delayMs, void* param);

// Local device.
QJ_API QJSTATUS_t QJMGR_SetLocalName(const char* name);
QJ_API QJSTATUS_t QJMGR_DiscoverableConnectable(uint32_t state, uint8_t access, const char* name);
QJ_API QJSTATUS_t QJMGR_ReadLocalBdAddr(bdAddr* out);
// Security options: 0 authentication required, 1 bonding, 2 secure connections only, 3 a stored
// key may be replaced by a new pairing.
QJ_API QJSTATUS_t QJMGR_Security(uint32_t option, const Boolean* value);
// The values come as QUENTA_EVENT_OOB_DATA.
QJ_API QJSTATUS_t QJMGR_RequestOOBData(void);
QJ_API QJSTATUS_t QJMGR_SubmitOOBData(const bdAddr* address, const QUENTA_OobData_t* data, uint32_t value);
// Any HCI command, through the manager's command record; the kit's status.
QJ_API uint32_t QJMGR_Send_HCIcommand_for_EXT(uint16_t opcode, uint8_t event, uint8_t length, const uint8_t* params);
QJ_API const QUENTA_LocalInfo_t* QJMGR_ReadLocalInfo(Boolean step, uint8_t page);
QJ_API QJSTATUS_t QJMGRDEV_Init(void);
QJ_API QJSTATUS_t QJMGRDEV_InitDID(void);
QJ_API QJSTATUS_t QJMGRDEV_DeinitDID(void);
QJ_API QJSTATUS_t QJMGRDEV_SetLocalName(const char* name, uint32_t fid);
QJ_API QJSTATUS_t QJMGRDEV_DiscoverableConnectable(uint32_t state, uint8_t access, const char* name);

// Pairing, links, discovery and devices, behind the API functions of the same names.
QJ_API QJSTATUS_t QJMGR_Authenticate(const QUENTA_Authenticate_t* answer);
QJ_API QJSTATUS_t QJMGR_ForceDisconnectAcl(const bdAddr* address);
// The service registry's connect and disconnect (QJSTATUS_NOT_ALLOWED unless active), and the
// answer to an authorization request.
QJ_API QJSTATUS_t QJMGR_ServiceConnect(QUENTA_ServiceId id, const bdAddr* device, const void* params);
QJ_API QJSTATUS_t QJMGR_ServiceDisconnect(QUENTA_ServiceId id, Boolean force);
QJ_API QJSTATUS_t QJMGR_Authorize(const QUENTA_IdsAddr_t* idsAddr, Boolean allow);
QJ_API QJSTATUS_t QJMGR_InquiryStart(uint8_t timeoutSec, Boolean addressEvent, uint8_t maxNumberDevices,
                                     uint8_t timeoutInquirySec, Boolean interleaved, int8_t txPowerStart,
                                     int8_t txPowerStop, const QUENTA_InquiryExtSetting_t* pExtSetting);
QJ_API QJSTATUS_t QJMGR_InquiryStop(void);
QJ_API QJSTATUS_t QJMGR_GetTxPower(const bdAddr* address);
QJ_API QJSTATUS_t QJMGR_GetRSSI(const bdAddr* address);
QJ_API QJSTATUS_t QJMGR_GetLinkQuality(const bdAddr* address);

// The result of a pairing that ended with HCI error `error`: with the pairing method in progress
// for the device (QUENTA_PAIRING_NONE when none was), whether the request was accepted, the
// setting csrWorkaroundSspResult and whether a PIN came too late.
QJ_API uint32_t QJMGRAUTHEN_PairingResult(uint8_t error, uint32_t method, Boolean accept, Boolean csrWorkaround,
                                          Boolean pinTooLate);

QJ_EXTERN_C_END
