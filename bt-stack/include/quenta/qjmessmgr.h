#pragma once

// The message service: the MAP client of the library. Up to two phones (channels) at once; each
// channel connects to every message access instance (MAS) its phone advertises, one after another,
// and runs a notification server for the phone's event reports. Requests name the channel and the
// instance; they are queued and carried out one at a time against the phone, and their outcome,
// listings, messages and event reports reach the application as events.

#include <quenta/qjtypes.h>
#include <quenta/quenta_service.h>

QJ_EXTERN_C_BEGIN

#define QJMSG_NUMBER_OF_CHANNELS 2u
#define QJMSG_NUMBER_OF_MAS_INSTANCES 10u

// Function ids (the command codes the application sees with result and data events).
#define QJMSG_FID_SERVICE_CREATE 10u
#define QJMSG_FID_SERVICE_DELETE 11u
#define QJMSG_FID_CONNECT 12u
#define QJMSG_FID_DISCONNECT 13u
#define QJMSG_FID_GET_FOLDERS 16u
#define QJMSG_FID_UPDATE_INBOX 17u
#define QJMSG_FID_SET_READ 18u
#define QJMSG_FID_SET_UNREAD 19u
#define QJMSG_FID_SET_DELETED 20u
#define QJMSG_FID_SET_UNDELETED 21u
#define QJMSG_FID_GET_LIST 22u
#define QJMSG_FID_GET 23u
#define QJMSG_FID_PUSH 24u
#define QJMSG_FID_SET_FOLDER 25u
#define QJMSG_FID_RESET_FOLDER 26u
#define QJMSG_FID_SET_NOTIFICATION_FILTER 27u
#define QJMSG_FID_GET_OWNER_STATUS 28u
#define QJMSG_FID_SET_OWNER_STATUS 29u
#define QJMSG_FID_GET_CONVERSATION_LIST 30u
#define QJMSG_FID_SET_EXTENDED_DATA 31u
#define QJMSG_FID_NONE 65535u

// Kinds of the data record.
#define QJMSG_DATA_OBJECT 0u
#define QJMSG_DATA_OBJECT_END 1u
#define QJMSG_DATA_MESSAGE 2u
#define QJMSG_DATA_MESSAGE_END 3u
#define QJMSG_DATA_EVENT_REPORT 4u
#define QJMSG_DATA_EVENT_REPORT_END 5u
#define QJMSG_DATA_OWNER_STATUS 6u

// Message status values of QJMSG_SetStatus.
#define QJMSG_STATUS_READ 0u
#define QJMSG_STATUS_UNREAD 1u
#define QJMSG_STATUS_DELETED 2u
#define QJMSG_STATUS_UNDELETED 3u

// Service settings: the security mode; 0 means 0x0202.
typedef struct {
    uint32_t securityMode;
} QJMSG_ServiceSettings;

typedef struct {
    QUENTA_ServiceId id;
    uint32_t status;
} QJMSG_RequestResult;

// QUENTA_EVENT_SERVICE_CREATED: the id (zero-padded) and the application's value.
typedef struct {
    uint32_t id;
    uint32_t service;
    uint64_t context;
} QJMSG_Created;

typedef struct {
    QUENTA_ServiceId id;
    uint8_t address[6];
    uint8_t addressType;
} QJMSG_ConnectInfo;

typedef struct {
    QUENTA_ServiceId id;
    uint32_t status;
    uint8_t hciError;
    uint16_t discReason;
    uint8_t address[6];
    uint8_t addressType;
} QJMSG_DisconnectInfo;

typedef struct {
    QUENTA_ServiceId id;
    uint8_t smsInstances;
    uint8_t mmsInstances;
    uint8_t emailInstances;
    uint8_t imInstances;
    uint32_t eventMask;
    uint16_t profileVersion;
    uint8_t reserved[22];
} QJMSG_ServiceUpdate_t;

typedef struct {
    QUENTA_ServiceId id;
    uint16_t length;
    uint8_t* pData;
    uint8_t instance;
    uint32_t kind;
    uint8_t unused[80];
} QJMSG_MessData_t;

typedef struct {
    QUENTA_ServiceId id;
    uint8_t address[6];
    uint8_t addressType;
    uint32_t remoteService;
    uint8_t spare;
    uint16_t initiator;
    uint32_t profileUuid;
    uint32_t zero[2];
} QJMSG_ConnInfo;

typedef struct {
    uint8_t masInstanceId;
    uint32_t messageTypes;
    const char* serviceName;
    const char* instanceInfo;
    uint16_t connected;
    uint32_t supportedFeatures;
} QJMSG_InstanceReport_t;

// The owner status of a data record of kind QJMSG_DATA_OWNER_STATUS; the text follows the block.
typedef struct {
    uint32_t presenceAvailability;
    char* presenceText;
    uint32_t year, month, day, hour, minute, second;
    int32_t utcOffsetHours;
    uint32_t utcOffsetMinutes;
    uint32_t chatState;
} QJMSG_OwnerStatus_t;

typedef struct {
    uint8_t subjectLength;
    uint32_t parameterMask;
    uint8_t filterMessageType;
    const char* filterPeriodBegin;
    const char* filterPeriodEnd;
    uint8_t filterReadStatus;
    const char* filterRecipient;
    const char* filterOriginator;
    uint8_t filterPriority;
    const char* conversationId;
    const uint64_t* filterMessageHandle; // two 64-bit halves, low first
} QJMSG_MessageListFilter_t;

typedef struct {
    uint16_t* newMessage;
    uint16_t* listingSize;
    char* mseTime; // 21 bytes
    uint8_t* databaseId; // 32 bytes
    uint8_t* folderVersionCounter; // 32 bytes
} QJMSG_MessageListResult_t;

typedef struct {
    uint32_t convParameterMask;
    const char* conversationId;
    const char* filterLastActivityBegin;
    const char* filterLastActivityEnd;
    uint8_t filterReadStatus;
    const char* filterRecipient;
} QJMSG_ConversationFilter_t;

typedef struct {
    uint16_t* listingSize;
    char* mseTime;
    uint8_t* databaseId;
    uint8_t* conversationListingVersionCounter;
} QJMSG_ConversationResult_t;

typedef struct {
    uint64_t handle[2];
    uint16_t attachment;
    uint16_t modifyText;
} QJMSG_MessageForward_t;

typedef struct {
    const char* folder;
    const uint8_t* data;
    uint32_t dataLength;
    uint32_t flags; // bit 16 Transparent, bit 17 Retry
    uint64_t* handle; // two 64-bit halves: the pushed message's handle
    const char* conversationId;
    const QJMSG_MessageForward_t* messageForward;
} QJMSG_PushParams_t;

typedef struct {
    uint8_t presenceAvailability;
    const char* presenceText;
    uint32_t year, month, day, hour, minute, second;
    int32_t utcOffsetHours;
    uint32_t utcOffsetMinutes;
    uint32_t chatState;
} QJMSG_OwnerStatusParams_t;

typedef struct {
    uint32_t key;
    int64_t value;
} QJMSG_ExtendedDataPair_t;

QJ_API QJSTATUS_t QJMSG_Init(void);
QJ_API QJSTATUS_t QJMSG_DeInit(void);
QJ_API QJSTATUS_t QJMSG_GetDefaultServiceSettings(void* pSettings);
QJ_API QJSTATUS_t QJMSG_ServiceCreate(const void* pSettings, QUENTA_ServiceId* pId, uint64_t context);
QJ_API QJSTATUS_t QJMSG_ServiceDelete(QUENTA_ServiceId id);
QJ_API QJSTATUS_t QJMSG_ServiceConnect(QUENTA_ServiceId id, const uint8_t* address);
QJ_API QJSTATUS_t QJMSG_ServiceDisconnect(QUENTA_ServiceId id);
QJ_API QJSTATUS_t QJMSG_ServiceConnInfo(QUENTA_ServiceId id, void* pInfo);
QJ_API QJSTATUS_t QJMSG_ListInstances(QUENTA_ServiceId id, QJMSG_InstanceReport_t report[10]);
QJ_API QJSTATUS_t QJMSG_MessageGetFolders(QUENTA_ServiceId id, uint8_t instance);
QJ_API QJSTATUS_t QJMSG_UpdateInbox(QUENTA_ServiceId id, uint8_t instance);
QJ_API QJSTATUS_t QJMSG_MessageSetFolder(QUENTA_ServiceId id, uint8_t instance, const char* folder, uint16_t goUp);
QJ_API QJSTATUS_t QJMSG_MessageResetFolder(QUENTA_ServiceId id, uint8_t instance);
QJ_API QJSTATUS_t QJMSG_SetStatus(QUENTA_ServiceId id, uint8_t instance, const uint64_t handle[2], uint32_t status);
QJ_API QJSTATUS_t QJMSG_SetExtendedData(QUENTA_ServiceId id, uint8_t instance, const uint64_t handle[2],
                                        const QJMSG_ExtendedDataPair_t* pairs, uint8_t count);
QJ_API QJSTATUS_t QJMSG_GetList(QUENTA_ServiceId id, uint8_t instance, const char* folder, uint16_t maxListCount,
                                uint16_t listStartOffset, const QJMSG_MessageListFilter_t* filter,
                                const QJMSG_MessageListResult_t* results);
QJ_API QJSTATUS_t QJMSG_GetConversationList(QUENTA_ServiceId id, uint8_t instance, uint16_t maxListCount,
                                            uint16_t listStartOffset, const QJMSG_ConversationFilter_t* filter,
                                            const QJMSG_ConversationResult_t* results);
QJ_API QJSTATUS_t QJMSG_Get(QUENTA_ServiceId id, uint8_t instance, const uint64_t handle[2], uint32_t flags);
QJ_API QJSTATUS_t QJMSG_Push(QUENTA_ServiceId id, uint8_t instance, const QJMSG_PushParams_t* params);
QJ_API QJSTATUS_t QJMSG_Abort(QUENTA_ServiceId id, uint8_t instance);
QJ_API QJSTATUS_t QJMSG_SetNotificationFilter(QUENTA_ServiceId id, uint8_t instance, uint32_t mask);
QJ_API QJSTATUS_t QJMSG_GetOwnerStatus(QUENTA_ServiceId id, uint8_t instance, const char* conversationId);
QJ_API QJSTATUS_t QJMSG_SetOwnerStatus(QUENTA_ServiceId id, uint8_t instance, const char* conversationId,
                                       const QJMSG_OwnerStatusParams_t* status);
QJ_API QJSTATUS_t QJMSG_DataRelease(QUENTA_ServiceId id, void* pData);

QJ_EXTERN_C_END
