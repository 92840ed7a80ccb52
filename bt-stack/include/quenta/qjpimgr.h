#pragma once

// The phonebook service: a PBAP client that downloads phonebooks, call histories, vCard
// listings and single vCards from a phone. Two channels; each created service owns one. Requests
// are answered at once and carried out on the library's worker; their data, results and the
// connection's changes reach the application as events of service type QUENTA_SERVICE_PIM.

#include <quenta/qjcallmgr.h>
#include <quenta/qjtypes.h>
#include <quenta/qjutils.h>
#include <quenta/quenta_service.h>

QJ_EXTERN_C_BEGIN

#define QJPIM_NUMBER_OF_CHANNELS 2u

// Function ids of the phonebook events.
#define QJPIM_FID_CREATE 10u
#define QJPIM_FID_DELETE 11u
#define QJPIM_FID_CONNECT 12u
#define QJPIM_FID_DISCONNECT 13u
#define QJPIM_FID_REFRESH 96u
#define QJPIM_FID_REFRESH_ABORT 97u
#define QJPIM_FID_GET_LIST 98u
#define QJPIM_FID_GET 99u
#define QJPIM_FID_NONE 65535u

// Storages: the phonebooks and call histories of the phone.
#define QJPIM_STORAGE_PHONE 0u
#define QJPIM_STORAGE_SIM 1u
#define QJPIM_STORAGE_SPEED_DIAL 2u
#define QJPIM_STORAGE_FAVOURITES 3u
#define QJPIM_STORAGE_INCOMING 4u
#define QJPIM_STORAGE_OUTGOING 5u
#define QJPIM_STORAGE_MISSED 6u
#define QJPIM_STORAGE_COMBINED 7u

// Access methods: 1 PBAP; 2 and 3 are known but not carried out here.
#define QJPIM_METHOD_PBAP 1u
#define QJPIM_METHOD_DEFAULT_ORDER 255u

// Data kinds of QUENTA_EVENT_SERVICE_DATA.
#define QJPIM_DATA_END 0u
#define QJPIM_DATA_VCARD 1u
#define QJPIM_DATA_LISTING 3u
#define QJPIM_DATA_LISTING_END 4u

#define QJPIM_UID_LENGTH 32u
#define QJPIM_PASSWORD_LENGTH 4u

typedef struct {
    uint32_t securityMode; // 0: 0x0202
    uint32_t methods[3];   // tried in order; 0 ends the list; a first 255 means 1, 2, 3
    uint16_t startOnPrevSuccessful;
    uint16_t stopOnPrevSuccessful;
    uint16_t tryNextOnConnectFailure;
    uint8_t maxExtraAttempts;
    uint16_t refreshTimeout; // seconds; 0 means 25, 65535 no check, below 15 raised to 15
    // The password answered to the phone's OBEX authentication ("8619" by default).
    char obexPassword[QJPIM_PASSWORD_LENGTH + 1];
} QJPIM_ServiceSettings;

typedef struct {
    uint32_t storage;
    uint32_t filter; // the vCard property filter's low 32 bits
    uint16_t listStartOffset;
    uint16_t maxListCount;
    uint16_t resetNewMissedCalls;
    uint8_t vcardSelector[8];
    uint8_t vcardSelectorOperator; // 0 or, 1 and
    uint8_t spare;
} QJPIM_RefreshParams;

typedef struct {
    uint32_t storage;
    uint16_t maxListCount;
    uint16_t listStartOffset;
    uint16_t resetNewMissedCalls; // storages 6 and 7 only
    uint8_t vcardSelector[8];
    uint8_t vcardSelectorOperator;
    uint16_t* pPhonebookSize; // receives the size when the listing completes, when given
} QJPIM_GetListParams;

typedef struct {
    uint32_t storage;
    uint64_t handle[2]; // low, high: asked for as its hexadecimal digits and ".vcf"
    char uid[QJPIM_UID_LENGTH + 1]; // when not empty: exactly 32 characters, asked for as X-BT-UID
} QJPIM_GetParams;

// QUENTA_EVENT_SERVICE_CREATED; its padding bytes are zero.
typedef struct {
    uint32_t id;
    uint32_t service;
    uint64_t context;
} QJPIM_CreateInfo;

typedef struct {
    QUENTA_ServiceId id;
    uint8_t address[7];
} QJPIM_ConnectInfo;

typedef struct {
    QUENTA_ServiceId id;
    uint32_t one;
    uint32_t method;
    uint16_t oneAgain;
    uint16_t repositories[8]; // phone, SIM, speed dial, favourites, incoming, outgoing, missed, combined
    uint16_t profileVersion;
    uint32_t supportedFeatures;
} QJPIM_UpdateInfo;

typedef struct {
    QUENTA_ServiceId id;
    uint32_t status;
    uint8_t hciError;
    uint16_t zero;
    uint8_t address[7];
} QJPIM_DisconnectInfo;

typedef struct {
    QUENTA_ServiceId id;
    uint32_t status;
} QJPIM_RequestResult;

typedef struct {
    QUENTA_ServiceId id;
    uint16_t length;
    void* buffer; // given back with QJPIM_DataRelease; none for the end records
    uint32_t dataKind;
    uint8_t zero8;
    uint16_t zero16;
    uint16_t newMissedCalls;
    uint16_t phonebookSize;
    uint8_t databaseIdentifier[16];
    uint8_t primaryVersionCounter[16];
    uint8_t secondaryVersionCounter[16];
} QJPIM_ServiceData;

typedef struct {
    QUENTA_ServiceId id;
    uint8_t address[7];
    uint32_t remoteRole;
    uint8_t byte255;
    uint16_t obexConnected;
    uint32_t profileUuid;
    uint8_t zero[8];
} QJPIM_ConnInfo;

QJ_API QJSTATUS_t QJPIM_Init(void);
QJ_API QJSTATUS_t QJPIM_DeInit(void);
QJ_API QJSTATUS_t QJPIM_GetDefaultServiceSettings(void* pSettings);
QJ_API QJSTATUS_t QJPIM_ServiceCreate(const void* pSettings, QUENTA_ServiceId* pId, uint64_t context);
QJ_API QJSTATUS_t QJPIM_ServiceDelete(QUENTA_ServiceId id);
// `pDevice`: the phone's address and its type byte.
QJ_API QJSTATUS_t QJPIM_ServiceConnect(QUENTA_ServiceId id, const uint8_t* pDevice);
QJ_API QJSTATUS_t QJPIM_ServiceDisconnect(QUENTA_ServiceId id);
QJ_API QJSTATUS_t QJPIM_ServiceConnInfo(QUENTA_ServiceId id, void* pInfo);
QJ_API QJSTATUS_t QJPIM_Refresh(QUENTA_ServiceId id, const QJPIM_RefreshParams* pParams);
QJ_API QJSTATUS_t QJPIM_RefreshAbort(QUENTA_ServiceId id);
QJ_API QJSTATUS_t QJPIM_GetList(QUENTA_ServiceId id, const QJPIM_GetListParams* pParams);
QJ_API QJSTATUS_t QJPIM_Get(QUENTA_ServiceId id, const QJPIM_GetParams* pParams);
QJ_API QJSTATUS_t QJPIM_DataRelease(QUENTA_ServiceId id, void* pData);
// Forgets the last successful method (`resetMethod`) and the phonebook-sync marks (`resetData`) of
// one device, or of every device when `pAddress` is none or not a valid address.
QJ_API QJSTATUS_t QJPIM_Reset(const bdAddr* pAddress, uint16_t resetMethod, uint16_t resetData);

QJ_EXTERN_C_END
