#pragma once

// The public API of the Bluetooth library: starting and stopping it with its settings, the
// events of the application callback with their records, the local device's calls, and the
// utility calls that work before the start.

#include <quenta/qjlog.h>
#include <quenta/qjtypes.h>
#include <quenta/qjutils.h>
#include <quenta/quenta_service.h>
#include <quenta/quenta_servicecheck.h>
#include <quenta/quenta_call.h>
#include <quenta/quenta_media.h>
#include <quenta/quenta_pim.h>
#include <quenta/quenta_exttest.h>
#include <quenta/quentaleutils.h>
#include <quenta/quentautils.h>
#include <quenta/quenta_unsupported.h>

QJ_EXTERN_C_BEGIN

// Application events (QUENTA_EVENT_INTERNAL_ERROR is in quenta/qjtypes.h).
#define QUENTA_EVENT_FUNCTION_COMPLETE 0u
#define QUENTA_EVENT_STACK_FAILURE 1u
#define QUENTA_EVENT_ACCESS_CHANGED 3u
#define QUENTA_EVENT_LOCAL_NAME_CHANGED 4u
#define QUENTA_EVENT_REMOTE_FEATURES 5u
#define QUENTA_EVENT_CONNECTED 6u
#define QUENTA_EVENT_DISCONNECTED 7u
#define QUENTA_EVENT_INQUIRY_STATE 13u
#define QUENTA_EVENT_INQUIRY_ADDRESS 14u
#define QUENTA_EVENT_INQUIRY_RESULT 15u
#define QUENTA_EVENT_INQUIRY_COMPLETE 16u
#define QUENTA_EVENT_PAIRING_REQUEST 24u
#define QUENTA_EVENT_OOB_DATA 25u
#define QUENTA_EVENT_PAIRING_COMPLETE 26u
#define QUENTA_EVENT_LINK_KEY_INVALID 27u
#define QUENTA_EVENT_RSSI 33u
#define QUENTA_EVENT_TX_POWER 34u
#define QUENTA_EVENT_LINK_QUALITY 35u
#define QUENTA_EVENT_ENCRYPTION_CHANGED 36u
#define QUENTA_EVENT_CROSS_TRANSPORT_KEY 39u

// Function ids of the calls whose ends are events.
#define QUENTA_FID_INIT 0u
#define QUENTA_FID_DEINIT 1u
#define QUENTA_FID_INQUIRY_START 2u
#define QUENTA_FID_AUTHENTICATE 7u
#define QUENTA_FID_REQUEST_OOB_DATA 8u
#define QUENTA_FID_DELETE_DEVICE 240u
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

// Pairing methods.
#define QUENTA_PAIRING_NONE 0u
#define QUENTA_PAIRING_START 1u        // the application starts a pairing with the device
#define QUENTA_PAIRING_PIN 2u          // legacy PIN entry
#define QUENTA_PAIRING_STARTED_DONE 3u // a started pairing ended without any request
#define QUENTA_PAIRING_AUTOMATIC 4u    // ended without a request of the library's (just works)
#define QUENTA_PAIRING_PASSKEY_ENTRY 5u
#define QUENTA_PAIRING_NUMERIC_COMPARISON 6u
#define QUENTA_PAIRING_PASSKEY_DISPLAY 7u

// Pairing results of QUENTA_EVENT_PAIRING_COMPLETE.
#define QUENTA_PAIRING_RESULT_OK 0u
#define QUENTA_PAIRING_RESULT_WRONG_PIN 1u
#define QUENTA_PAIRING_RESULT_PIN_TIMEOUT 2u
#define QUENTA_PAIRING_RESULT_REFUSED_SECURITY 3u
#define QUENTA_PAIRING_RESULT_AUTH_FAILED 4u
#define QUENTA_PAIRING_RESULT_REFUSED_LOCALLY 5u
#define QUENTA_PAIRING_RESULT_FAILED 6u
#define QUENTA_PAIRING_RESULT_NOT_ALLOWED 7u
#define QUENTA_PAIRING_RESULT_UNREACHABLE 8u

#define QUENTA_AUTH_INFO_SIZE 16u

// QUENTA_Authenticate: a start (method QUENTA_PAIRING_START, accept TRUE) or an answer to a
// QUENTA_EVENT_PAIRING_REQUEST; the request record may be sent back with accept and pinPass set.
typedef struct {
    bdAddr device;
    uint32_t method;
    Boolean accept;
    uint32_t store; // its low byte is the pairing type handed to the stack kit
    uint32_t cod;
    uint32_t reserved;
    uint32_t remoteIoCap;
    char pinPass[QUENTA_AUTH_INFO_SIZE + 1];
} QUENTA_Authenticate_t;

// QUENTA_EVENT_PAIRING_REQUEST (72 bytes): its first fields are those of QUENTA_Authenticate_t.
// `name` belongs to the application, which gives it back with QUENTA_DataRelease.
typedef struct {
    QUENTA_Authenticate_t request;
    char* name;
    Boolean authStateFlag;
} QUENTA_PairingRequest_t;

// QUENTA_EVENT_PAIRING_COMPLETE (48 bytes); `name` as in the request.
typedef struct {
    bdAddr addr;
    uint32_t cod;
    uint32_t reserved;
    uint32_t method;
    uint32_t store;
    uint32_t result;
    char* name;
    uint8_t reserved40[8];
} QUENTA_PairingComplete_t;

// QUENTA_EVENT_CONNECTED, QUENTA_EVENT_LINK_KEY_INVALID: the device.
// QUENTA_EVENT_DISCONNECTED: the device and the HCI reason.
typedef struct {
    bdAddr addr;
    uint8_t reason;
} QUENTA_Disconnected_t;

// QUENTA_EVENT_RSSI, QUENTA_EVENT_TX_POWER (signed dBm), QUENTA_EVENT_LINK_QUALITY (0 to 255).
typedef struct {
    bdAddr addr;
    uint8_t value;
} QUENTA_LinkValue_t;

// QUENTA_EVENT_ENCRYPTION_CHANGED.
typedef struct {
    bdAddr addr;
    Boolean encrypted;
    uint32_t reserved;
} QUENTA_EncryptionChanged_t;

// QUENTA_EVENT_REMOTE_FEATURES.
typedef struct {
    bdAddr addr;
    Boolean sspSupported;
    uint8_t features[8];
    uint8_t extFeatures[8];
} QUENTA_RemoteFeatures_t;

// QUENTA_EVENT_CROSS_TRANSPORT_KEY.
typedef struct {
    bdAddr addr;
    uint32_t reserved;
} QUENTA_CrossTransportKey_t;

// The extended settings of QUENTA_InquiryStart.
typedef struct {
    Boolean stateEvents;       // raise QUENTA_EVENT_INQUIRY_STATE
    Boolean useCodFilter;
    uint32_t codFilter;
    uint32_t codFilterDontCare;
    Boolean nameSearchSeq;     // names in the order found instead of by signal strength
    uint8_t nameSearchAttempts; // name requests per device, 0 for no limit
} QUENTA_InquiryExtSetting_t;

// QUENTA_EVENT_INQUIRY_ADDRESS: a device found, before its name is known.
typedef struct {
    uint32_t number; // 1 for the first found
    bdAddr addr;
    uint32_t cod;
    int8_t rssi;
} QUENTA_InquiryAddress_t;

// QUENTA_EVENT_INQUIRY_RESULT: a device with its name and extended inquiry data.
typedef struct {
    uint32_t number;
    bdAddr addr;
    uint32_t cod;
    char name[249];
    int8_t rssi;
    Boolean eirServices; // the response listed service classes
    uint32_t services;   // QUENTA_SERVICE_ bits of the listed UUIDs
    uint8_t uuids[240];  // data elements (0x19, 0x1A, 0x1C and the big-endian UUID), ended by a 0 byte
    int8_t txPower;      // 0x7F: not in the response
    uint8_t reserved513[31];
} QUENTA_InquiryResult_t;

// QUENTA_EVENT_INQUIRY_COMPLETE.
typedef struct {
    QJSTATUS_t status;
    uint8_t numFound;
    uint8_t numNames;
} QUENTA_InquiryComplete_t;

QJ_API QJSTATUS_t QUENTA_GetDefaultSettings(QUENTA_Settings* pSettings);
QJ_API QJSTATUS_t QUENTA_Init(const QUENTA_Settings* pSettings, const QUENTA_StackSettings* pStackSettings,
                              QUENTA_EventCallback callback);
QJ_API QJSTATUS_t QUENTA_DeInit(void);

QJ_API QJSTATUS_t QUENTA_SetLocalName(const char* localName);
// state 1: the mode while no link exists, 2: while links exist; access: the kit's mode (bit 0
// discoverable, bit 1 connectable); a name, when given, is set first.
QJ_API QJSTATUS_t QUENTA_DiscoverableConnectable(uint32_t state, uint8_t access, const char* name);
QJ_API const QUENTA_LocalInfo_t* QUENTA_ReadLocalInfo(void);
QJ_API QJSTATUS_t QUENTA_ReadLocalBdAddr(bdAddr* pBdAddr);

// Security: option 0 authentication required, 1 pairing allowed, 2 secure connections only, 3 a
// stored key may be replaced by a new pairing.
QJ_API QJSTATUS_t QUENTA_SecurityEx(uint32_t securityOption, const Boolean* securityParam);
QJ_API QJSTATUS_t QUENTA_Security(Boolean mitmRequired, Boolean pairingAllowed);
QJ_API QJSTATUS_t QUENTA_Authenticate(const QUENTA_Authenticate_t* pAuthenticate);
QJ_API QJSTATUS_t QUENTA_RequestOOBData(void);
QJ_API QJSTATUS_t QUENTA_SubmitOOBData(const bdAddr* pBdAddr, const QUENTA_OobData_t* pOobData, uint32_t store);
QJ_API QJSTATUS_t QUENTA_ForceDisconnectAcl(const bdAddr* pBdAddr);

// Discovery: the search ends after timeoutSec (at least 5) of which timeoutInquirySec (at least
// 2) are inquiry; at most maxNumberDevices; names read between the inquiry passes when
// interleaved; the inquiry transmit power rises from txPowerStart to txPowerStop dBm.
QJ_API QJSTATUS_t QUENTA_InquiryStart(uint8_t timeoutSec, Boolean addressEvent, uint8_t maxNumberDevices,
                                      uint8_t timeoutInquirySec, Boolean interleaved, int8_t txPowerStart,
                                      int8_t txPowerStop, const QUENTA_InquiryExtSetting_t* pExtSetting);
QJ_API QJSTATUS_t QUENTA_InquiryStop(void);

// Forgets a device: its keys and records; the end comes as QUENTA_EVENT_FUNCTION_COMPLETE with
// function id 240.
QJ_API QJSTATUS_t QUENTA_DeleteDevice(const bdAddr* pBdAddr);

// Link figures of a device with a link; the values come as events.
QJ_API QJSTATUS_t QUENTA_GetTxPower(const bdAddr* pRemoteDevice);
QJ_API QJSTATUS_t QUENTA_GetRSSI(const bdAddr* pRemoteDevice);
QJ_API QJSTATUS_t QUENTA_GetLinkQuality(const bdAddr* pRemoteDevice);
QJ_API QJSTATUS_t QUENTA_DataRelease(void* pointer);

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

#ifdef __cplusplus
static_assert(sizeof(QUENTA_PairingRequest_t) == 72 && offsetof(QUENTA_PairingRequest_t, name) == 56, "request layout");
static_assert(offsetof(QUENTA_Authenticate_t, pinPass) == 32 && offsetof(QUENTA_Authenticate_t, store) == 16,
              "answer layout");
static_assert(sizeof(QUENTA_PairingComplete_t) == 48 && offsetof(QUENTA_PairingComplete_t, result) == 24 &&
                  offsetof(QUENTA_PairingComplete_t, name) == 32,
              "completion layout");
static_assert(sizeof(QUENTA_InquiryResult_t) == 544 && offsetof(QUENTA_InquiryResult_t, rssi) == 265 &&
                  offsetof(QUENTA_InquiryResult_t, uuids) == 272 && offsetof(QUENTA_InquiryResult_t, txPower) == 512,
              "inquiry result layout");
static_assert(sizeof(QUENTA_InquiryAddress_t) == 20 && sizeof(QUENTA_InquiryComplete_t) == 8 &&
                  sizeof(QUENTA_InquiryExtSetting_t) == 16 && sizeof(QUENTA_EncryptionChanged_t) == 16 &&
                  sizeof(QUENTA_RemoteFeatures_t) == 26 && sizeof(QUENTA_Disconnected_t) == 8,
              "event record sizes");
#endif
