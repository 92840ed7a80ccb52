// The functions of the profile families the library does not implement. Each traces its call,
// refuses before the start, and answers that the profile is not supported for an id of its
// family's type; another type is not the family's service.

#include <quenta/qjmgr.h>
#include <quenta/quenta.h>
#include <quenta/quenta_unsupported.h>

#include "quenta/api/quenta_api_trace.h"

#include <cstdint>
#include <initializer_list>

#define FAMILY_TRACE(...) QJLOG_Log(QJLOG_LEVEL_INFO, ::quenta::kModApi, __FILE__, __func__, __LINE__, __VA_ARGS__)
// A trace line in the name of the API function that the shared path runs for.
#define FAMILY_TRACE_OF(function, ...)                                                                                 \
    QJLOG_Log(QJLOG_LEVEL_INFO, ::quenta::kModApi, __FILE__, function, __LINE__, __VA_ARGS__)

namespace quenta::api {
namespace {

// One argument of a call's trace, ">> <function>: <name> = <value>": a number as the function
// takes it, or a text (a missing one "NULL").
struct TracedArgument {
    enum class Kind { Unsigned, Signed, Text };

    TracedArgument(const char* argumentName, uint32_t value) : name(argumentName), kind(Kind::Unsigned), number(value)
    {
    }
    TracedArgument(const char* argumentName, int value) : name(argumentName), kind(Kind::Signed), number(value) {}
    TracedArgument(const char* argumentName, const char* value)
        : name(argumentName), kind(Kind::Text), text(value != nullptr ? value : "NULL")
    {
    }

    const char* name;
    Kind kind;
    int64_t number = 0;
    const char* text = nullptr;
};

using TracedArguments = std::initializer_list<TracedArgument>;

void traceArguments(const char* function, TracedArguments arguments)
{
    for (const TracedArgument& argument : arguments) {
        switch (argument.kind) {
        case TracedArgument::Kind::Unsigned:
            FAMILY_TRACE_OF(function, ">> %s: %s = %u", function, argument.name,
                            static_cast<uint32_t>(argument.number));
            break;
        case TracedArgument::Kind::Signed:
            FAMILY_TRACE_OF(function, ">> %s: %s = %d", function, argument.name, static_cast<int>(argument.number));
            break;
        case TracedArgument::Kind::Text:
            FAMILY_TRACE_OF(function, ">> %s: %s = %s", function, argument.name, argument.text);
            break;
        }
    }
}

// An id of the family's service type (one of `family`'s bits, a single one).
bool ofFamily(QUENTA_ServiceId id, uint32_t family)
{
    if ((id.service & family) == 0 || (id.service & (id.service - 1)) != 0) {
        FAMILY_TRACE("Service not allowed");
        return false;
    }
    return true;
}

void traceFamilyCall(const char* function, QUENTA_ServiceId id)
{
    FAMILY_TRACE_OF(function, ">> %s( id = { id = %d, service = %s })", function, id.id,
                    QUENTAUTILS_QuentaService2String(id.service));
}

// The state, then the family's service type.
QJSTATUS_t familyAnswer(QUENTA_ServiceId id, uint32_t family)
{
    if (!active()) {
        return QJSTATUS_ERROR;
    }
    return ofFamily(id, family) ? QJSTATUS_NOT_SUPPORTED : QJSTATUS_ERROR;
}

// A function of a family the library does not implement: its call traced, then refused before
// the start and for an id of another type, not supported for one of its family's.
QJSTATUS_t familyCall(const char* function, QUENTA_ServiceId id, uint32_t family, TracedArguments arguments = {})
{
    traceFamilyCall(function, id);
    traceArguments(function, arguments);
    return familyAnswer(id, family);
}

QJSTATUS_t notSupportedWhenActive()
{
    return active() ? QJSTATUS_NOT_SUPPORTED : QJSTATUS_ERROR;
}

// Such a function that takes no service id: refused before the start, not supported after it.
QJSTATUS_t idlessCall(const char* function, TracedArguments arguments = {})
{
    FAMILY_TRACE_OF(function, ">> %s( ... )", function);
    traceArguments(function, arguments);
    return notSupportedWhenActive();
}

} // namespace
} // namespace quenta::api

using namespace quenta;

extern "C" {

QJSTATUS_t QUENTA_CallGWTransferAudio(QUENTA_ServiceId id, Boolean toHf)
{
    return api::familyCall(__func__, id, QUENTA_SERVICE_CALL_GW, {{"toHf", api::boolText(toHf)}});
}

QJSTATUS_t QUENTA_CallGWVoiceDial(QUENTA_ServiceId id)
{
    return api::familyCall(__func__, id, QUENTA_SERVICE_CALL_GW);
}

QJSTATUS_t QUENTA_CallGWCancelVoiceDial(QUENTA_ServiceId id)
{
    return api::familyCall(__func__, id, QUENTA_SERVICE_CALL_GW);
}

QJSTATUS_t QUENTA_CallGWSetNetworkOperator(QUENTA_ServiceId id, const char* name)
{
    return api::familyCall(__func__, id, QUENTA_SERVICE_CALL_GW, {{"name", name}});
}

QJSTATUS_t QUENTA_CallGWSendRingToneStatus(QUENTA_ServiceId id, uint32_t status)
{
    return api::familyCall(__func__, id, QUENTA_SERVICE_CALL_GW, {{"status", status}});
}

QJSTATUS_t QUENTA_CallGWReadCallNumber(QUENTA_ServiceId id)
{
    return api::familyCall(__func__, id, QUENTA_SERVICE_CALL_GW);
}

QJSTATUS_t QUENTA_CallGWAddCurrentCall(QUENTA_ServiceId id, uint32_t callState)
{
    return api::familyCall(__func__, id, QUENTA_SERVICE_CALL_GW, {{"callState", callState}});
}

QJSTATUS_t QUENTA_CallGWUpdateCurrentCallsStart(QUENTA_ServiceId id)
{
    return api::familyCall(__func__, id, QUENTA_SERVICE_CALL_GW);
}

QJSTATUS_t QUENTA_CallGWUpdateCurrentCallsStop(QUENTA_ServiceId id)
{
    return api::familyCall(__func__, id, QUENTA_SERVICE_CALL_GW);
}

QJSTATUS_t QUENTA_CallGWBatteryLevelChanged(QUENTA_ServiceId id, uint8_t level)
{
    return api::familyCall(__func__, id, QUENTA_SERVICE_CALL_GW, {{"level", level}});
}

QJSTATUS_t QUENTA_CallGWRoamingsStatusChanged(QUENTA_ServiceId id, Boolean roaming)
{
    return api::familyCall(__func__, id, QUENTA_SERVICE_CALL_GW, {{"roaming", api::boolText(roaming)}});
}

QJSTATUS_t QUENTA_CallGWRegistrationStatusChanged(QUENTA_ServiceId id, Boolean registration)
{
    return api::familyCall(__func__, id, QUENTA_SERVICE_CALL_GW, {{"registration", api::boolText(registration)}});
}

QJSTATUS_t QUENTA_CallGWSignalStrengthChanged(QUENTA_ServiceId id, uint8_t sigStrength)
{
    return api::familyCall(__func__, id, QUENTA_SERVICE_CALL_GW, {{"sigStrength", sigStrength}});
}

QJSTATUS_t QUENTA_CallGWMicrophoneGainChanged(QUENTA_ServiceId id, uint8_t gain)
{
    return api::familyCall(__func__, id, QUENTA_SERVICE_CALL_GW, {{"gain", gain}});
}

QJSTATUS_t QUENTA_CallGWSpeakerVolumeChanged(QUENTA_ServiceId id, uint8_t level)
{
    return api::familyCall(__func__, id, QUENTA_SERVICE_CALL_GW, {{"level", level}});
}

QJSTATUS_t QUENTA_CallGWAttachNumberToVoiceTag(QUENTA_ServiceId id, const char* number)
{
    return api::familyCall(__func__, id, QUENTA_SERVICE_CALL_GW, {{"number", number}});
}

QJSTATUS_t QUENTA_CallGWSetSubscriberNumber(QUENTA_ServiceId id, const char* number)
{
    return api::familyCall(__func__, id, QUENTA_SERVICE_CALL_GW, {{"number", number}});
}

QJSTATUS_t QUENTA_CallGWResponse(QUENTA_ServiceId id, uint32_t requestId, Boolean success)
{
    return api::familyCall(__func__, id, QUENTA_SERVICE_CALL_GW,
                           {{"requestId", requestId}, {"success", api::boolText(success)}});
}

QJSTATUS_t QUENTA_CallGWExtendedResponse(QUENTA_ServiceId id, uint32_t requestId, const void*)
{
    return api::familyCall(__func__, id, QUENTA_SERVICE_CALL_GW, {{"requestId", requestId}});
}

QJSTATUS_t QUENTA_CalendarListInstances(QUENTA_ServiceId id, void*)
{
    return api::familyCall(__func__, id, QUENTA_SERVICE_CALENDAR, {{"pCalendarInstanceReport", "<not printed>"}});
}

QJSTATUS_t QUENTA_CalendarSetStatus(QUENTA_ServiceId id, uint8_t calendarInstance, const char* objectHandle, uint32_t status, uint32_t value)
{
    return api::familyCall(__func__, id, QUENTA_SERVICE_CALENDAR,
                           {{"calendarInstance", calendarInstance},
                            {"objectHandle", objectHandle},
                            {"status", status},
                            {"value", value}});
}

QJSTATUS_t QUENTA_CalendarDelete(QUENTA_ServiceId id, uint8_t calendarInstance, const char* objectHandle)
{
    return api::familyCall(__func__, id, QUENTA_SERVICE_CALENDAR,
                           {{"calendarInstance", calendarInstance}, {"objectHandle", objectHandle}});
}

QJSTATUS_t QUENTA_CalendarGetList(QUENTA_ServiceId id, uint8_t calendarInstance, const void*)
{
    return api::familyCall(__func__, id, QUENTA_SERVICE_CALENDAR, {{"calendarInstance", calendarInstance}});
}

QJSTATUS_t QUENTA_CalendarGet(QUENTA_ServiceId id, uint8_t calendarInstance, const void*)
{
    return api::familyCall(__func__, id, QUENTA_SERVICE_CALENDAR, {{"calendarInstance", calendarInstance}});
}

QJSTATUS_t QUENTA_CalendarPush(QUENTA_ServiceId id, uint8_t calendarInstance, const void*)
{
    return api::familyCall(__func__, id, QUENTA_SERVICE_CALENDAR, {{"calendarInstance", calendarInstance}});
}

QJSTATUS_t QUENTA_CalendarForward(QUENTA_ServiceId id, uint8_t calendarInstance, const void*)
{
    return api::familyCall(__func__, id, QUENTA_SERVICE_CALENDAR, {{"calendarInstance", calendarInstance}});
}

QJSTATUS_t QUENTA_FileAcceptEx(QUENTA_ServiceId id, int accept)
{
    return api::familyCall(__func__, id, QUENTA_SERVICE_FILE_SERVER, {{"accept", accept}});
}

QJSTATUS_t QUENTA_NetworkConfigure(QUENTA_ServiceId id, const QUENTA_NetworkConfig_t* pConfig)
{
    return api::familyCall(__func__, id, QUENTA_SERVICE_NETWORK,
                           {{"pConfig.pDialNumber", pConfig != nullptr ? pConfig->pDialNumber : nullptr},
                            {"pConfig.pApnString", pConfig != nullptr ? pConfig->pApnString : nullptr}});
}

QJSTATUS_t QUENTA_HidSendReport(QUENTA_ServiceId id, const void*, uint16_t length)
{
    return api::familyCall(__func__, id, QUENTA_SERVICE_HID | QUENTA_SERVICE_HID_HOST, {{"length", length}});
}

QJSTATUS_t QUENTA_HidSendResponse(QUENTA_ServiceId id, const void*, uint16_t length)
{
    return api::familyCall(__func__, id, QUENTA_SERVICE_HID, {{"length", length}});
}

QJSTATUS_t QUENTA_LeDiscoverServices(QUENTA_ServiceId id)
{
    return api::familyCall(__func__, id, QUENTA_SERVICE_LOW_ENERGY);
}

QJSTATUS_t QUENTA_LeGetGattServiceUuid(QUENTA_ServiceId id, const void*, void*)
{
    return api::familyCall(__func__, id, QUENTA_SERVICE_LOW_ENERGY);
}

QJSTATUS_t QUENTA_LeGetCharacteristicIdx(QUENTA_ServiceId id, const void*, uint16_t idx, void*)
{
    return api::familyCall(__func__, id, QUENTA_SERVICE_LOW_ENERGY, {{"idx", idx}});
}

QJSTATUS_t QUENTA_LeGetCharacteristicUuid(QUENTA_ServiceId id, const void*, const void*, void*)
{
    return api::familyCall(__func__, id, QUENTA_SERVICE_LOW_ENERGY);
}

QJSTATUS_t QUENTA_LeGetDescriptorIdx(QUENTA_ServiceId id, const void*, uint16_t idx, void*)
{
    return api::familyCall(__func__, id, QUENTA_SERVICE_LOW_ENERGY, {{"idx", idx}});
}

QJSTATUS_t QUENTA_LeGetDescriptorUuid(QUENTA_ServiceId id, const void*, const void*, void*)
{
    return api::familyCall(__func__, id, QUENTA_SERVICE_LOW_ENERGY);
}

QJSTATUS_t QUENTA_LeReadCharacteristicValue(QUENTA_ServiceId id, const void*)
{
    return api::familyCall(__func__, id, QUENTA_SERVICE_LOW_ENERGY);
}

QJSTATUS_t QUENTA_LeReadCharacteristicLongValue(QUENTA_ServiceId id, const void*)
{
    return api::familyCall(__func__, id, QUENTA_SERVICE_LOW_ENERGY);
}

QJSTATUS_t QUENTA_LeWriteCharacteristicValue(QUENTA_ServiceId id, const void*, uint16_t length, const void*)
{
    return api::familyCall(__func__, id, QUENTA_SERVICE_LOW_ENERGY, {{"length", length}});
}

QJSTATUS_t QUENTA_LeWriteCharacteristicLongValue(QUENTA_ServiceId id, const void*, uint16_t length, const void*)
{
    return api::familyCall(__func__, id, QUENTA_SERVICE_LOW_ENERGY, {{"length", length}});
}

QJSTATUS_t QUENTA_LeWriteCharacteristicValueReliably(QUENTA_ServiceId id, const void*, uint16_t length, const void*)
{
    return api::familyCall(__func__, id, QUENTA_SERVICE_LOW_ENERGY, {{"length", length}});
}

QJSTATUS_t QUENTA_LeWriteCharacteristicNotify(QUENTA_ServiceId id, const void*, Boolean enable)
{
    return api::familyCall(__func__, id, QUENTA_SERVICE_LOW_ENERGY, {{"enable", api::boolText(enable)}});
}

QJSTATUS_t QUENTA_LeGetMtuSize(QUENTA_ServiceId id, uint16_t*)
{
    return api::familyCall(__func__, id, QUENTA_SERVICE_LOW_ENERGY);
}

QJSTATUS_t QUENTA_LeReadDescriptorValue(QUENTA_ServiceId id, const void*)
{
    return api::familyCall(__func__, id, QUENTA_SERVICE_LOW_ENERGY);
}

QJSTATUS_t QUENTA_LeWriteDescriptorValue(QUENTA_ServiceId id, const void*, uint16_t length, const void*)
{
    return api::familyCall(__func__, id, QUENTA_SERVICE_LOW_ENERGY, {{"length", length}});
}

QJSTATUS_t QUENTA_LesIndicate(QUENTA_ServiceId id, uint32_t gattService, uint16_t attributeIndex, uint16_t length, const void*)
{
    return api::familyCall(__func__, id, QUENTA_SERVICE_LOW_ENERGY_SERVER,
                           {{"gattService", gattService}, {"attributeIndex", attributeIndex}, {"length", length}});
}

QJSTATUS_t QUENTA_LesNotify(QUENTA_ServiceId id, uint32_t gattService, uint16_t attributeIndex, uint16_t length, const void*)
{
    return api::familyCall(__func__, id, QUENTA_SERVICE_LOW_ENERGY_SERVER,
                           {{"gattService", gattService}, {"attributeIndex", attributeIndex}, {"length", length}});
}

QJSTATUS_t QUENTA_LesGetMtuSize(QUENTA_ServiceId id, uint16_t*)
{
    return api::familyCall(__func__, id, QUENTA_SERVICE_LOW_ENERGY_SERVER);
}

QJSTATUS_t QUENTA_LesProvideReadValue(QUENTA_ServiceId id, uint32_t gattService, uint16_t attributeIndex, uint16_t length, const void*, uint8_t error)
{
    return api::familyCall(__func__, id, QUENTA_SERVICE_LOW_ENERGY_SERVER,
                           {{"gattService", gattService},
                            {"attributeIndex", attributeIndex},
                            {"length", length},
                            {"error", error}});
}

QJSTATUS_t QUENTA_LesConfirmWrite(QUENTA_ServiceId id, uint32_t gattService, uint16_t attributeIndex, uint8_t error)
{
    return api::familyCall(__func__, id, QUENTA_SERVICE_LOW_ENERGY_SERVER,
                           {{"gattService", gattService}, {"attributeIndex", attributeIndex}, {"error", error}});
}

QJSTATUS_t QUENTA_LesIsNotificationEnabled(QUENTA_ServiceId id, uint32_t, uint16_t, Boolean*)
{
    return api::familyCall(__func__, id, QUENTA_SERVICE_LOW_ENERGY_SERVER);
}

QJSTATUS_t QUENTA_LesIsIndicationEnabled(QUENTA_ServiceId id, uint32_t, uint16_t, Boolean*)
{
    return api::familyCall(__func__, id, QUENTA_SERVICE_LOW_ENERGY_SERVER);
}

QJSTATUS_t QUENTA_LesGetClientAttributeValue(QUENTA_ServiceId id, uint32_t, uint16_t, void*)
{
    return api::familyCall(__func__, id, QUENTA_SERVICE_LOW_ENERGY_SERVER);
}

QJSTATUS_t QUENTA_LesSetClientAttributeValue(QUENTA_ServiceId id, uint32_t, uint16_t, const void*)
{
    return api::familyCall(__func__, id, QUENTA_SERVICE_LOW_ENERGY_SERVER);
}

QJSTATUS_t QUENTA_LesGattServiceDefinitionInit(void*)
{
    return api::idlessCall(__func__);
}

QJSTATUS_t QUENTA_LesGattServiceCreate(const void*, uint32_t*)
{
    return api::idlessCall(__func__);
}

QJSTATUS_t QUENTA_LesGattSetAttributeValue(uint32_t gattService, uint16_t attributeIndex, uint16_t, const void*)
{
    return api::idlessCall(__func__, {{"gattService", gattService}, {"attributeIndex", attributeIndex}});
}

QJSTATUS_t QUENTA_LesGattGetAttributeValue(uint32_t gattService, uint16_t attributeIndex, void*)
{
    return api::idlessCall(__func__, {{"gattService", gattService}, {"attributeIndex", attributeIndex}});
}

QJSTATUS_t QUENTA_LesGattGetAttributeType(uint32_t gattService, uint16_t attributeIndex, void*)
{
    return api::idlessCall(__func__, {{"gattService", gattService}, {"attributeIndex", attributeIndex}});
}

QJSTATUS_t QUENTA_LesGattSetServiceUuid(void*, const void*)
{
    return api::idlessCall(__func__);
}

QJSTATUS_t QUENTA_LesGattAddStaticAttribute(void*, const void*)
{
    return api::idlessCall(__func__);
}

QJSTATUS_t QUENTA_LesGattAddDynamicAttribute(void*, const void*)
{
    return api::idlessCall(__func__);
}

QJSTATUS_t QUENTA_LesGattAddCcc(void*, const void*)
{
    return api::idlessCall(__func__);
}

QJSTATUS_t QUENTA_LesStartAdvertising(void)
{
    return api::idlessCall(__func__);
}

QJSTATUS_t QUENTA_LesStopAdvertising(void)
{
    return api::idlessCall(__func__);
}

QJSTATUS_t QUENTA_LesGetAdvertisingParameters(void*)
{
    return api::idlessCall(__func__);
}

QJSTATUS_t QUENTA_LesSetAdvertisingParameters(const void*)
{
    return api::idlessCall(__func__);
}

QJSTATUS_t QUENTA_LesAddUuidToAdvertisingData(const void*)
{
    return api::idlessCall(__func__);
}

QJSTATUS_t QUENTA_LesUpdateVendorSpecificAdvertisingData(uint16_t length, const void*)
{
    return api::idlessCall(__func__, {{"length", length}});
}

QJSTATUS_t QUENTA_LesUpdateServiceAdvertisingData(const void*, uint16_t length, const void*)
{
    return api::idlessCall(__func__, {{"length", length}});
}

QJSTATUS_t QUENTA_LeSecSetMaxKeySize(uint8_t keySize)
{
    return api::idlessCall(__func__, {{"keySize", keySize}});
}

QJSTATUS_t QUENTA_LeSecSetKeyDistribution(uint32_t local, uint32_t remote)
{
    return api::idlessCall(__func__, {{"local", local}, {"remote", remote}});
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
    api::traceFamilyCall(__func__, id);
    return QJSTATUS_NOT_SUPPORTED;
}

QJSTATUS_t QUENTA_HidSendControl(QUENTA_ServiceId id, int ctrlOperation)
{
    // Answered without the state check.
    api::traceFamilyCall(__func__, id);
    api::traceArguments(__func__, {{"ctrlOperation", ctrlOperation}});
    return api::ofFamily(id, QUENTA_SERVICE_HID | QUENTA_SERVICE_HID_HOST) ? QJSTATUS_NOT_SUPPORTED : QJSTATUS_ERROR;
}

QJSTATUS_t QUENTA_LeGetGattServiceIdx(QUENTA_ServiceId id, uint16_t idx, void*)
{
    // Walking the services index by index traces the first call only at the info level.
    if (idx != 0) {
        QJLOG_Log(QJLOG_LEVEL_VERBOSE, kModApi, __FILE__, __func__, __LINE__,
                  ">> QUENTA_LeGetGattServiceIdx( id = { id = %d, service = %s }, idx = %u)", id.id,
                  QUENTAUTILS_QuentaService2String(id.service), idx);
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
        QJLOG_Log(QJLOG_LEVEL_WARNING, kModApi, __FILE__, __func__, __LINE__,
                  "Function called when not QJMGR is active, return");
    }
}

uint8_t QUENTA_LeSecGetMaxKeySize(void)
{
    if (QJMGR_IsStateActive() == FALSE) {
        QJLOG_Log(QJLOG_LEVEL_WARNING, kModApi, __FILE__, __func__, __LINE__,
                  "Function called when not QJMGR is active, return 0");
    }
    FAMILY_TRACE(">> QUENTA_LeSecGetMaxKeySize()");
    return 0;
}

void QUENTA_TestLesSetLeOnlyMode(Boolean flag)
{
    FAMILY_TRACE(">> QUENTA_TestLesSetLeOnlyMode(%s)", flag ? "true" : "false");
}

} // extern "C"
