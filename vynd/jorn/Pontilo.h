#pragma once

// The bridge to the connection-manager daemon and the Bluetooth application.

#include "vynd/jorn/IpcService.h"

namespace vyn {

// The bridge to the connection-manager daemon (IPC id 12) and the Bluetooth application (IPC
// id 8): one receive switch for both (their ids do not overlap) and sends that name their
// destination. It also applies the daemon's diagnosis status to the technology bridges.
class CPontilo : public CIpcService {
public:
    static constexpr unsigned short kDaemonId = 12;
    static constexpr unsigned short kBluetoothId = 8;

    CPontilo();
    static CPontilo* getInstance();

    void receiveMessage(char* data, unsigned int length) override;

    void sendConnectionNotification(const qlm::QlmBraxConnectionNotification* notification);
    // A request the daemon cannot be sent (it is not running) is answered by the
    // phone-connection server instead (eRequestNotSent).
    void sendConnection(const qlm::QlmBraxConnection* connection);
    void sendDeviceRemoval(const qlm::QlmBraxDeviceRemoval& removal);
    void sendKnownDeviceList();
    void sendDiscovery(const qlm::QlmBraxDiscovery* discovery);
    void sendFactoryReset(const qlm::E_FACTORYRESET_STATE_TAG& state);
    void sendCollectFactoryReset();
    void sendForegroundPhone(const qlm::QlmBraxForegroundPhone& phone);
    void sendOcuCall(const qlm::QlmBraxCall& call);
    void sendRequestChangeAutoReconnectStatus(const qlm::QlmBraxAutomaticReconnectStatus& status);
    void sendCategoriesState(const qlm::E_FACTORY_RESET_STATUS_TAG& state);
    void sendAcceptTransferData(const qlm::QlmBraxAcceptTransferData& data);
    void sendUpdatePermissiontoQLM(const qlm::QlmBraxUpdatePermission& permission);
    void sendInitPermissiontoQLM(const qlm::QlmBraxUpdatePermission& permission);
    void sendApplyPermissionQLM(const qlm::QlmBraxApplyPermission& permission);
    void sendResponseAuthen(const vynbtapp::authentication_& authentication);
    void sendRequestChangeVisible(const vynbtapp::DiscoveryModeBluetooth& mode);
    void sendRequestChangeName(const vynbtapp::FriendlyNameBluetooth_& name);
    void sendRequestChangeState(const vynbtapp::StateBluetooth& state);
    void sendRequestGetState(const vynbtapp::StateBluetooth& state);
    void sendRequestGetVisible(const vynbtapp::DiscoveryModeBluetooth& mode);
    void sendRequestGetName(const vynbtapp::FriendlyNameBluetooth_& name);
    void sendForegroundPhone(const vynbtapp::BTForegroundPhone& phone);

private:
    void requestNotSent(int32_t packetId);
    void notifyDeviceList(const ReceivedPacket& packet, bool known);
    void notifyDiag(const ReceivedPacket& packet);
};

} // namespace vyn
