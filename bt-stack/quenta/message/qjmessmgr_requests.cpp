// The message service's requests: each checks the channel and its connection, copies what it needs
// into a command (bounded copies of the filters' texts, the owner status with its LastActivity
// text, the extended-data text), queues it and answers at once; the result comes as events.

#include <quenta/qjosal_heap.h>

#include "quenta/message/qjmessmgr_internal.h"
#include "quenta/base/qjcheck.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace quenta::msg
{
namespace
{

char* copyText(const char* text)
{
    if (text == nullptr) {
        return nullptr;
    }
    const size_t n = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(QJOSAL_Malloc(n));
    if (copy != nullptr) {
        std::memcpy(copy, text, n);
    }
    return copy;
}

// A filter text into its bounded buffer: dropped when longer than the limit, or cut to it.
template <size_t N>
void boundedCopy(char (&out)[N], const char* text, bool cut)
{
    out[0] = '\0';
    if (text == nullptr) {
        return;
    }
    const size_t n = strnlen(text, N);
    if (n >= N && !cut) {
        return;
    }
    const size_t kept = n < N ? n : N - 1;
    std::memcpy(out, text, kept);
    out[kept] = '\0';
}

// The checks every request shares, then the command; null with `status` set when it is refused.
Cmd* request(QUENTA_ServiceId id, uint8_t instance, uint32_t code, QJSTATUS_t& status)
{
    if (!vars.initialised) {
        status = QJSTATUS_ERROR;
        return nullptr;
    }
    if (!QJ_CHECK(kModule, id.id < QJMSG_NUMBER_OF_CHANNELS, "id.id < QJMSG_NUMBER_OF_CHANNELS")) {
        status = QJSTATUS_ERROR;
        return nullptr;
    }
    // The instance table has ten entries; an index beyond them names nothing.
    if (instance >= QJMSG_NUMBER_OF_MAS_INSTANCES) {
        status = QJSTATUS_INVALID_PARAMETER;
        return nullptr;
    }
    ServiceLock locked;
    const bool connected = channels[id.id].connected != 0;
    locked.unlock();
    if (!connected) {
        status = QJSTATUS_NO_CONNECTION;
        return nullptr;
    }
    Cmd* cmd = newCmd(id.id, instance, 0, code);
    status = cmd == nullptr ? QJSTATUS_NO_MEMORY : QJSTATUS_OK;
    return cmd;
}

QJSTATUS_t queue(Cmd* cmd)
{
    postCommand(cmd, QJOSAL_Time());
    triggerWorker(cmd->msgSession);
    return QJSTATUS_OK;
}

QJSTATUS_t simple(QUENTA_ServiceId id, uint8_t instance, uint32_t code)
{
    QJSTATUS_t status = QJSTATUS_OK;
    Cmd* cmd = request(id, instance, code, status);
    return cmd == nullptr ? status : queue(cmd);
}

bool inRange(uint32_t value, uint32_t low, uint32_t high)
{
    return value >= low && value <= high;
}

} // namespace

void releaseCmdData(Cmd& cmd)
{
    switch (cmd.code) {
    case kFidGetList:
        releaseBlock(cmd.inData.getList.messageHandle);
        releaseBlock(cmd.inData.getList.pStorage);
        break;
    case kFidPush:
        releaseBlock(cmd.inData.msgPush.pData);
        releaseBlock(cmd.inData.msgPush.pConvoId);
        releaseBlock(cmd.inData.msgPush.pStorage);
        releaseBlock(cmd.inData.msgPush.pMessageForward);
        break;
    case kFidSetFolder:
        releaseBlock(cmd.inData.setFolder.pFolder);
        break;
    case kFidGetOwnerStatus:
        releaseBlock(cmd.inData.getOwnerStatus.conversationId);
        break;
    case kFidSetOwnerStatus:
        if (OwnerStatusCopy* p = cmd.inData.setOwnerStatus.parms) {
            releaseBlock(p->conversationId);
            releaseBlock(p->lastActivity);
            releaseBlock(p->presenceText);
            releaseBlock(p);
        }
        break;
    case kFidSetExtendedData:
        releaseBlock(cmd.inData.setExtendedData.extendedData);
        break;
    default:
        break;
    }
}

bool formatLastActivity(const QJMSG_OwnerStatusParams_t& s, char out[21])
{
    if (!inRange(s.year, 1, 9999) || !inRange(s.month, 1, 12) || !inRange(s.day, 1, 31) || s.hour > 23 ||
        s.minute > 59 || s.second > 59 || s.utcOffsetHours < -23 || s.utcOffsetHours > 23 || s.utcOffsetMinutes > 59) {
        return false;
    }
    std::snprintf(out, 21, "%04u%02u%02uT%02u%02u%02u", s.year, s.month, s.day, s.hour, s.minute, s.second);
    if (s.utcOffsetHours != 0 || s.utcOffsetMinutes != 0) {
        // Both are in range (checked above); the remainders tell the compiler they fit two digits.
        const unsigned hours = static_cast<unsigned>(s.utcOffsetHours < 0 ? -s.utcOffsetHours : s.utcOffsetHours) % 100u;
        const unsigned minutes = static_cast<unsigned>(s.utcOffsetMinutes) % 100u;
        std::snprintf(out + 15, 6, "%c%02u%02u", s.utcOffsetHours < 0 ? '-' : '+', hours, minutes);
    }
    return true;
}

char* extendedDataText(const QJMSG_ExtendedDataPair_t* pairs, uint8_t count)
{
    // Sized for the pairs: the longest key and value with their separators, per pair.
    constexpr size_t kPairMax = 10 + 1 + 20 + 1;
    const size_t size = count * kPairMax + 1;
    auto* text = static_cast<char*>(QJOSAL_Malloc(size));
    if (text == nullptr) {
        return nullptr;
    }
    size_t used = 0;
    text[0] = '\0';
    for (uint8_t i = 0; i < count; ++i) {
        const int n =
            std::snprintf(text + used, size - used, "%d:%" PRId64 ";", static_cast<int>(pairs[i].key), pairs[i].value);
        if (n < 0 || static_cast<size_t>(n) >= size - used) {
            break;
        }
        used += static_cast<size_t>(n);
    }
    return text;
}

} // namespace quenta::msg

using namespace quenta::msg;

extern "C" {

QJSTATUS_t QJMSG_MessageGetFolders(QUENTA_ServiceId id, uint8_t instance)
{
    MSG_LOG(QJLOG_LEVEL_DEBUG, ">> QJMSG_MessageGetFolders");
    return simple(id, instance, kFidGetFolders);
}

QJSTATUS_t QJMSG_UpdateInbox(QUENTA_ServiceId id, uint8_t instance)
{
    MSG_LOG(QJLOG_LEVEL_DEBUG, ">> QJMSG_UpdateInbox");
    return simple(id, instance, kFidUpdateInbox);
}

QJSTATUS_t QJMSG_MessageResetFolder(QUENTA_ServiceId id, uint8_t instance)
{
    MSG_LOG(QJLOG_LEVEL_DEBUG, ">> QJMSG_MessageResetFolder");
    return simple(id, instance, kFidResetFolder);
}

QJSTATUS_t QJMSG_MessageSetFolder(QUENTA_ServiceId id, uint8_t instance, const char* folder, uint16_t goUp)
{
    MSG_LOG(QJLOG_LEVEL_DEBUG, ">> QJMSG_MessageSetFolder");
    QJSTATUS_t status = QJSTATUS_OK;
    Cmd* cmd = request(id, instance, kFidSetFolder, status);
    if (cmd == nullptr) {
        return status;
    }
    cmd->inData.setFolder.goUp = goUp;
    if (folder != nullptr) {
        cmd->inData.setFolder.pFolder = copyText(folder);
        if (cmd->inData.setFolder.pFolder == nullptr) {
            freeCmd(&cmd);
            return QJSTATUS_NO_MEMORY;
        }
    }
    return queue(cmd);
}

QJSTATUS_t QJMSG_SetStatus(QUENTA_ServiceId id, uint8_t instance, const uint64_t handle[2], uint32_t value)
{
    MSG_LOG(QJLOG_LEVEL_DEBUG, ">> QJMSG_SetStatus");
    if (value > QJMSG_STATUS_UNDELETED) {
        return QJSTATUS_INVALID_PARAMETER;
    }
    if (handle == nullptr) {
        return QJSTATUS_INVALID_PARAMETER;
    }
    QJSTATUS_t status = QJSTATUS_OK;
    Cmd* cmd = request(id, instance, kFidSetRead + value, status);
    if (cmd == nullptr) {
        return status;
    }
    cmd->inData.setStatus.handle[0] = handle[0];
    cmd->inData.setStatus.handle[1] = handle[1];
    cmd->inData.setStatus.status = value;
    return queue(cmd);
}

QJSTATUS_t QJMSG_SetExtendedData(QUENTA_ServiceId id, uint8_t instance, const uint64_t handle[2],
                                 const QJMSG_ExtendedDataPair_t* pairs, uint8_t count)
{
    MSG_LOG(QJLOG_LEVEL_DEBUG, ">> QJMSG_SetExtendedData");
    QJSTATUS_t status = QJSTATUS_OK;
    Cmd* cmd = request(id, instance, kFidSetExtendedData, status);
    if (cmd == nullptr) {
        return status;
    }
    if (pairs == nullptr || handle == nullptr) {
        freeCmd(&cmd);
        return QJSTATUS_INVALID_PARAMETER;
    }
    cmd->inData.setExtendedData.handle[0] = handle[0];
    cmd->inData.setExtendedData.handle[1] = handle[1];
    cmd->inData.setExtendedData.extendedData = extendedDataText(pairs, count);
    if (cmd->inData.setExtendedData.extendedData == nullptr) {
        freeCmd(&cmd);
        return QJSTATUS_NO_MEMORY;
    }
    return queue(cmd);
}

QJSTATUS_t QJMSG_GetList(QUENTA_ServiceId id, uint8_t instance, const char* folder, uint16_t maxListCount,
                         uint16_t listStartOffset, const QJMSG_MessageListFilter_t* filter,
                         const QJMSG_MessageListResult_t* results)
{
    MSG_LOG(QJLOG_LEVEL_DEBUG, ">> QJMSG_GetList");
    QJSTATUS_t status = QJSTATUS_OK;
    Cmd* cmd = request(id, instance, kFidGetList, status);
    if (cmd == nullptr) {
        return status;
    }
    auto& in = cmd->inData.getList;
    in.maxListCount = maxListCount;
    in.listStartOffset = listStartOffset;
    in.pStorage = copyText(folder);
    if (folder != nullptr && in.pStorage == nullptr) {
        freeCmd(&cmd);
        return QJSTATUS_NO_MEMORY;
    }
    if (filter != nullptr) {
        in.filterGiven = 1;
        in.filter.subjectLength = filter->subjectLength;
        in.filter.parameterMask = filter->parameterMask;
        in.filter.filterMessageType = filter->filterMessageType;
        boundedCopy(in.filter.periodBegin, filter->filterPeriodBegin, false);
        boundedCopy(in.filter.periodEnd, filter->filterPeriodEnd, false);
        in.filter.filterReadStatus = filter->filterReadStatus;
        boundedCopy(in.filter.recipient, filter->filterRecipient, false);
        boundedCopy(in.filter.originator, filter->filterOriginator, false);
        in.filter.filterPriority = filter->filterPriority;
        boundedCopy(in.filter.conversationId, filter->conversationId, true);
        if (filter->filterMessageHandle != nullptr) {
            in.messageHandle = static_cast<uint64_t*>(QJOSAL_Malloc(2 * sizeof(uint64_t)));
            if (in.messageHandle == nullptr) {
                freeCmd(&cmd);
                return QJSTATUS_NO_MEMORY;
            }
            in.messageHandle[0] = filter->filterMessageHandle[0];
            in.messageHandle[1] = filter->filterMessageHandle[1];
            in.filter.hasHandle = 1;
        }
    }
    if (results != nullptr) {
        in.results = *results;
        if (results->newMessage != nullptr) {
            *results->newMessage = 0;
        }
        if (results->listingSize != nullptr) {
            *results->listingSize = 0;
        }
        if (results->mseTime != nullptr) {
            results->mseTime[0] = '\0';
        }
    }
    return queue(cmd);
}

QJSTATUS_t QJMSG_GetConversationList(QUENTA_ServiceId id, uint8_t instance, uint16_t maxListCount,
                                     uint16_t listStartOffset, const QJMSG_ConversationFilter_t* filter,
                                     const QJMSG_ConversationResult_t* results)
{
    MSG_LOG(QJLOG_LEVEL_DEBUG, ">> QJMSG_GetConversationList");
    QJSTATUS_t status = QJSTATUS_OK;
    Cmd* cmd = request(id, instance, kFidGetConversationList, status);
    if (cmd == nullptr) {
        return status;
    }
    auto& in = cmd->inData.getConversationList;
    in.maxListCount = maxListCount;
    in.listStartOffset = listStartOffset;
    in.filter.convParameterMask = 0xFFFFFFFFu;
    in.filter.filterReadStatus = 255;
    if (filter != nullptr) {
        in.filter.convParameterMask = filter->convParameterMask;
        in.filter.filterReadStatus = filter->filterReadStatus;
        boundedCopy(in.filter.conversationId, filter->conversationId, true);
        boundedCopy(in.filter.lastActivityBegin, filter->filterLastActivityBegin, false);
        boundedCopy(in.filter.lastActivityEnd, filter->filterLastActivityEnd, false);
        boundedCopy(in.filter.recipient, filter->filterRecipient, false);
    }
    if (results != nullptr) {
        in.results = *results;
        if (results->listingSize != nullptr) {
            *results->listingSize = 0;
        }
        for (uint8_t* p : {reinterpret_cast<uint8_t*>(results->mseTime), results->databaseId,
                           results->conversationListingVersionCounter}) {
            if (p != nullptr) {
                p[0] = 0;
            }
        }
    }
    return queue(cmd);
}

QJSTATUS_t QJMSG_Get(QUENTA_ServiceId id, uint8_t instance, const uint64_t handle[2], uint32_t flags)
{
    MSG_LOG(QJLOG_LEVEL_DEBUG, ">> QJMSG_Get");
    if (handle == nullptr) {
        return QJSTATUS_INVALID_PARAMETER;
    }
    QJSTATUS_t status = QJSTATUS_OK;
    Cmd* cmd = request(id, instance, kFidGet, status);
    if (cmd == nullptr) {
        return status;
    }
    cmd->inData.get.handle[0] = handle[0];
    cmd->inData.get.handle[1] = handle[1];
    cmd->inData.get.flags = flags;
    return queue(cmd);
}

QJSTATUS_t QJMSG_Push(QUENTA_ServiceId id, uint8_t instance, const QJMSG_PushParams_t* params)
{
    MSG_LOG(QJLOG_LEVEL_DEBUG, ">> QJMSG_Push");
    if (params == nullptr || params->handle == nullptr || params->data == nullptr || params->dataLength == 0) {
        return QJSTATUS_INVALID_PARAMETER;
    }
    QJSTATUS_t status = QJSTATUS_OK;
    Cmd* cmd = request(id, instance, kFidPush, status);
    if (cmd == nullptr) {
        return status;
    }
    auto& in = cmd->inData.msgPush;
    params->handle[0] = 0;
    params->handle[1] = 0;
    in.handle = params->handle;
    in.flags = params->flags;
    in.length = params->dataLength;
    in.pData = static_cast<uint8_t*>(QJOSAL_Malloc(params->dataLength));
    in.pStorage = copyText(params->folder);
    in.pConvoId = copyText(params->conversationId);
    if (params->messageForward != nullptr) {
        in.pMessageForward = static_cast<QJMSG_MessageForward_t*>(QJOSAL_Malloc(sizeof(QJMSG_MessageForward_t)));
        if (in.pMessageForward != nullptr) {
            *in.pMessageForward = *params->messageForward;
        }
    }
    if (in.pData == nullptr || (params->folder != nullptr && in.pStorage == nullptr) ||
        (params->conversationId != nullptr && in.pConvoId == nullptr) ||
        (params->messageForward != nullptr && in.pMessageForward == nullptr)) {
        freeCmd(&cmd);
        return QJSTATUS_NO_MEMORY;
    }
    std::memcpy(in.pData, params->data, params->dataLength);
    return queue(cmd);
}

QJSTATUS_t QJMSG_SetNotificationFilter(QUENTA_ServiceId id, uint8_t instance, uint32_t mask)
{
    MSG_LOG(QJLOG_LEVEL_DEBUG, ">> QJMSG_SetNotificationFilter");
    QJSTATUS_t status = QJSTATUS_OK;
    Cmd* cmd = request(id, instance, kFidSetNotificationFilter, status);
    if (cmd == nullptr) {
        return status;
    }
    cmd->inData.notificationMask = mask;
    return queue(cmd);
}

QJSTATUS_t QJMSG_GetOwnerStatus(QUENTA_ServiceId id, uint8_t instance, const char* conversationId)
{
    MSG_LOG(QJLOG_LEVEL_DEBUG, ">> QJMSG_GetOwnerStatus");
    if (conversationId == nullptr) {
        return QJSTATUS_INVALID_PARAMETER;
    }
    QJSTATUS_t status = QJSTATUS_OK;
    Cmd* cmd = request(id, instance, kFidGetOwnerStatus, status);
    if (cmd == nullptr) {
        return status;
    }
    cmd->inData.getOwnerStatus.conversationId = copyText(conversationId);
    if (cmd->inData.getOwnerStatus.conversationId == nullptr) {
        freeCmd(&cmd);
        return QJSTATUS_NO_MEMORY;
    }
    return queue(cmd);
}

QJSTATUS_t QJMSG_SetOwnerStatus(QUENTA_ServiceId id, uint8_t instance, const char* conversationId,
                                const QJMSG_OwnerStatusParams_t* ownerStatus)
{
    MSG_LOG(QJLOG_LEVEL_DEBUG, ">> QJMSG_SetOwnerStatus");
    char lastActivity[21] = {};
    if (ownerStatus == nullptr || ownerStatus->presenceText == nullptr ||
        !formatLastActivity(*ownerStatus, lastActivity)) {
        return QJSTATUS_INVALID_PARAMETER;
    }
    QJSTATUS_t status = QJSTATUS_OK;
    Cmd* cmd = request(id, instance, kFidSetOwnerStatus, status);
    if (cmd == nullptr) {
        return status;
    }
    auto* parms = static_cast<OwnerStatusCopy*>(QJOSAL_Malloc(sizeof(OwnerStatusCopy)));
    if (parms == nullptr) {
        freeCmd(&cmd);
        return QJSTATUS_NO_MEMORY;
    }
    parms->presenceAvailability = ownerStatus->presenceAvailability;
    parms->chatState = static_cast<uint8_t>(ownerStatus->chatState);
    parms->presenceText = copyText(ownerStatus->presenceText);
    parms->lastActivity = copyText(lastActivity);
    parms->conversationId = copyText(conversationId);
    cmd->inData.setOwnerStatus.parms = parms;
    if (parms->presenceText == nullptr || parms->lastActivity == nullptr ||
        (conversationId != nullptr && parms->conversationId == nullptr)) {
        freeCmd(&cmd);
        return QJSTATUS_NO_MEMORY;
    }
    return queue(cmd);
}

} // extern "C"
