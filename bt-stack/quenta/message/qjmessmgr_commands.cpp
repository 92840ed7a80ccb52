// Execution of the message service's commands on the worker: each command becomes its kit MAP
// operation on the command's instance, with the parameter record built from what the request
// stored. An accepted operation is watched by the time-out timer, started before the kit call so
// that an early completion stops it; a refused one is answered at once.

#include <quenta/qjosal_heap.h>
#include <quenta/qjutils.h>

#include "quenta/message/qjmessmgr_internal.h"
#include "quenta/base/qjcheck.h"

#include <cstring>

namespace quenta::msg
{
namespace
{

constexpr uint32_t kNotificationFiltering = 1u << 17;
constexpr uint32_t kOwnerStatus = 1u << 21;

struct Exec {
    Channel& channel;
    Cmd& cmd;
    Instance& instance;
    bool& freePending;
};

// Runs a kit operation: the time-out watches it from before the call; a refusal stops the watch,
// finishes the command and, unless `quietWithoutConnection` holds for NO_CONNECTION, answers it.
QJSTATUS_t run(Exec& e, uint32_t ms, BtStatus (*call)(Exec&, const void*), const void* arg, bool alwaysAnswer)
{
    const uint32_t fid = e.cmd.code;
    const bool answer = e.cmd.internal == 0;
    startTimeoutTimer(e.channel, &e.instance, ms);
    const QJSTATUS_t status = QJUTILS_ConvertObStatus(call(e, arg));
    if (status == QJSTATUS_OK) {
        e.freePending = false;
        return status;
    }
    stopTimer(e.channel.timeoutTimer);
    e.freePending = true;
    if (answer && (status != QJSTATUS_NO_CONNECTION || alwaysAnswer)) {
        sendResult(e.channel, fid, status);
    }
    return status;
}

BtStatus setFolderCall(Exec& e, const void* parms)
{
    return MAP_SetFolder(&e.instance.mapClient, static_cast<const MapSetFolderParms*>(parms));
}

QJSTATUS_t setFolder(Exec& e, const char* name, uint8_t goUp, uint8_t root, const char* logName)
{
    uint8_t* goepName = name != nullptr && name[0] != '\0' ? QJUTILS_CreateGoepStrFromUtf8(name) : nullptr;
    const MapSetFolderParms parms{goepName, goUp, root};
    const QJSTATUS_t status = run(e, kStepMs, setFolderCall, &parms, e.cmd.internal == 0);
    if (logName != nullptr) {
        MSG_LOG(QJLOG_LEVEL_DEBUG, "MAP_SetFolder (%s), Status %d", logName, status);
    }
    releaseBlock(goepName);
    return status;
}

void internalCommand(Exec& e)
{
    MSG_LOG(QJLOG_LEVEL_INFO, "Worker, Internal command/event event: %d", e.cmd.code);
    switch (e.cmd.code) {
    case kIntRegisterNotification: {
        const QJSTATUS_t status = run(
            e, kStepMs, [](Exec& x, const void*) { return MAP_RegisterNotification(&x.instance.mapClient, TRUE); },
            nullptr, false);
        MSG_LOG(QJLOG_LEVEL_DEBUG, "MAP_RegisterNotification(ON), Status %d", status);
        break;
    }
    case kIntSetFolderTelecom:
    case kIntResetTelecom:
    case kIntSetFolderMsg:
    case kIntResetMsg: {
        const bool telecom = e.cmd.code == kIntSetFolderTelecom || e.cmd.code == kIntResetTelecom;
        const bool reset = e.cmd.code == kIntResetTelecom || e.cmd.code == kIntResetMsg;
        const uint8_t index = e.cmd.instance;
        const QJSTATUS_t status = setFolder(e, telecom ? "telecom" : "msg", 0, 0, telecom ? "telecom" : "msg");
        // A refused step ends what it belongs to instead of leaving it open: the folder reset
        // with its result, the connection's set-up with the instance's transport.
        if (status != QJSTATUS_OK && reset) {
            sendResult(e.channel, kFidResetFolder, status);
        } else if (status != QJSTATUS_OK) {
            setupFolderFailed(e.channel, index);
        }
        break;
    }
    case kIntGetInstanceInfo: {
        const uint8_t masId = e.instance.masInstanceId;
        const QJSTATUS_t status = run(
            e, kStepMs,
            [](Exec& x, const void* id) {
                return MAP_GetMasInstanceInfo(&x.instance.mapClient, *static_cast<const uint8_t*>(id));
            },
            &masId, false);
        MSG_LOG(QJLOG_LEVEL_DEBUG, "MAP_GetMasInstanceInfo, Status %d", status);
        break;
    }
    default:
        MSG_LOG(QJLOG_LEVEL_WARNING, "INTERNAL FUNCTION CMD not handled");
        e.freePending = true;
        break;
    }
}

void disconnectInstance(Exec& e)
{
    const uint8_t i = e.cmd.instance;
    Instance& instance = e.instance;
    if (instance.state == kIdle) {
        sendResult(e.channel, kFidDisconnect, QJSTATUS_NO_CONNECTION);
        e.freePending = true;
        return;
    }
    if (instance.disconnectStep == 0) {
        instance.disconnectStep = 1;
        const QJSTATUS_t status = QJUTILS_ConvertObStatus(MAP_RegisterNotification(&instance.mapClient, FALSE));
        MSG_LOG(QJLOG_LEVEL_DEBUG, "Disconnect inst %d -> MAP_RegisterNotification(OFF), Status: %d", i, status);
        if (status == QJSTATUS_OK) {
            e.freePending = false;
            return;
        }
        instance.disconnectStep = 2;
        if (instance.state == kIdle) {
            sendResult(e.channel, kFidDisconnect, QJSTATUS_NO_CONNECTION);
            e.freePending = true;
            return;
        }
    }
    if (instance.disconnectStep == 2) {
        startTimeoutTimer(e.channel, &instance, kStepMs);
        const QJSTATUS_t status = mapClientDisconnect(e.channel, i);
        MSG_LOG(QJLOG_LEVEL_DEBUG, "Disconnect inst %d -> qjmsg_MapClientDisconnect, Status: %d", i, status);
        if (instance.state == kIdle && status != QJSTATUS_OK) {
            stopTimer(e.channel.timeoutTimer);
            sendResult(e.channel, kFidDisconnect, QJSTATUS_NO_CONNECTION);
            e.freePending = true;
            return;
        }
    }
    // Steps 1 and 3: under way; the transport loss finishes the command.
    e.freePending = false;
}

void messagesListing(Exec& e)
{
    auto& in = e.cmd.inData.getList;
    MapMessagesListingParms& p = vars.listingParms;
    std::memset(&p, 0, sizeof p);
    p.maxListCount = in.maxListCount;
    p.listStartOffset = in.listStartOffset;
    p.parameterMask = 0xFFFFFFFFu;
    p.filterReadStatus = 255;
    p.filterPriority = 255;
    char handleText[33] = {};
    if (in.filterGiven != 0) {
        const ListFilterCopy& f = in.filter;
        p.subjectLength = f.subjectLength;
        if (f.parameterMask != 0) {
            p.parameterMask = f.parameterMask;
        }
        if (f.filterMessageType != 0) {
            p.filterMessageType = f.filterMessageType;
        }
        if (f.filterReadStatus != 0) {
            p.filterReadStatus = f.filterReadStatus;
        }
        if (f.filterPriority != 0) {
            p.filterPriority = f.filterPriority;
        }
        p.filterPeriodBegin = f.periodBegin[0] != '\0' ? f.periodBegin : nullptr;
        p.filterPeriodEnd = f.periodEnd[0] != '\0' ? f.periodEnd : nullptr;
        p.filterRecipient = f.recipient[0] != '\0' ? f.recipient : nullptr;
        p.filterOriginator = f.originator[0] != '\0' ? f.originator : nullptr;
        p.conversationId = f.conversationId[0] != '\0' ? f.conversationId : nullptr;
        if (f.hasHandle != 0 && in.messageHandle != nullptr) {
            QJUTILS_128BitToAsciiHex(in.messageHandle[0], in.messageHandle[1], handleText);
            p.filterMessageHandle = handleText;
        }
    }
    uint8_t* folder = in.pStorage != nullptr ? QJUTILS_CreateGoepStrFromUtf8(in.pStorage) : nullptr;
    p.folder = folder;
    run(
        e, kListingMs,
        [](Exec& x, const void*) { return MAP_GetMessagesListing(&x.instance.mapClient, &vars.listingParms); }, nullptr,
        false);
    releaseBlock(folder);
    p.folder = nullptr;
    p.filterMessageHandle = nullptr;
}

void conversationListing(Exec& e)
{
    auto& in = e.cmd.inData.getConversationList;
    const ConversationFilterCopy& f = in.filter;
    MapConversationListingParms p{};
    p.maxListCount = in.maxListCount;
    p.listStartOffset = in.listStartOffset;
    p.convParameterMask = f.convParameterMask;
    p.filterReadStatus = f.filterReadStatus;
    p.filterLastActivityBegin = f.lastActivityBegin[0] != '\0' ? f.lastActivityBegin : nullptr;
    p.filterLastActivityEnd = f.lastActivityEnd[0] != '\0' ? f.lastActivityEnd : nullptr;
    p.filterRecipient = f.recipient[0] != '\0' ? f.recipient : nullptr;
    p.conversationId = f.conversationId;
    run(
        e, kListingMs,
        [](Exec& x, const void* parms) {
            return MAP_GetConversationListing(&x.instance.mapClient,
                                              static_cast<const MapConversationListingParms*>(parms));
        },
        &p, false);
}

void messageStatus(Exec& e, const uint64_t handle[2], uint8_t indicator, uint8_t value, const char* extended)
{
    uint8_t goepHandle[66];
    QJUTILS_HandleToGoepHandle(goepHandle, handle);
    const MapMessageStatusParms p{goepHandle, indicator, value, extended};
    run(
        e, kStepMs,
        [](Exec& x, const void* parms) {
            return MAP_SetMessageStatus(&x.instance.mapClient, static_cast<const MapMessageStatusParms*>(parms));
        },
        &p, false);
}

void getMessage(Exec& e)
{
    uint8_t goepHandle[66];
    QJUTILS_HandleToGoepHandle(goepHandle, e.cmd.inData.get.handle);
    const MapGetMessageParms p{goepHandle, static_cast<U8>(e.cmd.inData.get.flags & 1u), 1, 255};
    run(
        e, kTransferMs,
        [](Exec& x, const void* parms) {
            return MAP_GetMessage(&x.instance.mapClient, static_cast<const MapGetMessageParms*>(parms));
        },
        &p, false);
}

void pushMessage(Exec& e)
{
    auto& in = e.cmd.inData.msgPush;
    PushMsg* push = e.channel.pPushMsg;
    MapPushMessageParms p{};
    p.transparent = (in.flags >> 16) & 1u;
    p.retry = (in.flags >> 17) & 1u;
    p.charset = 1;
    p.conversationId = in.pConvoId;
    char handleText[33] = {};
    if (in.pMessageForward != nullptr) {
        QJUTILS_128BitToAsciiHex(in.pMessageForward->handle[0], in.pMessageForward->handle[1], handleText);
        p.messageHandle = handleText;
        p.attachment = in.pMessageForward->attachment;
        p.modifyText = in.pMessageForward->modifyText != 0 ? 1 : 0;
    }
    if (push == nullptr || in.length == 0) {
        sendResult(e.channel, kFidPush, QJSTATUS_ERROR);
        e.freePending = true;
        return;
    }
    if (push->pData != nullptr) {
        QJOSAL_Free(push->pData);
    }
    push->pData = static_cast<uint8_t*>(QJOSAL_Malloc(in.length));
    push->length = 0;
    push->offset = 0;
    if (push->pData == nullptr) {
        sendResult(e.channel, kFidPush, QJSTATUS_ERROR);
        e.freePending = true;
        return;
    }
    std::memcpy(push->pData, in.pData, in.length);
    push->length = in.length;
    p.length = in.length;
    uint8_t* folder = in.pStorage != nullptr ? QJUTILS_CreateGoepStrFromUtf8(in.pStorage) : nullptr;
    p.folder = folder;
    const QJSTATUS_t status = run(
        e, kTransferMs,
        [](Exec& x, const void* parms) {
            return MAP_PushMessage(&x.instance.mapClient, static_cast<const MapPushMessageParms*>(parms));
        },
        &p, false);
    MSG_LOG(QJLOG_LEVEL_DEBUG, "qjmsg_PushMessage, Status %d", status);
    releaseBlock(folder);
}

// A function the phone's instance does not support is answered NOT_SUPPORTED without the kit.
bool supports(Exec& e, uint32_t feature)
{
    if ((e.instance.mapClient.remoteFeatures & feature) != 0) {
        return true;
    }
    sendResult(e.channel, e.cmd.code, QJSTATUS_NOT_SUPPORTED);
    e.freePending = true;
    return false;
}

void functionCommand(Exec& e)
{
    MSG_LOG(QJLOG_LEVEL_DEBUG, "Messmgr, external function call: %d", e.cmd.code);
    Cmd& cmd = e.cmd;
    if (cmd.code == kFidDisconnect) {
        disconnectInstance(e);
        return;
    }
    const bool quietWhenDown = cmd.code == kFidGetFolders || cmd.code == kFidSetFolder || cmd.code == kFidResetFolder;
    if (e.channel.connected == 0 && cmd.code >= kFidGetFolders && cmd.code <= kFidSetExtendedData) {
        if (!quietWhenDown) {
            sendResult(e.channel, cmd.code, QJSTATUS_ERROR);
        }
        e.freePending = true;
        return;
    }
    switch (cmd.code) {
    case kFidGetFolders: {
        const MapFolderListingParms p{65535, 0};
        run(
            e, kTransferMs,
            [](Exec& x, const void* parms) {
                return MAP_GetFolderListing(&x.instance.mapClient, static_cast<const MapFolderListingParms*>(parms));
            },
            &p, true);
        break;
    }
    case kFidUpdateInbox:
        run(
            e, kListingMs, [](Exec& x, const void*) { return MAP_UpdateInbox(&x.instance.mapClient); }, nullptr, false);
        break;
    case QJMSG_FID_SET_READ:
    case QJMSG_FID_SET_UNREAD:
    case QJMSG_FID_SET_DELETED:
    case QJMSG_FID_SET_UNDELETED: {
        const bool deleted = cmd.code >= QJMSG_FID_SET_DELETED;
        const bool set = cmd.code == QJMSG_FID_SET_READ || cmd.code == QJMSG_FID_SET_DELETED;
        messageStatus(e, cmd.inData.setStatus.handle, deleted ? 1 : 0, set ? 1 : 0, nullptr);
        break;
    }
    case kFidSetExtendedData:
        messageStatus(e, cmd.inData.setExtendedData.handle, 2, 1, cmd.inData.setExtendedData.extendedData);
        break;
    case kFidGetList:
        messagesListing(e);
        break;
    case kFidGet:
        getMessage(e);
        break;
    case kFidPush:
        pushMessage(e);
        break;
    case kFidSetFolder: {
        uint8_t goUp = 0;
        const char* rest = nullptr;
        if (!parseFolderPath(cmd.inData.setFolder.pFolder, cmd.inData.setFolder.goUp, goUp, rest)) {
            sendResult(e.channel, kFidSetFolder, QJSTATUS_ERROR);
            e.freePending = true;
            break;
        }
        setFolder(e, rest, goUp, 0, nullptr);
        break;
    }
    case kFidResetFolder:
        setFolder(e, nullptr, 0, 1, nullptr);
        break;
    case kFidSetNotificationFilter:
        if (supports(e, kNotificationFiltering)) {
            run(
                e, kTransferMs,
                [](Exec& x, const void*) {
                    return MAP_SetNotificationFilter(&x.instance.mapClient, x.cmd.inData.notificationMask);
                },
                nullptr, false);
        }
        break;
    case kFidGetOwnerStatus:
        if (supports(e, kOwnerStatus)) {
            run(
                e, kTransferMs,
                [](Exec& x, const void*) {
                    return MAP_GetOwnerStatus(&x.instance.mapClient, x.cmd.inData.getOwnerStatus.conversationId);
                },
                nullptr, false);
        }
        break;
    case kFidSetOwnerStatus:
        if (supports(e, kOwnerStatus)) {
            const OwnerStatusCopy* s = cmd.inData.setOwnerStatus.parms;
            const MapOwnerStatusParms p{s->presenceAvailability, s->presenceText, s->lastActivity, s->chatState,
                                        s->conversationId};
            run(
                e, kTransferMs,
                [](Exec& x, const void* parms) {
                    return MAP_SetOwnerStatus(&x.instance.mapClient, static_cast<const MapOwnerStatusParms*>(parms));
                },
                &p, false);
        }
        break;
    case kFidGetConversationList:
        conversationListing(e);
        break;
    default:
        MSG_LOG(QJLOG_LEVEL_WARNING, "External FUNCTION CMD not handled");
        e.freePending = true;
        break;
    }
}

} // namespace

bool parseFolderPath(const char* text, uint16_t goUpIn, uint8_t& goUp, const char*& rest)
{
    goUp = goUpIn != 0 ? 1 : 0;
    rest = nullptr;
    if (text == nullptr || text[0] == '\0') {
        return true;
    }
    const char* p = text;
    while (std::strlen(p) >= 2 && p[0] == '.' && p[1] == '.') {
        if (p[2] != '\\' && p[2] != '\0') {
            return false;
        }
        p += p[2] == '\\' ? 3 : 2;
        goUp = 1;
    }
    rest = p[0] != '\0' ? p : nullptr;
    return true;
}

QJSTATUS_t mapClientDisconnect(Channel& channel, uint8_t instance)
{
    MSG_LOG(QJLOG_LEVEL_DEBUG, "Disconnecting MAS inst %d", instance);
    Instance& inst = channel.mapInstance[instance];
    inst.disconnectStep = 3;
    const BtStatus kitStatus = MAP_ClientDisconnect(&inst.mapClient);
    MSG_LOG(QJLOG_LEVEL_DEBUG, "MAP_ClientDisconnect returned %d", kitStatus);
    const QJSTATUS_t status = QJUTILS_ConvertObStatus(kitStatus);
    if (status == QJSTATUS_NO_CONNECTION) {
        MSG_LOG(QJLOG_LEVEL_DEBUG, "MAP_ClientDisconnect reported NO_CONNECTION.");
    } else if (status != QJSTATUS_OK) {
        MSG_LOG(QJLOG_LEVEL_INFO, "Failed disconnecting MAP client, disconnect transport directly %hhd %d %p",
                static_cast<signed char>(kitStatus), static_cast<int>(MAP_ClientCurrentOperation(&inst.mapClient)),
                static_cast<void*>(&inst.mapClient));
        const BtStatus cut = MAP_ClientTpDisconnect(&inst.mapClient);
        MSG_LOG(QJLOG_LEVEL_DEBUG, "disconnect status %d", cut);
    }
    return status;
}

void workerPendingCommand(Channel& channel, bool& freeCommand, bool& freePending)
{
    Cmd* cmd = channel.pPendingCmd;
    if (cmd == nullptr) {
        return;
    }
    if (!QJ_CHECK(kModule, cmd->instance < QJMSG_NUMBER_OF_MAS_INSTANCES, "instance < QJMSG_NUMBER_OF_MAS_INSTANCES")) {
        freePending = true;
        return;
    }
    Exec e{channel, *cmd, channel.mapInstance[cmd->instance], freePending};
    freePending = true;
    if (cmd->internal != 0) {
        internalCommand(e);
    } else {
        functionCommand(e);
    }
    freeCommand = freePending;
}

} // namespace quenta::msg
