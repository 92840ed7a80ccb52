// The phonebook service's API: the channels' creation, connection, disconnection and deletion,
// the requests (download, abort, listing, single entry), the data release with its receive
// flow control, and the reset of the PIM fields of the device records. Each operation checks
// the channel's owner and state, keeps the request's parameters and posts a worker code.

#include <quenta/qjdb.h>
#include <quenta/qjmgr.h>
#include <quenta/qjtime.h>
#include <quenta/qjutils.h>

#include "quenta/runtime/qjfree.h"
#include "quenta/base/qjcheck.h"
#include "quenta/phonebook/qjpimgr_internal.h"

#include <stackkit/osapi.h>

#include <cstring>

namespace quenta::pim {

Vars vars;

namespace {

constexpr uint32_t kDefaultSecurity = 0x0202;
constexpr uint32_t kAtTimerParameter = 5;
constexpr uint32_t kDefaultRefreshTimeoutMs = 25000;
constexpr uint32_t kMinRefreshTimeoutS = 15;
constexpr uint16_t kNoRefreshCheck = 65535;
constexpr uint8_t kPbapRegistrationRole = 4;
constexpr char kDefaultPassword[] = "8619";

// The channel of a module that is running, for an id below the channel count.
Channel* verified(uint8_t id)
{
    if (!vars.initialised) {
        return nullptr;
    }
    if (!QJ_CHECK(kModule, id < QJPIM_NUMBER_OF_CHANNELS, "id < QJPIM_NUMBER_OF_CHANNELS")) {
        return nullptr;
    }
    return &vars.channels[id];
}

// The channel when a created service owns it.
Channel* owned(QUENTA_ServiceId id)
{
    Channel* channel = verified(id.id);
    return channel != nullptr && channel->state > kCreating && channel->channelId == id.id ? channel : nullptr;
}

void atTimerCallback(uint32_t, uint32_t)
{
    PIM_LOG(QJLOG_LEVEL_INFO, "PIM - AT timeout");
    invokeWorker(0, kCodeChangeMethod);
}

bool validFirstMethod(uint32_t method)
{
    return method == QJPIM_METHOD_DEFAULT_ORDER || (method >= 1 && method <= 3);
}

// The busy, unconnected and ready cases every request shares.
QJSTATUS_t requestState(const Channel& channel)
{
    if (channel.state >= kDownloading || channel.activeDisconnect != 0 || channel.returningToTelecom) {
        return QJSTATUS_BUSY;
    }
    if (channel.state == kCreated || channel.state == kConnecting) {
        return QJSTATUS_NO_CONNECTION;
    }
    return channel.state == kConnected ? QJSTATUS_OK : QJSTATUS_BUSY;
}

// A download, a listing or an entry: refused without parameters, without a created service and
// in the channel's busy and unconnected states; otherwise the channel's abort marks are cleared
// and `start` takes the request on, under the stack's lock, and answers it.
template <typename Params, typename Start>
QJSTATUS_t startRequest(QUENTA_ServiceId id, const Params* params, Start start)
{
    if (params == nullptr) {
        return QJSTATUS_INVALID_PARAMETER;
    }
    StackLocked stack;
    Channel* channel = owned(id);
    if (channel == nullptr) {
        return QJSTATUS_ERROR;
    }
    const QJSTATUS_t status = requestState(*channel);
    if (status != QJSTATUS_OK) {
        return status;
    }
    channel->abortRequested = 0;
    channel->internalAbortPending = 0;
    return start(*channel);
}

// Starts the walk to the folder of `storage`, `depth` folders below the root (one more on the
// SIM card), where `operation` runs.
void walkToAndRun(Channel& channel, uint32_t operation, uint32_t storage, uint8_t depth)
{
    channel.operation = operation;
    channel.target.depth = static_cast<uint8_t>(storage == QJPIM_STORAGE_SIM ? depth + 1 : depth);
    channel.target.storage = storage;
    navigateToAndGet(channel);
}

// Keeps what a download and a listing ask the phone for.
template <typename Params>
void keepRequest(Channel& channel, const Params& params, uint16_t resetNewMissedCalls)
{
    channel.storage = params.storage;
    channel.listStartOffset = params.listStartOffset;
    channel.maxListCount = params.maxListCount;
    channel.resetNewMissedCalls = resetNewMissedCalls;
    std::memcpy(channel.vcardSelector, params.vcardSelector, sizeof channel.vcardSelector);
    channel.vcardSelectorOperator = params.vcardSelectorOperator;
}

void clearPimFields(QJDB_DeviceRecord_t* record, uint16_t resetMethod, uint16_t resetData)
{
    if (resetMethod != 0) {
        record->pimMethod = 0;
    }
    if (resetData != 0) {
        // The three phonebook-sync marks of the record.
        record->pimData[0] = 0;
        record->pimData[22] = 0;
        record->pimData[62] = 0;
    }
}

} // namespace

void lock()
{
    QJ_CHECK(kModule, QJOSAL_SemaPend(vars.semaId, QJOSAL_INFINITE), "semaId");
}

void unlock()
{
    QJOSAL_SemaPost(vars.semaId);
}

void sendEvent(uint32_t event, uint32_t fid, const void* param, uint16_t length)
{
    const QJSTATUS_t status =
        QJWORKER_GenerateServiceEvent(event, fid, const_cast<void*>(param), length, QUENTA_SERVICE_PIM);
    if (status != QJSTATUS_OK) {
        PIM_LOG(QJLOG_LEVEL_WARNING, "PIM - event %u not queued (qjStatus %u)", event, status);
    }
}

void sendResult(Channel& channel, uint32_t fid, QJSTATUS_t status)
{
    // Results of a channel that is being disconnected, or that lost its connection, are left to
    // the disconnected event.
    if (channel.activeDisconnect != 0 || status == QJSTATUS_NO_CONNECTION) {
        return;
    }
    QJPIM_RequestResult result{channel.serviceId, status};
    sendEvent(QUENTA_EVENT_FUNCTION_COMPLETE, fid, &result, sizeof result);
}

void invokeWorker(uint8_t channel, uint32_t code)
{
    if (!vars.initialised) {
        return;
    }
    // The channel and the code travel in the invoke itself: an invoke the module's stop cancels
    // leaves no block behind.
    QJ_CHECK(kModule, QJWORKER_InvokeFromModule(vars.workerId, nullptr, workerMessage(channel, code)) == QJSTATUS_OK,
             "QJWORKER_InvokeFromModule");
}

void resetFlow(Channel& channel)
{
    Locked locked;
    channel.buffersOutstanding = 0;
    channel.pausedClient = nullptr;
}

void resetPhonebookInfo(Channel& channel)
{
    channel.phonebookSize = 0;
    channel.newMissedCalls = 0;
    std::memset(channel.databaseIdentifier, 0xFF, sizeof channel.databaseIdentifier);
    std::memset(channel.primaryVersionCounter, 0xFF, sizeof channel.primaryVersionCounter);
    std::memset(channel.secondaryVersionCounter, 0xFF, sizeof channel.secondaryVersionCounter);
}

const char* refreshObject(uint32_t storage)
{
    static const char* const kObjects[] = {"telecom/pb.vcf",  "SIM1/telecom/pb.vcf", "telecom/spd.vcf",
                                           "telecom/fav.vcf", "telecom/ich.vcf",     "telecom/och.vcf",
                                           "telecom/mch.vcf", "telecom/cch.vcf"};
    return storage < 8 ? kObjects[storage] : nullptr;
}

const char* entryFolder(uint32_t storage)
{
    static const char* const kFolders[] = {"pb", "pb", "spd", "fav", "ich", "och", "mch", "cch"};
    return storage < 8 ? kFolders[storage] : nullptr;
}

const char* storageName(uint32_t storage)
{
    return storage < 8 ? entryFolder(storage) : "NOT SUPPORTED";
}

QJSTATUS_t statusOfObexCode(uint8_t code, QJSTATUS_t otherwise)
{
    switch (code) {
    case OBRC_BAD_REQUEST:
        return QJSTATUS_ERROR;
    case OBRC_UNAUTHORIZED:
    case OBRC_FORBIDDEN:
    case OBRC_NOT_ACCEPTABLE:
    case OBRC_PRECONDITION_FAILED:
        return QJSTATUS_NOT_ALLOWED;
    case OBRC_NOT_FOUND:
        return QJSTATUS_NOT_FOUND;
    case OBRC_INTERNAL_SERVER_ERR:
        return QJSTATUS_REMOTE_FAILURE;
    case OBRC_NOT_IMPLEMENTED:
    case OBRC_SERVICE_UNAVAILABLE:
        return QJSTATUS_NOT_SUPPORTED;
    case OBRC_LINK_DISCONNECT:
        return QJSTATUS_NO_CONNECTION;
    case 0x88:
        return QJSTATUS_REMOTE_TIMEOUT;
    default:
        return otherwise;
    }
}

} // namespace quenta::pim

using namespace quenta::pim;

extern "C" {

QJSTATUS_t QJPIM_Init(void)
{
    if (vars.initialised) {
        return QJSTATUS_NO_ACTION;
    }
    QJSTATUS_t status = QJWORKER_RegisterModuleGeneric(&vars.workerId, workerCallback);
    if (status == QJSTATUS_OK && !QJOSAL_SemaCreate(&vars.semaId)) {
        QJWORKER_DeRegister(vars.workerId);
        status = QJSTATUS_OS_ERROR;
    }
    if (status != QJSTATUS_OK) {
        PIM_LOG(QJLOG_LEVEL_INFO, "QJPIM_Init: qjStatus = %d QJPIM_NUMBER_OF_CHANNELS %d", status,
                QJPIM_NUMBER_OF_CHANNELS);
        return status == QJSTATUS_OS_ERROR ? status : QJSTATUS_ERROR;
    }
    for (Channel& channel : vars.channels) {
        channel = Channel{};
    }
    for (Channel& channel : vars.channels) {
        if (PBAP_Init() == FALSE) {
            status = QJSTATUS_ERROR;
            break;
        }
        channel.state = kFree;
        channel.channelId = kNoChannel;
        channel.service = QUENTA_SERVICE_PIM;
        channel.remoteRole = 128;
        channel.byte255 = 255;
        channel.initialised = 1;
    }
    vars.initialised = true;
    PIM_LOG(QJLOG_LEVEL_INFO, "QJPIM_Init: qjStatus = %d QJPIM_NUMBER_OF_CHANNELS %d", status,
            QJPIM_NUMBER_OF_CHANNELS);
    return status;
}

QJSTATUS_t QJPIM_DeInit(void)
{
    if (!vars.initialised) {
        PIM_LOG(QJLOG_LEVEL_WARNING, "Can't deinit, not initialized");
        return QJSTATUS_ERROR;
    }
    {
        // From here on the kit's late events and the check jobs find the module stopped.
        StackLocked stack;
        vars.initialised = false;
    }
    // The check jobs go before the lock they take.
    for (Channel& channel : vars.channels) {
        if (channel.refreshCheck != QJJOBQ_ID_INVALID) {
            QJJOBQ_CancelJob(channel.refreshCheck, TRUE);
        }
        if (channel.disconnectCheck != QJJOBQ_ID_INVALID) {
            QJJOBQ_CancelJob(channel.disconnectCheck, TRUE);
        }
    }
    QJSTATUS_t status = QJSTATUS_OK;
    if (!QJOSAL_SemaDelete(vars.semaId)) {
        status = QJSTATUS_OS_ERROR;
    }
    {
        // The kit reads the client records in its own passes.
        StackLocked stack;
        for (Channel& channel : vars.channels) {
            channel.initialised = 0;
            if (channel.atTimer != 0) {
                QJTIME_TimerDeRegister(channel.atTimer);
            }
            if (channel.state >= kCreating) {
                // A connection still up goes with the module.
                PBAP_ClientTpDisconnect(&channel.client);
                PBAP_DeregisterClient(&channel.client);
            }
            quenta::freeOptional(channel.heapFolder);
            channel = Channel{};
        }
    }
    const QJSTATUS_t deregistered = QJWORKER_DeRegister(vars.workerId);
    return status != QJSTATUS_OK ? status : deregistered;
}

QJSTATUS_t QJPIM_GetDefaultServiceSettings(void* pSettings)
{
    if (pSettings == nullptr) {
        PIM_LOG(QJLOG_LEVEL_WARNING, "QJPIM_GetDefaultServiceSettings: pSettings = NULL");
        return QJSTATUS_INVALID_PARAMETER;
    }
    auto* settings = static_cast<QJPIM_ServiceSettings*>(pSettings);
    *settings = QJPIM_ServiceSettings{};
    settings->methods[0] = 1;
    settings->methods[1] = 2;
    settings->methods[2] = 3;
    settings->stopOnPrevSuccessful = 1;
    std::memcpy(settings->obexPassword, kDefaultPassword, sizeof kDefaultPassword);
    return QJSTATUS_OK;
}

QJSTATUS_t QJPIM_ServiceCreate(const void* pSettings, QUENTA_ServiceId* pId, uint64_t context)
{
    const auto* settings = static_cast<const QJPIM_ServiceSettings*>(pSettings);
    if (settings == nullptr || !validFirstMethod(settings->methods[0])) {
        return QJSTATUS_INVALID_PARAMETER;
    }
    if (!QJ_CHECK(kModule, pId != nullptr, "pId != NULL")) {
        return QJSTATUS_INVALID_PARAMETER;
    }
    if (!vars.initialised) {
        return QJSTATUS_ERROR;
    }
    const uint32_t security = settings->securityMode != 0 ? settings->securityMode : kDefaultSecurity;
    if (!QJUTILS_ValidSecurityMode(security)) {
        PIM_LOG(QJLOG_LEVEL_ERROR, "Invalid security mode, not supported by local controller");
        return QJSTATUS_ERROR;
    }
    StackLocked stack;
    Channel* channel = nullptr;
    for (Channel& c : vars.channels) {
        if (c.state == kFree) {
            channel = &c;
            break;
        }
    }
    if (channel == nullptr) {
        PIM_LOG(QJLOG_LEVEL_WARNING, "PIM Channel not found!");
        return QJSTATUS_ERROR;
    }
    const uint8_t index = indexOf(*channel);
    channel->state = kCreating;
    channel->atTimer = QJTIME_TimerRegister(atTimerCallback, kAtTimerParameter);
    channel->securityMode = static_cast<uint16_t>(security);

    channel->client = PbapClientSession{};
    channel->registration = PbapClientRegistration{};
    channel->registration.callback = pbapClientCallback;
    channel->registration.context = &channel->serviceId;
    channel->registration.securityLevel = security;
    channel->registration.role = kPbapRegistrationRole;
    channel->registration.encryptKeyLen = QJUTILS_PrepareEncryptionKeyLen(security);
    QJSTATUS_t status = QJSTATUS_OK;
    const ObStatus registered = PBAP_RegisterClientEx(&channel->client, &channel->registration);
    if (registered != OB_STATUS_SUCCESS) {
        status = QJUTILS_ConvertObStatus(registered);
        PIM_LOG(QJLOG_LEVEL_ERROR, "PIM- (chn = %d) Failed to register PBAP, obstatus %d", index, registered);
        if (status == QJSTATUS_OK) {
            status = QJSTATUS_ERROR;
        }
    }

    channel->channelId = index;
    channel->service = QUENTA_SERVICE_PIM;
    *pId = QUENTA_ServiceId{index, QUENTA_SERVICE_PIM};
    channel->settings = *settings;
    channel->settings.obexPassword[QJPIM_PASSWORD_LENGTH] = '\0';
    channel->serviceId = *pId;
    channel->context = context;
    if (settings->methods[0] == QJPIM_METHOD_DEFAULT_ORDER) {
        channel->settings.methods[0] = 1;
        channel->settings.methods[1] = 2;
        channel->settings.methods[2] = 3;
    }
    channel->refreshCheck = QJJOBQ_ID_INVALID;
    channel->disconnectCheck = QJJOBQ_ID_INVALID;
    channel->transferProgress = 0;
    if (settings->refreshTimeout == kNoRefreshCheck) {
        channel->refreshTimeoutMs = 0;
    } else if (settings->refreshTimeout == 0) {
        channel->refreshTimeoutMs = kDefaultRefreshTimeoutMs;
    } else if (settings->refreshTimeout < kMinRefreshTimeoutS) {
        channel->refreshTimeoutMs = kMinRefreshTimeoutS * 1000u;
        PIM_LOG(QJLOG_LEVEL_NOTICE,
                "PIM - (chn = %d), Attempting to set too low refresh timeout, resetting to sanity level (%d ms)", index,
                channel->refreshTimeoutMs);
    } else {
        channel->refreshTimeoutMs = settings->refreshTimeout * 1000u;
    }
    if (status == QJSTATUS_OK) {
        invokeWorker(index, kCodeCreated);
    }
    PIM_LOG(QJLOG_LEVEL_INFO, "QJPIM_ServiceCreate: (chn = %d) qjStatus = %d", index, status);
    return status;
}

QJSTATUS_t QJPIM_ServiceDelete(QUENTA_ServiceId id)
{
    StackLocked stack;
    Channel* channel = owned(id);
    QJSTATUS_t status = QJSTATUS_OK;
    if (channel == nullptr) {
        status = QJSTATUS_ERROR;
    } else if (channel->state > kCreated) {
        status = QJSTATUS_BUSY;
    } else if (const ObStatus deregistered = PBAP_DeregisterClient(&channel->client);
               deregistered != OB_STATUS_SUCCESS && deregistered != OB_STATUS_NOT_FOUND) {
        // The kit still holds the client, its transport not yet gone: the channel stays as it is
        // and a later deletion frees it, rather than a free channel the transport's end would
        // bring back.
        status = QJUTILS_ConvertBlueSdkStatus(deregistered);
        if (status == QJSTATUS_OK) {
            status = QJSTATUS_ERROR;
        }
    } else {
        stopRefreshCheck(*channel, false);
        channel->pbapConnected = 0;
        QJTIME_TimerDeRegister(channel->atTimer);
        channel->atTimer = 0;
        // The channel is the service's no longer: a connection or a second deletion asked before
        // the worker frees it would act on a channel without its client.
        channel->channelId = kNoChannel;
        invokeWorker(id.id, kCodeDeleted);
    }
    PIM_LOG(QJLOG_LEVEL_INFO, "QJPIM_ServiceDelete: (chn = %d) qjStatus = %d", id.id, status);
    return status;
}

QJSTATUS_t QJPIM_ServiceConnect(QUENTA_ServiceId id, const uint8_t* pDevice)
{
    StackLocked stack;
    Channel* channel = verified(id.id);
    PIM_LOG(QJLOG_LEVEL_INFO, "QJPIM_ServiceConnect: (chn = %d), currentPimState = %d", id.id,
            channel != nullptr ? channel->state : 0);
    if (pDevice == nullptr) {
        return QJSTATUS_INVALID_PARAMETER;
    }
    PIM_LOG(QJLOG_LEVEL_INFO, "QJPIM_ServiceConnect: Remote device %02X:%02X:%02X:%02X:%02X:%02X", pDevice[5],
            pDevice[4], pDevice[3], pDevice[2], pDevice[1], pDevice[0]);
    channel = owned(id);
    if (channel == nullptr) {
        return QJSTATUS_ERROR;
    }
    if (channel->state == kConnecting) {
        return QJSTATUS_BUSY;
    }
    if (channel->state > kConnecting) {
        return std::memcmp(channel->remote, pDevice, 6) == 0 ? QJSTATUS_NO_ACTION : QJSTATUS_BUSY;
    }
    std::memcpy(channel->remote, pDevice, sizeof channel->remote);
    channel->activeDisconnect = 0;
    channel->prevSuccessfulMethod = 0;
    channel->methodIndex = 0;
    channel->extraAttempts = 0;
    channel->currentMethod = channel->settings.methods[0];
    if (channel->settings.startOnPrevSuccessful != 0 || channel->settings.stopOnPrevSuccessful != 0) {
        bdAddr address{};
        std::memcpy(address.addr, pDevice, sizeof address.addr);
        const auto* record = static_cast<const QJDB_DeviceRecord_t*>(QJDB_ReadRecord(QJDB_RECORD_DEVICE, &address));
        if (record != nullptr && record->pimMethod != 0) {
            if (channel->settings.stopOnPrevSuccessful != 0) {
                channel->prevSuccessfulMethod = record->pimMethod;
                PIM_LOG(QJLOG_LEVEL_INFO,
                        "PIM - (chn = %d) Stop on prev successful method: %d after %d xtra attempts, current xtra: %d ",
                        id.id, record->pimMethod, channel->settings.maxExtraAttempts, channel->extraAttempts);
            }
            if (channel->settings.startOnPrevSuccessful != 0) {
                for (uint8_t i = 0; i < 3; ++i) {
                    if (channel->settings.methods[i] == record->pimMethod) {
                        channel->currentMethod = record->pimMethod;
                        channel->methodIndex = i;
                        PIM_LOG(QJLOG_LEVEL_INFO, "PIM - (chn = %d) Start on prev successful method: %d", id.id,
                                record->pimMethod);
                        break;
                    }
                }
            }
        }
    }
    channel->tryNextMethod = 0;
    // Connecting from here on, not only once the worker takes the connection up: a deletion in
    // between is refused as while connecting rather than lost with the connection's client, and a
    // disconnection ends the connection before it starts.
    channel->state = kConnecting;
    invokeWorker(id.id, kCodeConnect);
    return QJSTATUS_OK;
}

QJSTATUS_t QJPIM_ServiceDisconnect(QUENTA_ServiceId id)
{
    StackLocked stack;
    Channel* channel = owned(id);
    QJSTATUS_t status = QJSTATUS_OK;
    if (channel == nullptr) {
        status = QJSTATUS_ERROR;
    } else if (channel->state == kCreated) {
        status = QJSTATUS_NO_ACTION;
    } else if (channel->activeDisconnect != 0) {
        status = QJSTATUS_BUSY;
    } else {
        channel->activeDisconnect = 1;
        channel->disconnectAttempts = 0;
        invokeWorker(id.id, kCodeDisconnect);
    }
    PIM_LOG(QJLOG_LEVEL_INFO,
            "QJPIM_ServiceDisconnect: qjStatus = %d (chn = %d activeDisconnect = %d currentMethod = %d "
            "currentPimState = %d)",
            status, id.id, channel != nullptr ? channel->activeDisconnect : 0,
            channel != nullptr ? channel->currentMethod : 0, channel != nullptr ? channel->state : 0);
    return status;
}

QJSTATUS_t QJPIM_ServiceConnInfo(QUENTA_ServiceId id, void* pInfo)
{
    StackLocked stack;
    Channel* channel = owned(id);
    if (channel == nullptr || channel->initialised == 0) {
        return QJSTATUS_ERROR;
    }
    if (pInfo == nullptr) {
        return QJSTATUS_INVALID_PARAMETER;
    }
    if (channel->state < kConnected) {
        return QJSTATUS_NO_CONNECTION;
    }
    auto* info = static_cast<QJPIM_ConnInfo*>(pInfo);
    *info = QJPIM_ConnInfo{};
    info->id = channel->serviceId;
    std::memcpy(info->address, channel->connAddress, sizeof info->address);
    info->remoteRole = channel->remoteRole;
    info->byte255 = channel->byte255;
    info->obexConnected = channel->obexConnected;
    info->profileUuid = channel->profileUuid;
    return QJSTATUS_OK;
}

QJSTATUS_t QJPIM_Refresh(QUENTA_ServiceId id, const QJPIM_RefreshParams* pParams)
{
    const QJSTATUS_t status = startRequest(id, pParams, [&](Channel& channel) {
        keepRequest(channel, *pParams, pParams->resetNewMissedCalls);
        channel.filter = pParams->filter;
        invokeWorker(id.id, kCodeRefresh);
        return QJSTATUS_OK;
    });
    PIM_LOG(QJLOG_LEVEL_INFO,
            "QJPIM_Refresh: (chn = %d) Storage = %d Filter = 0x%08X Start = %d Max = %d (qjStatus = %d)", id.id,
            pParams != nullptr ? pParams->storage : 0, pParams != nullptr ? pParams->filter : 0,
            pParams != nullptr ? pParams->listStartOffset : 0, pParams != nullptr ? pParams->maxListCount : 0, status);
    return status;
}

QJSTATUS_t QJPIM_RefreshAbort(QUENTA_ServiceId id)
{
    StackLocked stack;
    Channel* channel = owned(id);
    QJSTATUS_t status = QJSTATUS_ERROR;
    if (channel != nullptr) {
        const uint32_t state = channel->state;
        if (state <= kConnected || state == 7) {
            status = QJSTATUS_NO_ACTION;
        } else if (state == kListing || state == kGetting || state == kInitialFolder) {
            status = QJSTATUS_NO_CONNECTION;
        } else if (channel->activeDisconnect != 0 || channel->abortRequested != 0 ||
                   channel->internalAbortPending != 0) {
            status = QJSTATUS_BUSY;
        } else {
            channel->abortRequested = 1;
            invokeWorker(id.id, kCodeRefreshAbort);
            status = QJSTATUS_OK;
        }
    }
    PIM_LOG(QJLOG_LEVEL_INFO, "QJPIM_RefreshAbort: chn = %d, qjStatus = %d (currentPimState = %d)", id.id, status,
            channel != nullptr ? channel->state : 0);
    return status;
}

QJSTATUS_t QJPIM_GetList(QUENTA_ServiceId id, const QJPIM_GetListParams* pParams)
{
    const QJSTATUS_t status = startRequest(id, pParams, [&](Channel& channel) {
        const bool missed = pParams->storage == QJPIM_STORAGE_MISSED || pParams->storage == QJPIM_STORAGE_COMBINED;
        keepRequest(channel, *pParams, missed ? pParams->resetNewMissedCalls : 0);
        channel.pPhonebookSize = pParams->pPhonebookSize;
        walkToAndRun(channel, kOpList, pParams->storage, 1);
        return QJSTATUS_OK;
    });
    PIM_LOG(QJLOG_LEVEL_INFO, "QJPIM_GetList: (chn = %d) Storage = %s, start = %d Max = %d (qjStatus = %d)", id.id,
            storageName(pParams != nullptr ? pParams->storage : 8), pParams != nullptr ? pParams->listStartOffset : 0,
            pParams != nullptr ? pParams->maxListCount : 0, status);
    return status;
}

QJSTATUS_t QJPIM_Get(QUENTA_ServiceId id, const QJPIM_GetParams* pParams)
{
    if (pParams == nullptr) {
        return QJSTATUS_INVALID_PARAMETER;
    }
    const size_t uidLength = strnlen(pParams->uid, sizeof pParams->uid);
    const QJSTATUS_t status = startRequest(id, pParams, [&](Channel& channel) {
        if (pParams->uid[0] != '\0' && uidLength != QJPIM_UID_LENGTH) {
            return QJSTATUS_INVALID_PARAMETER;
        }
        std::memcpy(channel.entryUid, pParams->uid, sizeof channel.entryUid);
        channel.entryUid[QJPIM_UID_LENGTH] = '\0';
        channel.entryHandle[0] = pParams->handle[0];
        channel.entryHandle[1] = pParams->handle[1];
        channel.storage = pParams->storage;
        walkToAndRun(channel, kOpGet, pParams->storage, 2);
        return QJSTATUS_OK;
    });
    if (status == QJSTATUS_INVALID_PARAMETER) {
        // The UID is the phone's data: its length is logged, never its text.
        PIM_LOG(QJLOG_LEVEL_WARNING, "QJPIM_Get: (chn = %d) Invalid X-BT-UID of %u characters (qjStatus = %d)", id.id,
                static_cast<unsigned>(uidLength), QJSTATUS_INVALID_PARAMETER);
    } else if (pParams->uid[0] != '\0') {
        PIM_LOG(QJLOG_LEVEL_INFO, "QJPIM_Get: (chn = %d) X-BT-UID given (qjStatus = %d)", id.id, status);
    } else {
        PIM_LOG(QJLOG_LEVEL_INFO, "QJPIM_Get: (chn = %d) Handle = 0x%08x %08x %08x %08x (qjStatus = %d)", id.id,
                static_cast<uint32_t>(pParams->handle[1] >> 32), static_cast<uint32_t>(pParams->handle[1]),
                static_cast<uint32_t>(pParams->handle[0] >> 32), static_cast<uint32_t>(pParams->handle[0]), status);
    }
    return status;
}

QJSTATUS_t QJPIM_DataRelease(QUENTA_ServiceId id, void* pData)
{
    ObexAppHandle* paused = nullptr;
    uint16_t outstanding = 0;
    {
        StackLocked stack;
        Channel* channel = verified(id.id);
        if (channel == nullptr) {
            return QJSTATUS_ERROR;
        }
        if (pData != nullptr && channel->currentMethod == QJPIM_METHOD_PBAP) {
            Locked locked;
            if (channel->buffersOutstanding > 0) {
                --channel->buffersOutstanding;
            }
            if (channel->buffersOutstanding == 0 && channel->pausedClient != nullptr) {
                paused = channel->pausedClient;
                channel->pausedClient = nullptr;
            }
            outstanding = channel->buffersOutstanding;
        }
    }
    // Resumed outside the service's lock.
    if (paused != nullptr && OBEX_IsRxFlowAvailable(paused)) {
        PIM_LOG(QJLOG_LEVEL_INFO, "PIM - PBAP resume flow (%d)", outstanding);
        OBEX_ResumeRxFlow(paused);
    }
    return QJMGR_DataRelease(pData);
}

QJSTATUS_t QJPIM_Reset(const bdAddr* pAddress, uint16_t resetMethod, uint16_t resetData)
{
    if (resetMethod == 0 && resetData == 0) {
        return QJSTATUS_NO_ACTION;
    }
    if (pAddress != nullptr && QJUTILS_ValidBdAddress(pAddress)) {
        QJDB_DeviceRecord_t* record = QJDB_ReadRecordLock(pAddress);
        if (record == nullptr) {
            return QJSTATUS_ERROR;
        }
        clearPimFields(record, resetMethod, resetData);
        QJDB_UpdateRecordRelease(record);
        return QJSTATUS_OK;
    }
    for (uint32_t index = 0;; ++index) {
        const auto* listed = static_cast<const QJDB_DeviceRecord_t*>(QJDB_ReadRecordIndex(QJDB_RECORD_DEVICE, index));
        if (listed == nullptr) {
            break;
        }
        const bdAddr address = listed->bdAddr;
        QJDB_DeviceRecord_t* record = QJDB_ReadRecordLock(&address);
        if (record != nullptr) {
            clearPimFields(record, resetMethod, resetData);
            QJDB_UpdateRecordRelease(record);
        }
    }
    return QJSTATUS_OK;
}

} // extern "C"
