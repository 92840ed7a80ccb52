// The API's message functions: each traces its call, is refused before the start-up event and for
// an id that is no message service, and hands the call with its arguments unchanged to the message
// module. Handles, records and message data are never traced.

#include <quenta/quenta.h>
#include <quenta/quenta_message.h>

#include "quenta/api/quenta_api_trace.h"

namespace quenta::api {
namespace {

#define API_TRACE(level, ...) QJLOG_Log((level), kModApi, __FILE__, __func__, __LINE__, __VA_ARGS__)
#define ID_FMT "id = { id = %d, service = %s }"
#define ID_ARGS(id) (id).id, QUENTAUTILS_QuentaService2String((id).service)

bool messageService(QUENTA_ServiceId id)
{
    return serviceOfType(id, QUENTA_SERVICE_MESSAGE);
}

// The four status changes differ only in the status value they pass.
QJSTATUS_t setStatus(const char* name, QUENTA_ServiceId id, uint8_t msgInstance, const uint64_t msgHandle[2],
                     uint32_t status)
{
    API_TRACE(QJLOG_LEVEL_INFO, ">> %s( " ID_FMT ", msgInstance = %d, msgHandle = <not printed> )", name, ID_ARGS(id),
              msgInstance);
    return messageService(id) ? QJMSG_SetStatus(id, msgInstance, msgHandle, status) : QJSTATUS_ERROR;
}

} // namespace
} // namespace quenta::api

using namespace quenta;
using quenta::api::messageService;

extern "C" {

QJSTATUS_t QUENTA_MessageListInstances(QUENTA_ServiceId id, QJMSG_InstanceReport_t pMsgInstanceReport[10])
{
    API_TRACE(QJLOG_LEVEL_INFO, ">> QUENTA_MessageListInstances( " ID_FMT ", pMsgInstanceReport = <not printed> )",
              ID_ARGS(id));
    return messageService(id) ? QJMSG_ListInstances(id, pMsgInstanceReport) : QJSTATUS_ERROR;
}

QJSTATUS_t QUENTA_MessageGetFolders(QUENTA_ServiceId id, uint8_t msgInstance)
{
    API_TRACE(QJLOG_LEVEL_INFO, ">> QUENTA_MessageGetFolders( " ID_FMT ", msgInstance = %d )", ID_ARGS(id),
              msgInstance);
    return messageService(id) ? QJMSG_MessageGetFolders(id, msgInstance) : QJSTATUS_ERROR;
}

QJSTATUS_t QUENTA_MessageSetFolder(QUENTA_ServiceId id, uint8_t msgInstance, const char* pFolder, Boolean goUp)
{
    API_TRACE(QJLOG_LEVEL_INFO,
              ">> QUENTA_MessageSetFolder( " ID_FMT ", msgInstance = %d, pFolder = %s%s%s, goUp = %s )", ID_ARGS(id),
              msgInstance, pFolder != nullptr ? "\"" : "", pFolder != nullptr ? pFolder : "NULL",
              pFolder != nullptr ? "\"" : "", api::boolText(goUp));
    return messageService(id) ? QJMSG_MessageSetFolder(id, msgInstance, pFolder, goUp) : QJSTATUS_ERROR;
}

QJSTATUS_t QUENTA_MessageResetFolder(QUENTA_ServiceId id, uint8_t msgInstance)
{
    API_TRACE(QJLOG_LEVEL_INFO, ">> QUENTA_MessageResetFolder( " ID_FMT ", msgInstance = %d )", ID_ARGS(id),
              msgInstance);
    return messageService(id) ? QJMSG_MessageResetFolder(id, msgInstance) : QJSTATUS_ERROR;
}

QJSTATUS_t QUENTA_MessageUpdateInbox(QUENTA_ServiceId id, uint8_t msgInstance)
{
    API_TRACE(QJLOG_LEVEL_INFO, ">> QUENTA_MessageUpdateInbox( " ID_FMT ", msgInstance = %d )", ID_ARGS(id),
              msgInstance);
    return messageService(id) ? QJMSG_UpdateInbox(id, msgInstance) : QJSTATUS_ERROR;
}

QJSTATUS_t QUENTA_MessageSetRead(QUENTA_ServiceId id, uint8_t msgInstance, const uint64_t msgHandle[2])
{
    return api::setStatus("QUENTA_MessageSetRead", id, msgInstance, msgHandle, QJMSG_STATUS_READ);
}

QJSTATUS_t QUENTA_MessageSetUnread(QUENTA_ServiceId id, uint8_t msgInstance, const uint64_t msgHandle[2])
{
    return api::setStatus("QUENTA_MessageSetUnread", id, msgInstance, msgHandle, QJMSG_STATUS_UNREAD);
}

QJSTATUS_t QUENTA_MessageSetDeleted(QUENTA_ServiceId id, uint8_t msgInstance, const uint64_t msgHandle[2])
{
    return api::setStatus("QUENTA_MessageSetDeleted", id, msgInstance, msgHandle, QJMSG_STATUS_DELETED);
}

QJSTATUS_t QUENTA_MessageSetUndeleted(QUENTA_ServiceId id, uint8_t msgInstance, const uint64_t msgHandle[2])
{
    return api::setStatus("QUENTA_MessageSetUndeleted", id, msgInstance, msgHandle, QJMSG_STATUS_UNDELETED);
}

QJSTATUS_t QUENTA_MessageSetExtendedData(QUENTA_ServiceId id, uint8_t msgInstance, const uint64_t msgHandle[2],
                                         const QJMSG_ExtendedDataPair_t* pairs, uint8_t count)
{
    API_TRACE(QJLOG_LEVEL_INFO,
              ">> QUENTA_MessageSetExtendedData( " ID_FMT ", msgInstance = %d, <other params not printed> )",
              ID_ARGS(id), msgInstance);
    return messageService(id) ? QJMSG_SetExtendedData(id, msgInstance, msgHandle, pairs, count) : QJSTATUS_ERROR;
}

QJSTATUS_t QUENTA_MessageGetList(QUENTA_ServiceId id, uint8_t msgInstance, const char* folder, uint16_t maxListCount,
                                 uint16_t listStartOffset, const QJMSG_MessageListFilter_t* filter,
                                 const QJMSG_MessageListResult_t* results)
{
    API_TRACE(QJLOG_LEVEL_INFO,
              ">> QUENTA_MessageGetList( " ID_FMT ", msgInstance = %d, * <other params not printed> * )", ID_ARGS(id),
              msgInstance);
    return messageService(id)
               ? QJMSG_GetList(id, msgInstance, folder, maxListCount, listStartOffset, filter, results)
               : QJSTATUS_ERROR;
}

QJSTATUS_t QUENTA_MessageGetConversationList(QUENTA_ServiceId id, uint8_t msgInstance, uint16_t maxListCount,
                                             uint16_t listStartOffset, const QJMSG_ConversationFilter_t* filter,
                                             const QJMSG_ConversationResult_t* results)
{
    API_TRACE(QJLOG_LEVEL_INFO,
              ">> QUENTA_MessageGetConversationList( " ID_FMT ", msgInstance = %d, * <other params not printed> * )",
              ID_ARGS(id), msgInstance);
    return messageService(id)
               ? QJMSG_GetConversationList(id, msgInstance, maxListCount, listStartOffset, filter, results)
               : QJSTATUS_ERROR;
}

QJSTATUS_t QUENTA_MessageGet(QUENTA_ServiceId id, uint8_t msgInstance, const uint64_t msgHandle[2], uint32_t flags)
{
    API_TRACE(QJLOG_LEVEL_INFO, ">> QUENTA_MessageGet( " ID_FMT ", msgInstance = %d, * <other params not printed> * )",
              ID_ARGS(id), msgInstance);
    return messageService(id) ? QJMSG_Get(id, msgInstance, msgHandle, flags) : QJSTATUS_ERROR;
}

QJSTATUS_t QUENTA_MessagePushEx(QUENTA_ServiceId id, uint8_t msgInstance, const QJMSG_PushParams_t* push)
{
    API_TRACE(QJLOG_LEVEL_INFO, ">> QUENTA_MessagePushEx( " ID_FMT ", msgInstance = %d, push = <not printed> )",
              ID_ARGS(id), msgInstance);
    return messageService(id) ? QJMSG_Push(id, msgInstance, push) : QJSTATUS_ERROR;
}

QJSTATUS_t QUENTA_MessagePush(QUENTA_ServiceId id, uint8_t msgInstance, const char* folder, const uint8_t* data,
                              uint32_t dataLength, uint32_t flags, uint64_t* handle)
{
    const QJMSG_PushParams_t push{folder, data, dataLength, flags, handle, nullptr, nullptr};
    return QUENTA_MessagePushEx(id, msgInstance, &push);
}

QJSTATUS_t QUENTA_MessageAbort(QUENTA_ServiceId id, uint8_t msgInstance)
{
    API_TRACE(QJLOG_LEVEL_INFO, ">> QUENTA_MessageAbort( " ID_FMT ", msgInstance = %d )", ID_ARGS(id), msgInstance);
    return messageService(id) ? QJMSG_Abort(id, msgInstance) : QJSTATUS_ERROR;
}

QJSTATUS_t QUENTA_MessageSetNotificationFilter(QUENTA_ServiceId id, uint8_t msgInstance, uint32_t filter)
{
    API_TRACE(QJLOG_LEVEL_INFO,
              ">> QUENTA_MessageSetNotificationFilter( " ID_FMT ", msgInstance = %d, filter = 0x%04X )", ID_ARGS(id),
              msgInstance, filter);
    return messageService(id) ? QJMSG_SetNotificationFilter(id, msgInstance, filter) : QJSTATUS_ERROR;
}

QJSTATUS_t QUENTA_MessageGetOwnerStatus(QUENTA_ServiceId id, uint8_t msgInstance, const char* conversationId)
{
    API_TRACE(QJLOG_LEVEL_INFO, ">> QUENTA_MessageGetOwnerStatus( " ID_FMT ", msgInstance = %d, conversationId = %s )",
              ID_ARGS(id), msgInstance, conversationId != nullptr ? conversationId : "NULL");
    return messageService(id) ? QJMSG_GetOwnerStatus(id, msgInstance, conversationId) : QJSTATUS_ERROR;
}

QJSTATUS_t QUENTA_MessageSetOwnerStatus(QUENTA_ServiceId id, uint8_t msgInstance, const char* conversationId,
                                        const QJMSG_OwnerStatusParams_t* status)
{
    API_TRACE(QJLOG_LEVEL_INFO,
              ">> QUENTA_MessageSetOwnerStatus( " ID_FMT
              ", msgInstance = %d, conversationId = %s, status = <not printed> )",
              ID_ARGS(id), msgInstance, conversationId != nullptr ? conversationId : "NULL");
    return messageService(id) ? QJMSG_SetOwnerStatus(id, msgInstance, conversationId, status) : QJSTATUS_ERROR;
}

} // extern "C"
