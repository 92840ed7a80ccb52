// Translation of the Bluetooth service's packets (IPC id 8).
#include "libmesquite/include/AppMessages.h"
#include "libmesquite/include/TarqMessages.h"
#include "libmesquite/include/TechnologyPackets.h"
#include "libmesquite/src/AddressText.h"
#include "libmesquite/src/KLog.h"
#include "libmesquite/src/PacketRead.h"
#include "libmesquite/src/QlmKFrame.h"

#include <algorithm>
#include <vector>

namespace qlm {

namespace {

// Disconnection states and service codes of a trusted-device record.
constexpr uint8_t kStateLinkLoss = 2;
constexpr uint8_t kStateThree = 3;
constexpr uint8_t kServiceCodeHfpA = 8;
constexpr uint8_t kServiceCodeHfpB = 14;
constexpr uint8_t kServiceCodeStateThree = 19;

int32_t disconnectedServiceType(const Trust_Device& record)
{
    const uint8_t first = record.firstServiceCode;
    const uint8_t second = record.secondServiceCode;
    if (record.disconnectionState == kStateLinkLoss) {
        if (first == kServiceCodeHfpA || first == kServiceCodeHfpB) {
            return E_SERVICE_TYPE_HFP;
        }
        return (second == kServiceCodeHfpA || second == kServiceCodeHfpB) ? E_SERVICE_TYPE_A2DP : E_SERVICE_TYPE_HFP;
    }
    if (record.disconnectionState == kStateThree) {
        if (first == kServiceCodeStateThree) {
            return E_SERVICE_TYPE_HFP;
        }
        return second == kServiceCodeStateThree ? E_SERVICE_TYPE_A2DP : E_SERVICE_TYPE_HFP;
    }
    return E_SERVICE_TYPE_HFP;
}

// The address in display order for a log line.
#define MAC_REVERSED_ARGS(raw) raw[5], raw[4], raw[3], raw[2], raw[1], raw[0]

} // namespace

void QlmKFrame::ParsingBTResponseStartDiscovery(char* payload)
{
    auto msg = makeMsg<DiscoveredDeviceMsg>(MSG_ORIGIN_KFRAME, MSGID_K_BT_START_DISCOVER_DEVICE);
    msg.device = readRecord<Discovered_Device>(payload);
    terminate(msg.device.name);
    const Discovered_Device& d = msg.device;
    KLOG_INFO("BT_RESPONSE_START_DISCOVERY iter:%d device_class:%d mac:%02x%02x%02x%02x%02x%02x name:%s "
              "support_svc:%x",
              d.iteration, d.classOfDevice, MAC_REVERSED_ARGS(d.address), d.name, d.supportedServices);
    PushTarq(msg);
}

void QlmKFrame::ParsingBTResponseAbortDiscovery(char* payload)
{
    const auto packet = readRecord<BtResultPayload>(payload);
    KLOG_INFO("BT_RESPONSE_ABORT_DISCOVERY %d", packet.result);
    auto msg = makeMsg<Int32Msg>(MSG_ORIGIN_TARQ, MSGID_APP_RESPONSE_ABORT_DISCOVERY);
    msg.value = static_cast<int32_t>(packet.result);
    PushApp(msg);
}

void QlmKFrame::PushBtDone(const char* addressText, std::size_t addressLimit, uint32_t kind, int32_t serviceType,
                           int32_t serviceStatus)
{
    auto msg = makeMsg<BtDoneMsg>(MSG_ORIGIN_KFRAME, MSGID_K_BT_DONE);
    msg.kind = kind;
    address::compactFromText(addressText, addressLimit, msg.btAddress);
    msg.serviceType = serviceType;
    msg.serviceStatus = serviceStatus;
    PushTarq(msg);
}

void QlmKFrame::ParsingBTResponseConnectDevice(char* payload)
{
    auto packet = readRecord<BtDeviceResponsePayload>(payload);
    terminate(packet.address);
    KLOG_DEBUG("BT_RESPONSE_CONNECT_DEVICE mac:%s serviceType:%d serviceStatus:%d", packet.address,
               packet.serviceType, packet.serviceStatus);
    PushBtDone(packet.address, sizeof(packet.address), BT_DONE_CONNECT, packet.serviceType, packet.serviceStatus);
}

void QlmKFrame::ParsingBTResponseDisconnectDevice(char* payload)
{
    auto packet = readRecord<BtDeviceResponsePayload>(payload);
    terminate(packet.address);
    KLOG_DEBUG("BT_RESPONSE_DISCONNECT_DEVICE mac:%s serviceType:%d serviceStatus:%d", packet.address,
              packet.serviceType, packet.serviceStatus);
    PushBtDone(packet.address, sizeof(packet.address), BT_DONE_DISCONNECT, packet.serviceType,
               packet.serviceStatus);
}

void QlmKFrame::ParsingBTResponseRemoveDevice(char* payload)
{
    auto packet = readRecord<BtRemoveDevicePayload>(payload);
    terminate(packet.address);
    KLOG_DEBUG("BT_RESPONSE_REMOVE_DEVICE mac:%s serviceStatus:%d", packet.address, packet.serviceStatus);
    PushBtDone(packet.address, sizeof(packet.address), BT_DONE_REMOVE, kBtDoneRemoveServiceType,
               packet.serviceStatus);
}

void QlmKFrame::ParsingBTResponseAbortDevice(char* payload)
{
    auto packet = readRecord<BtDeviceResponsePayload>(payload);
    terminate(packet.address);
    KLOG_INFO("BT_RESPONSE_ABORT_DEVICE mac:%s serviceType:%d serviceStatus:%d", packet.address, packet.serviceType,
              packet.serviceStatus);
}

void QlmKFrame::ParsingBTResponseHUAddr(char* payload)
{
    const auto packet = readRecord<BtHeadAddressPayload>(payload);
    // A coding not received yet (MAX) counts as not OFF; HiCar never gets the address.
    std::vector<unsigned short> destinations;
    const std::pair<unsigned short, uint32_t> candidates[] = {
        {IPC_PEER_ANDROIDAUTO, mInfo.getDiagAA()},
        {IPC_PEER_CARPLAY, mInfo.getDiagCP()},
        {IPC_PEER_MIRRORLINK, mInfo.getDiagML()},
        {IPC_PEER_CARLIFE, mInfo.getDiagCL()},
    };
    for (const auto& [peer, diag] : candidates) {
        if (diag != E_DIAG_STATUS_OFF) {
            destinations.push_back(peer);
        }
    }
    KLOG_INFO("BT_RESPONSE_GET_HEAD_ADDRESS mac:%02x%02x%02x%02x%02x%02x", MAC_REVERSED_ARGS(packet.address));
    if (destinations.empty()) {
        return;
    }
    HeadUnitAddressPacket out{};
    out.id = BT_RESPONSE_GET_HEAD_ADDRESS;
    address::colonReversed(packet.address, out.address);
    send(&destinations, sizeof(out), reinterpret_cast<const char*>(&out));
}

void QlmKFrame::ParsingBTTrustDevice(char* payload)
{
    KLOG_DEBUG("BT_TRUST_DEVICE");
    auto msg = makeMsg<TrustDeviceMsg>(MSG_ORIGIN_KFRAME, MSGID_K_BT_TRUST_DEVICE);
    msg.list = readRecord<Indicate_Update_BT_Trust_Device>(payload);
    // The count comes from the peer; the packet holds 11 records. The daemon gets the count
    // that can be read, too.
    const int count = std::clamp<int32_t>(msg.list.count, 0, kMaxListRecords);
    if (count != msg.list.count) {
        KLOG_WARN("count:%d is out of range, %d records read", msg.list.count, count);
        msg.list.count = count;
    }
    PushTarq(msg);

    for (int i = 0; i < count; ++i) {
        const Trust_Device& record = msg.list.devices[i];
        if (record.disconnectionState == 0) {
            continue;
        }
        const int32_t serviceType = disconnectedServiceType(record);
        KLOG_INFO("disconnected BT Service type : %d", serviceType);

        auto info = makeMsg<DisconnectionInfoMsg>(MSG_ORIGIN_TARQ, MSGID_APP_INDICATE_DEVICE_DISCONNECTION_INFO);
        address::colonReversed(record.address, info.btAddress);
        info.serviceType = serviceType;
        info.result = record.disconnectionState - 1;
        PushApp(info);

        if (record.disconnectionState == kStateLinkLoss) {
            auto loss = makeMsg<BtAddressMsg>(MSG_ORIGIN_KFRAME, MSGID_K_BT_LINK_LOSS);
            address::compactReversed(record.address, loss.btAddress);
            KLOG_INFO("disconnect by link loss, dev_addr:%s", loss.btAddress);
            PushTarq(loss);
        }
    }
}

void QlmKFrame::ParsingBTResponseFactorySetting(char* payload)
{
    const auto packet = readRecord<BtResultPayload>(payload);
    KLOG_DEBUG("BT_FACTORY_SETTING result:%d", packet.result);
    auto msg = makeMsg<Int32Msg>(MSG_ORIGIN_KFRAME, MSGID_K_BT_FACTORY_SETTING);
    msg.value = static_cast<int32_t>(packet.result);
    PushTarq(msg);
}

void QlmKFrame::ParsingBTOobComplete(char* payload)
{
    const auto packet = readRecord<BtOobPayload>(payload);
    KLOG_INFO("BT_OOB_COMPLETE status:%d mac:%02X%02X%02X%02X%02X%02X", packet.status,
              MAC_REVERSED_ARGS(packet.address));
    if (packet.status != 0) {
        KLOG_WARN("BT_OOB_COMPLETE status(%d) is invalid", packet.status);
        return;
    }
    auto msg = makeMsg<BtAddressMsg>(MSG_ORIGIN_KFRAME, MSGID_K_BT_OOB);
    address::compactReversed(packet.address, msg.btAddress);
    PushTarq(msg);
}

void QlmKFrame::ParsingBTSppInfo(char* payload)
{
    const auto packet = readRecord<BtSppPayload>(payload);
    auto msg = makeMsg<SppInfoMsg>(MSG_ORIGIN_KFRAME, MSGID_K_BT_SPP);
    address::colonReversed(packet.address, msg.btAddress);
    copyText(msg.nodePath, packet.nodePath, sizeof(packet.nodePath));
    msg.uuidType = packet.uuidType;
    msg.connectionStatus = packet.connectionStatus;
    KLOG_INFO("BT_SPP_INFO mac:%02X%02X%02X%02X%02X%02X spp_node_path:%s uuid_type:%d conn_sts:%d",
              MAC_REVERSED_ARGS(packet.address), msg.nodePath, packet.uuidType, packet.connectionStatus);
    PushTarq(msg);
}

void QlmKFrame::ParsingBTAllowIncoming(char* payload)
{
    auto packet = readRecord<BtAllowIncomingPayload>(payload);
    terminate(packet.address);
    KLOG_INFO("ALLOW_BT_INCOMING mac:%s isAllow:%d result:%d", packet.address, packet.isAllow, packet.result);
    auto msg = makeMsg<AllowIncomingMsg>(MSG_ORIGIN_KFRAME, MSGID_K_BT_ALLOW_INCOMING);
    address::compactFromText(packet.address, sizeof(packet.address), msg.btAddress);
    msg.isAllow = packet.isAllow;
    msg.result = packet.result;
    PushTarq(msg);
}

void QlmKFrame::ParsingBTEndDiscoveryIteration(char* payload)
{
    const auto packet = readRecord<BtEndDiscoveryPayload>(payload);
    KLOG_INFO("BT_END_DISCOVERY_ITERATION iteration:%d reason:%d", packet.iteration, packet.reason);
    auto msg = makeMsg<EndDiscoverMsg>(MSG_ORIGIN_KFRAME, MSGID_K_BT_END_DISCOVER_DEVICE);
    msg.iteration = packet.iteration;
    msg.reason = packet.reason;
    PushTarq(msg);
}

void QlmKFrame::ParsingBTCarplayWirelessSupport(char* payload)
{
    const auto packet = readRecord<CarplayWirelessSupportPayload>(payload);
    const uint8_t direction = static_cast<uint8_t>(packet.direction & 0xFFU);
    KLOG_INFO("CARPLAY_WIRELESS_SUPPORT mac:%02X%02X%02X%02X%02X%02X support:%d inout:%d",
              MAC_REVERSED_ARGS(packet.address), packet.support, direction);
    if (packet.support > 2) {
        KLOG_INFO("ignore if support:%d inout:%d", packet.support, direction);
        return;
    }
    auto msg = makeMsg<WirelessCapabilityMsg>(MSG_ORIGIN_KFRAME, MSGID_K_WIRELESS_CAPABILITY);
    msg.service = 2;
    copyText(msg.name, direction == 1 ? "in" : "out", sizeof(msg.name));
    address::colonReversed(packet.address, msg.address);
    msg.available = packet.support == 1 ? 1 : 0;
    msg.checkSuccess = packet.support != 2 ? 1 : 0;
    PushTarq(msg);
}

void QlmKFrame::ParsingBTIncomingLimitExceed(char* payload)
{
    auto packet = readRecord<BtIncomingLimitPayload>(payload);
    terminate(packet.name);
    KLOG_DEBUG("BT_INCOMING_LIMIT_EXCEED class:%x mac:%02X%02X%02X%02X%02X%02X name:%s support_svc:%x isConnect:%d ",
              packet.classOfDevice, MAC_REVERSED_ARGS(packet.address), packet.name, packet.supportedServices,
              packet.isConnect);
    auto msg = makeMsg<BtIncomingMsg>(MSG_ORIGIN_KFRAME, MSGID_K_BT_INCOMING);
    address::colonReversed(packet.address, msg.btAddress);
    std::memcpy(msg.rawAddress, packet.address, sizeof(msg.rawAddress));
    msg.isConnect = packet.isConnect != 0 ? 1 : 0;
    PushTarq(msg);
}

void QlmKFrame::ParsingBTIap2UsbSerial(char* payload)
{
    PushIap2UsbSerial(readRecord<Iap2UsbSerialPayload>(payload));
}

void QlmKFrame::ParsingBTPasskeyState(char* payload)
{
    auto msg = makeMsg<PasskeyStateMsg>(MSG_ORIGIN_KFRAME, MSGID_K_BT_PASSKEY);
    msg.state = readRecord<Indicat_BT_Passkey_State>(payload);
    terminate(msg.state.name);
    address::colonReversed(msg.state.address, msg.btAddress);
    KLOG_INFO("BT_PASSKEY_STATE dev_name:%s pass_key_state:%d mac:%02X%02X%02X%02X%02X%02X", msg.state.name,
              msg.state.passkeyState, MAC_REVERSED_ARGS(msg.state.address));
    PushTarq(msg);
}

void QlmKFrame::ParsingBTSwitchState(char* payload)
{
    const auto packet = readRecord<BtSwitchStatePayload>(payload);
    const bool isReconnect = (packet.flags & 0x01U) != 0;
    const bool isFunctional = (packet.flags & 0x02U) != 0;
    KLOG_INFO("BT_SWITCH_STATE status:%d isReconnect:%d isFunctional:%d", packet.status, isReconnect ? 1 : 0,
              isFunctional ? 1 : 0);
    if (mInfo.SetBtState(static_cast<eBT_SWITCH_STATUS>(packet.status), isReconnect)) {
        auto app = makeMsg<Int32Msg>(MSG_ORIGIN_APP, MSGID_APP_UPDATE_BT_STATE);
        app.value = static_cast<int32_t>(mInfo.getBtState());
        PushApp(app);
        PushTarqUint32(MSGID_K_BT_STATE, mInfo.getBtState());
    }
    if (mInfo.SetBtAlive(isFunctional)) {
        PushTarqUint8(MSGID_K_BT_ALIVE, mInfo.isBtAlive() ? 1 : 0);
    }
}

} // namespace qlm
