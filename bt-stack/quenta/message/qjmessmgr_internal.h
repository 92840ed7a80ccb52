#pragma once

// Between the parts of the message service: the channel and instance records, the command queue
// and its worker, the MAS client events, the notification server events and the commands.

#include <stackkit/map.h>

#include <quenta/qjlog.h>
#include <quenta/qjmessmgr.h>
#include <quenta/qjosal.h>
#include <quenta/qjsll.h>
#include <quenta/qjworker.h>

#include "portal/osal/common/qjosal_lock.h"

namespace quenta::msg
{

constexpr uint8_t kModule = 60;
constexpr uint32_t kFidNone = 0xFFFF;
constexpr uint8_t kFree = 255;
constexpr uint8_t kNoInstance = 255;
constexpr uint32_t kFlowThreshold = 10;
constexpr uint32_t kConnectMs = 60000;
constexpr uint32_t kListingMs = 60000;
constexpr uint32_t kTransferMs = 30000;
constexpr uint32_t kStepMs = 10000;
constexpr uint32_t kRegistrationOffMs = 2000;
constexpr uint32_t kRetriggerMs = 1000;
constexpr uint32_t kBusyRetryMs = 25;
constexpr uint32_t kServiceUpdateMs = 500;
constexpr uint16_t kDefaultSecurity = 0x0202;
constexpr size_t kNameSize = 255;
constexpr size_t kInfoSize = 200;
constexpr size_t kMseTimeMax = 20;
constexpr size_t kIdBytes = 32;
constexpr uint32_t kOwnerStatusFixed = 57;

#define MSG_LOG(level, ...) QJLOG_Log((level), ::quenta::msg::kModule, __FILE__, __func__, __LINE__, __VA_ARGS__)

enum Code : uint32_t {
    kIntReleasePending = 1,
    kIntSendDisconnectedEvent = 2,
    kIntTpDisconnect = 3,
    kIntRegisterNotification = 4,
    kIntSetFolderTelecom = 5,
    kIntSetFolderMsg = 6,
    kIntGetInstanceInfo = 8,
    kIntTimeout = 9,
    kIntResetTelecom = 10,
    kIntResetMsg = 11,
    kFidConnect = QJMSG_FID_CONNECT,
    kFidDisconnect = QJMSG_FID_DISCONNECT,
    kFidGetFolders = QJMSG_FID_GET_FOLDERS,
    kFidUpdateInbox = QJMSG_FID_UPDATE_INBOX,
    kFidSetRead = QJMSG_FID_SET_READ,
    kFidSetUndeleted = QJMSG_FID_SET_UNDELETED,
    kFidGetList = QJMSG_FID_GET_LIST,
    kFidGet = QJMSG_FID_GET,
    kFidPush = QJMSG_FID_PUSH,
    kFidSetFolder = QJMSG_FID_SET_FOLDER,
    kFidResetFolder = QJMSG_FID_RESET_FOLDER,
    kFidSetNotificationFilter = QJMSG_FID_SET_NOTIFICATION_FILTER,
    kFidGetOwnerStatus = QJMSG_FID_GET_OWNER_STATUS,
    kFidSetOwnerStatus = QJMSG_FID_SET_OWNER_STATUS,
    kFidGetConversationList = QJMSG_FID_GET_CONVERSATION_LIST,
    kFidSetExtendedData = QJMSG_FID_SET_EXTENDED_DATA,
};

// Instance states.
enum : uint32_t { kIdle = 0, kConnecting = 1, kConnected = 2 };

// Bounded copies of the listing filter's texts (each one byte longer than its limit).
struct ListFilterCopy {
    uint8_t subjectLength;
    uint32_t parameterMask;
    uint8_t filterMessageType;
    char periodBegin[21];
    char periodEnd[21];
    uint8_t filterReadStatus;
    char recipient[128];
    char originator[128];
    uint8_t filterPriority;
    char conversationId[33];
    uint16_t hasHandle;
};

struct ConversationFilterCopy {
    uint32_t convParameterMask;
    char conversationId[33];
    char lastActivityBegin[21];
    char lastActivityEnd[21];
    uint8_t filterReadStatus;
    char recipient[128];
};

struct OwnerStatusCopy {
    char* presenceText;
    uint8_t presenceAvailability;
    char* lastActivity;
    uint8_t chatState;
    char* conversationId;
};

struct Cmd {
    QJSLL_Node_t link;
    uint8_t msgSession;
    uint8_t instance;
    uint16_t internal;
    uint32_t code;
    union {
        struct {
            uint32_t retries;
        } registerNotification;
        struct {
            uint64_t handle[2];
            uint32_t status;
        } setStatus;
        struct {
            char* pStorage;
            uint16_t maxListCount;
            uint16_t listStartOffset;
            uint16_t filterGiven;
            ListFilterCopy filter;
            uint64_t* messageHandle;
            QJMSG_MessageListResult_t results;
        } getList;
        struct {
            uint16_t maxListCount;
            uint16_t listStartOffset;
            ConversationFilterCopy filter;
            QJMSG_ConversationResult_t results;
        } getConversationList;
        struct {
            uint64_t handle[2];
            uint32_t flags;
        } get;
        struct {
            char* pStorage;
            uint8_t* pData;
            uint32_t length;
            uint32_t flags;
            uint64_t* handle;
            char* pConvoId;
            QJMSG_MessageForward_t* pMessageForward;
        } msgPush;
        struct {
            char* pFolder;
            uint16_t goUp;
        } setFolder;
        uint32_t notificationMask;
        struct {
            char* conversationId;
        } getOwnerStatus;
        struct {
            OwnerStatusCopy* parms;
        } setOwnerStatus;
        struct {
            uint64_t handle[2];
            char* extendedData;
        } setExtendedData;
    } inData;
    uint32_t time;
    uint32_t sequence; // posting order, the tie-break within one millisecond
};

struct Instance {
    MapClient mapClient;
    MapTpAddr connectParams;
    uint32_t state;
    uint8_t masInstanceId;
    uint8_t messageTypes;
    char serviceName[kNameSize];
    char instanceInfo[kInfoSize];
    uint16_t receiving;
    uint32_t disconnectStep;
    uint16_t setupComplete;
    uint32_t sdpFeatures;
};

struct NotifyServer {
    uint16_t inUse;
    MapServer server;
};

struct PushMsg {
    uint32_t length;
    uint8_t* pData;
    uint32_t offset;
};

struct PendingDiscInfo {
    uint32_t status;
    uint32_t fid;
};

struct Channel {
    uint16_t inUse;
    QUENTA_ServiceId serviceId;
    uint8_t smsInstances;
    uint8_t mmsInstances;
    uint8_t emailInstances;
    uint8_t imInstances;
    uint32_t eventMask;
    uint16_t profileVersion;
    uint8_t reserved[22];
    QJMSG_ConnInfo connInfo;
    QJMSG_MessData_t messData;
    QJMSG_MessData_t notifyMessData;
    uint32_t securityMode;
    uint8_t remoteAddress[6];
    uint8_t remoteType;
    QJSLL_t cmdQueue;
    Cmd* pPendingCmd;
    PendingDiscInfo* pPendingDiscInfo;
    uint16_t connected;
    PushMsg* pPushMsg;
    uint8_t triggerTimer;
    uint8_t channelIndex;
    MapRegistration mapRegisterClientParams;
    MapRegistration mapRegisterServerParams;
    Instance mapInstance[QJMSG_NUMBER_OF_MAS_INSTANCES];
    uint8_t instancesFound;
    uint8_t notifyingInstance;
    uint16_t mnsConnected;
    uint8_t connectingInstance;
    uint16_t registrationDone;
    uint16_t notificationData;
    uint8_t timeoutTimer;
    uint8_t serviceUpdateTimer;
    uint8_t timeoutInstance;
    uint32_t dataPending;
    Instance* pausedInstance;
    QJMSG_MessData_t ownerStatusData;
    NotifyServer* pMapNotifyServer;
    uint8_t connectAbortReason;
    // An instance's folder set-up failed while connecting: its transport is being cut, and the
    // connection ends with a failure when it was the last one.
    uint16_t setupFailed;
};

struct Vars {
    bool initialised;
    QJWORKER_ModuleHandle_t workerModule;
    // The service lock: the channels, their instances and the notification servers. Taken by the application's
    // threads, the kit's thread (MAS and MNS events), the worker's steps and the timer task's callbacks.
    QJOSAL_SemaHandle_t sema;
    // The queue lock: the command list. Taken by the threads that post commands and by the worker; never held
    // together with the service lock except inside it.
    QJOSAL_SemaHandle_t semaQId;
    MapMessagesListingParms listingParms;
};

extern Vars vars;
extern Channel channels[QJMSG_NUMBER_OF_CHANNELS];
extern NotifyServer notifyServers[QJMSG_NUMBER_OF_CHANNELS];

// Gives a block back to the heap; nothing for none (the heap logs a free of nothing).
void releaseBlock(void* block);

void lock();
void unlock();
// The service lock for a scope. The kit's callbacks, the worker's steps and the requests hold it
// while they read or change a channel, so that the channel's fields are seen whole by each.
using ServiceLock = QJOSAL_ScopedLock<lock, unlock>;
void lockQ();
void unlockQ();
// The queue lock for a scope.
using QueueLock = QJOSAL_ScopedLock<lockQ, unlockQ>;

// Commands and the queue (qjmessmgr_queue.cpp).
Cmd* newCmd(uint8_t channel, uint8_t instance, uint16_t internal, uint32_t code);
void freeCmd(Cmd** cmd);
void postCommand(Cmd* cmd, uint32_t time);
void post(uint8_t channel, uint8_t instance, uint16_t internal, uint32_t code);
void postSendDisconnectedEventCmd(uint8_t channel);
void triggerWorker(uint8_t channel);
void workerCallback(const QJWORKER_InvokeView_t* invoke);
void triggerTimerCallback(uint32_t context, uint32_t argument);
void flushCmdList(Channel& channel);

// Timers (qjmessmgr_queue.cpp).
void startTimeoutTimer(Channel& channel, const Instance* instance, uint32_t ms);
void stopTimer(uint8_t timer);
void timeoutTimerCallback(uint32_t context, uint32_t argument);
void serviceUpdateTimerCallback(uint32_t context, uint32_t argument);
bool isMapConnectedCompletely(Channel& channel);

// Events to the application (qjmessmgr.cpp).
void sendEvent(uint32_t event, uint32_t fid, const void* param, uint16_t length);
void sendResult(Channel& channel, uint32_t fid, QJSTATUS_t status);
void sendServiceUpdate(Channel& channel);
void sendConnected(Channel& channel);
// Hands a data record (its pData owned by the application once queued) to the application; frees
// the buffer when the event cannot be queued, and clears the record's data pointer either way.
void sendData(Channel& channel, QJMSG_MessData_t& record, uint32_t fid);
void completeConnInfo(Channel& channel);

// Command execution (qjmessmgr_commands.cpp).
void workerPendingCommand(Channel& channel, bool& freeCommand, bool& freePending);
QJSTATUS_t mapClientDisconnect(Channel& channel, uint8_t instance);
void releaseCmdData(Cmd& cmd);
// The set-folder request's path: the go-up flag and the name left; false for a malformed path.
bool parseFolderPath(const char* text, uint16_t goUpIn, uint8_t& goUp, const char*& rest);
// LastActivity text of an owner status ("%04d%02d%02dT%02d%02d%02d" and the offset); false when a
// value is out of range.
bool formatLastActivity(const QJMSG_OwnerStatusParams_t& status, char out[21]);
// Parses a LastActivity text into the owner-status record's time fields (all zero when invalid).
void parseLastActivity(const char* text, size_t length, QJMSG_OwnerStatus_t& out);
// The extended-data text of the pairs, "%d:%lld;" each; null when it cannot be allocated.
char* extendedDataText(const QJMSG_ExtendedDataPair_t* pairs, uint8_t count);

// Kit callbacks (qjmessmgr_masevents.cpp, qjmessmgr_notify.cpp).
void msgClientCallback(const MapCallbackParms* parms);
void msgClientNotifyCallback(const MapCallbackParms* parms);
void endObject(Channel& channel, uint8_t instance, uint8_t oper, uint32_t fid);
// A folder step of the connection's set-up failed: the instance's transport is cut.
void setupFolderFailed(Channel& channel, uint8_t instance);
uint32_t eventMaskOf(const Channel& channel);
QJSTATUS_t obexResponseStatus(uint8_t code);
QJSTATUS_t disconnectReasonStatus(uint16_t reason);

} // namespace quenta::msg
