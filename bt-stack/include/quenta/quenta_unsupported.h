/*
 * Gives callers names to link against for profile operations that end in a refusal instead of work
 * on the radio. Where a call takes a service id, the service type behind that id decides between
 * the two answers, so QJSTATUS_ERROR tells the caller that the id belongs to another family, not
 * that an operation was tried and failed. Results are declared as pointer parameters beside the
 * returned status, so a caller has to test the status before it reads such a variable. Many
 * requests and results are passed as void pointers, which leaves the compiler unable to check what
 * they point to.
 */
#pragma once

// The functions of the profile families the library does not implement: the call gateway,
// calendar, file transfer, network, HID and low energy. Each traces its call and, once the
// library runs, answers QJSTATUS_NOT_SUPPORTED for an id of its family's service type and
// QJSTATUS_ERROR for another type; the low-energy connection and scan settings answer
// QJSTATUS_NOT_SUPPORTED too.

#include <quenta/qjtypes.h>
#include <quenta/quenta_service.h>

// With C linkage two functions cannot share a name and differ in their parameters, so the lookups
// by position and by UUID below need distinct names ending in Idx and Uuid.
QJ_EXTERN_C_BEGIN

// QUENTA_NetworkConfigure: the number to dial and the access point name.
typedef struct {
    // Both members are plain pointers with no length beside them. Copying the structure copies the
    // pointers and not the texts, so the texts must outlive whatever copy is still in use.
    const char* pDialNumber;
    const char* pApnString;
} QUENTA_NetworkConfig_t;

// Call gateway (QUENTA_SERVICE_CALL_GW).
QJ_API QJSTATUS_t QUENTA_CallGWTransferAudio(QUENTA_ServiceId id, Boolean toHf);
QJ_API QJSTATUS_t QUENTA_CallGWVoiceDial(QUENTA_ServiceId id);
QJ_API QJSTATUS_t QUENTA_CallGWCancelVoiceDial(QUENTA_ServiceId id);
QJ_API QJSTATUS_t QUENTA_CallGWSetNetworkOperator(QUENTA_ServiceId id, const char* name);
QJ_API QJSTATUS_t QUENTA_CallGWSendRingToneStatus(QUENTA_ServiceId id, uint32_t status);
QJ_API QJSTATUS_t QUENTA_CallGWReadCallNumber(QUENTA_ServiceId id);
QJ_API QJSTATUS_t QUENTA_CallGWAddCurrentCall(QUENTA_ServiceId id, uint32_t callState);
QJ_API QJSTATUS_t QUENTA_CallGWUpdateCurrentCallsStart(QUENTA_ServiceId id);
QJ_API QJSTATUS_t QUENTA_CallGWUpdateCurrentCallsStop(QUENTA_ServiceId id);
// The level, strength, gain and volume arguments are single bytes and the header states no
// narrower range. A wider integer is reduced modulo 256 on the way in, so 256 arrives as 0.
QJ_API QJSTATUS_t QUENTA_CallGWBatteryLevelChanged(QUENTA_ServiceId id, uint8_t level);
QJ_API QJSTATUS_t QUENTA_CallGWRoamingsStatusChanged(QUENTA_ServiceId id, Boolean roaming);
QJ_API QJSTATUS_t QUENTA_CallGWRegistrationStatusChanged(QUENTA_ServiceId id, Boolean registration);
QJ_API QJSTATUS_t QUENTA_CallGWSignalStrengthChanged(QUENTA_ServiceId id, uint8_t sigStrength);
QJ_API QJSTATUS_t QUENTA_CallGWMicrophoneGainChanged(QUENTA_ServiceId id, uint8_t gain);
QJ_API QJSTATUS_t QUENTA_CallGWSpeakerVolumeChanged(QUENTA_ServiceId id, uint8_t level);
QJ_API QJSTATUS_t QUENTA_CallGWAttachNumberToVoiceTag(QUENTA_ServiceId id, const char* number);
QJ_API QJSTATUS_t QUENTA_CallGWSetSubscriberNumber(QUENTA_ServiceId id, const char* number);
// The requestId ties an answer to one request. This form carries a plain yes or no, while the
// extended form below takes a record in place of the Boolean.
QJ_API QJSTATUS_t QUENTA_CallGWResponse(QUENTA_ServiceId id, uint32_t requestId, Boolean success);
QJ_API QJSTATUS_t QUENTA_CallGWExtendedResponse(QUENTA_ServiceId id, uint32_t requestId, const void* response);

// Calendar (QUENTA_SERVICE_CALENDAR).
QJ_API QJSTATUS_t QUENTA_CalendarListInstances(QUENTA_ServiceId id, void* pCalendarInstanceReport);
// The object is named by text and the instance by number. Both status and value are uint32_t, so
// swapping them still compiles.
QJ_API QJSTATUS_t QUENTA_CalendarSetStatus(QUENTA_ServiceId id, uint8_t calendarInstance, const char* objectHandle,
                                           uint32_t status, uint32_t value);
QJ_API QJSTATUS_t QUENTA_CalendarDelete(QUENTA_ServiceId id, uint8_t calendarInstance, const char* objectHandle);
QJ_API QJSTATUS_t QUENTA_CalendarGetList(QUENTA_ServiceId id, uint8_t calendarInstance, const void* pRequest);
QJ_API QJSTATUS_t QUENTA_CalendarGet(QUENTA_ServiceId id, uint8_t calendarInstance, const void* pRequest);
QJ_API QJSTATUS_t QUENTA_CalendarPush(QUENTA_ServiceId id, uint8_t calendarInstance, const void* pRequest);
QJ_API QJSTATUS_t QUENTA_CalendarForward(QUENTA_ServiceId id, uint8_t calendarInstance, const void* pRequest);

// File transfer (QUENTA_SERVICE_FILE_SERVER). QUENTA_FileAccept(id, flag) is
// QUENTA_FileAcceptEx(id, !flag).
QJ_API QJSTATUS_t QUENTA_FileAcceptEx(QUENTA_ServiceId id, int accept);
// The flag has the opposite sense of accept: TRUE becomes QUENTA_FileAcceptEx(id, 0) and FALSE
// becomes QUENTA_FileAcceptEx(id, 1). Replacing one call by the other without inverting the
// argument reverses its meaning.
QJ_API QJSTATUS_t QUENTA_FileAccept(QUENTA_ServiceId id, Boolean flag);

// Network (QUENTA_SERVICE_NETWORK).
QJ_API QJSTATUS_t QUENTA_NetworkConfigure(QUENTA_ServiceId id, const QUENTA_NetworkConfig_t* pConfig);

// HID (QUENTA_SERVICE_HID, and QUENTA_SERVICE_HID_HOST where said).
QJ_API QJSTATUS_t QUENTA_HidSendReport(QUENTA_ServiceId id, const void* pReport, uint16_t length);
QJ_API QJSTATUS_t QUENTA_HidSendResponse(QUENTA_ServiceId id, const void* pResponse, uint16_t length);
QJ_API QJSTATUS_t QUENTA_HidHostGetReport(QUENTA_ServiceId id, uint32_t reportType, uint8_t reportId);
QJ_API QJSTATUS_t QUENTA_HidSendControl(QUENTA_ServiceId id, int ctrlOperation);

// Low energy: the connection and scan settings.
QJ_API QJSTATUS_t QUENTA_LeSetConnectionSettings(const void* pLeConnScanSettings);
QJ_API QJSTATUS_t QUENTA_LeGetConnectionSettings(void);
// The peer is named by its device address and not by a service id, so a caller needs no low-energy
// service to make this call.
QJ_API QJSTATUS_t QUENTA_UpdateConnectionParams(const bdAddr* pRemoteDevice, const void* pParams);
QJ_API QJSTATUS_t QUENTA_LeSetScanSettings(const void* pSettings);
QJ_API QJSTATUS_t QUENTA_LeGetScanSettings(void* pSettings);
QJ_API QJSTATUS_t QUENTA_LeScanStart(const void* pParams);
QJ_API QJSTATUS_t QUENTA_LeScanStop(void);

// Low energy client (QUENTA_SERVICE_LOW_ENERGY): GATT discovery, reads and writes.
QJ_API QJSTATUS_t QUENTA_LeDiscoverServices(QUENTA_ServiceId id);
// A service can be looked up by position or by UUID. In both forms the last pointer is the place
// for the result, and the const pointer of the second form is the search key.
QJ_API QJSTATUS_t QUENTA_LeGetGattServiceIdx(QUENTA_ServiceId id, uint16_t idx, void* pService);
QJ_API QJSTATUS_t QUENTA_LeGetGattServiceUuid(QUENTA_ServiceId id, const void* pUuid, void* pService);
QJ_API QJSTATUS_t QUENTA_LeGetCharacteristicIdx(QUENTA_ServiceId id, const void* pService, uint16_t idx,
                                                void* pCharacteristic);
// Two const void pointers stand side by side, first the service and then the UUID. The compiler
// accepts them in either order, so check the order at each call.
QJ_API QJSTATUS_t QUENTA_LeGetCharacteristicUuid(QUENTA_ServiceId id, const void* pService, const void* pUuid,
                                                 void* pCharacteristic);
QJ_API QJSTATUS_t QUENTA_LeGetDescriptorIdx(QUENTA_ServiceId id, const void* pCharacteristic, uint16_t idx,
                                            void* pDescriptor);
QJ_API QJSTATUS_t QUENTA_LeGetDescriptorUuid(QUENTA_ServiceId id, const void* pCharacteristic, const void* pUuid,
                                             void* pDescriptor);
QJ_API QJSTATUS_t QUENTA_LeReadCharacteristicValue(QUENTA_ServiceId id, const void* pCharacteristic);
QJ_API QJSTATUS_t QUENTA_LeReadCharacteristicLongValue(QUENTA_ServiceId id, const void* pCharacteristic);
QJ_API QJSTATUS_t QUENTA_LeWriteCharacteristicValue(QUENTA_ServiceId id, const void* pCharacteristic,
                                                    uint16_t length, const void* pValue);
// The plain, long and reliable writes have the same parameter list. Exchanging one for another
// compiles without a warning, and the name alone tells them apart.
QJ_API QJSTATUS_t QUENTA_LeWriteCharacteristicLongValue(QUENTA_ServiceId id, const void* pCharacteristic,
                                                        uint16_t length, const void* pValue);
QJ_API QJSTATUS_t QUENTA_LeWriteCharacteristicValueReliably(QUENTA_ServiceId id, const void* pCharacteristic,
                                                            uint16_t length, const void* pValue);
QJ_API QJSTATUS_t QUENTA_LeWriteCharacteristicNotify(QUENTA_ServiceId id, const void* pCharacteristic,
                                                     Boolean enable);
QJ_API QJSTATUS_t QUENTA_LeGetMtuSize(QUENTA_ServiceId id, uint16_t* pMtu);
QJ_API QJSTATUS_t QUENTA_LeReadDescriptorValue(QUENTA_ServiceId id, const void* pDescriptor);
QJ_API QJSTATUS_t QUENTA_LeWriteDescriptorValue(QUENTA_ServiceId id, const void* pDescriptor, uint16_t length,
                                                const void* pValue);

// Low energy server (QUENTA_SERVICE_LOW_ENERGY_SERVER).
QJ_API QJSTATUS_t QUENTA_LesIndicate(QUENTA_ServiceId id, uint32_t gattService, uint16_t attributeIndex,
                                     uint16_t length, const void* pValue);
QJ_API QJSTATUS_t QUENTA_LesNotify(QUENTA_ServiceId id, uint32_t gattService, uint16_t attributeIndex,
                                   uint16_t length, const void* pValue);
QJ_API QJSTATUS_t QUENTA_LesGetMtuSize(QUENTA_ServiceId id, uint16_t* pMtu);
QJ_API QJSTATUS_t QUENTA_LesProvideReadValue(QUENTA_ServiceId id, uint32_t gattService, uint16_t attributeIndex,
                                             uint16_t length, const void* pValue, uint8_t error);
QJ_API QJSTATUS_t QUENTA_LesConfirmWrite(QUENTA_ServiceId id, uint32_t gattService, uint16_t attributeIndex,
                                         uint8_t error);
// The answer goes through pEnabled and the status through the return value. A refusal therefore
// says nothing about whether notifications are enabled and must not be read as FALSE.
QJ_API QJSTATUS_t QUENTA_LesIsNotificationEnabled(QUENTA_ServiceId id, uint32_t gattService,
                                                  uint16_t attributeIndex, Boolean* pEnabled);
QJ_API QJSTATUS_t QUENTA_LesIsIndicationEnabled(QUENTA_ServiceId id, uint32_t gattService, uint16_t attributeIndex,
                                                Boolean* pEnabled);
// No size is passed with pValue here or in the matching set call, so the signature gives the
// callee no way to learn how large the caller's object is.
QJ_API QJSTATUS_t QUENTA_LesGetClientAttributeValue(QUENTA_ServiceId id, uint32_t gattService,
                                                    uint16_t attributeIndex, void* pValue);
QJ_API QJSTATUS_t QUENTA_LesSetClientAttributeValue(QUENTA_ServiceId id, uint32_t gattService,
                                                    uint16_t attributeIndex, const void* pValue);

// Low energy server definitions and advertising, with no service id.
QJ_API QJSTATUS_t QUENTA_LesGattServiceDefinitionInit(void* pDefinition);
QJ_API QJSTATUS_t QUENTA_LesGattServiceCreate(const void* pDefinition, uint32_t* pGattService);
QJ_API QJSTATUS_t QUENTA_LesGattSetAttributeValue(uint32_t gattService, uint16_t attributeIndex, uint16_t length,
                                                  const void* pValue);
QJ_API QJSTATUS_t QUENTA_LesGattGetAttributeValue(uint32_t gattService, uint16_t attributeIndex, void* pValue);
QJ_API QJSTATUS_t QUENTA_LesGattGetAttributeType(uint32_t gattService, uint16_t attributeIndex, void* pType);
QJ_API QJSTATUS_t QUENTA_LesGattSetServiceUuid(void* pDefinition, const void* pUuid);
QJ_API QJSTATUS_t QUENTA_LesGattAddStaticAttribute(void* pDefinition, const void* pAttribute);
QJ_API QJSTATUS_t QUENTA_LesGattAddDynamicAttribute(void* pDefinition, const void* pAttribute);
QJ_API QJSTATUS_t QUENTA_LesGattAddCcc(void* pDefinition, const void* pAttribute);
QJ_API QJSTATUS_t QUENTA_LesStartAdvertising(void);
QJ_API QJSTATUS_t QUENTA_LesStopAdvertising(void);
QJ_API QJSTATUS_t QUENTA_LesGetAdvertisingParameters(void* pParams);
QJ_API QJSTATUS_t QUENTA_LesSetAdvertisingParameters(const void* pParams);
QJ_API QJSTATUS_t QUENTA_LesAddUuidToAdvertisingData(const void* pUuid);
QJ_API QJSTATUS_t QUENTA_LesUpdateVendorSpecificAdvertisingData(uint16_t length, const void* pData);
QJ_API QJSTATUS_t QUENTA_LesUpdateServiceAdvertisingData(const void* pUuid, uint16_t length, const void* pData);
// There is no return value, so a caller gets no sign that the mask was refused.
QJ_API void QUENTA_LesSetAdvertMask(uint32_t mask);

// Low energy security.
QJ_API QJSTATUS_t QUENTA_LeSecSetMaxKeySize(uint8_t keySize);
QJ_API QJSTATUS_t QUENTA_LeSecSetKeyDistribution(uint32_t local, uint32_t remote);
// The result is the key size itself and not a QJSTATUS_t, so it cannot be compared with the status
// codes the other calls return.
QJ_API uint8_t QUENTA_LeSecGetMaxKeySize(void);
QJ_API void QUENTA_TestLesSetLeOnlyMode(Boolean flag);

QJ_EXTERN_C_END
