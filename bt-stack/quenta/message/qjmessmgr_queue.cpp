// The message service's command queue and its worker: commands ordered by priority and posting
// time, one step per worker invocation, one command under execution per channel; the internal
// commands the worker carries out itself (release, disconnected event, transport cut, time-out);
// and the channel's timers.

#include <quenta/qjosal_heap.h>
#include <quenta/qjtime.h>

#include "quenta/message/qjmessmgr_internal.h"
#include "quenta/base/qjcheck.h"

#include <cstdint>
#include <cstring>

namespace quenta::msg
{
namespace
{

int32_t priorityOf(const Cmd& cmd)
{
    if (cmd.internal == 0) {
        return 2;
    }
    switch (cmd.code) {
    case kIntReleasePending:
    case kIntSendDisconnectedEvent:
        return -1;
    case kIntTpDisconnect:
    case kIntTimeout:
        return 0;
    case kIntResetTelecom:
    case kIntResetMsg:
        return 1;
    default:
        return 2;
    }
}

// Negative puts the new command in front of the queued one: by priority, then by posting time,
// then by posting order. The order within a millisecond is the posting sequence rather than a
// time stamp moved on by one: a moved stamp would let a command posted later in the same
// millisecond pass the moved ones once the first of them has left the queue.
int32_t cmdCompare(void*, QJSLL_Node_t* a, QJSLL_Node_t* b)
{
    const auto* n = reinterpret_cast<const Cmd*>(a);
    const auto* q = reinterpret_cast<const Cmd*>(b);
    const int32_t np = priorityOf(*n);
    const int32_t qp = priorityOf(*q);
    if (np != qp) {
        return np - qp;
    }
    if (n->time != q->time) {
        return static_cast<int32_t>(n->time - q->time);
    }
    return static_cast<int32_t>(n->sequence - q->sequence);
}

uint32_t postingSequence = 0;

bool isFunction(const Cmd* cmd)
{
    return cmd != nullptr && cmd->internal == 0;
}

void sendDisconnected(Channel& channel)
{
    ServiceLock locked;
    PendingDiscInfo* disc = channel.pPendingDiscInfo;
    if (disc == nullptr) {
        locked.unlock();
        // The disconnect is told once the access channel has closed too, which comes next.
        MSG_LOG(QJLOG_LEVEL_DEBUG, "MAS still connected. Wait");
        return;
    }
    if (channel.mnsConnected != 0) {
        locked.unlock();
        // Likewise once the notification channel has closed.
        MSG_LOG(QJLOG_LEVEL_DEBUG, "MNS still connected. Wait");
        return;
    }
    QJMSG_DisconnectInfo info{};
    info.id = channel.serviceId;
    info.status = disc->status;
    std::memcpy(info.address, channel.remoteAddress, 6);
    info.addressType = channel.remoteType;
    const uint32_t fid = disc->fid;
    channel.pPendingDiscInfo = nullptr;
    locked.unlock();
    flushCmdList(channel);
    sendEvent(QUENTA_EVENT_SERVICE_DISCONNECTED, fid, &info, sizeof info);
    QJOSAL_Free(disc);
}

void handleTimeout(Channel& channel, const Cmd& timeout)
{
    ServiceLock locked;
    Cmd* pending = channel.pPendingCmd;
    if (pending == nullptr) {
        locked.unlock();
        MSG_LOG(QJLOG_LEVEL_WARNING, "QJMSG_EVENT_HandleTimeout happened without pending");
        return;
    }
    if (pending->internal != 0 && (pending->code == kIntRegisterNotification || pending->code == kIntGetInstanceInfo)) {
        MSG_LOG(QJLOG_LEVEL_DEBUG, "QJMSG_EVENT_HandleTimeout at RegisterNotif or RequestInstanceInfo");
        freeCmd(&channel.pPendingCmd);
        return;
    }
    MSG_LOG(QJLOG_LEVEL_DEBUG, "QJMSG_EVENT_HandleTimeout, force instance disconnection");
    if (timeout.instance < QJMSG_NUMBER_OF_MAS_INSTANCES) {
        const BtStatus status = MAP_ClientTpDisconnect(&channel.mapInstance[timeout.instance].mapClient);
        MSG_LOG(QJLOG_LEVEL_DEBUG, "disconnect status %d", status);
    }
    if (isFunction(pending) && pending->code != kFidConnect && pending->code != kFidDisconnect) {
        const uint32_t fid = pending->code;
        freeCmd(&channel.pPendingCmd);
        locked.unlock();
        sendResult(channel, fid, QJSTATUS_REMOTE_TIMEOUT);
        return;
    }
    if (!isFunction(pending)) {
        freeCmd(&channel.pPendingCmd);
    }
}

// Internal commands the worker carries out without making them pending.
bool runsDirectly(const Cmd& cmd)
{
    return cmd.internal != 0 && (cmd.code == kIntReleasePending || cmd.code == kIntSendDisconnectedEvent ||
                                 cmd.code == kIntTpDisconnect || cmd.code == kIntTimeout);
}

bool runInternal(Channel& channel, const Cmd& cmd)
{
    if (!runsDirectly(cmd)) {
        return false;
    }
    switch (cmd.code) {
    case kIntReleasePending:
        {
            ServiceLock locked;
            if (channel.pPendingCmd != nullptr) {
                freeCmd(&channel.pPendingCmd);
            }
        }
        return true;
    case kIntSendDisconnectedEvent:
        sendDisconnected(channel);
        return true;
    case kIntTpDisconnect:
        if (cmd.instance < QJMSG_NUMBER_OF_MAS_INSTANCES) {
            const BtStatus status = MAP_ClientTpDisconnect(&channel.mapInstance[cmd.instance].mapClient);
            MSG_LOG(QJLOG_LEVEL_DEBUG, "disconnect status %d", status);
        }
        return true;
    case kIntTimeout:
        handleTimeout(channel, cmd);
        return true;
    default:
        return false;
    }
}

} // namespace

Cmd* newCmd(uint8_t channel, uint8_t instance, uint16_t internal, uint32_t code)
{
    auto* cmd = static_cast<Cmd*>(QJOSAL_Malloc(sizeof(Cmd)));
    if (cmd == nullptr) {
        return nullptr;
    }
    std::memset(cmd, 0, sizeof *cmd);
    cmd->msgSession = channel;
    cmd->instance = instance;
    cmd->internal = internal;
    cmd->code = code;
    return cmd;
}

void freeCmd(Cmd** cmd)
{
    if (cmd == nullptr || *cmd == nullptr) {
        return;
    }
    Cmd* c = *cmd;
    *cmd = nullptr;
    if (c->internal == 0) {
        releaseCmdData(*c);
    }
    QJOSAL_Free(c);
}

void postCommand(Cmd* cmd, uint32_t time)
{
    QueueLock lockedQ;
    cmd->time = time;
    // A command that goes back keeps its first place in the posting order.
    if (cmd->sequence == 0) {
        cmd->sequence = ++postingSequence;
    }
    cmd->link.pNext = nullptr;
    QJSLL_SortedInsert(&channels[cmd->msgSession].cmdQueue, &cmd->link, cmdCompare, nullptr);
}

void post(uint8_t channel, uint8_t instance, uint16_t internal, uint32_t code)
{
    Cmd* cmd = newCmd(channel, instance, internal, code);
    if (cmd == nullptr) {
        MSG_LOG(QJLOG_LEVEL_ERROR, "no memory for command %d", code);
        return;
    }
    postCommand(cmd, QJOSAL_Time());
}

void postSendDisconnectedEventCmd(uint8_t channel)
{
    post(channel, kNoInstance, 1, kIntSendDisconnectedEvent);
}

void triggerWorker(uint8_t channel)
{
    QJWORKER_InvokeId_t invokeId = nullptr;
    const QJSTATUS_t status =
        QJWORKER_InvokeFromModule(vars.workerModule, &invokeId, reinterpret_cast<void*>(uintptr_t{channel}));
    if (status != QJSTATUS_OK) {
        QJTIME_TimerStart(channels[channel].triggerTimer, channel, kRetriggerMs, FALSE);
    }
}

void triggerTimerCallback(uint32_t, uint32_t argument)
{
    if (argument < QJMSG_NUMBER_OF_CHANNELS) {
        triggerWorker(static_cast<uint8_t>(argument));
    }
}

void workerCallback(const QJWORKER_InvokeView_t* invoke)
{
    const auto index = static_cast<uint8_t>(reinterpret_cast<uintptr_t>(invoke->param));
    if (!QJ_CHECK(kModule, index < QJMSG_NUMBER_OF_CHANNELS, "index < QJMSG_NUMBER_OF_CHANNELS")) {
        return;
    }
    Channel& channel = channels[index];
    // A command that must wait for the pending one stays at the front of the queue, so that
    // nothing posted meanwhile in the same millisecond overtakes it.
    QueueLock lockedQ;
    const auto* front = reinterpret_cast<const Cmd*>(QJSLL_GetFront(&channel.cmdQueue));
    const bool waits = front != nullptr && !runsDirectly(*front);
    lockedQ.unlock();
    if (waits) {
        ServiceLock locked;
        const bool busy = channel.pPendingCmd != nullptr;
        locked.unlock();
        if (busy) {
            QJTIME_TimerStart(channel.triggerTimer, index, kBusyRetryMs, FALSE);
            return;
        }
    }
    lockedQ.lock();
    auto* cmd = reinterpret_cast<Cmd*>(QJSLL_PopFront(&channel.cmdQueue));
    lockedQ.unlock();
    if (cmd == nullptr) {
        return;
    }
    QJ_CHECK(kModule, cmd->msgSession == index, "pCmd->msgSession == index");
    const ServiceLock guard;
    if (runInternal(channel, *cmd)) {
        freeCmd(&cmd);
        triggerWorker(index);
        return;
    }
    {
        ServiceLock locked;
        if (channel.pPendingCmd != nullptr) {
            locked.unlock();
            // Keeps its place: it goes back with its own time and is tried again shortly.
            postCommand(cmd, cmd->time);
            QJTIME_TimerStart(channel.triggerTimer, index, kBusyRetryMs, FALSE);
            return;
        }
        channel.pPendingCmd = cmd;
    }
    bool freeCommand = false;
    bool freePending = false;
    workerPendingCommand(channel, freeCommand, freePending);
    if (freePending) {
        ServiceLock locked;
        if (channel.pPendingCmd == cmd) {
            freeCmd(&channel.pPendingCmd);
        }
    }
    triggerWorker(index);
}

void flushCmdList(Channel& channel)
{
    ServiceLock locked;
    Cmd* pending = channel.pPendingCmd;
    channel.pPendingCmd = nullptr;
    locked.unlock();
    QueueLock lockedQ;
    for (Cmd* cmd = pending; cmd != nullptr; cmd = reinterpret_cast<Cmd*>(QJSLL_PopFront(&channel.cmdQueue))) {
        if (cmd->internal != 0) {
            MSG_LOG(QJLOG_LEVEL_DEBUG, "Internal function Flushed 0x%0X ", cmd->code);
        } else if (cmd->code != kFidConnect && cmd->code != kFidDisconnect) {
            MSG_LOG(QJLOG_LEVEL_DEBUG, "Function complete 0x%0X ignored because disconnected", cmd->code);
        }
        freeCmd(&cmd);
    }
}

void startTimeoutTimer(Channel& channel, const Instance* instance, uint32_t ms)
{
    if (instance < channel.mapInstance || instance >= channel.mapInstance + QJMSG_NUMBER_OF_MAS_INSTANCES) {
        return;
    }
    stopTimer(channel.timeoutTimer);
    const auto index = static_cast<uint8_t>(instance - channel.mapInstance);
    channel.timeoutInstance = index;
    QJTIME_TimerStart(channel.timeoutTimer, index + 256u * channel.channelIndex, ms, FALSE);
}

void stopTimer(uint8_t timer)
{
    if (timer != QJTIME_INVALID_ID && QJTIME_TimerIsRunning(timer)) {
        QJTIME_TimerStop(timer);
    }
}

void timeoutTimerCallback(uint32_t, uint32_t argument)
{
    MSG_LOG(QJLOG_LEVEL_DEBUG, "Timeout-Timer Callback");
    const auto channel = static_cast<uint8_t>(argument >> 8);
    if (channel >= QJMSG_NUMBER_OF_CHANNELS) {
        return;
    }
    post(channel, static_cast<uint8_t>(argument & 0xFF), 1, kIntTimeout);
    triggerWorker(channel);
}

void serviceUpdateTimerCallback(uint32_t, uint32_t argument)
{
    if (argument >= QJMSG_NUMBER_OF_CHANNELS) {
        return;
    }
    MSG_LOG(QJLOG_LEVEL_DEBUG, "Messmgr, service update timer cb");
    const ServiceLock guard;
    Channel& channel = channels[argument];
    if (isMapConnectedCompletely(channel)) {
        sendServiceUpdate(channel);
    }
}

bool isMapConnectedCompletely(Channel& channel)
{
    QueueLock lockedQ;
    bool any = false;
    bool complete = true;
    for (const Instance& i : channel.mapInstance) {
        if (i.state == kConnected) {
            any = true;
            complete = complete && i.setupComplete != 0;
        }
    }
    lockedQ.unlock();
    return any && complete;
}

} // namespace quenta::msg
