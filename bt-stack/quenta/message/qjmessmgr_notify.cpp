// The notification server callback of the message service, in the kit's context: the phone's MNS
// connection is tied to the channel that talks to the same phone (exchanging the two channels'
// server records when it reached the other one), the event mask follows the phone's features,
// event reports go to the application in chunks, and the MNS side's loss takes part in the
// channel's disconnection.

#include <quenta/qjosal_heap.h>
#include <quenta/qjtime.h>

#include "quenta/message/qjmessmgr_internal.h"
#include "quenta/base/qjcheck.h"

#include <cstring>

namespace quenta::msg
{
namespace
{

constexpr uint32_t kEventReport12 = 1u << 7;
constexpr uint32_t kExtendedEventReport11 = 1u << 6;

Channel* channelOfServer(const MapServer* server)
{
    for (Channel& channel : channels) {
        if (channel.pMapNotifyServer != nullptr && &channel.pMapNotifyServer->server == server) {
            return &channel;
        }
    }
    return nullptr;
}

// The channel one of whose instances talks to the phone at `address`.
Channel* channelOfPhone(const BD_ADDR& address)
{
    for (Channel& channel : channels) {
        for (Instance& instance : channel.mapInstance) {
            ObexAppHandle* obex = &GOEP_GetObexClient(&instance.mapClient.goep)->handle;
            ObexTpConnInfo info{};
            if (OBEX_GetTpConnInfo(obex, &info) &&
                std::memcmp(info.remote.addr, address.addr, 6) == 0) {
                return &channel;
            }
        }
    }
    return nullptr;
}

void attachClients(Channel& channel)
{
    for (Instance& instance : channel.mapInstance) {
        QJ_CHECK(kModule,
                 MAP_ClientSetNotify(&instance.mapClient, &channel.pMapNotifyServer->server) == BT_STATUS_SUCCESS,
                 "MAP_ClientSetNotify");
    }
}

void transportUp(Channel& receiving, MapServer* server)
{
    ObexAppHandle* obex = &GOEP_GetObexServer(&server->goep)->handle;
    ObexTpConnInfo info{};
    if (!OBEX_GetTpConnInfo(obex, &info)) {
        MSG_LOG(QJLOG_LEVEL_WARNING, "Could not retrieve bd addr of a notify server!");
        return;
    }
    Channel* phone = channelOfPhone(info.remote);
    if (phone == nullptr) {
        phone = &receiving;
    } else {
        if (phone != &receiving) {
            // The phone's MNS client reached the other channel's server: the channels exchange
            // their server records, so that each one's clients report to the server of its phone.
            NotifyServer* mine = phone->pMapNotifyServer;
            phone->pMapNotifyServer = receiving.pMapNotifyServer;
            receiving.pMapNotifyServer = mine;
            attachClients(receiving);
        }
        attachClients(*phone);
        phone->eventMask = eventMaskOf(*phone);
    }
    MSG_LOG(QJLOG_LEVEL_INFO, "MAP_EVENT_SERVER_TP_CONNECTED, MNS-Transport connected");
    if (phone->connected != 0) {
        stopTimer(phone->serviceUpdateTimer);
        if (isMapConnectedCompletely(*phone)) {
            sendServiceUpdate(*phone);
        }
    }
}

void transportDown(Channel& channel, MapServer* server)
{
    MSG_LOG(QJLOG_LEVEL_INFO, "MAP_EVENT_SERVER_TP_DISCONNECTED, MNS-Transport disconnected %p",
            static_cast<void*>(server));
    channel.mnsConnected = 0;
    channel.eventMask = 0;
    while (!IsListEmpty(&server->masClients)) {
        if (!IsListCircular(&server->masClients)) {
            MSG_LOG(QJLOG_LEVEL_ERROR, "the list of attached MAS clients is broken");
            break;
        }
        _RemoveHeadList(&server->masClients);
    }
    stopTimer(channel.serviceUpdateTimer);
    QJTIME_TimerStart(channel.serviceUpdateTimer, channel.channelIndex, kServiceUpdateMs, FALSE);
    postSendDisconnectedEventCmd(channel.channelIndex);
    triggerWorker(channel.channelIndex);
}

void endReport(Channel& channel)
{
    if (channel.notificationData == 0) {
        return;
    }
    QJMSG_MessData_t& record = channel.notifyMessData;
    record.length = 0;
    record.pData = nullptr;
    record.instance = channel.notifyingInstance;
    record.kind = QJMSG_DATA_EVENT_REPORT_END;
    sendData(channel, record, kFidNone);
    channel.notificationData = 0;
}

void complete(Channel& channel, uint8_t oper)
{
    MSG_LOG(QJLOG_LEVEL_DEBUG, "MNS Server Event: MAP_EVENT_COMPLETE -> OP: 0x%02X", oper);
    if (oper == MAPOP_SERVER_CONNECT) {
        channel.mnsConnected = 1;
        MSG_LOG(QJLOG_LEVEL_INFO, "MNS Client Connected");
        ServiceLock locked;
        const Cmd* pending = channel.pPendingCmd;
        const bool waiting = pending != nullptr && pending->internal != 0 &&
                             pending->code == kIntRegisterNotification && channel.registrationDone != 0;
        if (waiting) {
            stopTimer(channel.timeoutTimer);
            freeCmd(&channel.pPendingCmd);
        }
        locked.unlock();
        if (waiting) {
            MSG_LOG(QJLOG_LEVEL_DEBUG, "MNS Client connected, clear pending command: registerNotification");
            triggerWorker(channel.channelIndex);
        }
    } else if (oper == MAPOP_SERVER_DISCONNECT) {
        MSG_LOG(QJLOG_LEVEL_INFO, "MNS Client Disconnected");
    }
    endReport(channel);
}

void reportStart(Channel& channel, uint8_t masInstanceId)
{
    for (uint8_t i = 0; i < QJMSG_NUMBER_OF_MAS_INSTANCES; ++i) {
        const Instance& instance = channel.mapInstance[i];
        if (instance.state == kConnected && instance.masInstanceId == masInstanceId) {
            channel.notifyingInstance = i;
            return;
        }
    }
}

void reportData(Channel& channel, const U8* data, uint16_t n)
{
    if (n == 0 || data == nullptr) {
        return;
    }
    QJMSG_MessData_t& record = channel.notifyMessData;
    record.instance = channel.notifyingInstance;
    record.kind = QJMSG_DATA_EVENT_REPORT;
    channel.notificationData = 1;
    record.pData = static_cast<uint8_t*>(QJOSAL_Malloc(n));
    if (record.pData == nullptr) {
        MSG_LOG(QJLOG_LEVEL_ERROR, "no memory for an event report chunk");
        return;
    }
    record.length = n;
    std::memcpy(record.pData, data, n);
    sendData(channel, record, kFidNone);
}

} // namespace

uint32_t eventMaskOf(const Channel& channel)
{
    uint32_t features = 0;
    for (const Instance& instance : channel.mapInstance) {
        features |= instance.sdpFeatures;
    }
    if ((features & kEventReport12) != 0) {
        return 32767;
    }
    return (features & kExtendedEventReport11) != 0 ? 1023 : 511;
}

void msgClientNotifyCallback(const MapCallbackParms* parms)
{
    if (parms == nullptr) {
        return;
    }
    MSG_LOG(QJLOG_LEVEL_DEBUG, "MNS Server Event: 0x%02X", parms->event);
    const ServiceLock guard;
    Channel* channel = channelOfServer(parms->server);
    if (channel == nullptr) {
        MSG_LOG(QJLOG_LEVEL_WARNING, "MNS event for an unknown server");
        return;
    }
    switch (parms->event) {
    case MAP_EVENT_SERVER_TP_CONNECTED:
        transportUp(*channel, parms->server);
        break;
    case MAP_EVENT_SERVER_TP_DISCONNECTED:
        transportDown(*channel, parms->server);
        break;
    case MAP_EVENT_COMPLETE:
        complete(*channel, parms->oper);
        break;
    case MAP_EVENT_ABORTED:
        endReport(*channel);
        break;
    case MAP_EVENT_PARAMS_RX:
        reportStart(*channel, parms->masInstanceId);
        break;
    case MAP_EVENT_RX_RESET:
        channel->notifyingInstance = kNoInstance;
        channel->notificationData = 0;
        break;
    case MAP_EVENT_DATA_IND:
        reportData(*channel, parms->data.data, parms->data.len);
        break;
    default:
        break;
    }
}

} // namespace quenta::msg
