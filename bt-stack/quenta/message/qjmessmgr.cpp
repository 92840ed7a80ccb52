// The message service as a whole: its channels and their lifecycle (create, connect, disconnect,
// delete), the settings, the connection information, the instance report, data release with the
// receive flow's resumption, and the events it sends to the application.

#include <quenta/qjmgr.h>
#include <quenta/qjosal_heap.h>
#include <quenta/qjtime.h>
#include <quenta/qjutils.h>

#include "quenta/message/qjmessmgr_internal.h"
#include "quenta/base/qjcheck.h"
#include "quenta/service/qjservice_modules.h"

#include <cstring>

namespace quenta::msg
{

Vars vars;
Channel channels[QJMSG_NUMBER_OF_CHANNELS];
NotifyServer notifyServers[QJMSG_NUMBER_OF_CHANNELS];

void releaseBlock(void* block)
{
    if (block != nullptr) {
        QJOSAL_Free(block);
    }
}

void lock()
{
    QJ_CHECK(kModule, QJOSAL_SemaPend(vars.sema, QJOSAL_INFINITE), "sema");
}

void unlock()
{
    QJOSAL_SemaPost(vars.sema);
}

void lockQ()
{
    QJ_CHECK(kModule, QJOSAL_SemaPend(vars.semaQId, QJOSAL_INFINITE), "semaQId");
}

void unlockQ()
{
    QJOSAL_SemaPost(vars.semaQId);
}

void sendEvent(uint32_t event, uint32_t fid, const void* param, uint16_t length)
{
    const QJSTATUS_t status =
        QJWORKER_GenerateServiceEvent(event, fid, const_cast<void*>(param), length, QUENTA_SERVICE_MESSAGE);
    if (status != QJSTATUS_OK) {
        MSG_LOG(QJLOG_LEVEL_WARNING, "qjStatus %d", status);
    }
}

void sendResult(Channel& channel, uint32_t fid, QJSTATUS_t status)
{
    QJMSG_RequestResult result{};
    result.id = channel.serviceId;
    result.status = status;
    sendEvent(QUENTA_EVENT_FUNCTION_COMPLETE, fid, &result, sizeof result);
}

void sendServiceUpdate(Channel& channel)
{
    QJMSG_ServiceUpdate_t update{};
    update.id = channel.serviceId;
    update.smsInstances = channel.smsInstances;
    update.mmsInstances = channel.mmsInstances;
    update.emailInstances = channel.emailInstances;
    update.imInstances = channel.imInstances;
    update.eventMask = channel.eventMask;
    update.profileVersion = channel.profileVersion;
    sendEvent(QUENTA_EVENT_SERVICE_UPDATED, kFidNone, &update, sizeof update);
}

void sendConnected(Channel& channel)
{
    QJMSG_ConnectInfo info{};
    info.id = channel.serviceId;
    std::memcpy(info.address, channel.remoteAddress, 6);
    info.addressType = channel.remoteType;
    sendEvent(QUENTA_EVENT_SERVICE_CONNECTED, kFidConnect, &info, sizeof info);
    sendServiceUpdate(channel);
}

void sendData(Channel& channel, QJMSG_MessData_t& record, uint32_t fid)
{
    record.id = channel.serviceId;
    const QJSTATUS_t status =
        QJWORKER_GenerateServiceEvent(QUENTA_EVENT_SERVICE_DATA, fid, &record, sizeof record, QUENTA_SERVICE_MESSAGE);
    if (status != QJSTATUS_OK) {
        MSG_LOG(QJLOG_LEVEL_WARNING, "qjStatus %d", status);
        if (record.pData != nullptr) {
            QJOSAL_Free(record.pData);
        }
    }
    record.pData = nullptr;
    record.length = 0;
}

void completeConnInfo(Channel& channel)
{
    channel.connInfo.id = channel.serviceId;
    channel.connInfo.remoteService = QUENTA_SERVICE_MESSAGE_SERVER;
    channel.connInfo.spare = 0;
    channel.connInfo.initiator = 1;
    channel.connInfo.profileUuid = 0x1134;
    channel.connInfo.zero[0] = 0;
    channel.connInfo.zero[1] = 0;
}

namespace
{

// The channel of an operation: null (after an assertion for an index out of range) when the
// service is not initialised or the index is not a channel's.
Channel* channelOf(QUENTA_ServiceId id)
{
    if (!vars.initialised) {
        return nullptr;
    }
    if (!QJ_CHECK(kModule, id.id < QJMSG_NUMBER_OF_CHANNELS, "id.id < QJMSG_NUMBER_OF_CHANNELS")) {
        return nullptr;
    }
    return &channels[id.id];
}

void clearInstance(Instance& instance)
{
    std::memset(&instance.connectParams, 0, sizeof instance.connectParams);
    instance.state = kIdle;
    instance.masInstanceId = kNoInstance;
    instance.messageTypes = 0;
    instance.serviceName[0] = '\0';
    instance.instanceInfo[0] = '\0';
    instance.receiving = 0;
    instance.disconnectStep = 0;
    instance.setupComplete = 0;
    instance.sdpFeatures = 0;
}

void releasePush(Channel& channel)
{
    if (channel.pPushMsg == nullptr) {
        return;
    }
    if (channel.pPushMsg->pData != nullptr) {
        QJOSAL_Free(channel.pPushMsg->pData);
    }
    QJOSAL_Free(channel.pPushMsg);
    channel.pPushMsg = nullptr;
}

} // namespace
} // namespace quenta::msg

using namespace quenta::msg;

extern "C" {

QJSTATUS_t QJMSG_Init(void)
{
    MSG_LOG(QJLOG_LEVEL_DEBUG, ">> QJMSG_Init");
    if (vars.initialised) {
        return QJSTATUS_NO_ACTION;
    }
    const QJSTATUS_t registered = QJWORKER_RegisterModuleGeneric(&vars.workerModule, workerCallback);
    if (registered != QJSTATUS_OK) {
        return registered;
    }
    if (!QJOSAL_SemaCreate(&vars.semaQId)) {
        QJWORKER_DeRegister(vars.workerModule);
        return QJSTATUS_OS_ERROR;
    }
    if (!QJOSAL_SemaCreate(&vars.sema)) {
        QJOSAL_SemaDelete(vars.semaQId);
        QJWORKER_DeRegister(vars.workerModule);
        return QJSTATUS_OS_ERROR;
    }
    vars.initialised = true;
    std::memset(channels, 0, sizeof channels);
    for (uint8_t i = 0; i < QJMSG_NUMBER_OF_CHANNELS; ++i) {
        Channel& channel = channels[i];
        channel.serviceId = QUENTA_ServiceId{kFree, QUENTA_SERVICE_MESSAGE};
        channel.connInfo.id = channel.serviceId;
        channel.messData.id = channel.serviceId;
        channel.notifyMessData.id = channel.serviceId;
        channel.notifyingInstance = kNoInstance;
        channel.connectingInstance = kNoInstance;
        QJSLL_Init(&channel.cmdQueue);
        // A channel's timers are registered when it is created: the timer slots are shared by the
        // whole library, and a service without channels holds none.
        channel.triggerTimer = QJTIME_INVALID_ID;
        channel.timeoutTimer = QJTIME_INVALID_ID;
        channel.serviceUpdateTimer = QJTIME_INVALID_ID;
        channel.channelIndex = i;
        notifyServers[i].inUse = 0;
    }
    return MAP_Init() == BT_STATUS_SUCCESS ? QJSTATUS_OK : QJSTATUS_ERROR;
}

QJSTATUS_t QJMSG_DeInit(void)
{
    MSG_LOG(QJLOG_LEVEL_DEBUG, ">> QJMSG_DeInit");
    if (!vars.initialised) {
        MSG_LOG(QJLOG_LEVEL_WARNING, "Can't deinit, not initialized");
        return QJSTATUS_ERROR;
    }
    const QJSTATUS_t status = QJWORKER_DeRegister(vars.workerModule);
    // The next start begins with an empty channel table: what the channels still hold goes now,
    // their commands, push records and registrations with the kit.
    for (Channel& channel : channels) {
        if (channel.inUse == 0) {
            continue;
        }
        flushCmdList(channel);
        releasePush(channel);
        releaseBlock(channel.pPendingDiscInfo);
        channel.pPendingDiscInfo = nullptr;
        for (Instance& instance : channel.mapInstance) {
            MAP_DeregisterClient(&instance.mapClient);
        }
        MAP_ClientDeregisterNotify(&channel.pMapNotifyServer->server);
        QJTIME_TimerDeRegister(channel.triggerTimer);
        QJTIME_TimerDeRegister(channel.timeoutTimer);
        QJTIME_TimerDeRegister(channel.serviceUpdateTimer);
    }
    QJ_CHECK(kModule, QJOSAL_SemaDelete(vars.sema), "QJOSAL_SemaDelete(sema)");
    QJ_CHECK(kModule, QJOSAL_SemaDelete(vars.semaQId), "QJOSAL_SemaDelete(semaQId)");
    if (status == QJSTATUS_OK) {
        vars.initialised = false;
    }
    return status;
}

QJSTATUS_t QJMSG_GetDefaultServiceSettings(void* pSettings)
{
    if (pSettings == nullptr) {
        MSG_LOG(QJLOG_LEVEL_WARNING, "QJMSG_GetDefaultServiceSettings: pSettings = NULL");
        return QJSTATUS_INVALID_PARAMETER;
    }
    static_cast<QJMSG_ServiceSettings*>(pSettings)->securityMode = 0;
    return QJSTATUS_OK;
}

QJSTATUS_t QJMSG_ServiceCreate(const void* pSettings, QUENTA_ServiceId* pId, uint64_t context)
{
    MSG_LOG(QJLOG_LEVEL_DEBUG, ">> QJMSG_ServiceCreate");
    if (!vars.initialised || pId == nullptr) {
        return QJSTATUS_ERROR;
    }
    const ServiceLock guard;
    uint32_t security = pSettings != nullptr ? static_cast<const QJMSG_ServiceSettings*>(pSettings)->securityMode : 0;
    if (security == 0) {
        security = kDefaultSecurity;
    }
    if (!QJUTILS_ValidSecurityMode(security)) {
        MSG_LOG(QJLOG_LEVEL_ERROR, "Invalid security mode, not supported by local controller");
        return QJSTATUS_ERROR;
    }
    ServiceLock locked;
    Channel* channel = nullptr;
    for (Channel& c : channels) {
        if (c.inUse == 0) {
            channel = &c;
            break;
        }
    }
    if (channel == nullptr) {
        locked.unlock();
        MSG_LOG(QJLOG_LEVEL_WARNING, "Message Channel not found!");
        return QJSTATUS_ERROR;
    }
    NotifyServer* server = nullptr;
    for (NotifyServer& s : notifyServers) {
        if (s.inUse == 0) {
            server = &s;
            break;
        }
    }
    if (server == nullptr) {
        locked.unlock();
        MSG_LOG(QJLOG_LEVEL_WARNING, "Free Notification Server not found!");
        return QJSTATUS_ERROR;
    }
    auto* push = static_cast<PushMsg*>(QJOSAL_Malloc(sizeof(PushMsg)));
    if (push == nullptr) {
        return QJSTATUS_NO_MEMORY;
    }
    std::memset(push, 0, sizeof *push);
    channel->inUse = 1;
    server->inUse = 1;
    channel->pMapNotifyServer = server;
    channel->pPushMsg = push;
    channel->serviceId = QUENTA_ServiceId{channel->channelIndex, QUENTA_SERVICE_MESSAGE};
    channel->securityMode = security;
    channel->connected = 0;
    channel->pPendingCmd = nullptr;
    channel->pPendingDiscInfo = nullptr;
    channel->connectAbortReason = 0;
    locked.unlock();
    *pId = channel->serviceId;
    channel->connInfo.id = channel->serviceId;
    channel->messData.id = channel->serviceId;
    channel->notifyMessData.id = channel->serviceId;

    QJMSG_Created created{};
    created.id = channel->serviceId.id;
    created.service = QUENTA_SERVICE_MESSAGE;
    created.context = context;
    sendEvent(QUENTA_EVENT_SERVICE_CREATED, QJMSG_FID_SERVICE_CREATE, &created, sizeof created);

    const uint8_t keyLength = (security & 0x808u) != 0 ? 16 : 7;
    channel->mapRegisterClientParams =
        MapRegistration{msgClientCallback, &channel->serviceId, static_cast<U16>(security), 4, keyLength};
    channel->mapRegisterServerParams =
        MapRegistration{msgClientNotifyCallback, &channel->serviceId, static_cast<U16>(security), 4, keyLength};
    channel->instancesFound = 0;
    for (Instance& instance : channel->mapInstance) {
        clearInstance(instance);
        QJ_CHECK(kModule,
                 MAP_RegisterClientEx(&instance.mapClient, &channel->mapRegisterClientParams) == BT_STATUS_SUCCESS,
                 "MAP_RegisterClientEx");
    }
    QJ_CHECK(kModule,
             MAP_ClientRegisterNotifyExEx(&server->server, &channel->mapRegisterServerParams, 0) == BT_STATUS_SUCCESS,
             "MAP_ClientRegisterNotifyExEx");
    for (Instance& instance : channel->mapInstance) {
        QJ_CHECK(kModule, MAP_ClientSetNotify(&instance.mapClient, &server->server) == BT_STATUS_SUCCESS,
                 "MAP_ClientSetNotify");
    }
    channel->triggerTimer = QJTIME_TimerRegister(triggerTimerCallback, channel->channelIndex);
    channel->serviceUpdateTimer = QJTIME_TimerRegister(serviceUpdateTimerCallback, channel->channelIndex);
    channel->timeoutTimer = QJTIME_TimerRegister(timeoutTimerCallback, channel->channelIndex);
    if (channel->triggerTimer == QJTIME_INVALID_ID || channel->serviceUpdateTimer == QJTIME_INVALID_ID ||
        channel->timeoutTimer == QJTIME_INVALID_ID) {
        MSG_LOG(QJLOG_LEVEL_ERROR, "no timer for message channel %d", channel->channelIndex);
    }
    channel->timeoutInstance = 0;
    channel->dataPending = 0;
    channel->pausedInstance = nullptr;
    return QJSTATUS_OK;
}

QJSTATUS_t QJMSG_ServiceDelete(QUENTA_ServiceId id)
{
    MSG_LOG(QJLOG_LEVEL_DEBUG, ">> QJMSG_ServiceDelete");
    Channel* channel = channelOf(id);
    if (channel == nullptr || channel->inUse == 0) {
        return QJSTATUS_ERROR;
    }
    const ServiceLock guard;
    if (channel->connected != 0) {
        return QJSTATUS_BUSY;
    }
    if (channel->pPendingCmd != nullptr) {
        return QJSTATUS_NOT_ALLOWED;
    }
    // The push record goes only once the kit has let the clients go, so that a refused delete
    // leaves a channel that can still push.
    for (Instance& instance : channel->mapInstance) {
        const BtStatus status = MAP_DeregisterClient(&instance.mapClient);
        if (status != BT_STATUS_SUCCESS && status != BT_STATUS_INVALID_PARM) {
            MSG_LOG(QJLOG_LEVEL_ERROR, "MAP_DeregisterClient failed with %d", status);
            return status == BT_STATUS_IN_PROGRESS ? QJSTATUS_BUSY : QJSTATUS_ERROR;
        }
    }
    const BtStatus status = MAP_ClientDeregisterNotify(&channel->pMapNotifyServer->server);
    if (status != BT_STATUS_SUCCESS) {
        MSG_LOG(QJLOG_LEVEL_ERROR, "MAP_ClientDeregisterNotify failed with %d", status);
        return status == BT_STATUS_IN_PROGRESS || status == 5 ? QJSTATUS_BUSY : QJSTATUS_ERROR;
    }
    releasePush(*channel);
    channel->pMapNotifyServer->inUse = 0;
    channel->pMapNotifyServer = nullptr;
    QJTIME_TimerDeRegister(channel->triggerTimer);
    QJTIME_TimerDeRegister(channel->timeoutTimer);
    QJTIME_TimerDeRegister(channel->serviceUpdateTimer);
    channel->triggerTimer = QJTIME_INVALID_ID;
    channel->timeoutTimer = QJTIME_INVALID_ID;
    channel->serviceUpdateTimer = QJTIME_INVALID_ID;
    channel->inUse = 0;
    sendEvent(QUENTA_EVENT_SERVICE_DELETED, QJMSG_FID_SERVICE_DELETE, &channel->serviceId, sizeof channel->serviceId);
    channel->serviceId.id = kFree;
    channel->connInfo.id.id = kFree;
    channel->messData.id = channel->serviceId;
    channel->notifyMessData.id = channel->serviceId;
    return QJSTATUS_OK;
}

QJSTATUS_t QJMSG_ServiceConnect(QUENTA_ServiceId id, const uint8_t* address)
{
    MSG_LOG(QJLOG_LEVEL_DEBUG, ">> QJMSG_ServiceConnect");
    Channel* channel = channelOf(id);
    if (channel == nullptr || channel->inUse == 0 || address == nullptr) {
        return QJSTATUS_ERROR;
    }
    const ServiceLock guard;
    if (channel->pPendingCmd != nullptr) {
        return QJSTATUS_BUSY;
    }
    std::memcpy(channel->remoteAddress, address, 6);
    // The address bytes alone, as the registry holds them: a phone's link is BR/EDR.
    channel->remoteType = 0;
    channel->smsInstances = channel->mmsInstances = channel->emailInstances = channel->imInstances = 0;
    channel->eventMask = 0;
    channel->profileVersion = 0;
    if (channel->connected != 0) {
        return QJSTATUS_NO_ACTION;
    }
    channel->mnsConnected = 0;
    channel->registrationDone = 0;
    channel->notificationData = 0;
    Cmd* connect = newCmd(channel->channelIndex, kNoInstance, 0, kFidConnect);
    if (connect == nullptr) {
        return QJSTATUS_NO_MEMORY;
    }
    Instance& first = channel->mapInstance[0];
    first.connectParams.type = 12;
    std::memcpy(first.connectParams.addr.addr, address, 6);
    {
        ServiceLock locked;
        // Pending before the kit can answer, so that its first event finds the connect.
        channel->pPendingCmd = connect;
        first.state = kConnecting;
        channel->connectingInstance = 0;
    }
    const QJSTATUS_t status = QJUTILS_ConvertBlueSdkStatus(MAP_ClientConnect(&first.mapClient, &first.connectParams));
    if (status != QJSTATUS_OK) {
        ServiceLock locked;
        first.state = kIdle;
        channel->connectingInstance = kNoInstance;
        freeCmd(&channel->pPendingCmd);
        return status;
    }
    startTimeoutTimer(*channel, &first, kConnectMs);
    return QJSTATUS_OK;
}

QJSTATUS_t QJMSG_ServiceDisconnect(QUENTA_ServiceId id)
{
    MSG_LOG(QJLOG_LEVEL_DEBUG, ">> QJMSG_ServiceDisconnect");
    Channel* channel = channelOf(id);
    if (channel == nullptr || channel->inUse == 0) {
        return QJSTATUS_ERROR;
    }
    const ServiceLock guard;
    if (channel->connected != 0) {
        for (uint8_t i = 0; i < QJMSG_NUMBER_OF_MAS_INSTANCES; ++i) {
            if (channel->mapInstance[i].state != kIdle) {
                post(channel->channelIndex, i, 0, kFidDisconnect);
                triggerWorker(channel->channelIndex);
                return QJSTATUS_OK;
            }
        }
        return QJSTATUS_NO_CONNECTION;
    }
    ServiceLock locked;
    Cmd* pending = channel->pPendingCmd;
    if (pending != nullptr && pending->internal == 0 && pending->code == kFidConnect) {
        post(channel->channelIndex, channel->connectingInstance, 1, kIntTpDisconnect);
        pending->instance = 0;
        pending->code = kFidDisconnect;
        locked.unlock();
        triggerWorker(channel->channelIndex);
        return QJSTATUS_OK;
    }
    return QJSTATUS_NO_CONNECTION;
}

QJSTATUS_t QJMSG_ServiceConnInfo(QUENTA_ServiceId id, void* pInfo)
{
    Channel* channel = channelOf(id);
    if (channel == nullptr || pInfo == nullptr) {
        return QJSTATUS_ERROR;
    }
    const ServiceLock guard;
    if (channel->connected == 0) {
        return QJSTATUS_NO_CONNECTION;
    }
    std::memcpy(pInfo, &channel->connInfo, sizeof channel->connInfo);
    return QJSTATUS_OK;
}

QJSTATUS_t QJMSG_ListInstances(QUENTA_ServiceId id, QJMSG_InstanceReport_t report[10])
{
    Channel* channel = channelOf(id);
    if (channel == nullptr) {
        return QJSTATUS_ERROR;
    }
    const ServiceLock guard;
    if (report == nullptr) {
        return QJSTATUS_INVALID_PARAMETER;
    }
    for (uint8_t i = 0; i < QJMSG_NUMBER_OF_MAS_INSTANCES; ++i) {
        report[i] = QJMSG_InstanceReport_t{};
        report[i].masInstanceId = kNoInstance;
    }
    if (channel->connected == 0) {
        return QJSTATUS_NO_CONNECTION;
    }
    for (uint8_t i = 0; i < QJMSG_NUMBER_OF_MAS_INSTANCES; ++i) {
        const Instance& instance = channel->mapInstance[i];
        report[i].masInstanceId = instance.masInstanceId;
        report[i].messageTypes = instance.messageTypes;
        report[i].serviceName = instance.serviceName;
        report[i].instanceInfo = instance.instanceInfo;
        report[i].connected = instance.state == kConnected ? 1 : 0;
        report[i].supportedFeatures = instance.mapClient.remoteFeatures;
    }
    return QJSTATUS_OK;
}

QJSTATUS_t QJMSG_Abort(QUENTA_ServiceId id, uint8_t instance)
{
    MSG_LOG(QJLOG_LEVEL_DEBUG, ">> QJMSG_Abort");
    Channel* channel = channelOf(id);
    if (channel == nullptr) {
        return QJSTATUS_ERROR;
    }
    if (instance >= QJMSG_NUMBER_OF_MAS_INSTANCES) {
        return QJSTATUS_INVALID_PARAMETER;
    }
    MapClient& client = channel->mapInstance[instance].mapClient;
    switch (MAP_ClientCurrentOperation(&client)) {
    case MAPOP_GET_FOLDER_LISTING:
    case MAPOP_GET_MESSAGE:
    case MAPOP_SEND_EVENT:
    case MAPOP_GET_MESSAGES_LISTING:
    case MAPOP_GET_CONVERSATION_LISTING:
    case MAPOP_PUSH_MESSAGE:
        return QJUTILS_ConvertObStatus(MAP_ClientAbort(&client));
    default:
        ServiceLock locked;
        const bool connected = channel->connected != 0;
        locked.unlock();
        return connected ? QJSTATUS_NO_ACTION : QJSTATUS_NO_CONNECTION;
    }
}

QJSTATUS_t QJMSG_DataRelease(QUENTA_ServiceId id, void* pData)
{
    Channel* channel = channelOf(id);
    if (channel == nullptr) {
        return QJSTATUS_ERROR;
    }
    if (pData == nullptr) {
        return QJSTATUS_INVALID_PARAMETER;
    }
    Instance* resume = nullptr;
    ServiceLock locked;
    const uint32_t before = channel->dataPending;
    if (channel->dataPending > 0) {
        --channel->dataPending;
    }
    if (before <= 1 && channel->pausedInstance != nullptr) {
        resume = channel->pausedInstance;
        channel->pausedInstance = nullptr;
    }
    locked.unlock();
    if (resume != nullptr) {
        ObexAppHandle* obex = &GOEP_GetObexClient(&resume->mapClient.goep)->handle;
        if (OBEX_IsRxFlowAvailable(obex)) {
            MSG_LOG(QJLOG_LEVEL_DEBUG, "MSG - MAP resume flow (%d)", 0);
            OBEX_ResumeRxFlow(obex);
        }
    }
    return QJMGR_DataRelease(pData);
}

} // extern "C"
