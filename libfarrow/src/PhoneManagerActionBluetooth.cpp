// The phone manager's packets to the Bluetooth service.
#include "libfarrow/src/PhoneManagerAction.h"
#include "libfarrow/src/PhoneManagerActionParts.h"

#include "common/IpcPeerId.h"
#include "libmesquite/include/BtWifiPackets.h"
#include "libmesquite/include/TarqMessages.h"
#include "libmesquite/src/KLog.h"
#include "libmesquite/src/Mesquite.h"
#include "libmesquite/src/QlmKFrame.h"
#include "libmesquite/src/QlmMessage.h"
#include "platform/jorn/Interface.h"
#include "platform/jorn/Message.h"

#include <cstring>

namespace qlm {

using namespace action_parts;

// ---------------------------------------------------------------------------------------------
// Packets to the Bluetooth service.

void PhoneManagerAction::DiscoveryToBT()
{
    if (!HasInfoAndProcess(__func__)) {
        return;
    }
    RequestDiscoveryPacket packet;
    // The whole struct is sent as raw bytes, so it is zeroed first; padding and unset fields would
    // otherwise carry stray stack contents.
    std::memset(&packet, 0, sizeof(packet));
    packet.id = REQUEST_DISCOVERY;
    packet.state = static_cast<int32_t>(mPhoneManagerInfo->mDiscovery);
    // The packet carries the duration in one byte, so only values from 0 to 255 arrive unchanged.
    packet.duration = static_cast<uint8_t>(mPhoneManagerInfo->mDiscoveryDuration);
    packet.iteration = mPhoneManagerInfo->mDiscoveryIteration;
    KLOG_DEBUG("REQUEST_DISCOVERY state:%d duration:%d iteration:%d", packet.state, packet.duration, packet.iteration);
    mProcess->send_pkt(IPC_PEER_BT, sizeof(packet), reinterpret_cast<const char*>(&packet));
}

void PhoneManagerAction::SetEmergencyCallToBT(uint8_t serviceType)
{
    // Needs no device data, so only the endpoint is checked. Types above E_SERVICETYPE_LAST stop
    // here, which means the 255 fallback of ConvertEcallServiceType is not reached from this
    // method.
    if (mProcess == nullptr || serviceType > QlmBraxCall::E_SERVICETYPE_LAST) {
        KLOG_ERROR("no mProcess(%p) or invaild serviceType(%d)", static_cast<void*>(mProcess), serviceType);
        return;
    }
    EmergencyCallIndicatorPacket packet;
    std::memset(&packet, 0, sizeof(packet));
    packet.id = EMERGENCY_CALL_INDICATOR;
    // The active flag is derived from the type: E_SERVICETYPE_NONE reports that no emergency call
    // is active, and every other accepted type reports an active one.
    packet.isActive = serviceType != QlmBraxCall::E_SERVICETYPE_NONE ? 1 : 0;
    packet.serviceType = ConvertEcallServiceType(serviceType);
    KLOG_INFO("EMERGENCY_CALL_INDICATOR  isActive:%d type:%d", packet.isActive, packet.serviceType);
    mProcess->send_pkt(IPC_PEER_BT, sizeof(packet), reinterpret_cast<const char*>(&packet));
}

void PhoneManagerAction::SelectWirelessCarplayToBT(const char* deviceId)
{
    if (!HasInfoAndProcess(__func__)) {
        return;
    }
    const std::string address = mPhoneManagerInfo->GetBTAddrbyDeviceId(deviceId, false);
    // The packet identifies the phone by its Bluetooth address, not by the device id. Without a
    // known address nothing is sent, and the caller learns of it only through the log.
    if (address.empty()) {
        KLOG_WARN("saved deviceid:%s, but don't find the btaddr", deviceId != nullptr ? deviceId : "");
        return;
    }
    ConnectServicePacket packet;
    std::memset(&packet, 0, sizeof(packet));
    packet.id = CONNECTSERVICE;
    copyText(packet.address, address.c_str(), sizeof(packet.address));
    packet.serviceType = kIap2ServiceType;
    packet.wirelessCarplay = 1;
    packet.isReconnect = 0;
    KLOG_INFO("CONNECTSERVICE mac:%s servicetype:%d", packet.address, packet.serviceType);
    mProcess->send_pkt(IPC_PEER_BT, sizeof(packet), reinterpret_cast<const char*>(&packet));
}

void PhoneManagerAction::RejectIncomingServiceToBT(const char* deviceId)
{
    // The id is checked up front here, so the warning further down can print it without a null
    // test.
    if (deviceId == nullptr || mProcess == nullptr || mPhoneManagerInfo == nullptr) {
        KLOG_ERROR("no deviceid(%p) or mProcess(%p) or mPhoneManagerInfo(%p)", static_cast<const void*>(deviceId),
                   static_cast<void*>(mProcess), static_cast<void*>(mPhoneManagerInfo));
        return;
    }
    const std::string address = mPhoneManagerInfo->GetBTAddrbyDeviceId(deviceId, false);
    if (address.empty()) {
        KLOG_WARN("saved deviceid:%s, but don't find the btaddr", deviceId);
        return;
    }
    AddressText32Packet packet;
    std::memset(&packet, 0, sizeof(packet));
    packet.id = REQUEST_REJECT_INCOMING_SERVICE;
    copyText(packet.address, address.c_str(), sizeof(packet.address));
    KLOG_INFO("REQUEST_REJECT_INCOMING_SERVICE btAddr:%s", packet.address);
    mProcess->send_pkt(IPC_PEER_BT, sizeof(packet), reinterpret_cast<const char*>(&packet));
}

// Builds one packet and sends it to two receivers, the second time without link keys. An empty or
// null list is still sent, with count 0, so the receivers also learn that no device is known.
void PhoneManagerAction::KnownDevicesToBT(int count, IntenalDevice* list)
{
    if (!HasInfoAndProcess(__func__)) {
        return;
    }
    BtKnownDevicesPacket packet;
    std::memset(&packet, 0, sizeof(packet));
    packet.id = BT_KNOWN_DEVICES;
    int written = 0;
    // Devices beyond kMaxBtKnownDevices are left out without a log entry, so the order of the list
    // decides which ones are sent.
    for (int i = 0; list != nullptr && i < count && written < kMaxBtKnownDevices; ++i) {
        const IntenalDevice& device = list[i];
        BtKnownDevice& out = packet.devices[written];
        copyText(out.deviceId, device.deviceId.c_str(), sizeof(out.deviceId));
        copyText(out.name, device.deviceName.c_str(), sizeof(out.name));
        copyText(out.address, device.btMac.c_str(), sizeof(out.address));
        // Copies as many bytes as the packet field holds, so btLinkKey must be at least that long.
        std::memcpy(out.linkKey, device.btLinkKey, sizeof(out.linkKey));
        // The position in this array is the meaning on the wire: HFP, A2DP, PBAP and MAP first,
        // then for each projection technology wireless before wired. The static_assert below
        // catches a changed number of states, but not a changed order.
        const uint8_t states[14] = {
            device.serviceStateHFP,  device.serviceStateA2DP,    device.serviceStatePBAP,    device.serviceStateMAP,
            device.serviceStateCPWL, device.serviceStateCPWired, device.serviceStateMLWL,    device.serviceStateMLWired,
            device.serviceStateAAWL, device.serviceStateAAWired, device.serviceStateCLWL,    device.serviceStateCLWired,
            device.serviceStateHCWL, device.serviceStateHCWired,
        };
        static_assert(sizeof(states) == sizeof(out.serviceStates));
        std::memcpy(out.serviceStates, states, sizeof(states));
        // The link key is masked on purpose; keep its bytes out of the log.
        KLOG_DEBUG("[%d] id:%s name:%s btmac:%s linkkey:**** states:%x %x %x %x %x %x %x %x %x %x %x %x %x %x", written,
                  out.deviceId, out.name, out.address, states[0], states[1], states[2], states[3], states[4], states[5],
                  states[6], states[7], states[8], states[9], states[10], states[11], states[12], states[13]);
        ++written;
    }
    // Set after the loop because it counts the records written, which can be fewer than the count
    // passed in. The entries behind them stay zero from the memset.
    packet.count = written;
    KLOG_DEBUG("BT_KNOWN_DEVICES numDevice:%d", written);
    mProcess->send_pkt(IPC_PEER_BT, sizeof(packet), reinterpret_cast<const char*>(&packet));
    // Receiver 38 needs the device list, not the link keys.
    for (int i = 0; i < written; ++i) {
        // This wipe has to stay between the two sends: any earlier and the Bluetooth service would
        // get zeroed keys, any later and receiver 38 would get the real ones. Going up to written
        // is enough, as the other entries never held a key.
        std::memset(packet.devices[i].linkKey, 0, sizeof(packet.devices[i].linkKey));
    }
    mProcess->send_pkt(IPC_PEER_38, sizeof(packet), reinterpret_cast<const char*>(&packet));
}

} // namespace qlm
