// The connection-manager daemon's adapter: session requests in, results and requests out.

#include "selkra/src/jorn/CarLifeJORNFromQLM.h"

#include "common/IpcPeerId.h"
#include "libmesquite/include/BtWifiPackets.h"
#include "selkra/src/core/CarLifeCoreManager.h"
#include "selkra/src/headunit/CHeadUnit.h"
#include "selkra/src/jorn/ReceivedPacket.h"
#include "selkra/src/utils/Log.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr const char* kQlmLog = "selkra/src/jorn/CarLifeJORNFromQLM";
constexpr std::size_t kDeviceIdMax = 4;
constexpr std::size_t kBtAddressText = 17;

#define QLM_LOG(level, ...) CARLIFE_LOG(kQlmLog, level, __VA_ARGS__)

using selkra::recordOf;

// The least length of each packet the adapter reads, its id included.
constexpr selkra::PacketLength kPacketLengths[] = {
    {qlm::BT_RESPONSE_GET_HEAD_ADDRESS, sizeof(qlm::AddressText18Packet)},
    {qlm::eSERVICE_REQUEST_PONTILO_CONNECT, sizeof(qlm::PontiloConnectRequestPacket)},
    {qlm::eSERVICE_REQUEST_PONTILO_DISCONNECT, sizeof(qlm::PontiloDisconnectRequestPacket)},
    {qlm::eSERVICE_REQUEST_PONTILO_UPNP_DEVICE, sizeof(qlm::PontiloUpnpDevicePacket)},
    {qlm::eSERVICE_INDICATE_PONTILO_DEVICE_INFO, sizeof(qlm::PontiloDeviceInfoPacket)},
    {qlm::eSERVICE_INDICATE_PONTILO_CL_USB_DEVICE_INFO, sizeof(qlm::PontiloClUsbDeviceInfoPacket)},
    {qlm::eSERVICE_INDICATE_PONTILO_CHANGE_DEVICEID, sizeof(qlm::PontiloChangeDeviceIdPacket)},
};

// Copies at most `max` characters of a text field that need not be terminated.
void copyText(char* to, std::size_t toSize, const char* from, std::size_t fromSize, std::size_t max)
{
    memset(to, 0, toSize);
    const std::size_t length = strnlen(from, std::min(fromSize, max));
    memcpy(to, from, std::min(length, toSize - 1));
}

const char* deviceStatusText(int32_t status)
{
    static const char* const texts[] = {
        "[CARLIFE] eSTATUS_NOT_SUPPORTED", "[CARLIFE] eSTATUS_TEMP_NOT_AVAIABLE", "[CARLIFE] eSTATUS_SUPPORTED",
        "[CARLIFE] eSTATUS_CONNECTING",    "[CARLIFE] eSTATUS_CONNECTED",         "[CARLIFE] eSTATUS_DISCONNECTING",
        "[CARLIFE] eSTATUS_DISCONNECTED",  "[CARLIFE] eSTATUS_CONNECT",
    };
    if (status < 0 || status >= static_cast<int32_t>(sizeof(texts) / sizeof(texts[0]))) {
        return "[CARLIFE] Unknown status";
    }
    return texts[status];
}

} // namespace

CarLifeJORNFromQLM* CarLifeJORNFromQLM::getInstance()
{
    static CarLifeJORNFromQLM* instance = new CarLifeJORNFromQLM();
    return instance;
}

CarLifeJORNFromQLM::CarLifeJORNFromQLM() : mSender(IPC_PEER_QLM, "[CARLIFE] Send CarLife -> TARQ (interface id: %d)")
{
    mCapability.serviceType = qlm::ePONTILO_TECH_CARLIFE_UNKNOWN_WIRELESS;
}

void CarLifeJORNFromQLM::setJornInterface(jorn::Interface* interface)
{
    mSender.setJornInterface(interface);
}

void CarLifeJORNFromQLM::send_message(int id, const void* payload, unsigned int length)
{
    mSender.send_message(id, payload, length);
}

void CarLifeJORNFromQLM::reset()
{
    std::lock_guard<std::mutex> hold(mMutex);
    mConnectRequest = {};
    mDisconnectRequest = {};
    mHasNextConnectRequest = false;
    mEndReported = false;
    mReadyTold = false;
}

void CarLifeJORNFromQLM::receive_message(const char* packet, unsigned int length)
{
    int32_t id = 0;
    if (!selkra::readPacketId(kQlmLog, plumex::kTraceVerbose, packet, length, kPacketLengths, id)) {
        return;
    }
    switch (id) {
    case qlm::BT_RESPONSE_GET_HEAD_ADDRESS:
        checkBTaddr(recordOf<qlm::AddressText18Packet>(packet));
        break;
    case qlm::eSERVICE_INDICATE_PONTILO_CONNECTED:
        QLM_LOG(plumex::kTraceInfo, "[CARLIFE] eSERVICE_INDICATE_PONTILO_CONNECTED");
        break;
    case qlm::eSERVICE_INDICATE_PONTILO_STATE:
        QLM_LOG(plumex::kTraceInfo, "[CARLIFE] eSERVICE_INDICATE_PONTILO_STATE");
        break;
    case qlm::eSERVICE_REQUEST_PONTILO_CONNECT:
        connectRequest(recordOf<qlm::PontiloConnectRequestPacket>(packet));
        break;
    case qlm::eSERVICE_REQUEST_PONTILO_DISCONNECT:
        disconnectRequest(recordOf<qlm::PontiloDisconnectRequestPacket>(packet));
        break;
    case qlm::eSERVICE_REQUEST_PONTILO_UPNP_DEVICE:
        upnpDeviceRequest(recordOf<qlm::PontiloUpnpDevicePacket>(packet));
        break;
    case qlm::eSERVICE_INDICATE_PONTILO_DEVICE_INFO:
        QLM_LOG(plumex::kTraceInfo, "[CARLIFE] eSERVICE_INDICATE_PONTILO_DEVICE_INFO");
        getDeviceInfo(recordOf<qlm::PontiloDeviceInfoPacket>(packet));
        break;
    case qlm::eSERVICE_INDICATE_PONTILO_CL_USB_DEVICE_INFO: {
        QLM_LOG(plumex::kTraceInfo, "[CARLIFE] eSERVICE_INDICATE_PONTILO_CL_USB_DEVICE_INFO");
        const auto usb = recordOf<qlm::PontiloClUsbDeviceInfoPacket>(packet);
        CarLifeCoreManager::getInstance()->setConnectedUsbInfo(usb.busNumber, usb.deviceNumber, usb.port);
        break;
    }
    case qlm::eSERVICE_INDICATE_PONTILO_CHANGE_DEVICEID:
        QLM_LOG(plumex::kTraceInfo, "[CARLIFE] eSERVICE_INDICATE_PONTILO_CHANGE_DEVICEID");
        changeDeviceID(recordOf<qlm::PontiloChangeDeviceIdPacket>(packet));
        break;
    default:
        QLM_LOG(plumex::kTraceInfo, "[CARLIFE] Undefined interfaceid : %d", id);
        break;
    }
}

void CarLifeJORNFromQLM::connectRequest(const qlm::PontiloConnectRequestPacket& request)
{
    {
        std::lock_guard<std::mutex> hold(mMutex);
        if (CarLifeCoreManager::getInstance()->getConnState() == 1 && !mEndReported) {
            mNextConnectRequest = request;
            mHasNextConnectRequest = true;
        } else {
            mConnectRequest = request;
            mEndReported = false;
        }
    }
    const std::string deviceId = wire::textOf(request.deviceId);
    const std::string interfaceName = wire::textOf(request.interfaceName);
    const std::string ip = wire::textOf(request.wlanIp);
    QLM_LOG(plumex::kTraceInfo,
            "[CARLIFE] eSERVICE_REQUEST_PONTILO_CONNECT> ID(%s), service type(%d), interface name(%s), ip address(%s)",
            deviceId.c_str(), request.serviceType, interfaceName.c_str(), ip.c_str());
    switch (request.serviceType) {
    case qlm::ePONTILO_TECH_CARLIFE_ANDROID_WIRELESS:
    case qlm::ePONTILO_TECH_CARLIFE_IOS_WIRELESS:
    case qlm::ePONTILO_TECH_CARLIFE_UNKNOWN_WIRELESS:
        CarLifeCoreManager::getInstance()->connectCarLifeWireless(ip.c_str());
        break;
    default:
        CarLifeCoreManager::getInstance()->connectCarLife(request.serviceType == qlm::ePONTILO_TECH_CARLIFE_IOS_WIRED);
        break;
    }
}

void CarLifeJORNFromQLM::disconnectRequest(const qlm::PontiloDisconnectRequestPacket& request)
{
    QLM_LOG(plumex::kTraceInfo, "[CARLIFE] eSERVICE_REQUEST_PONTILO_DISCONNECT");
    {
        std::lock_guard<std::mutex> hold(mMutex);
        mDisconnectRequest = request;
        mHasNextConnectRequest = false;
    }
    CarLifeCoreManager::getInstance()->disconnectCarLife();
}

void CarLifeJORNFromQLM::upnpDeviceRequest(const qlm::PontiloUpnpDevicePacket& request)
{
    const std::string deviceId = wire::textOf(request.deviceId);
    const std::string ip = wire::textOf(request.wlanIp);
    const std::string mac = wire::textOf(request.wifiMac);
    QLM_LOG(plumex::kTraceInfo, "[CARLIFE] eSERVICE_REQUEST_PONTILO_UPNP_DEVICE");
    QLM_LOG(plumex::kTraceDebug, "[CARLIFE] PONTILO_UPNP_DEVICE id:%s wLanIP:%s wifiMacAdrr:%s", deviceId.c_str(),
            ip.c_str(), mac.c_str());
    if (ip.empty() || mac.empty()) {
        return;
    }
    std::string name;
    if (CarLifeCoreManager::getInstance()->checkUPNPDevice(ip, mac, name)) {
        notifyCapability(true, ip.c_str(), mac.c_str(), name.c_str());
    }
}

void CarLifeJORNFromQLM::getDeviceInfo(const qlm::PontiloDeviceInfoPacket& info)
{
    const std::string mac = wire::textOf(info.btAddress);
    const std::string name = wire::textOf(info.name);
    QLM_LOG(plumex::kTraceInfo, "[CARLIFE] macaddr:%s, devName:%s\n", mac.c_str(), name.c_str());
    QLM_LOG(plumex::kTraceInfo, "%s", deviceStatusText(info.status));
}

void CarLifeJORNFromQLM::changeDeviceID(const qlm::PontiloChangeDeviceIdPacket& change)
{
    if (CarLifeCoreManager::getInstance()->getConnState() == 0) {
        QLM_LOG(plumex::kTraceInfo, "[CARLIFE] not running -------------------------------");
        return;
    }
    const std::string oldId = wire::textOf(change.oldId);
    const std::string newId = wire::textOf(change.newId);
    QLM_LOG(plumex::kTraceInfo, "[CARLIFE] oldUniqueQorvantID = %s, newUniqueQorvantID = %s", oldId.c_str(),
            newId.c_str());
    std::lock_guard<std::mutex> hold(mMutex);
    copyText(mConnectRequest.deviceId, sizeof(mConnectRequest.deviceId), change.newId, sizeof(change.newId),
             kDeviceIdMax);
}

void CarLifeJORNFromQLM::checkBTaddr(const qlm::AddressText18Packet& packet)
{
    const std::string text = wire::textOf(packet.address);
    QLM_LOG(plumex::kTraceInfo, "[CARLIFE] HUMacAddress rawdata %s", text.c_str());
    bool allZero = true;
    for (std::size_t i = 0; i < kBtAddressText && i < text.size(); ++i) {
        if (text[i] != '0' && text[i] != ':') {
            allZero = false;
        }
    }
    if (!allZero) {
        CHeadUnit::get_instance()->setHuBtAddress(text.c_str());
    }
}

void CarLifeJORNFromQLM::notifyConnected(bool connected, qlm::ePONTILO_Technology_Type type)
{
    qlm::PontiloConnectPacket record{};
    record.id = qlm::PONTILO_CONNECT;
    {
        std::lock_guard<std::mutex> hold(mMutex);
        copyText(record.deviceId, sizeof(record.deviceId), mConnectRequest.deviceId, sizeof(mConnectRequest.deviceId),
                 kDeviceIdMax);
        mConnectRequest.serviceType = type;
    }
    QLM_LOG(plumex::kTraceInfo, "[CARLIFE] Result = %d, iMsg->uniqueQorvantID = %s", connected ? 1 : 0,
            record.deviceId);
    record.serviceType = type;
    record.result = connected ? 0 : 1;
    mSender.sendRecord(record);
}

void CarLifeJORNFromQLM::notifyDisconnected()
{
    qlm::PontiloDisconnectPacket record{};
    record.id = qlm::PONTILO_DISCONNECT;
    bool send = false;
    {
        std::lock_guard<std::mutex> hold(mMutex);
        if (mConnectRequest.serviceType <= 7) {
            QLM_LOG(plumex::kTraceInfo, "[CARLIFE] connected serviceType: %d", mConnectRequest.serviceType);
        } else {
            QLM_LOG(plumex::kTraceInfo, "[CARLIFE] disconnect serviceType: %d", mDisconnectRequest.serviceType);
            if (mDisconnectRequest.serviceType != 0) {
                copyText(record.deviceId, sizeof(record.deviceId), mDisconnectRequest.deviceId,
                         sizeof(mDisconnectRequest.deviceId), kDeviceIdMax);
                record.result = 0;
                QLM_LOG(plumex::kTraceInfo,
                        "[CARLIFE] disconnecting by Manager or UnPlugging: uniqueQorvantID = %s", record.deviceId);
            } else {
                copyText(record.deviceId, sizeof(record.deviceId), mConnectRequest.deviceId,
                         sizeof(mConnectRequest.deviceId), kDeviceIdMax);
                record.result = 8;
                QLM_LOG(plumex::kTraceInfo, "[CARLIFE] disconnecting by phone: uniqueQorvantID = %s",
                        record.deviceId);
            }
            record.serviceType = mConnectRequest.serviceType;
            send = true;
        }
        mConnectRequest = {};
        mDisconnectRequest = {};
        // A kept request is the next session's, whose end is still to come.
        mEndReported = !mHasNextConnectRequest;
        if (mHasNextConnectRequest) {
            mConnectRequest = mNextConnectRequest;
            mHasNextConnectRequest = false;
        }
    }
    if (send) {
        // The ended session's USB data is cleared before the daemon hears of the end: the daemon
        // may answer at once with the next phone's USB data, which a later clear would wipe.
        CarLifeCoreManager::getInstance()->initState();
        mSender.sendRecord(record);
    }
}

void CarLifeJORNFromQLM::notifyReadyToConnect()
{
    qlm::PontiloHmiReadyPacket record{};
    record.id = qlm::PONTILO_HMI_READY;
    mReadyTold = true;
    mSender.sendRecord(record);
}

void CarLifeJORNFromQLM::daemonCameBack()
{
    // A daemon that started again has not heard that the service is ready, which the service
    // tells once it has its screen record.
    if (mReadyTold.load()) {
        QLM_LOG(plumex::kTraceInfo, "[CARLIFE] the daemon started again: ready to connect told again");
        notifyReadyToConnect();
    }
}

void CarLifeJORNFromQLM::requestBtConnect(const char* mac)
{
    const std::string text = mac == nullptr ? std::string() : std::string(mac, strnlen(mac, kBtAddressText));
    if (text == kNoBtAddress) {
        QLM_LOG(plumex::kTraceInfo, "[CARLIFE] the phone did not send the bt mac address(%s)", text.c_str());
    }
    qlm::PontiloBtAddressPacket record{};
    record.id = qlm::PONTILO_BT_CONNECT;
    {
        std::lock_guard<std::mutex> hold(mMutex);
        copyText(record.deviceId, sizeof(record.deviceId), mConnectRequest.deviceId, sizeof(mConnectRequest.deviceId),
                 kDeviceIdMax);
    }
    for (std::size_t i = 0; i < sizeof(record.address); ++i) {
        const std::size_t at = i * 3;
        const std::string pair = at + 2 <= text.size() ? text.substr(at, 2) : std::string();
        record.address[i] = static_cast<uint8_t>(std::strtoul(pair.c_str(), nullptr, 16));
    }
    QLM_LOG(plumex::kTraceInfo, "[CARLIFE] uniqueQorvantID = %s, BT MAC ADDR: %02X:%02X:%02X:%02X:%02X:%02X",
            record.deviceId, record.address[0], record.address[1], record.address[2], record.address[3],
            record.address[4], record.address[5]);
    mSender.sendRecord(record);
}

void CarLifeJORNFromQLM::notifyCapability(bool available, const char* ip, const char* mac, const char* name)
{
    std::lock_guard<std::mutex> hold(mCapabilityMutex);
    mCapability.id = qlm::PONTILO_RESPONSE_UPNP_DEVICE;
    mCapability.available = available ? 1 : 0;
    mCapability.serviceType = qlm::ePONTILO_TECH_CARLIFE_UNKNOWN_WIRELESS;
    const auto fill = [](char* field, std::size_t size, const char* text, std::size_t max) {
        memset(field, 0, size);
        if (text != nullptr) {
            memcpy(field, text, strnlen(text, max));
        }
    };
    fill(mCapability.wlanIp, sizeof(mCapability.wlanIp), ip, 15);
    fill(mCapability.wifiMac, sizeof(mCapability.wifiMac), mac, 17);
    fill(mCapability.upnpName, sizeof(mCapability.upnpName), name, 31);
    mSender.sendRecord(mCapability);
}

#undef QLM_LOG
