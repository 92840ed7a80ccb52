#pragma once

// Inside the phonebook service: the channel records, the worker codes and what the service's
// parts share. The API (qjpimgr.cpp) checks and posts codes, the worker (qjpimgr_worker.cpp)
// carries them out, the kit callback (qjpimgr_pbap.cpp) turns PBAP events into codes, data
// events and flow control, and the check jobs (qjpimgr_checks.cpp) guard transfers and
// disconnections.

#include <quenta/qjjobqueue.h>
#include <quenta/qjlog.h>
#include <quenta/qjosal.h>
#include <quenta/qjpimgr.h>
#include <quenta/qjworker.h>
#include <quenta/quenta.h>

#include <stackkit/pbap.h>

#include "portal/osal/common/qjosal_lock.h"

namespace quenta::pim {

constexpr uint8_t kModule = 55;

#define PIM_LOG(level, ...) QJLOG_Log((level), ::quenta::pim::kModule, __FILE__, __func__, __LINE__, __VA_ARGS__)

// Channel states.
enum State : uint32_t {
    kNotPrepared = 0,
    kFree = 1,
    kCreating = 2,
    kCreated = 3,
    kConnecting = 4,
    kConnected = 5,
    kDownloading = 6,
    kListing = 8,
    kGetting = 10,
    kInitialFolder = 15,
};

// Worker codes.
enum Code : uint32_t {
    kCodeReset = 0,
    kCodeDeleted = 1,
    kCodeCreated = 3,
    kCodeConnect = 4,
    kCodeConnected = 5,
    kCodeRefreshing = 6,
    kCodeRefreshComplete = 7,
    kCodeListComplete = 9,
    kCodeGetComplete = 11,
    kCodeReportConnection = 12,
    kCodeMethodNotSupported = 13,
    kCodeChangeMethod = 14,
    kCodeInitialFolder = 15,
    kCodeFolderDown = 16,
    kCodeFolderReset = 17,
    kCodeRefresh = 18,
    kCodeRefreshAbort = 19,
    kCodeRefreshFailed = 20,
    kCodeGetList = 21,
    kCodeListFailed = 22,
    kCodeGet = 23,
    kCodeGetFailed = 24,
    kCodeDisconnect = 25,
    kCodeForceDisconnect = 26,
    kCodeDisconnected = 27,
    kCodeRejected = 28,
    kCodeRemoteFailure = 29,
};

// Operations of a channel while a listing or an entry is navigated to.
constexpr uint32_t kOpIdle = 5;
constexpr uint32_t kOpList = 8;
constexpr uint32_t kOpGet = 10;

constexpr uint8_t kNoChannel = 255;
constexpr uint8_t kWaitForAbort = 255;
constexpr uint16_t kUuidPbap = 0x112E;
constexpr uint16_t kUuidMethod2 = 0xFF02;
constexpr uint16_t kFlowPauseAbove = 10;
constexpr uint32_t kAbortCheckMs = 5000;
constexpr uint32_t kDisconnectCheckMs = 5000;
constexpr uint32_t kDisconnectRetryMs = 200;
constexpr uint8_t kMaxAuthAttempts = 2;

struct Position {
    uint8_t depth = 0;
    uint32_t storage = 0;
};

struct Channel {
    uint32_t state = kNotPrepared;
    uint32_t operation = 0;
    uint16_t activeDisconnect = 0;
    uint8_t disconnectAttempts = 0;
    uint16_t abortRequested = 0;
    uint32_t prevSuccessfulMethod = 0;
    uint32_t currentMethod = 0;
    uint8_t methodIndex = 0;
    uint8_t extraAttempts = 0;
    Position target;
    Position current;
    Position next;
    QJPIM_ServiceSettings settings{};
    uint8_t channelId = kNoChannel;
    uint32_t service = QUENTA_SERVICE_PIM;
    // Connection information.
    uint8_t connAddress[7] = {};
    uint32_t remoteRole = 128;
    uint8_t byte255 = 255;
    uint16_t obexConnected = 0;
    uint32_t profileUuid = 0;
    uint8_t remote[7] = {};
    QUENTA_ServiceId serviceId{kNoChannel, QUENTA_SERVICE_PIM};
    uint64_t context = 0;
    uint8_t atTimer = 0;
    uint16_t securityMode = 0;
    uint16_t internalAbortPending = 0;
    QJJOBQ_JobId_t disconnectCheck = QJJOBQ_ID_INVALID;
    QJJOBQ_JobId_t refreshCheck = QJJOBQ_ID_INVALID;
    uint32_t refreshTimeoutMs = 0;
    // Request parameters.
    uint32_t storage = 0;
    uint32_t filter = 0;
    uint16_t listStartOffset = 0;
    uint16_t maxListCount = 0;
    uint16_t resetNewMissedCalls = 0;
    uint8_t vcardSelector[8] = {};
    uint8_t vcardSelectorOperator = 0;
    uint16_t* pPhonebookSize = nullptr;
    // PBAP link flags.
    uint16_t initialised = 0;
    uint16_t pbapConnected = 0;
    uint16_t disconnectHandled = 0;
    uint16_t tryNextMethod = 0;
    PbapClientSession client{};
    PbapClientRegistration registration{};
    uint16_t repositories[8] = {};
    uint16_t profileVersion = 0;
    // The folder or object being requested: a heap copy for a folder step, else a constant or
    // the entry name below.
    const char* pbName = nullptr;
    char* heapFolder = nullptr;
    uint16_t phonebookSize = 0;
    uint16_t newMissedCalls = 0;
    uint8_t databaseIdentifier[16] = {};
    uint8_t primaryVersionCounter[16] = {};
    uint8_t secondaryVersionCounter[16] = {};
    char entryName[48] = {};
    char entryUid[QJPIM_UID_LENGTH + 1] = {};
    uint64_t entryHandle[2] = {};
    PbapConnectParms connectParms{};
    uint8_t lastObexCode = OBRC_SUCCESS;
    uint8_t lastDisconnectReason = 0;
    uint8_t authAttempts = 0;
    uint16_t buffersOutstanding = 0;
    ObexAppHandle* pausedClient = nullptr;
    uint16_t transferProgress = 0;
    // After a failed listing or entry the folder goes back to "telecom" through the root; new
    // requests wait for it.
    bool returningToTelecom = false;
};

struct Vars {
    bool initialised = false;
    // The service's own lock: the channels' fields the kit's callback does not touch. Taken by the application's
    // threads, the worker and the check jobs, always inside the kit's stack lock.
    QJOSAL_SemaHandle_t semaId{};
    QJWORKER_ModuleHandle_t workerId = nullptr;
    Channel channels[QJPIM_NUMBER_OF_CHANNELS];
};

extern Vars vars;

void lock();
void unlock();

// The kit's stack lock: the worker, the API and the check jobs hold it while they read or change
// a channel, as the kit's callback does, so the two sides never see a half-changed channel. The
// service's own lock is only ever taken inside it.
using StackLocked = QJOSAL_StackLocked;
// The service's own lock for a scope.
using Locked = QJOSAL_ScopedLock<lock, unlock>;

// Posts a worker code for the channel.
void invokeWorker(uint8_t channel, uint32_t code);
// A worker code for the channel as the invoke's parameter (never null), and back.
inline void* workerMessage(uint8_t channel, uint32_t code)
{
    return reinterpret_cast<void*>((uintptr_t{1} << 16) | (uintptr_t{code & 0xFFu} << 8) | channel);
}
inline void readWorkerMessage(const void* message, uint8_t& channel, uint32_t& code)
{
    const auto value = reinterpret_cast<uintptr_t>(message);
    channel = static_cast<uint8_t>(value & 0xFFu);
    code = static_cast<uint32_t>((value >> 8) & 0xFFu);
}
// The worker module.
void workerCallback(const QJWORKER_InvokeView_t* invoke);
// The kit's PBAP client callback.
void pbapClientCallback(PbapClientCallbackParms* parms);

// Events to the application.
void sendEvent(uint32_t event, uint32_t fid, const void* param, uint16_t length);
void sendResult(Channel& channel, uint32_t fid, QJSTATUS_t status);

// Check jobs.
void startRefreshCheck(Channel& channel, bool abortCheck, uint32_t delayMs);
void stopRefreshCheck(Channel& channel, bool fromTimeout);
void startDisconnectCheck(Channel& channel, uint32_t delayMs);
void stopDisconnectCheck(Channel& channel, bool fromTimeout);

// Folder navigation: moves one step towards the target; true when the request has started.
bool navigateToAndGet(Channel& channel);
// The kit's folder change to the channel's folder name (".." up, none the root).
QJSTATUS_t changeFolder(Channel& channel);
// Starts the pulls on the kit.
QJSTATUS_t pbapRefresh(Channel& channel);
QJSTATUS_t pbapGetList(Channel& channel);
QJSTATUS_t pbapGet(Channel& channel);
// The flow control of a new transfer.
void resetFlow(Channel& channel);
// Resets what the phone last reported of the phonebook.
void resetPhonebookInfo(Channel& channel);
// The status an OBEX response code stands for.
QJSTATUS_t statusOfObexCode(uint8_t code, QJSTATUS_t otherwise);

// Names of the storages' objects and folders.
const char* refreshObject(uint32_t storage);
const char* entryFolder(uint32_t storage);
const char* storageName(uint32_t storage);

inline uint8_t indexOf(const Channel& channel)
{
    return static_cast<uint8_t>(&channel - vars.channels);
}

} // namespace quenta::pim
