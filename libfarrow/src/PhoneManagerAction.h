#pragma once
// Everything the phone-manager adaptor sends: internal messages to the daemon (queue "TARQ",
// origin 2), packets to the projection service (40), to the Bluetooth service (8, and 38 for
// the known-device list) and to the projection technology services (2, 9, 24, 1013, 1020);
// the code conversions between the daemon and the projection service; the device-list
// serialisation. Every operation runs on the adaptor frame's thread.

#include "libfarrow/include/IntenalDevice.h"
#include "common/VynPackets.h"
#include "libfarrow/src/PhoneManagerInfo.h"
#include "libmesquite/include/MsgId.h"
#include "libmesquite/include/ServiceTypes.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace jorn {
class Interface;
}
namespace frame {
class Message;
}

namespace qlm {

// Wireless-availability notifications shown by the projection service.
enum eNotification : int32_t {
    eNotification_PontiloWirelessOff = 0,
    eNotification_PontiloWirelessOn = 1,
    eNotification_CarplayWirelessOff = 2,
    eNotification_CarplayWirelessOn = 3,
    eNotification_AndroidAutoWirelessOff = 4,
    eNotification_AndroidAutoWirelessOn = 5,
    eNotification_Max = 6,
};

class PhoneManagerAction {
public:
    // Uses the process's hub (created when missing) for the endpoint and the "TARQ" queue.
    explicit PhoneManagerAction(PhoneManagerInfo* info);
    virtual ~PhoneManagerAction();
    PhoneManagerAction(const PhoneManagerAction&) = delete;
    PhoneManagerAction& operator=(const PhoneManagerAction&) = delete;

    // Internal messages to the daemon.
    void ConnectServiceToTarq(const char* deviceId, const char* replaceId, E_SERVICE_TYPE serviceType);
    void DisconnectServiceToTarq(const char* deviceId, E_SERVICE_TYPE serviceType);
    void DiscoveryToTarq();
    void ReconnectSuspendToTarq(bool suspend);
    void RemoveDeviceToTarq(const char* deviceId);
    void RejectTechnologyToTarq(const char* deviceId);
    void FactorySettingToTarq();
    void SetPrioritizedToTarq(const char* deviceId);
    void SetPrioritizedToBT(const char* deviceId);
    void SetEmergencyCallToTarq(bool active, uint32_t serviceType);
    void AbortConnectToTarq(const char* btAddress);
    void AcceptTransferDataToTarq(const char* deviceId, E_SERVICE_TYPE serviceType, bool accepted);
    void PermissionUpdateToTarq(const QlmBraxUpdatePermission* permission);
    void PermissionApplyToTarq(const QlmBraxApplyPermission* permission);

    // Packets to the projection service.
    void ConnectServiceToVyn(int32_t result, const char* hint);
    void DisconnectServiceToVyn(int32_t result);
    void AbortConnectToVyn(int32_t result);
    void RemoveDeviceToVyn(int32_t result);
    void KnownDevicesToVyn(int count, IntenalDevice* list);
    void DiscoveredDevicesToVyn(int count, IntenalDevice* list);
    void StartDiscoveryToVyn(int32_t result);
    void AbortDiscoveryToVyn(int32_t result);
    void FactorySettingToVyn(int32_t result);
    void DiagStatusToVyn(E_DIAG_STATUS aa, E_DIAG_STATUS cp, E_DIAG_STATUS ml, E_DIAG_STATUS cl, E_DIAG_STATUS hc);
    void SetEmergencyCallToVyn(int32_t result);
    void CollectFactoryToVyn();
    void SingleDeviceCoexModeToVyn(bool active);
    void ReconnectConfigurationToVyn(E_AUTOMATIC_RECONNECT_CONFIGURATION_TAG configuration);
    void ReconnectStatusToVyn(E_AUTOMATIC_RECONNECT_STATUS_TAG status, bool fromHmi);
    void NotificationToVyn(eNotification notification);
    void SessionStateToVyn(bool connected, const char* deviceId, ePONTILO_Technology_Type technology);
    void MergeDeviceIDtoVyn(const char* removedId, const char* remainId);
    void AcceptTransferDataToVyn(bool accepted);
    void DeviceDisconnectionToVyn(const char* deviceId, E_SERVICE_TYPE serviceType, int32_t result);
    void IncomingLimitExceedToVyn(const char* deviceId, E_SERVICE_TYPE serviceType);
    void ErrorHintToVyn(const char* deviceId, E_SERVICE_TYPE serviceType, const char* hint);
    void PermissionUpdateToVyn(E_PERM_SERVICE_TAG service, E_PERM_TYPE_TAG type);

    // Packets to the Bluetooth service.
    void DiscoveryToBT();
    void SetEmergencyCallToBT(uint8_t serviceType);
    void SelectWirelessCarplayToBT(const char* deviceId);
    void RejectIncomingServiceToBT(const char* deviceId);
    void KnownDevicesToBT(int count, IntenalDevice* list);

    // Notices to the projection technology services.
    void DiscoveryToPNT();
    void TechnologyStateToPNT(ePONTILO_Technology_Type technology, eDevice_Status status, const char* deviceName,
                              const char* btAddress, ePONTILO_Navi_Type naviType, bool firstConnection);

    // Conversions from the daemon's codes to the projection service's.
    static uint8_t ConvertConnectErrorCode(int32_t result);
    static uint8_t ConvertDiscoveryErrorCode(int32_t result);
    static uint8_t ConvertRemovalErrorCode(int32_t result);
    static uint8_t ConvertTransferDataErrorCode(bool accepted);
    static uint8_t ConvertConnectionNotificationType(int32_t result);
    static uint8_t ConvertServiceType(E_SERVICE_TYPE serviceType);
    static uint8_t ConvertServiceType(ePONTILO_Technology_Type technology);
    static uint8_t ConvertEcallServiceType(uint8_t serviceType);

    // Writes at most as many records as `out` holds; returns the number written.
    int AddDeviceListToSerialize(int count, const IntenalDevice* list, QlmBraxDevice* out, int capacity, bool knownList);

private:
    bool HasInfoAndProcess(const char* function) const;
    bool HasProcess(const char* function) const;
    void PushTarq(const void* msg, std::size_t length);
    void SendVyn(const void* packet, std::size_t length);
    void SendList(const std::vector<unsigned short>& ids, const void* packet, std::size_t length);
    void SendConnection(const QlmBraxConnection& stored, int32_t result, const char* hint, bool connectAnswer);
    void SendDiscovery(int32_t result, uint8_t state);
    void SendConnectionNotification(const char* deviceId, E_SERVICE_TYPE serviceType, const char* text, uint8_t type);
    void SendDeviceIdToTarq(E_MSGID id, const char* deviceId);
    void FillDevice(const IntenalDevice& device, int index, bool knownList, QlmBraxDevice& out);

    PhoneManagerInfo* mPhoneManagerInfo;
    jorn::Interface* mProcess;
    std::shared_ptr<jorn::Interface> mProcessOwner;
    frame::Message* mTarqMsg;
};

} // namespace qlm
