#pragma once

// The hands-free call functions of a call service instance (service type QUENTA_SERVICE_CALL):
// each is handed to the call module, whose results come as events with its function ids.
// Another service type is refused with QJSTATUS_ERROR.

#include <quenta/qjtypes.h>
#include <quenta/quenta_service.h>

QJ_EXTERN_C_BEGIN

QJ_API QJSTATUS_t QUENTA_CallAnswer(QUENTA_ServiceId id, Boolean releaseActive);
QJ_API QJSTATUS_t QUENTA_CallDialNumber(QUENTA_ServiceId id, const char* number);
QJ_API QJSTATUS_t QUENTA_CallRedial(QUENTA_ServiceId id);
QJ_API QJSTATUS_t QUENTA_CallMemoryDial(QUENTA_ServiceId id, const char* memoryLocation);
QJ_API QJSTATUS_t QUENTA_CallVoiceDial(QUENTA_ServiceId id, uint8_t timeout);
QJ_API QJSTATUS_t QUENTA_CallCancelVoiceDial(QUENTA_ServiceId id);
QJ_API QJSTATUS_t QUENTA_CallHangup(QUENTA_ServiceId id, uint8_t callId);
QJ_API QJSTATUS_t QUENTA_CallReject(QUENTA_ServiceId id);
QJ_API QJSTATUS_t QUENTA_CallHangupAll(QUENTA_ServiceId id);
QJ_API QJSTATUS_t QUENTA_CallDtmf(QUENTA_ServiceId id, const char* number, uint16_t delayMs);
QJ_API QJSTATUS_t QUENTA_CallCancelDtmf(QUENTA_ServiceId id);
QJ_API QJSTATUS_t QUENTA_CallSwitch(QUENTA_ServiceId id, uint8_t callId);
QJ_API QJSTATUS_t QUENTA_CallConference(QUENTA_ServiceId id);
// The call's audio to the head unit (toHf TRUE) or to the phone.
QJ_API QJSTATUS_t QUENTA_CallTransferAudio(QUENTA_ServiceId id, Boolean toHf);
QJ_API QJSTATUS_t QUENTA_CallAuthorizeAudio(QUENTA_ServiceId id, Boolean accept);
QJ_API QJSTATUS_t QUENTA_CallVolume(QUENTA_ServiceId id, uint8_t volume, Boolean speaker);
QJ_API QJSTATUS_t QUENTA_CallRequest(QUENTA_ServiceId id, int requestType, void* requestParam);
// The call module's records of the calls: copied into the caller's record.
QJ_API QJSTATUS_t QUENTA_CallReadCallList(QUENTA_ServiceId id, void* pCallList);
QJ_API QJSTATUS_t QUENTA_CallReadCallInfo(QUENTA_ServiceId id, uint8_t callId, void* pCallInfo);
QJ_API QJSTATUS_t QUENTA_CallSendIndicatorValue(QUENTA_ServiceId id, int indicator, uint16_t value);
// Response and hold is not supported.
QJ_API QJSTATUS_t QUENTA_CallResponseAndHold(QUENTA_ServiceId id, int action);

QJ_EXTERN_C_END
