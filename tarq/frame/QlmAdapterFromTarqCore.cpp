// The projection technology processes' and the Bluetooth service's side of
// QlmAdapterFromTarq: session requests, capability checks and Bluetooth requests as packets.
#include "tarq/frame/QlmAdapterFromTarq.h"

#include <cctype>

#include "common/IpcPeerId.h"
#include "libmesquite/include/AppMessages.h"
#include "libmesquite/include/BtWifiPackets.h"
#include "libmesquite/include/TechnologyPackets.h"
#include "platform/plumex/TraceLevels.h"
#include "platform/plumex/plumex.h"
#include "tarq/frame/AdapterFromTarqText.h"
#include "tarq/frame/FrameLog.h"
#include "tarq/frame/QlmConverter.h"
#include "tarq/frame/QlmInfo.h"

namespace {

using adapter_from_tarq::copyAll;
using adapter_from_tarq::kTag;
// The frame's "[function] " start for the lines about the frame-side messages and packets, and
// its value forms; the call lines begin with the adapter's "[ADTX] ".
using qlm::printed;
using qlm::shown;
using qlm::tag;
using vosk::kErr;
using vosk::kWarn;

// Device ids reach the technology processes with at most this many characters.
constexpr std::size_t kPeerIdLength = 4;
// Interface name of every wired session over the phone's USB network link.
constexpr const char* kUsbInterface = "usb0";
// Trace context of the Bluetooth start-up markers.
constexpr int kBtReadyChannel = 3584;
// Used only with kBtReadyChannel in the two "ready" trace lines of sendActionToBT; no packet
// carries either value.
constexpr int kBtReadySubchannel = 1792;

// How a session request of one technology reaches its process.
enum class Interface { None, Usb0, Given };
// One row of the routing table. Technology and wireless together form the key; peer and interface
// say where the packet goes and how its network fields are filled.
struct SessionRoute {
    TECHNOLOGY_e technology;
    bool wireless;
    unsigned short peer;
    // None leaves interfaceName and wlanIp zeroed, Usb0 writes kUsbInterface into interfaceName,
    // and Given copies both values from the caller.
    Interface interface;
};

// A technology without a row here can be neither connected nor disconnected, because both senders
// answer false when findRoute finds nothing. Each technology has one row with its own wireless
// flag, so TECH_HICAR_WIRED requested through sendActionToCoreWireless looks for wireless true,
// matches no row and is refused.
constexpr SessionRoute kSessionRoutes[] = {
    {TECH_ANDROIDAUTO_WIRELESS, true, IPC_PEER_ANDROIDAUTO, Interface::None},
    {TECH_ANDROIDAUTO_WIRED, false, IPC_PEER_ANDROIDAUTO, Interface::None},
    {TECH_MIRRORLINK_WIRELESS, true, IPC_PEER_MIRRORLINK, Interface::Given},
    {TECH_MIRRORLINK_WIRED, false, IPC_PEER_MIRRORLINK, Interface::Usb0},
    {TECH_BCL_ANDROID_WIRELESS, true, IPC_PEER_CARLIFE, Interface::Given},
    {TECH_BCL_IOS_WIRELESS, true, IPC_PEER_CARLIFE, Interface::Given},
    {TECH_BCL_UNKNOWN_WIRELESS, true, IPC_PEER_CARLIFE, Interface::Given},
    {TECH_BCL_ANDROID_WIRED, false, IPC_PEER_CARLIFE, Interface::Usb0},
    {TECH_BCL_IOS_WIRED, false, IPC_PEER_CARLIFE, Interface::Usb0},
    {TECH_HICAR_WIRED, false, IPC_PEER_HICAR, Interface::Usb0},
};

// The result points into the constant table, so it stays valid for the life of the process and
// must not be freed. Callers have to test for nullptr before reading the peer.
const SessionRoute* findRoute(TECHNOLOGY_e _technology, bool _wireless)
{
    // No pair of technology and wireless flag occurs twice in the table, so the order of the rows
    // does not affect the result. A duplicate row added later would be shadowed by the earlier
    // one.
    for (const SessionRoute& route : kSessionRoutes) {
        if (route.technology == _technology && route.wireless == _wireless) {
            return &route;
        }
    }
    // Reached for a technology that has no row as well as for one asked for over the wrong
    // transport; callers cannot tell the two apart.
    return nullptr;
}

// Names the same three technologies that kSessionRoutes sends wirelessly to IPC_PEER_CARLIFE. The
// table and this test are separate, so a new wireless CarLife technology has to be added to both
// for session requests and capability checks to agree.
bool isCarlifeWireless(TECHNOLOGY_e _technology)
{
    return _technology == TECH_BCL_ANDROID_WIRELESS || _technology == TECH_BCL_IOS_WIRELESS ||
           _technology == TECH_BCL_UNKNOWN_WIRELESS;
}

// Copies text into a fixed packet field under a limit given by the caller, separate from the field
// size N. With kPeerIdLength the id "12345" arrives as "1234", so ids that share their first four
// characters look the same to the receiving process.
template <std::size_t N>
void copyCut(char (&_field)[N], const std::string& _text, std::size_t _limit)
{
    qlm::copyText(_field, _text.c_str(), _limit);
}

// The colon form of an address of exactly 12 hexadecimal digits; empty for anything else.
std::string formatMac(const std::string& _mac)
{
    constexpr std::size_t kDigits = 12;
    // The exact length is checked before any indexing, so the loop below stays within the string.
    // An address that already has colons is 17 characters long and therefore gives an empty
    // result.
    if (_mac.size() != kDigits) {
        return std::string();
    }
    std::string formatted;
    for (std::size_t i = 0; i < kDigits; ++i) {
        // The cast is needed because std::isxdigit is undefined for negative values, which a plain
        // char above 127 can have. One bad character discards the whole result, so no partial
        // address is returned.
        if (std::isxdigit(static_cast<unsigned char>(_mac[i])) == 0) {
            return std::string();
        }
        // A colon goes in before indexes 2, 4, 6, 8 and 10, which makes 17 characters:
        // "a1b2c3d4e5f6" becomes "a1:b2:c3:d4:e5:f6". The case of the letters is kept.
        if (i > 0 && i % 2 == 0) {
            formatted += ':';
        }
        formatted += _mac[i];
    }
    return formatted;
}

} // namespace

// Tells one technology process that a device id has changed, with _info1 as the old id and _info2
// as the new one. The answer is false only for another notice; true does not prove that a packet
// was sent.
bool QlmAdapterFromTarq::sendNoticeToCore(VOSK_NOTICE_e _notice, const std::string& _info1,
                                          const std::string& _info2, CLIENT_TYPE_e _clientType)
{
    TARQ_LOG_START(ADTX, DLT_LOG_INFO, kTag, "sendNoticeToCore() notice:", static_cast<unsigned>(_notice),
                   ", info1:", _info1, ", info2:", _info2, ", clientType:", static_cast<int>(_clientType));
    // Checked before the client type, so any other notice is refused whoever it is meant for.
    if (_notice != CHANGED_DEVICE_ID) {
        TARQ_LOG(ADTX, DLT_LOG_WARN, kWarn, "unknown notice:", static_cast<int>(_notice));
        return false;
    }
    unsigned short peer = 0;
    const char* peerName = nullptr;
    // The app and core client types of one technology share a peer, so either of them leads to the
    // same process.
    switch (_clientType) {
    case CLIENT_APP_MIRRORLINK:
    case CLIENT_CORE_MIRRORLINK:
        peer = IPC_PEER_MIRRORLINK;
        peerName = "mirrorlink";
        break;
    case CLIENT_APP_CARLIFE:
    case CLIENT_CORE_CARLIFE:
        peer = IPC_PEER_CARLIFE;
        peerName = "carlife";
        break;
    case CLIENT_APP_HICAR:
    case CLIENT_CORE_HICAR:
        peer = IPC_PEER_HICAR;
        peerName = "hicar";
        break;
    // Other client types have no peer for this notice. The call still counts as handled, and
    // nothing is sent.
    default:
        return true;
    }
    // Value initialization zeroes the packet, so fields that are not filled below go out as zero
    // and not as stack contents.
    qlm::PontiloChangeDeviceIdPacket packet{};
    packet.id = qlm::eSERVICE_INDICATE_PONTILO_CHANGE_DEVICEID;
    // Both ids are cut to the length used in the session packets, so the process can match them
    // with the id it got on connect. Ids that differ only after the fourth character, such as
    // "12341" and "12342", both go out as "1234".
    copyCut(packet.oldId, _info1, kPeerIdLength);
    copyCut(packet.newId, _info2, kPeerIdLength);
    TARQ_LOG(ADTX, DLT_LOG_INFO, "PONTILO_CHANGE_DEVICEID to ", peerName, ", oldId:", shown(packet.oldId),
             " newId:", shown(packet.newId));
    send_l(peer, packet);
    return true;
}

// Entry for wired sessions. The client name and the reason are only logged, and _cond serves only
// as a gate; none of the three reaches the packet.
bool QlmAdapterFromTarq::sendActionToCore(const std::string& _clientName, VOSK_REQUEST_e _action,
                                          TECHNOLOGY_e _technology, const std::string& _deviceId,
                                          const USB_INFO_s& _usbInfo, CONNECT_CONDITION_e _cond,
                                          VOSK_DISCONN_REASON_e _reason)
{
    TARQ_LOG_START(ADTX, DLT_LOG_DEBUG, kTag, "sendActionToCore() clientName:", _clientName,
                   ", action:", static_cast<unsigned>(_action), ", technology:", static_cast<unsigned>(_technology),
                   ", deviceId:", _deviceId, ", vendorId:", _usbInfo.vid, ", productId:", _usbInfo.pid,
                   ", portNum:", _usbInfo.pnum, ", serial:", _usbInfo.serial, ", devpath:", _usbInfo.devpath,
                   ", cond:", static_cast<unsigned>(_cond), ", reason:", static_cast<unsigned>(_reason));
    // This compares enum order, so every condition placed after CONNCOND_AAWL_USER_SWITCH is
    // refused, including one added there later. The return comes before sendSessionAction_l, so
    // "APP" gets no message either.
    if (_cond > CONNCOND_AAWL_USER_SWITCH) {
        TARQ_LOG(ADTX, DLT_LOG_DEBUG, "not handle here because of cond");
        return false;
    }
    // The false argument selects the wired rows of the table. Those use kUsbInterface or no
    // interface at all, so the interface name and the address can be empty. The pointer to
    // _usbInfo is used only during this call.
    return sendSessionAction_l(_action, _technology, _deviceId, false, std::string(), std::string(), &_usbInfo);
}

// Wireless counterpart of sendActionToCore with the same gate on _cond; here the interface name
// and the address come from the caller.
bool QlmAdapterFromTarq::sendActionToCoreWireless(VOSK_REQUEST_e _action, TECHNOLOGY_e _technology,
                                                  const std::string& _deviceId, const std::string& _interfaceName,
                                                  const std::string& _wLanIp, CONNECT_CONDITION_e _cond,
                                                  VOSK_DISCONN_REASON_e _reason)
{
    TARQ_LOG_START(ADTX, DLT_LOG_DEBUG, kTag, "sendActionToCoreWireless() action:", static_cast<unsigned>(_action),
                   ", technology:", static_cast<unsigned>(_technology), ", deviceId:", _deviceId,
                   ", interfaceName:", _interfaceName, ", wLanIp:", _wLanIp, ", cond:", static_cast<unsigned>(_cond),
                   ", reason:", static_cast<unsigned>(_reason));
    if (_cond > CONNCOND_AAWL_USER_SWITCH) {
        TARQ_LOG(ADTX, DLT_LOG_DEBUG, "not handle here because of cond");
        return false;
    }
    // There is no USB device behind a wireless session, so the last argument is null and
    // sendSessionConnect_l must test it before use.
    return sendSessionAction_l(_action, _technology, _deviceId, true, _interfaceName, _wLanIp, nullptr);
}

// Common path of both entries. Connect and disconnect produce a packet for the technology process
// and a message for "APP"; an emergency call produces only a packet.
bool QlmAdapterFromTarq::sendSessionAction_l(VOSK_REQUEST_e _action, TECHNOLOGY_e _technology,
                                             const std::string& _deviceId, bool _wireless,
                                             const std::string& _interfaceName, const std::string& _wLanIp,
                                             const USB_INFO_s* _usbInfo)
{
    switch (_action) {
    case VOSK_REQ_SESSION_CONNECT:
    case VOSK_REQ_SESSION_DISCONNECT: {
        const bool connect = _action == VOSK_REQ_SESSION_CONNECT;
        // The packet is handed over before the "APP" message is pushed. The result is kept and not
        // acted on here, so the message also goes out when the technology has no route or ends its
        // session itself.
        const bool sent = connect
                              ? sendSessionConnect_l(_technology, _deviceId, _wireless, _interfaceName, _wLanIp, _usbInfo)
                              : sendSessionDisconnect_l(_technology, _deviceId, _wireless);
        // The phone-manager adaptor follows every session request, whoever carries it.
        auto msg = qlm::makeMsg<qlm::SessionStateMsg>(qlm::MSG_ORIGIN_TARQ,
                                                      connect ? qlm::MSGID_APP_INDICATE_SESSION_CONNECT
                                                              : qlm::MSGID_APP_INDICATE_SESSION_DISCONNECT);
        // The id is copied without the four-character limit of the packets, so "APP" can receive a
        // longer id than the technology process does.
        copyAll(msg.deviceId, _deviceId);
        msg.technology = qlm::ConvertAppTechnology(_technology);
        push_l(mpAppQueue, msg);
        // Reports only on the packet: false means no packet was sent, although "APP" has been told
        // of the request.
        return sent;
    }
    case VOSK_REQ_EMERGENCY_CALL: {
        // Only MirrorLink takes this request. The _wireless flag is not compared with the
        // technology, so both variants pass through either entry.
        if (_technology != TECH_MIRRORLINK_WIRELESS && _technology != TECH_MIRRORLINK_WIRED) {
            return false;
        }
        qlm::PontiloOcuCallPacket packet{};
        packet.id = qlm::PONTILO_OCUCALL;
        packet.active = 1;
        // The device id appears only in this log line; the packet is filled with nothing but its
        // own id and the active flag.
        TARQ_LOG(ADTX, DLT_LOG_INFO, "PONTILO_OCUCALL id:", _deviceId.c_str(),
                 " active:", static_cast<int>(packet.active));
        send_l(IPC_PEER_MIRRORLINK, packet);
        return true;
    }
    default:
        TARQ_LOG(ADTX, DLT_LOG_WARN, kWarn, "unknown action:", static_cast<int>(_action));
        return false;
    }
}

// Builds the connect packet from the route: the table gives the peer and the kind of interface,
// the arguments give the rest. It answers false only when there is no route.
bool QlmAdapterFromTarq::sendSessionConnect_l(TECHNOLOGY_e _technology, const std::string& _deviceId,
                                              bool _wireless, const std::string& _interfaceName,
                                              const std::string& _wLanIp, const USB_INFO_s* _usbInfo)
{
    const SessionRoute* route = findRoute(_technology, _wireless);
    if (route == nullptr) {
        return false;
    }
    qlm::PontiloConnectRequestPacket packet{};
    packet.id = qlm::eSERVICE_REQUEST_PONTILO_CONNECT;
    copyCut(packet.deviceId, _deviceId, kPeerIdLength);
    packet.serviceType = qlm::ConvertAppTechnology(_technology);
    // Interface::None matches neither branch, so an Android Auto packet keeps both network fields
    // zeroed even if the caller passed values.
    if (route->interface == Interface::Usb0) {
        copyAll(packet.interfaceName, kUsbInterface);
    } else if (route->interface == Interface::Given) {
        copyAll(packet.interfaceName, _interfaceName);
        copyAll(packet.wlanIp, _wLanIp);
    }
    // Stores the id as cut for the packet, so the frame-side state holds the same form as the
    // process receives. It is set before the packet is sent, so it is already in place when an
    // answer can arrive.
    if (route->peer == IPC_PEER_ANDROIDAUTO && mInfo != nullptr) {
        mInfo->SetAaDeviceId(packet.deviceId);
    }
    // Only HiCar gets the port, serial and device path. For the other technologies these fields
    // stay zero even when USB information was passed in.
    if (_technology == TECH_HICAR_WIRED && _usbInfo != nullptr) {
        packet.portNum = static_cast<int32_t>(_usbInfo->pnum);
        copyAll(packet.usbSerial, _usbInfo->serial);
        copyAll(packet.devPath, _usbInfo->devpath);
        // The stub's request line names the device, its port, serial and path already.
        TARQ_LOG(ADTX, DLT_LOG_DEBUG, "PONTILO_CONNECT_HICAR id:", shown(packet.deviceId),
                 " servicetype:", static_cast<int>(packet.serviceType), " portNum:", static_cast<int>(packet.portNum),
                 " usbSerial:", shown(packet.usbSerial), " devPath:", shown(packet.devPath));
    } else {
        TARQ_LOG(ADTX, DLT_LOG_DEBUG, "PONTILO_CONNECT id:", shown(packet.deviceId),
                 " servicetype:", static_cast<int>(packet.serviceType));
    }
    send_l(route->peer, packet);
    return true;
}

// Answers false without sending when there is no route or when the process ends the session
// itself. Even then sendSessionAction_l still pushes the disconnect message to "APP".
bool QlmAdapterFromTarq::sendSessionDisconnect_l(TECHNOLOGY_e _technology, const std::string& _deviceId,
                                                 bool _wireless)
{
    const SessionRoute* route = findRoute(_technology, _wireless);
    // The Android Auto and CarPlay processes end their sessions themselves.
    if (route == nullptr || route->peer == IPC_PEER_ANDROIDAUTO) {
        return false;
    }
    qlm::PontiloDisconnectRequestPacket packet{};
    packet.id = qlm::eSERVICE_REQUEST_PONTILO_DISCONNECT;
    copyCut(packet.deviceId, _deviceId, kPeerIdLength);
    packet.serviceType = qlm::ConvertAppTechnology(_technology);
    // The three branches differ only in log level and text; the packet sent below is the same for
    // all of them.
    if (_wireless) {
        TARQ_LOG(ADTX, DLT_LOG_INFO, "DISCONNECTSERVICE id:", shown(packet.deviceId),
                 " servicetype:", static_cast<int>(packet.serviceType));
    } else if (route->peer == IPC_PEER_MIRRORLINK) {
        TARQ_LOG(ADTX, DLT_LOG_INFO, " PONTILO_DISCONNECT id:", shown(packet.deviceId),
                 " servicetype:", static_cast<int>(packet.serviceType));
    } else {
        // A wired session's end to the CarLife or HiCar service: the stub's request line names it.
        TARQ_LOG(ADTX, DLT_LOG_DEBUG, "PONTILO_DISCONNECT id:", shown(packet.deviceId),
                 " servicetype:", static_cast<int>(packet.serviceType));
    }
    send_l(route->peer, packet);
    return true;
}

// Asks a MirrorLink or CarLife process to check a wireless device. The three texts must all be
// present, and the credentials are used only for their count in the log line.
bool QlmAdapterFromTarq::checkCapabilityWireless(const std::string& _deviceId, TECHNOLOGY_e _technology,
                                                 const std::string& _sppNodePathOrWifiMac,
                                                 const std::string& _macBT,
                                                 const std::list<WIFI_CREDENTIALS_s>& _credentials)
{
    TARQ_LOG_START(ADTX, DLT_LOG_DEBUG, kTag, "checkCapabilityWireless() deviceId:", _deviceId,
                   ", technology:", static_cast<unsigned>(_technology),
                   ", sppNodePathOrWifiMac:", _sppNodePathOrWifiMac, ", macBT:", _macBT,
                   ", _wifiCredentialsList.size():", static_cast<unsigned long>(_credentials.size()));
    // The device id and both addresses are tested for emptiness only; their format is not examined
    // here, unlike in sendActionToBT.
    if (_deviceId.empty()) {
        TARQ_LOG(ADTX, DLT_LOG_ERROR, kErr, "deviceId is empty");
        return false;
    }
    if (_sppNodePathOrWifiMac.empty()) {
        TARQ_LOG(ADTX, DLT_LOG_ERROR, kErr, "sppNodePathOrWifiMac is empty");
        return false;
    }
    if (_macBT.empty()) {
        TARQ_LOG(ADTX, DLT_LOG_ERROR, kErr, "macBT is empty");
        return false;
    }
    qlm::PontiloUpnpDevicePacket packet{};
    packet.id = qlm::eSERVICE_REQUEST_PONTILO_UPNP_DEVICE;
    copyCut(packet.deviceId, _deviceId, kPeerIdLength);
    // In this packet the wlanIp field carries _macBT, for both technologies.
    copyAll(packet.wlanIp, _macBT);
    if (_technology == TECH_MIRRORLINK_WIRELESS) {
        copyAll(packet.interfaceName, _sppNodePathOrWifiMac);
        TARQ_LOG(ADTX, DLT_LOG_DEBUG, "PONTILO_UPNP_DEVICE id:", shown(packet.deviceId),
                 " wLanIP:", shown(packet.wlanIp), " i-name:", shown(packet.interfaceName));
        // The two receivers share one packet type but expect different lengths, so the length is
        // passed explicitly. The template overload of send_l would send sizeof the whole struct
        // instead.
        send_l(IPC_PEER_MIRRORLINK, &packet, qlm::kUpnpDeviceMirrorlinkLength);
        return true;
    }
    if (isCarlifeWireless(_technology)) {
        // CarLife reads the second text as wifiMac, where MirrorLink gets it in interfaceName. The
        // service type is filled only here, because one process serves several CarLife
        // technologies.
        copyAll(packet.wifiMac, _sppNodePathOrWifiMac);
        packet.serviceType = qlm::ConvertAppTechnology(_technology);
        TARQ_LOG(ADTX, DLT_LOG_DEBUG, "PONTILO_UPNP_DEVICE id:", shown(packet.deviceId),
                 " wLanIP:", shown(packet.wlanIp), " wifiMacAdrr:", shown(packet.wifiMac),
                 " service:", static_cast<int>(packet.serviceType));
        send_l(IPC_PEER_CARLIFE, &packet, qlm::kUpnpDeviceCarlifeLength);
        return true;
    }
    // The packet is already built at this point but is dropped, so an unsupported technology has
    // no effect outside the log.
    TARQ_LOG(ADTX, DLT_LOG_WARN, kWarn, "technology:", static_cast<int>(_technology), " is invalid");
    return false;
}

// Turns one request into one Bluetooth packet. The address is checked and brought into colon form
// once at the top, and each case then decides whether it can do without one.
bool QlmAdapterFromTarq::sendActionToBT(const std::string& _clientName, const std::string& _macAddress,
                                        TECHNOLOGY_e _technology, VOSK_REQUEST_e _action, bool _isReconnect)
{
    // The stub's line names the request; its hand-over to the Bluetooth service is detail.
    TARQ_LOG_START(ADTX, DLT_LOG_DEBUG, kTag, "sendActionToBT() clientName:", _clientName, ", macAddress:", _macAddress,
                   ", technology:", static_cast<unsigned>(_technology), getTechnologyName(_technology),
                   ", action:", static_cast<unsigned>(_action), ", isReconnect:", _isReconnect);
    // An address reaches the Bluetooth service only as 12 hexadecimal digits; anything else
    // would name another device or none.
    const std::string mac = formatMac(_macAddress);
    // An empty mac has two causes, no address given or a malformed one, and this flag tells them
    // apart.
    const bool macGiven = !_macAddress.empty();
    // Factory reset and emergency call do not use the address, so a malformed one must not block
    // them. For the other actions, an empty mac after this check means that the caller gave no
    // address.
    if (macGiven && mac.empty() && _action != VOSK_REQ_FACTORY_RESET && _action != VOSK_REQ_EMERGENCY_CALL) {
        TARQ_LOG(ADTX, DLT_LOG_ERROR, kErr, "macAddress:", _macAddress.c_str(), " is not 12 hexadecimal digits");
        return false;
    }
    const int32_t serviceType = static_cast<int32_t>(qlm::ConvertBtTechnology(_technology));
    // Used by the cases that cannot work without an address. It can log through ADTX without
    // capturing this because ADTX is a static member.
    const auto requireMac = [&mac]() {
        if (mac.empty()) {
            TARQ_LOG(ADTX, DLT_LOG_ERROR, kErr, "macAddress is empty");
            return false;
        }
        return true;
    };
    switch (_action) {
    case VOSK_REQ_SESSION_CONNECT:
    case VOSK_REQ_IAP2_CONNECT: {
        if (!requireMac()) {
            return false;
        }
        qlm::ConnectServicePacket packet{};
        packet.id = qlm::CONNECTSERVICE;
        copyAll(packet.address, mac);
        // An IAP2 connect always names the IAP2 telephony service, whatever technology was passed;
        // a session connect uses the converted one.
        packet.serviceType = _action == VOSK_REQ_IAP2_CONNECT ? static_cast<int32_t>(qlm::eSERVICE_TELEPHONY_IAP2)
                                                              : serviceType;
        packet.isReconnect = _isReconnect ? 1 : 0;
        TARQ_LOG(ADTX, DLT_LOG_DEBUG, "CONNECTSERVICE mac:", shown(packet.address),
                 " servicetype:", static_cast<int>(packet.serviceType),
                 " isReconnect:", static_cast<int>(packet.isReconnect));
        // The marker follows the service type finally placed in the packet and is written before
        // sending. Other service types leave no marker.
        if (packet.serviceType == qlm::eSERVICE_TELEPHONY_HFP) {
            zq_log_print(__FILE__, __func__, __LINE__, plumex::kTraceInfo, kBtReadyChannel, kBtReadySubchannel,
                         "BT HFP ready\n");
        } else if (packet.serviceType == qlm::eSERVICE_TELEPHONY_A2DP) {
            zq_log_print(__FILE__, __func__, __LINE__, plumex::kTraceInfo, kBtReadyChannel, kBtReadySubchannel,
                         "BT A2DP ready\n");
        }
        send_l(IPC_PEER_BT, packet);
        return true;
    }
    case VOSK_REQ_SESSION_DISCONNECT:
    case VOSK_REQ_IAP2_DISCONNECT: {
        if (!requireMac()) {
            return false;
        }
        qlm::DisconnectServicePacket packet{};
        packet.id = qlm::DISCONNECTSERVICE;
        copyAll(packet.address, mac);
        packet.serviceType = serviceType;
        TARQ_LOG(ADTX, DLT_LOG_DEBUG, "DISCONNECTSERVICE mac:", shown(packet.address),
                 " servicetype:", static_cast<int>(packet.serviceType));
        send_l(IPC_PEER_BT, packet);
        return true;
    }
    case VOSK_REQ_CONNECT_ABORT: {
        if (!requireMac()) {
            return false;
        }
        qlm::ConnectAbortPacket packet{};
        packet.id = qlm::CONNECT_ABORT;
        copyAll(packet.address, mac);
        packet.serviceType = serviceType;
        TARQ_LOG(ADTX, DLT_LOG_INFO, "CONNECT_ABORT mac:", shown(packet.address),
                 " servicetype:", static_cast<int>(packet.serviceType));
        send_l(IPC_PEER_BT, packet);
        return true;
    }
    // There is no requireMac here, so a request without an address is still sent, with the address
    // field blank. A malformed address was already refused above.
    case VOSK_REQ_CHECK_CAPABILITY: {
        qlm::AddressText18Packet packet{};
        packet.id = qlm::CHECK_CAPABILITY;
        copyAll(packet.address, mac);
        TARQ_LOG(ADTX, DLT_LOG_INFO, "CHECK_CAPABILITY mac:", shown(packet.address));
        send_l(IPC_PEER_BT, packet);
        return true;
    }
    // The message is just the 32-bit id with no body, so its length is the size of that integer.
    case VOSK_REQ_FACTORY_RESET: {
        const int32_t id = qlm::FACTORY_RESET;
        const unsigned short peers[] = {IPC_PEER_BT};
        TARQ_LOG(ADTX, DLT_LOG_DEBUG, "FACTORY_RESET");
        sendToList_l(peers, 1, &id, sizeof(id));
        return true;
    }
    case VOSK_REQ_DEVICE_REMOVE: {
        if (!requireMac()) {
            return false;
        }
        qlm::AddressText32Packet packet{};
        packet.id = qlm::REMOVE_DEVICE;
        copyAll(packet.address, mac);
        TARQ_LOG(ADTX, DLT_LOG_DEBUG, "REMOVE_DEVICE mac:", shown(packet.address));
        send_l(IPC_PEER_BT, packet);
        return true;
    }
    // No packet goes to the Bluetooth service for this action; it is logged and reported as
    // handled.
    case VOSK_REQ_EMERGENCY_CALL:
        TARQ_LOG(ADTX, DLT_LOG_INFO, "EMERGENCY_CALL");
        return true;
    // Two meanings share these actions. With an address they allow or block incoming requests of
    // that device; without one, and with _isReconnect set, they switch the reconnection state.
    case VOSK_REQ_SESSION_DISABLE:
    case VOSK_REQ_SESSION_ENABLE: {
        const bool enable = _action == VOSK_REQ_SESSION_ENABLE;
        if (!mac.empty()) {
            qlm::AllowIncomingRequestPacket packet{};
            packet.id = qlm::ALLOW_BT_INCOMING_REQUEST;
            copyAll(packet.address, mac);
            packet.serviceType = serviceType;
            packet.isAllow = enable ? 1 : 0;
            TARQ_LOG(ADTX, DLT_LOG_DEBUG, "ALLOW_BT_INCOMING mac:", shown(packet.address),
                     " servicetype:", static_cast<int>(packet.serviceType),
                     " isAllow:", static_cast<int>(packet.isAllow));
            send_l(IPC_PEER_BT, packet);
            return true;
        }
        // Without an address, only the reconnection form is left. If _isReconnect is not set
        // either, the request has no target and is refused.
        if (!_isReconnect) {
            TARQ_LOG(ADTX, DLT_LOG_ERROR, kErr, "macAddress is empty");
            return false;
        }
        qlm::BtFlagPacket packet{};
        packet.id = qlm::RECONNECTION_STATE;
        // The flag is the reverse of enable: VOSK_REQ_SESSION_DISABLE sends 1 and
        // VOSK_REQ_SESSION_ENABLE sends 0. In the allow packet above, enable gives 1.
        packet.flag = enable ? 0 : 1;
        TARQ_LOG(ADTX, DLT_LOG_DEBUG, "RECONNECTION_STATE isStart:", static_cast<int>(packet.flag));
        send_l(IPC_PEER_BT, packet);
        // "APP" gets the same value as the Bluetooth service, so a disable without an address
        // reports 1 to both. The allow form above sends no such message.
        auto msg = qlm::makeMsg<qlm::Uint8Msg>(qlm::MSG_ORIGIN_TARQ, qlm::MSGID_APP_RESPONSE_RECONNECT_STATUS);
        msg.value = packet.flag;
        push_l(mpAppQueue, msg);
        return true;
    }
    default:
        TARQ_LOG(ADTX, DLT_LOG_ERROR, kErr, "unknown action:", static_cast<int>(_action));
        return false;
    }
}
