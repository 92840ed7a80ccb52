#pragma once

// The message functions of a message service instance (service type QUENTA_SERVICE_MESSAGE): each
// names the phone's MAS instance by its index in the channel (msgInstance) and is handed to the
// message module, whose results, listings, messages and event reports come as events. Another
// service type is refused with QJSTATUS_ERROR.

#include <quenta/qjmessmgr.h>
#include <quenta/qjtypes.h>
#include <quenta/quenta_service.h>

QJ_EXTERN_C_BEGIN

// Ten entries, one per instance of the channel.
QJ_API QJSTATUS_t QUENTA_MessageListInstances(QUENTA_ServiceId id, QJMSG_InstanceReport_t pMsgInstanceReport[10]);
QJ_API QJSTATUS_t QUENTA_MessageGetFolders(QUENTA_ServiceId id, uint8_t msgInstance);
// A path whose leading ".." components go up one level; the separator is the backslash.
QJ_API QJSTATUS_t QUENTA_MessageSetFolder(QUENTA_ServiceId id, uint8_t msgInstance, const char* pFolder,
                                          Boolean goUp);
QJ_API QJSTATUS_t QUENTA_MessageResetFolder(QUENTA_ServiceId id, uint8_t msgInstance);
QJ_API QJSTATUS_t QUENTA_MessageUpdateInbox(QUENTA_ServiceId id, uint8_t msgInstance);
// A message handle is two 64-bit halves, the low one first.
QJ_API QJSTATUS_t QUENTA_MessageSetRead(QUENTA_ServiceId id, uint8_t msgInstance, const uint64_t msgHandle[2]);
QJ_API QJSTATUS_t QUENTA_MessageSetUnread(QUENTA_ServiceId id, uint8_t msgInstance, const uint64_t msgHandle[2]);
QJ_API QJSTATUS_t QUENTA_MessageSetDeleted(QUENTA_ServiceId id, uint8_t msgInstance, const uint64_t msgHandle[2]);
QJ_API QJSTATUS_t QUENTA_MessageSetUndeleted(QUENTA_ServiceId id, uint8_t msgInstance, const uint64_t msgHandle[2]);
QJ_API QJSTATUS_t QUENTA_MessageSetExtendedData(QUENTA_ServiceId id, uint8_t msgInstance,
                                                const uint64_t msgHandle[2], const QJMSG_ExtendedDataPair_t* pairs,
                                                uint8_t count);
// The results record is written when the listing's parameters arrive; it must outlive the request.
QJ_API QJSTATUS_t QUENTA_MessageGetList(QUENTA_ServiceId id, uint8_t msgInstance, const char* folder,
                                        uint16_t maxListCount, uint16_t listStartOffset,
                                        const QJMSG_MessageListFilter_t* filter,
                                        const QJMSG_MessageListResult_t* results);
QJ_API QJSTATUS_t QUENTA_MessageGetConversationList(QUENTA_ServiceId id, uint8_t msgInstance, uint16_t maxListCount,
                                                    uint16_t listStartOffset,
                                                    const QJMSG_ConversationFilter_t* filter,
                                                    const QJMSG_ConversationResult_t* results);
// Flags: bit 0 asks for the attachments.
QJ_API QJSTATUS_t QUENTA_MessageGet(QUENTA_ServiceId id, uint8_t msgInstance, const uint64_t msgHandle[2],
                                    uint32_t flags);
QJ_API QJSTATUS_t QUENTA_MessagePushEx(QUENTA_ServiceId id, uint8_t msgInstance, const QJMSG_PushParams_t* push);
// The older form of the push: no conversation id and no message to forward.
QJ_API QJSTATUS_t QUENTA_MessagePush(QUENTA_ServiceId id, uint8_t msgInstance, const char* folder,
                                     const uint8_t* data, uint32_t dataLength, uint32_t flags, uint64_t* handle);
QJ_API QJSTATUS_t QUENTA_MessageAbort(QUENTA_ServiceId id, uint8_t msgInstance);
QJ_API QJSTATUS_t QUENTA_MessageSetNotificationFilter(QUENTA_ServiceId id, uint8_t msgInstance, uint32_t filter);
QJ_API QJSTATUS_t QUENTA_MessageGetOwnerStatus(QUENTA_ServiceId id, uint8_t msgInstance, const char* conversationId);
QJ_API QJSTATUS_t QUENTA_MessageSetOwnerStatus(QUENTA_ServiceId id, uint8_t msgInstance, const char* conversationId,
                                               const QJMSG_OwnerStatusParams_t* status);

QJ_EXTERN_C_END
