// The MAS client callback of the message service, in the kit's context: the choice of the phone's
// instance for each connection, the connection sequence from instance to instance, the folder
// set-up chain, data delivery with receive-flow control, response parameters, the completion or
// abort of the pending command, and what a lost transport means for the channel.

#include <quenta/qjosal_heap.h>
#include <quenta/qjtime.h>
#include <quenta/qjutf.h>
#include <quenta/qjutils.h>

#include "quenta/message/qjmessmgr_internal.h"
#include "quenta/base/qjcheck.h"

#include <cstring>

namespace quenta::msg
{
namespace
{

const char* const kTypeLines[] = {
    "MAS Server supports Email messages",    "MAS Server supports SMS GSM messages",
    "MAS Server supports SMS CDMA messages", "MAS Server supports MMS messages",
    "MAS Server supports IM messages",
};

const char* const kFeatureLines[] = {
    "MAS Server supports Notification Registration",
    "MAS Server supports Notification",
    "MAS Server supports Browsing",
    "MAS Server supports Uploading",
    "MAS Server supports Deleting",
    "MAS Server supports Instance Information",
    "MAS Server supports Extended Event Report Version 1.1",
    "MAS Server supports Event Report Version 1.2",
    "MAS Server supports Message Format Version 1.1",
    "MAS Server supports Messages-Listing Format Version 1.1",
    "MAS Server supports Persistent Message Handles",
    "MAS Server supports Database Identifier",
    "MAS Server supports Folder Version Counter",
    "MAS Server supports Conversation Version Counters",
    "MAS Server supports Participant Presence Change Notification",
    "MAS Server supports Participant Chat State Change Notification",
    "MAS Server supports PBAP Contact Cross Reference",
    "MAS Server supports Notification Filtering",
    "MAS Server supports UTC Offset Timestamp Format",
    "MAS Server supports MapSupportedFeatures in Connect Request",
    "MAS Server supports Conversation Listing",
    "MAS Server supports Owner Status",
    "MAS Server supports Message Forwarding",
};

struct Context {
    Channel& channel;
    uint8_t index;
    Instance& instance;
    const MapCallbackParms& parms;
    uint32_t pendingInternal; // 0 when none is pending or it is a function
    uint32_t pendingFunction; // kFidNone when none is pending or it is internal
};

bool findClient(const MapClient* client, uint8_t& channel, uint8_t& instance)
{
    for (uint8_t c = 0; c < QJMSG_NUMBER_OF_CHANNELS; ++c) {
        for (uint8_t i = 0; i < QJMSG_NUMBER_OF_MAS_INSTANCES; ++i) {
            if (&channels[c].mapInstance[i].mapClient == client) {
                channel = c;
                instance = i;
                return true;
            }
        }
    }
    return false;
}

// Counts (or uncounts) an instance by its message types; answers whether a counter changed.
bool count(Channel& channel, uint8_t types, int delta)
{
    bool changed = false;
    auto apply = [&](uint8_t& counter, bool has) {
        if (has && (delta > 0 || counter > 0)) {
            counter = static_cast<uint8_t>(counter + delta);
            changed = true;
        }
    };
    apply(channel.emailInstances, (types & 0x01) != 0);
    apply(channel.smsInstances, (types & 0x06) != 0);
    apply(channel.mmsInstances, (types & 0x08) != 0);
    apply(channel.imInstances, (types & 0x10) != 0);
    return changed;
}

void freePending(Channel& channel)
{
    ServiceLock locked;
    freeCmd(&channel.pPendingCmd);
}

void selectInstance(Context& c)
{
    auto& sdp = const_cast<MapCallbackParms&>(c.parms).sdp;
    // The kit may list more records than the instance table holds; the first ten are used.
    const uint8_t found = sdp.count > QJMSG_NUMBER_OF_MAS_INSTANCES ? QJMSG_NUMBER_OF_MAS_INSTANCES : sdp.count;
    for (uint8_t r = 0; r < found && sdp.records != nullptr; ++r) {
        const MapSdpRecord& rec = sdp.records[r];
        MSG_LOG(QJLOG_LEVEL_DEBUG, "MAP Server MAS Instance ID: 0x%x", rec.masInstanceId);
        MSG_LOG(QJLOG_LEVEL_DEBUG, "MAS Service Name: \"%.*s\"", static_cast<int>(sizeof rec.serviceName),
                rec.serviceName);
        MSG_LOG(QJLOG_LEVEL_DEBUG, "MAS Server profile version %x.%x", rec.profileVersion >> 8,
                rec.profileVersion & 0xFF);
        for (uint8_t b = 0; b < 5; ++b) {
            if ((rec.supportedMessageTypes & (1u << b)) != 0) {
                MSG_LOG(QJLOG_LEVEL_DEBUG, "%s", kTypeLines[b]);
            }
        }
        for (uint8_t b = 0; b < sizeof kFeatureLines / sizeof kFeatureLines[0]; ++b) {
            if ((rec.supportedFeatures & (1u << b)) != 0) {
                MSG_LOG(QJLOG_LEVEL_DEBUG, "%s", kFeatureLines[b]);
            }
        }
    }
    c.channel.instancesFound = found;
    sdp.selected = nullptr;
    for (uint8_t r = 0; r < found && sdp.records != nullptr; ++r) {
        const MapSdpRecord& rec = sdp.records[r];
        bool taken = false;
        for (const Instance& i : c.channel.mapInstance) {
            taken = taken || (i.state == kConnected && i.masInstanceId == rec.masInstanceId);
        }
        if (taken) {
            continue;
        }
        c.instance.masInstanceId = rec.masInstanceId;
        c.instance.messageTypes = rec.supportedMessageTypes;
        c.instance.sdpFeatures = rec.supportedFeatures;
        char name[sizeof rec.serviceName + 1] = {};
        std::memcpy(name, rec.serviceName, sizeof rec.serviceName);
        QJUTF_Copy8(reinterpret_cast<uint8_t*>(c.instance.serviceName), reinterpret_cast<const uint8_t*>(name),
                    kNameSize);
        c.channel.profileVersion = rec.profileVersion;
        sdp.selected = &rec;
        MSG_LOG(QJLOG_LEVEL_DEBUG, "Connecting to MAS Instance ID: 0x%x (%s)", rec.masInstanceId,
                c.instance.serviceName);
        return;
    }
    MSG_LOG(QJLOG_LEVEL_DEBUG, "No suitable instance found!");
}

// The channel is up with the instances connected now: their set-up is queued.
void connectionEstablished(Channel& channel, bool withInstanceInfo)
{
    for (uint8_t i = 0; i < QJMSG_NUMBER_OF_MAS_INSTANCES; ++i) {
        if (channel.mapInstance[i].state == kConnected) {
            post(channel.channelIndex, i, 1, kIntSetFolderTelecom);
        }
    }
    if (withInstanceInfo) {
        for (uint8_t i = 0; i < QJMSG_NUMBER_OF_MAS_INSTANCES; ++i) {
            if (channel.mapInstance[i].state == kConnected) {
                post(channel.channelIndex, i, 1, kIntGetInstanceInfo);
            }
        }
    }
    triggerWorker(channel.channelIndex);
    completeConnInfo(channel);
    channel.connected = 1;
}

// Returns whether another instance's connection was started.
bool connectComplete(Context& c)
{
    Channel& channel = c.channel;
    c.instance.state = kConnected;
    bool started = false;
    const uint8_t n = channel.instancesFound;
    for (uint8_t k = 0; k < n; ++k) {
        Instance& next = channel.mapInstance[k];
        if (next.state != kIdle) {
            continue;
        }
        next.connectParams.type = 12;
        std::memcpy(next.connectParams.addr.addr, channel.remoteAddress, 6);
        next.state = kConnecting;
        if (MAP_ClientConnect(&next.mapClient, &next.connectParams) == BT_STATUS_PENDING) {
            channel.connectingInstance = k;
            startTimeoutTimer(channel, &next, kConnectMs);
            started = true;
        } else {
            next.state = kIdle;
        }
        break;
    }
    if (!started) {
        stopTimer(channel.timeoutTimer);
        connectionEstablished(channel, true);
        freePending(channel);
    }
    count(channel, c.instance.messageTypes, 1);
    return started;
}

void folderComplete(Context& c)
{
    Channel& channel = c.channel;
    switch (c.pendingInternal) {
    case kIntSetFolderTelecom:
    case kIntResetTelecom:
        MSG_LOG(QJLOG_LEVEL_DEBUG, "SetFolderTelecom OK, continue");
        stopTimer(channel.timeoutTimer);
        freePending(channel);
        post(channel.channelIndex, c.index, 1,
             c.pendingInternal == kIntSetFolderTelecom ? kIntSetFolderMsg : kIntResetMsg);
        triggerWorker(channel.channelIndex);
        return;
    case kIntSetFolderMsg:
    case kIntResetMsg: {
        stopTimer(channel.timeoutTimer);
        MSG_LOG(QJLOG_LEVEL_DEBUG, "SetFolderMsg OK, continue");
        const bool reset = c.pendingInternal == kIntResetMsg;
        freePending(channel);
        if (reset) {
            if (channel.connected != 0) {
                sendResult(channel, kFidResetFolder, QJSTATUS_OK);
            }
            triggerWorker(channel.channelIndex);
            return;
        }
        {
            QueueLock lockedQ;
            post(channel.channelIndex, c.index, 1, kIntRegisterNotification);
            c.instance.setupComplete = 1;
        }
        triggerWorker(channel.channelIndex);
        if (isMapConnectedCompletely(channel)) {
            sendConnected(channel);
        }
        return;
    }
    default:
        break;
    }
    if (c.pendingFunction == kFidResetFolder) {
        MSG_LOG(QJLOG_LEVEL_DEBUG, "SetFolderRoot OK, continue");
        stopTimer(channel.timeoutTimer);
        freePending(channel);
        post(channel.channelIndex, c.index, 1, kIntResetTelecom);
        triggerWorker(channel.channelIndex);
        return;
    }
}

// Answers whether the completion is handled wholly here.
bool registrationComplete(Context& c)
{
    Channel& channel = c.channel;
    if (c.pendingFunction == kFidDisconnect) {
        MSG_LOG(QJLOG_LEVEL_DEBUG, "MNS registration OFF for inst %d, disconnecting", c.index);
        c.instance.disconnectStep = 2;
        post(channel.channelIndex, c.index, 0, kFidDisconnect);
        triggerWorker(channel.channelIndex);
        freePending(channel);
        startTimeoutTimer(channel, &c.instance, kRegistrationOffMs);
        return true;
    }
    if (c.pendingInternal == kIntRegisterNotification) {
        ServiceLock locked;
        channel.registrationDone = 1;
        if (channel.mnsConnected != 0) {
            locked.unlock();
            stopTimer(channel.timeoutTimer);
            MSG_LOG(QJLOG_LEVEL_DEBUG, "RegisterNotif server is up continue");
            freePending(channel);
        } else {
            locked.unlock();
            MSG_LOG(QJLOG_LEVEL_DEBUG, "First RegisterNotification, wait for server channel to connect ");
        }
        return true;
    }
    return false;
}

void commonCompletion(Context& c, bool startedConnection)
{
    Channel& channel = c.channel;
    const uint8_t oper = c.parms.oper;
    if (c.instance.receiving != 0) {
        endObject(channel, c.index, oper, c.pendingFunction);
    }
    ServiceLock locked;
    Cmd* pending = channel.pPendingCmd;
    const bool answer = pending != nullptr && pending->internal == 0 && pending->code != kFidConnect &&
                        pending->code != kFidDisconnect && oper != MAPOP_DISCONNECT && !startedConnection;
    const uint32_t fid = answer ? pending->code : 0;
    if (answer) {
        freeCmd(&channel.pPendingCmd);
    }
    locked.unlock();
    if (answer) {
        stopTimer(channel.timeoutTimer);
        if (channel.connected != 0) {
            sendResult(channel, fid, QJSTATUS_OK);
        }
    }
    c.instance.receiving = 0;
    triggerWorker(channel.channelIndex);
}

void onComplete(Context& c)
{
    bool started = false;
    switch (c.parms.oper) {
    case MAPOP_CONNECT:
        started = connectComplete(c);
        break;
    case MAPOP_SET_FOLDER:
        if (c.pendingInternal == kIntSetFolderTelecom || c.pendingInternal == kIntResetTelecom ||
            c.pendingInternal == kIntSetFolderMsg || c.pendingInternal == kIntResetMsg ||
            c.pendingFunction == kFidResetFolder) {
            folderComplete(c);
            return;
        }
        break;
    case MAPOP_REGISTER_NOTIFICATION:
        if (registrationComplete(c)) {
            return;
        }
        break;
    case MAPOP_GET_MAS_INSTANCE_INFO:
        if (c.pendingInternal == kIntGetInstanceInfo) {
            stopTimer(c.channel.timeoutTimer);
            MSG_LOG(QJLOG_LEVEL_DEBUG, "RequestInstanceInfo OK, continue");
            freePending(c.channel);
            triggerWorker(c.channel.channelIndex);
            return;
        }
        break;
    case MAPOP_DISCONNECT:
        MSG_LOG(QJLOG_LEVEL_VERBOSE, "MAPOP_DISCONNECT");
        break;
    default:
        MSG_LOG(QJLOG_LEVEL_DEBUG, "Operation not handled: %d", c.parms.oper);
        break;
    }
    commonCompletion(c, started);
}

void onAbort(Context& c)
{
    Channel& channel = c.channel;
    const uint8_t reason = c.parms.abortReason;
    if (c.parms.oper == MAPOP_REGISTER_NOTIFICATION) {
        if (c.pendingFunction == kFidDisconnect) {
            if (mapClientDisconnect(channel, c.index) == QJSTATUS_OK) {
                startTimeoutTimer(channel, &c.instance, kStepMs);
            }
        } else if (c.pendingInternal == kIntRegisterNotification) {
            ServiceLock locked;
            const uint32_t retries =
                channel.pPendingCmd != nullptr ? channel.pPendingCmd->inData.registerNotification.retries : 3;
            locked.unlock();
            if (retries < 3) {
                MSG_LOG(QJLOG_LEVEL_DEBUG, "Register Notif aborted try to register it once more %d", retries + 1);
                if (Cmd* again = newCmd(channel.channelIndex, c.index, 1, kIntRegisterNotification)) {
                    again->inData.registerNotification.retries = retries + 1;
                    postCommand(again, QJOSAL_Time());
                }
            } else {
                MSG_LOG(QJLOG_LEVEL_DEBUG, "Register Notif aborted this instance will not get indications");
                stopTimer(channel.timeoutTimer);
            }
            freePending(channel);
        }
        triggerWorker(channel.channelIndex);
        return;
    }
    if (c.parms.oper == MAPOP_CONNECT) {
        channel.connectAbortReason = reason;
        triggerWorker(channel.channelIndex);
        return;
    }
    if (c.pendingInternal == kIntSetFolderTelecom || c.pendingInternal == kIntSetFolderMsg) {
        MSG_LOG(QJLOG_LEVEL_DEBUG, "abort reason status %d", reason);
        stopTimer(channel.timeoutTimer);
        freePending(channel);
        setupFolderFailed(channel, c.index);
        triggerWorker(channel.channelIndex);
        return;
    }
    ServiceLock locked;
    Cmd* pending = channel.pPendingCmd;
    // The steps of a folder reset answer for the reset.
    const bool resetStep = c.pendingInternal == kIntResetTelecom || c.pendingInternal == kIntResetMsg;
    const uint32_t fid = pending == nullptr ? kFidNone : resetStep ? kFidResetFolder : pending->code;
    locked.unlock();
    if (pending != nullptr && c.instance.receiving != 0) {
        endObject(channel, c.index, c.parms.oper, fid);
    }
    MSG_LOG(QJLOG_LEVEL_DEBUG, "abort reason status %d", reason);
    if (pending != nullptr) {
        stopTimer(channel.timeoutTimer);
        const QJSTATUS_t status = obexResponseStatus(reason);
        freePending(channel);
        if (status != QJSTATUS_NO_CONNECTION) {
            sendResult(channel, fid, status);
        }
    }
    c.instance.receiving = 0;
    triggerWorker(channel.channelIndex);
}

void resetInstance(Instance& instance)
{
    instance.state = kIdle;
    instance.disconnectStep = 0;
    instance.setupComplete = 0;
    instance.masInstanceId = kNoInstance;
    instance.messageTypes = 0;
    instance.serviceName[0] = '\0';
    instance.instanceInfo[0] = '\0';
    instance.sdpFeatures = 0;
}

void onTransportLoss(Context& c)
{
    Channel& channel = c.channel;
    QJSTATUS_t status = disconnectReasonStatus(c.parms.discReason);
    if (channel.timeoutInstance == c.index) {
        stopTimer(channel.timeoutTimer);
    }
    stopTimer(channel.serviceUpdateTimer);
    MSG_LOG(QJLOG_LEVEL_DEBUG, "MAS Transport has disconnected inst %d, disconnectReason: %d, errorCode: %d", c.index,
            c.parms.discReason, c.parms.errCode);
    QueueLock lockedQ;
    const uint8_t types = c.instance.messageTypes;
    const bool wasConnected = c.instance.state == kConnected;
    resetInstance(c.instance);
    lockedQ.unlock();
    const bool counterChanged = wasConnected && count(channel, types, -1);

    bool allIdle = true;
    for (const Instance& i : channel.mapInstance) {
        allIdle = allIdle && i.state == kIdle;
    }
    uint32_t fid = kFidNone;
    uint8_t nextDisconnect = kNoInstance;
    if (allIdle) {
        channel.connected = 0;
        if (channel.setupFailed != 0) {
            fid = kFidConnect;
            status = QJSTATUS_ERROR;
            channel.registrationDone = 0;
        } else if (c.pendingFunction == kFidConnect) {
            fid = kFidConnect;
            if (channel.connectAbortReason == 0x43) {
                status = QJSTATUS_NO_ACCESS;
            }
            channel.connectAbortReason = 0;
        } else if (c.pendingFunction == kFidDisconnect) {
            fid = kFidDisconnect;
        } else {
            channel.registrationDone = 0;
        }
    } else if (c.pendingFunction == kFidConnect) {
        // The connection ends with the instances that are up.
        stopTimer(channel.timeoutTimer);
        connectionEstablished(channel, false);
        sendServiceUpdate(channel);
    } else if (c.pendingFunction == kFidDisconnect) {
        for (uint8_t i = 0; i < QJMSG_NUMBER_OF_MAS_INSTANCES; ++i) {
            if (channel.mapInstance[i].state != kIdle) {
                nextDisconnect = i;
                break;
            }
        }
    } else if (counterChanged) {
        QJTIME_TimerStart(channel.serviceUpdateTimer, channel.channelIndex, kServiceUpdateMs, FALSE);
    }
    if (c.instance.receiving != 0) {
        endObject(channel, c.index, c.parms.oper, kFidNone);
        c.instance.receiving = 0;
    }
    if (allIdle) {
        auto* disc = static_cast<PendingDiscInfo*>(QJOSAL_Malloc(sizeof(PendingDiscInfo)));
        ServiceLock locked;
        if (channel.pPendingDiscInfo != nullptr) {
            // The phone dropped again before the first loss was reported: that report stands.
            locked.unlock();
            MSG_LOG(QJLOG_LEVEL_WARNING, "disconnected event already pending");
            releaseBlock(disc);
        } else {
            if (disc != nullptr) {
                disc->status = status;
                disc->fid = fid;
            }
            channel.pPendingDiscInfo = disc;
            locked.unlock();
        }
        postSendDisconnectedEventCmd(channel.channelIndex);
    } else if (c.pendingInternal != 0 || c.pendingFunction != kFidNone) {
        post(channel.channelIndex, kNoInstance, 1, kIntReleasePending);
    }
    if (nextDisconnect != kNoInstance) {
        post(channel.channelIndex, nextDisconnect, 0, kFidDisconnect);
    }
    if (channel.setupFailed != 0) {
        channel.setupFailed = 0;
        // The other instances finished their set-up before this one failed.
        if (!allIdle && isMapConnectedCompletely(channel)) {
            sendConnected(channel);
        }
    }
    triggerWorker(channel.channelIndex);
}

} // namespace

void setupFolderFailed(Channel& channel, uint8_t instance)
{
    MSG_LOG(QJLOG_LEVEL_WARNING, "folder set-up of MAS inst %d failed, disconnecting it", instance);
    channel.setupFailed = 1;
    const BtStatus status = MAP_ClientTpDisconnect(&channel.mapInstance[instance].mapClient);
    MSG_LOG(QJLOG_LEVEL_DEBUG, "disconnect status %d", status);
}

namespace
{

void onData(Context& c)
{
    Channel& channel = c.channel;
    const uint8_t oper = c.parms.oper;
    const uint16_t n = c.parms.data.len;
    if (c.pendingInternal != 0 || c.pendingFunction != kFidNone) {
        startTimeoutTimer(channel, &c.instance, oper == MAPOP_GET_MESSAGES_LISTING ? kListingMs : kTransferMs);
    }
    QJMSG_MessData_t& record = channel.messData;
    record.instance = c.index;
    record.kind = oper == MAPOP_GET_MESSAGE ? QJMSG_DATA_MESSAGE : QJMSG_DATA_OBJECT;
    record.pData = n > 0 ? static_cast<uint8_t*>(QJOSAL_Malloc(n)) : nullptr;
    record.length = n;
    c.instance.receiving = 1;
    if (record.pData == nullptr) {
        record.length = 0;
        return;
    }
    ServiceLock locked;
    const uint32_t pending = ++channel.dataPending;
    if (pending > kFlowThreshold && channel.pausedInstance == nullptr) {
        ObexAppHandle* obex = &GOEP_GetObexClient(&c.instance.mapClient.goep)->handle;
        if (OBEX_IsRxFlowAvailable(obex)) {
            OBEX_PauseRxFlow(obex);
            channel.pausedInstance = &c.instance;
            MSG_LOG(QJLOG_LEVEL_DEBUG, "MSG - MAP flow pause (%d)", pending);
        }
    }
    locked.unlock();
    MSG_LOG(QJLOG_LEVEL_DEBUG, "MSG - MAP flow pending (%d)", pending);
    std::memcpy(record.pData, c.parms.data.data, n);
    sendData(channel, record, c.pendingFunction);
}

void onPushData(Context& c)
{
    Channel& channel = c.channel;
    auto& push = const_cast<MapCallbackParms&>(c.parms).push;
    startTimeoutTimer(channel, &c.instance, kTransferMs);
    PushMsg* msg = channel.pPushMsg;
    if (msg == nullptr || msg->pData == nullptr || push.buffer == nullptr) {
        push.len = 0;
        return;
    }
    const uint32_t left = msg->length - msg->offset;
    const uint32_t n = push.len < left ? push.len : left;
    std::memcpy(push.buffer, msg->pData + msg->offset, n);
    push.len = static_cast<U16>(n);
    msg->offset += n;
    if (msg->offset >= msg->length) {
        msg->offset = 0;
    }
}

void onMessageHandle(Context& c)
{
    // The phone's text comes with its length; it is read no further than that, up to a terminator.
    uint8_t text[66] = {};
    const size_t n = c.parms.handle == nullptr ? 0 : (c.parms.handleLen < 64 ? c.parms.handleLen : 64);
    if (n > 0) {
        std::memcpy(text, c.parms.handle, n);
    }
    ServiceLock locked;
    Cmd* pending = c.channel.pPendingCmd;
    if (pending != nullptr && pending->internal == 0 && pending->code == kFidPush &&
        pending->inData.msgPush.handle != nullptr) {
        QJUTILS_GoepHandleToHandle(pending->inData.msgPush.handle, text);
    }
}

template <size_t N>
void rightAligned(uint8_t* out, const U8* value, U16 length)
{
    if (out == nullptr || value == nullptr || length == 0 || length > N) {
        return;
    }
    std::memset(out, 0, N);
    std::memcpy(out + N - length, value, length);
}

void mseTimeInto(char* out, const MapResponseParms& r)
{
    if (out == nullptr) {
        return;
    }
    if (r.mseTime != nullptr && r.mseTimeLen >= 1 && r.mseTimeLen <= kMseTimeMax) {
        std::memcpy(out, r.mseTime, r.mseTimeLen);
        out[r.mseTimeLen] = '\0';
    } else {
        out[0] = '\0';
    }
}

void ownerStatus(Context& c, const MapResponseParms& r)
{
    const size_t size = r.presenceTextLen + kOwnerStatusFixed;
    auto* block = static_cast<uint8_t*>(QJOSAL_Malloc(size));
    if (block == nullptr) {
        MSG_LOG(QJLOG_LEVEL_ERROR, "no memory for the owner status");
        return;
    }
    std::memset(block, 0, size);
    auto* status = reinterpret_cast<QJMSG_OwnerStatus_t*>(block);
    char* text = reinterpret_cast<char*>(block + sizeof(QJMSG_OwnerStatus_t));
    status->presenceAvailability = r.presenceAvailability;
    status->chatState = r.chatState;
    if (r.presenceText != nullptr && r.presenceTextLen > 0) {
        std::memcpy(text, r.presenceText, r.presenceTextLen);
    }
    status->presenceText = text;
    if (r.lastActivity != nullptr && r.lastActivityLen > 0) {
        if (r.lastActivityLen > kMseTimeMax) {
            MSG_LOG(QJLOG_LEVEL_WARNING, "Message owner status, lastActivityLen > %d", static_cast<int>(kMseTimeMax));
        } else {
            parseLastActivity(r.lastActivity, r.lastActivityLen, *status);
        }
    }
    QJMSG_MessData_t& record = c.channel.ownerStatusData;
    record.length = static_cast<uint16_t>(size);
    record.pData = block;
    record.instance = c.index;
    record.kind = QJMSG_DATA_OWNER_STATUS;
    sendData(c.channel, record, kFidGetOwnerStatus);
}

void onParams(Context& c)
{
    if (c.parms.resp == nullptr) {
        return;
    }
    const MapResponseParms& r = *c.parms.resp;
    Channel& channel = c.channel;
    if (c.pendingFunction == kFidGetList) {
        ServiceLock locked;
        if (channel.pPendingCmd != nullptr) {
            const QJMSG_MessageListResult_t& out = channel.pPendingCmd->inData.getList.results;
            if (out.newMessage != nullptr) {
                *out.newMessage = r.newMessage;
            }
            if (out.listingSize != nullptr) {
                *out.listingSize = r.listingSize;
            }
            rightAligned<kIdBytes>(out.databaseId, r.databaseId, r.databaseIdLen);
            rightAligned<kIdBytes>(out.folderVersionCounter, r.folderVersionCounter, r.folderVersionCounterLen);
            mseTimeInto(out.mseTime, r);
        }
    } else if (c.pendingFunction == kFidGetConversationList) {
        ServiceLock locked;
        if (channel.pPendingCmd != nullptr) {
            const QJMSG_ConversationResult_t& out = channel.pPendingCmd->inData.getConversationList.results;
            if (out.listingSize != nullptr) {
                *out.listingSize = r.listingSize;
            }
            mseTimeInto(out.mseTime, r);
            rightAligned<kIdBytes>(out.databaseId, r.databaseId, r.databaseIdLen);
            rightAligned<kIdBytes>(out.conversationListingVersionCounter, r.conversationVersionCounter,
                                   r.conversationVersionCounterLen);
        }
    } else if (c.pendingFunction == kFidGetOwnerStatus) {
        ownerStatus(c, r);
    }
}

} // namespace

void endObject(Channel& channel, uint8_t instance, uint8_t oper, uint32_t fid)
{
    QJMSG_MessData_t& record = channel.messData;
    record.length = 0;
    record.pData = nullptr;
    record.instance = instance;
    record.kind = oper == MAPOP_GET_MESSAGE ? QJMSG_DATA_MESSAGE_END : QJMSG_DATA_OBJECT_END;
    sendData(channel, record, fid);
}

QJSTATUS_t obexResponseStatus(uint8_t code)
{
    switch (code) {
    case 0x10:
    case 0x20:
        return QJSTATUS_OK;
    case 0x40:
    case 0x46:
        return QJSTATUS_INVALID_PARAMETER;
    case 0x44:
        return QJSTATUS_NOT_ALLOWED;
    case 0x51:
    case 0x53:
        return QJSTATUS_NOT_SUPPORTED;
    case 0x80:
        return QJSTATUS_NO_CONNECTION;
    default:
        return QJSTATUS_ERROR;
    }
}

QJSTATUS_t disconnectReasonStatus(uint16_t reason)
{
    switch (reason) {
    case 1:
        return QJSTATUS_OK;
    case 2:
        return QJSTATUS_REMOTE_TIMEOUT;
    case 3:
    case 255:
        return QJSTATUS_NO_CONNECTION;
    case 4:
    case 5:
    case 129:
    case 130:
    case 131:
        return QJSTATUS_NOT_ALLOWED;
    case 66:
    case 254:
        return QJSTATUS_NOT_SUPPORTED;
    case 68:
        return QJSTATUS_REMOTE_FAILURE;
    default:
        return QJSTATUS_ERROR;
    }
}

void msgClientCallback(const MapCallbackParms* parms)
{
    uint8_t channelIndex = 0;
    uint8_t index = 0;
    if (parms == nullptr || !findClient(parms->client, channelIndex, index)) {
        // An unknown client is the kit's fault, not the phone's: no phone data goes into the line.
        MSG_LOG(QJLOG_LEVEL_WARNING, "MAS client event for an unknown client");
        return;
    }
    MSG_LOG(QJLOG_LEVEL_DEBUG, "MAS Client Event: 0x%02X", parms->event);
    Channel& channel = channels[channelIndex];
    const ServiceLock guard;
    const Cmd* pending = channel.pPendingCmd;
    const uint32_t pendingInternal = pending != nullptr && pending->internal != 0 ? pending->code : 0;
    const uint32_t pendingFunction = pending != nullptr && pending->internal == 0 ? pending->code : kFidNone;
    Context c{channel, index, channel.mapInstance[index], *parms, pendingInternal, pendingFunction};
    switch (parms->event) {
    case MAP_EVENT_TP_CONNECTED: {
        MSG_LOG(QJLOG_LEVEL_INFO, "MAP_EVENT_TP_CONNECTED, MAS Transport has connected");
        ObexTpConnInfo info{};
        if (GOEP_ClientGetTpConnInfo(&c.instance.mapClient.goep, &info) == BT_STATUS_SUCCESS) {
            std::memcpy(channel.connInfo.address, info.remote.addr, 6);
            channel.connInfo.addressType = info.remoteType;
        }
        break;
    }
    case MAP_EVENT_TP_DISCONNECTED:
        onTransportLoss(c);
        break;
    case MAP_EVENT_COMPLETE:
        onComplete(c);
        break;
    case MAP_EVENT_ABORTED:
        onAbort(c);
        break;
    case MAP_EVENT_CONTINUE:
        MAP_ClientContinue(&c.instance.mapClient);
        MSG_LOG(QJLOG_LEVEL_DEBUG, "MSG - MAP continue (%d)", channel.dataPending);
        break;
    case MAP_EVENT_PARAMS_RX:
        onParams(c);
        break;
    case MAP_EVENT_RX_RESET:
        c.instance.receiving = 0;
        break;
    case MAP_EVENT_DATA_IND:
        onData(c);
        break;
    case MAP_EVENT_PUSH_DATA_REQ:
        if (parms->oper == MAPOP_PUSH_MESSAGE) {
            onPushData(c);
        }
        break;
    case MAP_EVENT_MSG_HANDLE:
        onMessageHandle(c);
        break;
    case MAP_EVENT_SDP_RESULT:
        selectInstance(c);
        break;
    case MAP_EVENT_INSTANCE_INFO:
        if (parms->info != nullptr) {
            QJUTF_Copy8(reinterpret_cast<uint8_t*>(c.instance.instanceInfo),
                        reinterpret_cast<const uint8_t*>(parms->info), kInfoSize);
            MSG_LOG(QJLOG_LEVEL_DEBUG, "MAS Instance Info: %s", c.instance.instanceInfo);
        }
        break;
    default:
        break;
    }
}

} // namespace quenta::msg
