// Translation of the projection technology processes' packets (Android Auto 2, CarPlay 9,
// MirrorLink 24, CarLife 1013, HiCar 1020).
#include "libmesquite/include/AppMessages.h"
#include "libmesquite/include/TarqMessages.h"
#include "libmesquite/include/TechnologyPackets.h"
#include "libmesquite/src/KLog.h"
#include "libmesquite/src/PacketRead.h"
#include "libmesquite/src/QlmKFrame.h"

#include <cstdio>

namespace qlm {

namespace {

// Technology codes of the ready message.
constexpr uint32_t kReadyAndroidAuto = 3;
constexpr uint32_t kReadyCarplay = 4;
constexpr uint32_t kReadyMirrorlink = 5;
constexpr uint32_t kReadyCarlife = 6;
constexpr uint32_t kReadyHicar = 10;
// Technology of the last-used-navigation message.
constexpr uint32_t kNaviAndroidAuto = 3;
constexpr uint32_t kNaviCarplay = 4;
// Characters of the device id that the Android Auto connection result may carry.
constexpr std::size_t kAndroidAutoIdLength = 7;

// Reads the id of a technology packet; false, with the sender's log line, for a packet too short
// to hold one.
bool readPacketId(unsigned int length, const char* data, const char* tag, int32_t& id)
{
    if (data == nullptr || length < kPacketIdSize) {
        KLOG_ERROR("len(%d) is invalid or no str(%p) or %s(%p)", length, static_cast<const void*>(data), tag,
                   static_cast<const void*>(data));
        return false;
    }
    std::memcpy(&id, data, sizeof(id));
    return true;
}

// The fields of a packet are read only when the packet holds all of them.
bool holds(unsigned int length, std::size_t needed, int32_t id)
{
    if (length < needed) {
        KLOG_WARN("len(%d) is too short for interface id:%d (needs %zu)", length, id, needed);
        return false;
    }
    return true;
}

void logUnknown(int32_t id)
{
    KLOG_WARN("unknown interface id:%d", id);
}

} // namespace

void QlmKFrame::ParsingAndroidAutoMsg(unsigned int length, char* data)
{
    int32_t id = 0;
    if (!readPacketId(length, data, "aaMsg", id)) {
        return;
    }
    switch (id) {
    case PONTILO_CONNECT: {
        if (!holds(length, sizeof(PontiloConnectPacket), id)) {
            return;
        }
        auto packet = readRecord<PontiloConnectPacket>(data);
        terminate(packet.name);
        auto msg = makeMsg<DeviceIdMsg>(MSG_ORIGIN_TARQ, MSGID_APP_INDICATE_AA_CONNECTED);
        // Android Auto's id may run on past its 5-byte field into the name.
        copyText(msg.deviceId, data + offsetof(PontiloConnectPacket, deviceId), kAndroidAutoIdLength);
        KLOG_DEBUG("PONTILO_CONNECT id:%s name:%s service:%d result:%d", msg.deviceId, packet.name,
                  packet.serviceType, packet.result);
        PushApp(msg);
        break;
    }
    case PONTILO_HMI_READY:
        PontiloReady("PONTILO_HMI_READY", kReadyAndroidAuto, &QlmKInfo::SetAAAlive);
        break;
    case SET_LAST_NAVI:
        PontiloLastNavi(length, data, kNaviAndroidAuto);
        break;
    case PONTILO_DRIVING_STATUS: {
        if (!holds(length, sizeof(PontiloDrivingStatusPacket), id)) {
            return;
        }
        const auto packet = readRecord<PontiloDrivingStatusPacket>(data);
        KLOG_INFO("Driving status: %d", packet.driving);
        PushTarqUint8(MSGID_K_DRIVING_INFO, packet.driving);
        break;
    }
    default:
        logUnknown(id);
        break;
    }
}

void QlmKFrame::ParsingCarplayMsg(unsigned int length, char* data)
{
    int32_t id = 0;
    if (!readPacketId(length, data, "cpMsg", id)) {
        return;
    }
    switch (id) {
    case IAP2_USBSERIAL:
        PontiloIap2UsbSerial(length, data);
        break;
    case EMERGENCY_CALL_RESULT:
        PontiloEmergencyCallResult(length, data);
        break;
    case PONTILO_HMI_READY:
        PontiloReady("PONTILO_HMI_READY", kReadyCarplay, &QlmKInfo::SetCPAlive);
        break;
    case SET_LAST_NAVI:
        PontiloLastNavi(length, data, kNaviCarplay);
        break;
    default:
        logUnknown(id);
        break;
    }
}

void QlmKFrame::ParsingMirrorlinkMsg(unsigned int length, char* data)
{
    int32_t id = 0;
    if (!PontiloSession(length, data, "mlMsg", false, id)) {
        return;
    }
    switch (id) {
    case PONTILO_ML_READY_TO_CONNECT:
        PontiloReady("PONTILO_ML_READY_TO_CONNECT", kReadyMirrorlink, &QlmKInfo::SetMLAlive);
        break;
    case PONTILO_ACTIVATE_STATUS: {
        if (!holds(length, sizeof(PontiloActivateStatusPacket), id)) {
            return;
        }
        const auto packet = readRecord<PontiloActivateStatusPacket>(data);
        KLOG_WARN("PONTILO_ACTIVATE_STATUS status:%d -> no", packet.status);
        break;
    }
    default:
        logUnknown(id);
        break;
    }
}

void QlmKFrame::ParsingCarLifeMsg(unsigned int length, char* data)
{
    int32_t id = 0;
    if (!PontiloSession(length, data, "clMsg", true, id)) {
        return;
    }
    switch (id) {
    case PONTILO_RESPONSE_UPNP_DEVICE:
        PontiloUpnpDevice(length, data);
        break;
    case PONTILO_HMI_READY:
        PontiloReady("PONTILO_HMI_READY", kReadyCarlife, &QlmKInfo::SetCLAlive);
        break;
    default:
        logUnknown(id);
        break;
    }
}

void QlmKFrame::ParsingHicarMsg(unsigned int length, char* data)
{
    int32_t id = 0;
    if (!PontiloSession(length, data, "clMsg", true, id)) {
        return;
    }
    switch (id) {
    case EMERGENCY_CALL_RESULT:
        PontiloEmergencyCallResult(length, data);
        break;
    case PONTILO_HMI_READY:
        PontiloReady("PONTILO_HMI_READY", kReadyHicar, &QlmKInfo::SetHCAlive);
        break;
    case PONTILO_BT_DISABLE:
        PontiloBtAddress(length, data, MSGID_K_BT_DISABLE, "PONTILO_BT_DISABLE");
        break;
    default:
        logUnknown(id);
        break;
    }
}

bool QlmKFrame::PontiloSession(unsigned int length, const char* data, const char* tag,
                               bool dropDisconnectWithoutService, int32_t& id)
{
    if (!readPacketId(length, data, tag, id)) {
        return false;
    }
    switch (id) {
    case PONTILO_CONNECT:
        PontiloConnect(length, data);
        return false;
    case PONTILO_DISCONNECT:
        PontiloDisconnect(length, data, dropDisconnectWithoutService);
        return false;
    case PONTILO_BT_CONNECT:
        PontiloBtAddress(length, data, MSGID_K_BT_MAC, "PONTILO_BT_CONNECT");
        return false;
    default:
        return true;
    }
}

void QlmKFrame::PontiloUpnpDevice(unsigned int length, const char* data)
{
    if (!holds(length, sizeof(PontiloUpnpDevicePacket), PONTILO_RESPONSE_UPNP_DEVICE)) {
        return;
    }
    auto packet = readRecord<PontiloUpnpDevicePacket>(data);
    terminate(packet.wlanIp);
    terminate(packet.upnpName);
    terminate(packet.interfaceName);
    terminate(packet.wifiMac);
    KLOG_INFO("PONTILO_RESPONSE_UPNP_DEVICE mac:%s wLanIP:%s upnp_name:%s i-name:%s available:%d service:%d",
              packet.wifiMac, packet.wlanIp, packet.upnpName, packet.interfaceName, packet.available,
              packet.serviceType);
    auto msg = makeMsg<WirelessCapabilityMsg>(MSG_ORIGIN_KFRAME, MSGID_K_WIRELESS_CAPABILITY);
    msg.service = static_cast<uint32_t>(packet.serviceType);
    copyText(msg.wlanIp, packet.wlanIp, sizeof(packet.wlanIp));
    copyText(msg.name, packet.upnpName, sizeof(packet.upnpName));
    copyText(msg.address, packet.wifiMac, sizeof(packet.wifiMac));
    msg.available = packet.available;
    msg.checkSuccess = 1;
    PushTarq(msg);
}

void QlmKFrame::PontiloConnect(unsigned int length, const char* data)
{
    if (!holds(length, sizeof(PontiloConnectPacket), PONTILO_CONNECT)) {
        return;
    }
    const auto packet = readRecord<PontiloConnectPacket>(data);
    auto msg = makeMsg<ConnectDoneMsg>(MSG_ORIGIN_KFRAME, MSGID_K_CON_DONE);
    copyText(msg.deviceId, packet.deviceId, sizeof(packet.deviceId));
    copyText(msg.name, packet.name, sizeof(packet.name));
    msg.service = packet.serviceType;
    msg.result = packet.result;
    KLOG_DEBUG("PONTILO_CONNECT id:%s name:%s service:%d result:%d", msg.deviceId, msg.name, msg.service, msg.result);
    PushTarq(msg);
}

void QlmKFrame::PontiloDisconnect(unsigned int length, const char* data, bool dropWithoutService)
{
    if (!holds(length, sizeof(PontiloDisconnectPacket), PONTILO_DISCONNECT)) {
        return;
    }
    const auto packet = readRecord<PontiloDisconnectPacket>(data);
    auto msg = makeMsg<DisconnectDoneMsg>(MSG_ORIGIN_KFRAME, MSGID_K_DISCON_DONE);
    copyText(msg.deviceId, packet.deviceId, sizeof(packet.deviceId));
    msg.service = packet.serviceType;
    msg.result = packet.result;
    KLOG_DEBUG("PONTILO_DISCONNECT id:%s service:%d result:%d", msg.deviceId, msg.service, msg.result);
    if (dropWithoutService && packet.serviceType == 0) {
        return;
    }
    PushTarq(msg);
}

void QlmKFrame::PontiloBtAddress(unsigned int length, const char* data, E_MSGID msgId, const char* name)
{
    const auto packetId = msgId == MSGID_K_BT_MAC ? PONTILO_BT_CONNECT : PONTILO_BT_DISABLE;
    if (!holds(length, sizeof(PontiloBtAddressPacket), packetId)) {
        return;
    }
    const auto packet = readRecord<PontiloBtAddressPacket>(data);
    auto msg = makeMsg<DeviceBtMacMsg>(MSG_ORIGIN_KFRAME, msgId);
    copyText(msg.deviceId, packet.deviceId, sizeof(packet.deviceId));
    std::snprintf(msg.btAddress, sizeof(msg.btAddress), "%02X%02X%02X%02X%02X%02X", packet.address[0],
                  packet.address[1], packet.address[2], packet.address[3], packet.address[4], packet.address[5]);
    // The daemon's stub names the service's report when it takes it.
    KLOG_DEBUG("%s id:%s mac:%s", name, msg.deviceId, msg.btAddress);
    PushTarq(msg);
}

void QlmKFrame::PontiloReady(const char* name, uint32_t serviceCode, bool (QlmKInfo::*setAlive)(bool))
{
    KLOG_INFO("%s", name);
    PushTarqUint32(MSGID_K_REGISTER_SERVICE, serviceCode);
    (mInfo.*setAlive)(true);
    if (mInfo.IsPontiloAlive()) {
        KLOG_INFO("Welcome");
        PushApp(makeMsg<EmptyMsg>(MSG_ORIGIN_TARQ, MSGID_APP_INDICATE_SERVICES_READY));
    }
}

void QlmKFrame::PontiloLastNavi(unsigned int length, const char* data, uint32_t technology)
{
    if (!holds(length, sizeof(SetLastNaviPacket), SET_LAST_NAVI)) {
        return;
    }
    const auto packet = readRecord<SetLastNaviPacket>(data);
    auto msg = makeMsg<LastUsedNaviMsg>(MSG_ORIGIN_KFRAME, MSGID_K_LAST_USED_NAVI);
    msg.technology = technology;
    copyText(msg.deviceId, packet.deviceId, sizeof(packet.deviceId));
    copyText(msg.btAddress, packet.address, sizeof(packet.address));
    copyText(msg.serial, packet.serial, sizeof(packet.serial));
    msg.lastUsedNavi = packet.lastUsedNavi;
    KLOG_INFO("SET_LAST_NAVI id:%s mac:%s serial:%s lastUsedNavi:%d", msg.deviceId, msg.btAddress, msg.serial,
              msg.lastUsedNavi);
    PushTarq(msg);
}

void QlmKFrame::PontiloIap2UsbSerial(unsigned int length, const char* data)
{
    if (!holds(length, kPacketIdSize + sizeof(Iap2UsbSerialPayload), IAP2_USBSERIAL)) {
        return;
    }
    PushIap2UsbSerial(readRecord<Iap2UsbSerialPayload>(data + kPacketIdSize));
}

void QlmKFrame::PushIap2UsbSerial(const Iap2UsbSerialPayload& packet)
{
    auto msg = makeMsg<Iap2UsbSerialMsg>(MSG_ORIGIN_KFRAME, MSGID_K_IAP2_USB_SERIAL);
    copyText(msg.btAddress, packet.address, sizeof(packet.address));
    copyText(msg.serial, packet.serial, sizeof(packet.serial));
    KLOG_INFO("IAP2_USBSERIAL mac:%s serial:%s", msg.btAddress, msg.serial);
    PushTarq(msg);
}

void QlmKFrame::PontiloEmergencyCallResult(unsigned int length, const char* data)
{
    if (!holds(length, sizeof(EmergencyCallResultPacket), EMERGENCY_CALL_RESULT)) {
        return;
    }
    const auto packet = readRecord<EmergencyCallResultPacket>(data);
    KLOG_INFO("EMERGENCY CALL result:%d", packet.result);
    auto msg = makeMsg<HwMutePinMsg>(MSG_ORIGIN_KFRAME, MSGID_K_POWER_HW_MUTE_PIN);
    msg.pinState = mInfo.isHWMutePinOn() ? 1 : 0;
    msg.fromPower = 0;
    PushTarq(msg);
}

} // namespace qlm
