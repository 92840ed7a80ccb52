// The functions of the profile families the library does not implement. Each traces its call,
// refuses before the start, and answers that the profile is not supported for an id of its
// family's type; another type is not the family's service.

#include <quenta/qjmgr.h>
#include <quenta/quenta.h>
#include <quenta/quenta_unsupported.h>

#include "quenta/core/quenta_api_trace.h"

#define FAMILY_TRACE(...) QJLOG_Log(6, ::quenta::kModApi, __FILE__, __func__, __LINE__, __VA_ARGS__)

namespace quenta::api {
namespace {

const char* textOrNull(const char* text)
{
    return text != nullptr ? text : "NULL";
}

void traceFamilyCall(const char* function, QUENTA_ServiceId id)
{
    FAMILY_TRACE(">> %s( id = { id = %d, service = %s })", function, id.id,
                 QUENTAUTILS_QuentaService2String(id.service));
}

// The state, then the family's service type (one of `family`'s bits).
QJSTATUS_t familyAnswer(QUENTA_ServiceId id, uint32_t family)
{
    if (!active()) {
        return QJSTATUS_ERROR;
    }
    if ((id.service & family) == 0 || (id.service & (id.service - 1)) != 0) {
        FAMILY_TRACE("Service not allowed");
        return QJSTATUS_ERROR;
    }
    return QJSTATUS_NOT_SUPPORTED;
}

QJSTATUS_t notSupportedWhenActive()
{
    return active() ? QJSTATUS_NOT_SUPPORTED : QJSTATUS_ERROR;
}

} // namespace
} // namespace quenta::api

using namespace quenta;

extern "C" {

QJSTATUS_t QUENTA_CallGWTransferAudio(QUENTA_ServiceId id, Boolean toHf)
{
    api::traceFamilyCall("QUENTA_CallGWTransferAudio", id);
    FAMILY_TRACE(">> QUENTA_CallGWTransferAudio: toHf = %s", api::boolText(toHf));
    return api::familyAnswer(id, QUENTA_SERVICE_CALL_GW);
}

QJSTATUS_t QUENTA_CallGWVoiceDial(QUENTA_ServiceId id)
{
    api::traceFamilyCall("QUENTA_CallGWVoiceDial", id);
    return api::familyAnswer(id, QUENTA_SERVICE_CALL_GW);
}

QJSTATUS_t QUENTA_CallGWCancelVoiceDial(QUENTA_ServiceId id)
{
    api::traceFamilyCall("QUENTA_CallGWCancelVoiceDial", id);
    return api::familyAnswer(id, QUENTA_SERVICE_CALL_GW);
}

QJSTATUS_t QUENTA_CallGWSetNetworkOperator(QUENTA_ServiceId id, const char* name)
{
    api::traceFamilyCall("QUENTA_CallGWSetNetworkOperator", id);
    FAMILY_TRACE(">> QUENTA_CallGWSetNetworkOperator: name = %s", api::textOrNull(name));
    return api::familyAnswer(id, QUENTA_SERVICE_CALL_GW);
}

QJSTATUS_t QUENTA_CallGWSendRingToneStatus(QUENTA_ServiceId id, uint32_t status)
{
    api::traceFamilyCall("QUENTA_CallGWSendRingToneStatus", id);
    FAMILY_TRACE(">> QUENTA_CallGWSendRingToneStatus: status = %u", status);
    return api::familyAnswer(id, QUENTA_SERVICE_CALL_GW);
}

QJSTATUS_t QUENTA_CallGWReadCallNumber(QUENTA_ServiceId id)
{
    api::traceFamilyCall("QUENTA_CallGWReadCallNumber", id);
    return api::familyAnswer(id, QUENTA_SERVICE_CALL_GW);
}

QJSTATUS_t QUENTA_CallGWAddCurrentCall(QUENTA_ServiceId id, uint32_t callState)
{
    api::traceFamilyCall("QUENTA_CallGWAddCurrentCall", id);
    FAMILY_TRACE(">> QUENTA_CallGWAddCurrentCall: callState = %u", callState);
    return api::familyAnswer(id, QUENTA_SERVICE_CALL_GW);
}

QJSTATUS_t QUENTA_CallGWUpdateCurrentCallsStart(QUENTA_ServiceId id)
{
    api::traceFamilyCall("QUENTA_CallGWUpdateCurrentCallsStart", id);
    return api::familyAnswer(id, QUENTA_SERVICE_CALL_GW);
}

QJSTATUS_t QUENTA_CallGWUpdateCurrentCallsStop(QUENTA_ServiceId id)
{
    api::traceFamilyCall("QUENTA_CallGWUpdateCurrentCallsStop", id);
    return api::familyAnswer(id, QUENTA_SERVICE_CALL_GW);
}

QJSTATUS_t QUENTA_CallGWBatteryLevelChanged(QUENTA_ServiceId id, uint8_t level)
{
    api::traceFamilyCall("QUENTA_CallGWBatteryLevelChanged", id);
    FAMILY_TRACE(">> QUENTA_CallGWBatteryLevelChanged: level = %u", level);
    return api::familyAnswer(id, QUENTA_SERVICE_CALL_GW);
}

QJSTATUS_t QUENTA_CallGWRoamingsStatusChanged(QUENTA_ServiceId id, Boolean roaming)
{
    api::traceFamilyCall("QUENTA_CallGWRoamingsStatusChanged", id);
    FAMILY_TRACE(">> QUENTA_CallGWRoamingsStatusChanged: roaming = %s", api::boolText(roaming));
    return api::familyAnswer(id, QUENTA_SERVICE_CALL_GW);
}

QJSTATUS_t QUENTA_CallGWRegistrationStatusChanged(QUENTA_ServiceId id, Boolean registration)
{
    api::traceFamilyCall("QUENTA_CallGWRegistrationStatusChanged", id);
    FAMILY_TRACE(">> QUENTA_CallGWRegistrationStatusChanged: registration = %s", api::boolText(registration));
    return api::familyAnswer(id, QUENTA_SERVICE_CALL_GW);
}

QJSTATUS_t QUENTA_CallGWSignalStrengthChanged(QUENTA_ServiceId id, uint8_t sigStrength)
{
    api::traceFamilyCall("QUENTA_CallGWSignalStrengthChanged", id);
    FAMILY_TRACE(">> QUENTA_CallGWSignalStrengthChanged: sigStrength = %u", sigStrength);
    return api::familyAnswer(id, QUENTA_SERVICE_CALL_GW);
}

QJSTATUS_t QUENTA_CallGWMicrophoneGainChanged(QUENTA_ServiceId id, uint8_t gain)
{
    api::traceFamilyCall("QUENTA_CallGWMicrophoneGainChanged", id);
    FAMILY_TRACE(">> QUENTA_CallGWMicrophoneGainChanged: gain = %u", gain);
    return api::familyAnswer(id, QUENTA_SERVICE_CALL_GW);
}

QJSTATUS_t QUENTA_CallGWSpeakerVolumeChanged(QUENTA_ServiceId id, uint8_t level)
{
    api::traceFamilyCall("QUENTA_CallGWSpeakerVolumeChanged", id);
    FAMILY_TRACE(">> QUENTA_CallGWSpeakerVolumeChanged: level = %u", level);
    return api::familyAnswer(id, QUENTA_SERVICE_CALL_GW);
}

QJSTATUS_t QUENTA_CallGWAttachNumberToVoiceTag(QUENTA_ServiceId id, const char* number)
{
    api::traceFamilyCall("QUENTA_CallGWAttachNumberToVoiceTag", id);
    FAMILY_TRACE(">> QUENTA_CallGWAttachNumberToVoiceTag: number = %s", api::textOrNull(number));
    return api::familyAnswer(id, QUENTA_SERVICE_CALL_GW);
}

QJSTATUS_t QUENTA_CallGWSetSubscriberNumber(QUENTA_ServiceId id, const char* number)
{
    api::traceFamilyCall("QUENTA_CallGWSetSubscriberNumber", id);
    FAMILY_TRACE(">> QUENTA_CallGWSetSubscriberNumber: number = %s", api::textOrNull(number));
    return api::familyAnswer(id, QUENTA_SERVICE_CALL_GW);
}

QJSTATUS_t QUENTA_CallGWResponse(QUENTA_ServiceId id, uint32_t requestId, Boolean success)
{
    api::traceFamilyCall("QUENTA_CallGWResponse", id);
    FAMILY_TRACE(">> QUENTA_CallGWResponse: requestId = %u", requestId);
    FAMILY_TRACE(">> QUENTA_CallGWResponse: success = %s", api::boolText(success));
    return api::familyAnswer(id, QUENTA_SERVICE_CALL_GW);
}

QJSTATUS_t QUENTA_CallGWExtendedResponse(QUENTA_ServiceId id, uint32_t requestId, const void*)
{
    api::traceFamilyCall("QUENTA_CallGWExtendedResponse", id);
    FAMILY_TRACE(">> QUENTA_CallGWExtendedResponse: requestId = %u", requestId);
    return api::familyAnswer(id, QUENTA_SERVICE_CALL_GW);
}

QJSTATUS_t QUENTA_CalendarListInstances(QUENTA_ServiceId id, void*)
{
    api::traceFamilyCall("QUENTA_CalendarListInstances", id);
    FAMILY_TRACE(">> QUENTA_CalendarListInstances: pCalendarInstanceReport = %s", "<not printed>");
    return api::familyAnswer(id, QUENTA_SERVICE_CALENDAR);
}

QJSTATUS_t QUENTA_CalendarSetStatus(QUENTA_ServiceId id, uint8_t calendarInstance, const char* objectHandle, uint32_t status, uint32_t value)
{
    api::traceFamilyCall("QUENTA_CalendarSetStatus", id);
    FAMILY_TRACE(">> QUENTA_CalendarSetStatus: calendarInstance = %u", calendarInstance);
    FAMILY_TRACE(">> QUENTA_CalendarSetStatus: objectHandle = %s", api::textOrNull(objectHandle));
    FAMILY_TRACE(">> QUENTA_CalendarSetStatus: status = %u", status);
    FAMILY_TRACE(">> QUENTA_CalendarSetStatus: value = %u", value);
    return api::familyAnswer(id, QUENTA_SERVICE_CALENDAR);
}

QJSTATUS_t QUENTA_CalendarDelete(QUENTA_ServiceId id, uint8_t calendarInstance, const char* objectHandle)
{
    api::traceFamilyCall("QUENTA_CalendarDelete", id);
    FAMILY_TRACE(">> QUENTA_CalendarDelete: calendarInstance = %u", calendarInstance);
    FAMILY_TRACE(">> QUENTA_CalendarDelete: objectHandle = %s", api::textOrNull(objectHandle));
    return api::familyAnswer(id, QUENTA_SERVICE_CALENDAR);
}

QJSTATUS_t QUENTA_CalendarGetList(QUENTA_ServiceId id, uint8_t calendarInstance, const void*)
{
    api::traceFamilyCall("QUENTA_CalendarGetList", id);
    FAMILY_TRACE(">> QUENTA_CalendarGetList: calendarInstance = %u", calendarInstance);
    return api::familyAnswer(id, QUENTA_SERVICE_CALENDAR);
}

QJSTATUS_t QUENTA_CalendarGet(QUENTA_ServiceId id, uint8_t calendarInstance, const void*)
{
    api::traceFamilyCall("QUENTA_CalendarGet", id);
    FAMILY_TRACE(">> QUENTA_CalendarGet: calendarInstance = %u", calendarInstance);
    return api::familyAnswer(id, QUENTA_SERVICE_CALENDAR);
}

QJSTATUS_t QUENTA_CalendarPush(QUENTA_ServiceId id, uint8_t calendarInstance, const void*)
{
    api::traceFamilyCall("QUENTA_CalendarPush", id);
    FAMILY_TRACE(">> QUENTA_CalendarPush: calendarInstance = %u", calendarInstance);
    return api::familyAnswer(id, QUENTA_SERVICE_CALENDAR);
}

QJSTATUS_t QUENTA_CalendarForward(QUENTA_ServiceId id, uint8_t calendarInstance, const void*)
{
    api::traceFamilyCall("QUENTA_CalendarForward", id);
    FAMILY_TRACE(">> QUENTA_CalendarForward: calendarInstance = %u", calendarInstance);
    return api::familyAnswer(id, QUENTA_SERVICE_CALENDAR);
}

QJSTATUS_t QUENTA_FileAcceptEx(QUENTA_ServiceId id, int accept)
{
    api::traceFamilyCall("QUENTA_FileAcceptEx", id);
    FAMILY_TRACE(">> QUENTA_FileAcceptEx: accept = %d", accept);
    return api::familyAnswer(id, QUENTA_SERVICE_FILE_SERVER);
}

QJSTATUS_t QUENTA_NetworkConfigure(QUENTA_ServiceId id, const QUENTA_NetworkConfig_t* pConfig)
{
    api::traceFamilyCall("QUENTA_NetworkConfigure", id);
    FAMILY_TRACE(">> QUENTA_NetworkConfigure: pConfig.pDialNumber = %s", pConfig != nullptr ? api::textOrNull(pConfig->pDialNumber) : "NULL");
    FAMILY_TRACE(">> QUENTA_NetworkConfigure: pConfig.pApnString = %s", pConfig != nullptr ? api::textOrNull(pConfig->pApnString) : "NULL");
    return api::familyAnswer(id, QUENTA_SERVICE_NETWORK);
}

QJSTATUS_t QUENTA_HidSendReport(QUENTA_ServiceId id, const void*, uint16_t length)
{
    api::traceFamilyCall("QUENTA_HidSendReport", id);
    FAMILY_TRACE(">> QUENTA_HidSendReport: length = %u", length);
    return api::familyAnswer(id, QUENTA_SERVICE_HID | QUENTA_SERVICE_HID_HOST);
}

QJSTATUS_t QUENTA_HidSendResponse(QUENTA_ServiceId id, const void*, uint16_t length)
{
    api::traceFamilyCall("QUENTA_HidSendResponse", id);
    FAMILY_TRACE(">> QUENTA_HidSendResponse: length = %u", length);
    return api::familyAnswer(id, QUENTA_SERVICE_HID);
}

QJSTATUS_t QUENTA_LeDiscoverServices(QUENTA_ServiceId id)
{
    api::traceFamilyCall("QUENTA_LeDiscoverServices", id);
    return api::familyAnswer(id, QUENTA_SERVICE_LOW_ENERGY);
}

QJSTATUS_t QUENTA_LeGetGattServiceUuid(QUENTA_ServiceId id, const void*, void*)
{
    api::traceFamilyCall("QUENTA_LeGetGattServiceUuid", id);
    return api::familyAnswer(id, QUENTA_SERVICE_LOW_ENERGY);
}

QJSTATUS_t QUENTA_LeGetCharacteristicIdx(QUENTA_ServiceId id, const void*, uint16_t idx, void*)
{
    api::traceFamilyCall("QUENTA_LeGetCharacteristicIdx", id);
    FAMILY_TRACE(">> QUENTA_LeGetCharacteristicIdx: idx = %u", idx);
    return api::familyAnswer(id, QUENTA_SERVICE_LOW_ENERGY);
}

QJSTATUS_t QUENTA_LeGetCharacteristicUuid(QUENTA_ServiceId id, const void*, const void*, void*)
{
    api::traceFamilyCall("QUENTA_LeGetCharacteristicUuid", id);
    return api::familyAnswer(id, QUENTA_SERVICE_LOW_ENERGY);
}

QJSTATUS_t QUENTA_LeGetDescriptorIdx(QUENTA_ServiceId id, const void*, uint16_t idx, void*)
{
    api::traceFamilyCall("QUENTA_LeGetDescriptorIdx", id);
    FAMILY_TRACE(">> QUENTA_LeGetDescriptorIdx: idx = %u", idx);
    return api::familyAnswer(id, QUENTA_SERVICE_LOW_ENERGY);
}

QJSTATUS_t QUENTA_LeGetDescriptorUuid(QUENTA_ServiceId id, const void*, const void*, void*)
{
    api::traceFamilyCall("QUENTA_LeGetDescriptorUuid", id);
    return api::familyAnswer(id, QUENTA_SERVICE_LOW_ENERGY);
}

QJSTATUS_t QUENTA_LeReadCharacteristicValue(QUENTA_ServiceId id, const void*)
{
    api::traceFamilyCall("QUENTA_LeReadCharacteristicValue", id);
    return api::familyAnswer(id, QUENTA_SERVICE_LOW_ENERGY);
}

QJSTATUS_t QUENTA_LeReadCharacteristicLongValue(QUENTA_ServiceId id, const void*)
{
    api::traceFamilyCall("QUENTA_LeReadCharacteristicLongValue", id);
    return api::familyAnswer(id, QUENTA_SERVICE_LOW_ENERGY);
}

QJSTATUS_t QUENTA_LeWriteCharacteristicValue(QUENTA_ServiceId id, const void*, uint16_t length, const void*)
{
    api::traceFamilyCall("QUENTA_LeWriteCharacteristicValue", id);
    FAMILY_TRACE(">> QUENTA_LeWriteCharacteristicValue: length = %u", length);
    return api::familyAnswer(id, QUENTA_SERVICE_LOW_ENERGY);
}

QJSTATUS_t QUENTA_LeWriteCharacteristicLongValue(QUENTA_ServiceId id, const void*, uint16_t length, const void*)
{
    api::traceFamilyCall("QUENTA_LeWriteCharacteristicLongValue", id);
    FAMILY_TRACE(">> QUENTA_LeWriteCharacteristicLongValue: length = %u", length);
    return api::familyAnswer(id, QUENTA_SERVICE_LOW_ENERGY);
}

QJSTATUS_t QUENTA_LeWriteCharacteristicValueReliably(QUENTA_ServiceId id, const void*, uint16_t length, const void*)
{
    api::traceFamilyCall("QUENTA_LeWriteCharacteristicValueReliably", id);
    FAMILY_TRACE(">> QUENTA_LeWriteCharacteristicValueReliably: length = %u", length);
    return api::familyAnswer(id, QUENTA_SERVICE_LOW_ENERGY);
}

QJSTATUS_t QUENTA_LeWriteCharacteristicNotify(QUENTA_ServiceId id, const void*, Boolean enable)
{
    api::traceFamilyCall("QUENTA_LeWriteCharacteristicNotify", id);
    FAMILY_TRACE(">> QUENTA_LeWriteCharacteristicNotify: enable = %s", api::boolText(enable));
    return api::familyAnswer(id, QUENTA_SERVICE_LOW_ENERGY);
}

QJSTATUS_t QUENTA_LeGetMtuSize(QUENTA_ServiceId id, uint16_t*)
{
    api::traceFamilyCall("QUENTA_LeGetMtuSize", id);
    return api::familyAnswer(id, QUENTA_SERVICE_LOW_ENERGY);
}

QJSTATUS_t QUENTA_LeReadDescriptorValue(QUENTA_ServiceId id, const void*)
{
    api::traceFamilyCall("QUENTA_LeReadDescriptorValue", id);
    return api::familyAnswer(id, QUENTA_SERVICE_LOW_ENERGY);
}

QJSTATUS_t QUENTA_LeWriteDescriptorValue(QUENTA_ServiceId id, const void*, uint16_t length, const void*)
{
    api::traceFamilyCall("QUENTA_LeWriteDescriptorValue", id);
    FAMILY_TRACE(">> QUENTA_LeWriteDescriptorValue: length = %u", length);
    return api::familyAnswer(id, QUENTA_SERVICE_LOW_ENERGY);
}

QJSTATUS_t QUENTA_LesIndicate(QUENTA_ServiceId id, uint32_t gattService, uint16_t attributeIndex, uint16_t length, const void*)
{
    api::traceFamilyCall("QUENTA_LesIndicate", id);
    FAMILY_TRACE(">> QUENTA_LesIndicate: gattService = %u", gattService);
    FAMILY_TRACE(">> QUENTA_LesIndicate: attributeIndex = %u", attributeIndex);
    FAMILY_TRACE(">> QUENTA_LesIndicate: length = %u", length);
    return api::familyAnswer(id, QUENTA_SERVICE_LOW_ENERGY_SERVER);
}

QJSTATUS_t QUENTA_LesNotify(QUENTA_ServiceId id, uint32_t gattService, uint16_t attributeIndex, uint16_t length, const void*)
{
    api::traceFamilyCall("QUENTA_LesNotify", id);
    FAMILY_TRACE(">> QUENTA_LesNotify: gattService = %u", gattService);
    FAMILY_TRACE(">> QUENTA_LesNotify: attributeIndex = %u", attributeIndex);
    FAMILY_TRACE(">> QUENTA_LesNotify: length = %u", length);
    return api::familyAnswer(id, QUENTA_SERVICE_LOW_ENERGY_SERVER);
}

QJSTATUS_t QUENTA_LesGetMtuSize(QUENTA_ServiceId id, uint16_t*)
{
    api::traceFamilyCall("QUENTA_LesGetMtuSize", id);
    return api::familyAnswer(id, QUENTA_SERVICE_LOW_ENERGY_SERVER);
}

QJSTATUS_t QUENTA_LesProvideReadValue(QUENTA_ServiceId id, uint32_t gattService, uint16_t attributeIndex, uint16_t length, const void*, uint8_t error)
{
    api::traceFamilyCall("QUENTA_LesProvideReadValue", id);
    FAMILY_TRACE(">> QUENTA_LesProvideReadValue: gattService = %u", gattService);
    FAMILY_TRACE(">> QUENTA_LesProvideReadValue: attributeIndex = %u", attributeIndex);
    FAMILY_TRACE(">> QUENTA_LesProvideReadValue: length = %u", length);
    FAMILY_TRACE(">> QUENTA_LesProvideReadValue: error = %u", error);
    return api::familyAnswer(id, QUENTA_SERVICE_LOW_ENERGY_SERVER);
}

QJSTATUS_t QUENTA_LesConfirmWrite(QUENTA_ServiceId id, uint32_t gattService, uint16_t attributeIndex, uint8_t error)
{
    api::traceFamilyCall("QUENTA_LesConfirmWrite", id);
    FAMILY_TRACE(">> QUENTA_LesConfirmWrite: gattService = %u", gattService);
    FAMILY_TRACE(">> QUENTA_LesConfirmWrite: attributeIndex = %u", attributeIndex);
    FAMILY_TRACE(">> QUENTA_LesConfirmWrite: error = %u", error);
    return api::familyAnswer(id, QUENTA_SERVICE_LOW_ENERGY_SERVER);
}

QJSTATUS_t QUENTA_LesIsNotificationEnabled(QUENTA_ServiceId id, uint32_t, uint16_t, Boolean*)
{
    api::traceFamilyCall("QUENTA_LesIsNotificationEnabled", id);
    return api::familyAnswer(id, QUENTA_SERVICE_LOW_ENERGY_SERVER);
}

QJSTATUS_t QUENTA_LesIsIndicationEnabled(QUENTA_ServiceId id, uint32_t, uint16_t, Boolean*)
{
    api::traceFamilyCall("QUENTA_LesIsIndicationEnabled", id);
    return api::familyAnswer(id, QUENTA_SERVICE_LOW_ENERGY_SERVER);
}

QJSTATUS_t QUENTA_LesGetClientAttributeValue(QUENTA_ServiceId id, uint32_t, uint16_t, void*)
{
    api::traceFamilyCall("QUENTA_LesGetClientAttributeValue", id);
    return api::familyAnswer(id, QUENTA_SERVICE_LOW_ENERGY_SERVER);
}

QJSTATUS_t QUENTA_LesSetClientAttributeValue(QUENTA_ServiceId id, uint32_t, uint16_t, const void*)
{
    api::traceFamilyCall("QUENTA_LesSetClientAttributeValue", id);
    return api::familyAnswer(id, QUENTA_SERVICE_LOW_ENERGY_SERVER);
}

QJSTATUS_t QUENTA_LesGattServiceDefinitionInit(void*)
{
    FAMILY_TRACE(">> QUENTA_LesGattServiceDefinitionInit( ... )");
    return api::notSupportedWhenActive();
}

QJSTATUS_t QUENTA_LesGattServiceCreate(const void*, uint32_t*)
{
    FAMILY_TRACE(">> QUENTA_LesGattServiceCreate( ... )");
    return api::notSupportedWhenActive();
}

QJSTATUS_t QUENTA_LesGattSetAttributeValue(uint32_t gattService, uint16_t attributeIndex, uint16_t, const void*)
{
    FAMILY_TRACE(">> QUENTA_LesGattSetAttributeValue( ... )");
    FAMILY_TRACE(">> QUENTA_LesGattSetAttributeValue: gattService = %u", gattService);
    FAMILY_TRACE(">> QUENTA_LesGattSetAttributeValue: attributeIndex = %u", attributeIndex);
    return api::notSupportedWhenActive();
}

QJSTATUS_t QUENTA_LesGattGetAttributeValue(uint32_t gattService, uint16_t attributeIndex, void*)
{
    FAMILY_TRACE(">> QUENTA_LesGattGetAttributeValue( ... )");
    FAMILY_TRACE(">> QUENTA_LesGattGetAttributeValue: gattService = %u", gattService);
    FAMILY_TRACE(">> QUENTA_LesGattGetAttributeValue: attributeIndex = %u", attributeIndex);
    return api::notSupportedWhenActive();
}

QJSTATUS_t QUENTA_LesGattGetAttributeType(uint32_t gattService, uint16_t attributeIndex, void*)
{
    FAMILY_TRACE(">> QUENTA_LesGattGetAttributeType( ... )");
    FAMILY_TRACE(">> QUENTA_LesGattGetAttributeType: gattService = %u", gattService);
    FAMILY_TRACE(">> QUENTA_LesGattGetAttributeType: attributeIndex = %u", attributeIndex);
    return api::notSupportedWhenActive();
}

QJSTATUS_t QUENTA_LesGattSetServiceUuid(void*, const void*)
{
    FAMILY_TRACE(">> QUENTA_LesGattSetServiceUuid( ... )");
    return api::notSupportedWhenActive();
}

QJSTATUS_t QUENTA_LesGattAddStaticAttribute(void*, const void*)
{
    FAMILY_TRACE(">> QUENTA_LesGattAddStaticAttribute( ... )");
    return api::notSupportedWhenActive();
}

QJSTATUS_t QUENTA_LesGattAddDynamicAttribute(void*, const void*)
{
    FAMILY_TRACE(">> QUENTA_LesGattAddDynamicAttribute( ... )");
    return api::notSupportedWhenActive();
}

QJSTATUS_t QUENTA_LesGattAddCcc(void*, const void*)
{
    FAMILY_TRACE(">> QUENTA_LesGattAddCcc( ... )");
    return api::notSupportedWhenActive();
}

QJSTATUS_t QUENTA_LesStartAdvertising(void)
{
    FAMILY_TRACE(">> QUENTA_LesStartAdvertising( ... )");
    return api::notSupportedWhenActive();
}

QJSTATUS_t QUENTA_LesStopAdvertising(void)
{
    FAMILY_TRACE(">> QUENTA_LesStopAdvertising( ... )");
    return api::notSupportedWhenActive();
}

QJSTATUS_t QUENTA_LesGetAdvertisingParameters(void*)
{
    FAMILY_TRACE(">> QUENTA_LesGetAdvertisingParameters( ... )");
    return api::notSupportedWhenActive();
}

QJSTATUS_t QUENTA_LesSetAdvertisingParameters(const void*)
{
    FAMILY_TRACE(">> QUENTA_LesSetAdvertisingParameters( ... )");
    return api::notSupportedWhenActive();
}

QJSTATUS_t QUENTA_LesAddUuidToAdvertisingData(const void*)
{
    FAMILY_TRACE(">> QUENTA_LesAddUuidToAdvertisingData( ... )");
    return api::notSupportedWhenActive();
}

QJSTATUS_t QUENTA_LesUpdateVendorSpecificAdvertisingData(uint16_t length, const void*)
{
    FAMILY_TRACE(">> QUENTA_LesUpdateVendorSpecificAdvertisingData( ... )");
    FAMILY_TRACE(">> QUENTA_LesUpdateVendorSpecificAdvertisingData: length = %u", length);
    return api::notSupportedWhenActive();
}

QJSTATUS_t QUENTA_LesUpdateServiceAdvertisingData(const void*, uint16_t length, const void*)
{
    FAMILY_TRACE(">> QUENTA_LesUpdateServiceAdvertisingData( ... )");
    FAMILY_TRACE(">> QUENTA_LesUpdateServiceAdvertisingData: length = %u", length);
    return api::notSupportedWhenActive();
}

QJSTATUS_t QUENTA_LeSecSetMaxKeySize(uint8_t keySize)
{
    FAMILY_TRACE(">> QUENTA_LeSecSetMaxKeySize( ... )");
    FAMILY_TRACE(">> QUENTA_LeSecSetMaxKeySize: keySize = %u", keySize);
    return api::notSupportedWhenActive();
}

QJSTATUS_t QUENTA_LeSecSetKeyDistribution(uint32_t local, uint32_t remote)
{
    FAMILY_TRACE(">> QUENTA_LeSecSetKeyDistribution( ... )");
    FAMILY_TRACE(">> QUENTA_LeSecSetKeyDistribution: local = %u", local);
    FAMILY_TRACE(">> QUENTA_LeSecSetKeyDistribution: remote = %u", remote);
    return api::notSupportedWhenActive();
}

QJSTATUS_t QUENTA_FileAccept(QUENTA_ServiceId id, Boolean flag)
{
    if (!api::active()) {
        return QJSTATUS_ERROR;
    }
    return QUENTA_FileAcceptEx(id, flag ? 0 : 1);
}

QJSTATUS_t QUENTA_HidHostGetReport(QUENTA_ServiceId id, uint32_t, uint8_t)
{
    api::traceFamilyCall("QUENTA_HidHostGetReport", id);
    return QJSTATUS_NOT_SUPPORTED;
}

QJSTATUS_t QUENTA_HidSendControl(QUENTA_ServiceId id, int ctrlOperation)
{
    api::traceFamilyCall("QUENTA_HidSendControl", id);
    FAMILY_TRACE(">> QUENTA_HidSendControl: ctrlOperation = %d", ctrlOperation);
    if ((id.service & (QUENTA_SERVICE_HID | QUENTA_SERVICE_HID_HOST)) == 0 || (id.service & (id.service - 1)) != 0) {
        FAMILY_TRACE("Service not allowed");
        return QJSTATUS_ERROR;
    }
    return QJSTATUS_NOT_SUPPORTED;
}

QJSTATUS_t QUENTA_LeGetGattServiceIdx(QUENTA_ServiceId id, uint16_t idx, void*)
{
    // Walking the services index by index traces the first call only at the info level.
    if (idx != 0) {
        QJLOG_Log(8, kModApi, __FILE__, __func__, __LINE__, ">> QUENTA_LeGetGattServiceIdx( id = { id = %d, service = %s }, idx = %u)",
                  id.id, QUENTAUTILS_QuentaService2String(id.service), idx);
    } else {
        FAMILY_TRACE(">> QUENTA_LeGetGattServiceIdx( id = { id = %d, service = %s }, idx = %u)...", id.id,
                     QUENTAUTILS_QuentaService2String(id.service), idx);
    }
    return api::familyAnswer(id, QUENTA_SERVICE_LOW_ENERGY);
}

// The low-energy connection and scan settings.
QJSTATUS_t QUENTA_LeSetConnectionSettings(const void*)
{
    FAMILY_TRACE(">> QUENTA_LeSetConnectionSettings( pLeConnScanSettings = <not printed> )");
    return api::notSupportedWhenActive();
}

QJSTATUS_t QUENTA_LeGetConnectionSettings(void)
{
    FAMILY_TRACE(">> QUENTA_LeGetConnectionSettings()");
    return api::notSupportedWhenActive();
}

QJSTATUS_t QUENTA_UpdateConnectionParams(const bdAddr*, const void*)
{
    return QJSTATUS_NOT_SUPPORTED;
}

QJSTATUS_t QUENTA_LeSetScanSettings(const void*)
{
    return QJSTATUS_NOT_SUPPORTED;
}

QJSTATUS_t QUENTA_LeGetScanSettings(void*)
{
    return QJSTATUS_NOT_SUPPORTED;
}

QJSTATUS_t QUENTA_LeScanStart(const void*)
{
    return QJSTATUS_NOT_SUPPORTED;
}

QJSTATUS_t QUENTA_LeScanStop(void)
{
    return QJSTATUS_NOT_SUPPORTED;
}

void QUENTA_LesSetAdvertMask(uint32_t mask)
{
    FAMILY_TRACE(">> QUENTA_LesSetAdvertMask( mask = %d)", static_cast<int>(mask));
    if (QJMGR_IsStateActive() == FALSE) {
        QJLOG_Log(4, kModApi, __FILE__, __func__, __LINE__, "Function called when not QJMGR is active, return");
    }
}

uint8_t QUENTA_LeSecGetMaxKeySize(void)
{
    if (QJMGR_IsStateActive() == FALSE) {
        QJLOG_Log(4, kModApi, __FILE__, __func__, __LINE__, "Function called when not QJMGR is active, return 0");
    }
    FAMILY_TRACE(">> QUENTA_LeSecGetMaxKeySize()");
    return 0;
}

void QUENTA_TestLesSetLeOnlyMode(Boolean flag)
{
    FAMILY_TRACE(">> QUENTA_TestLesSetLeOnlyMode(%s)", flag ? "true" : "false");
}

} // extern "C"
