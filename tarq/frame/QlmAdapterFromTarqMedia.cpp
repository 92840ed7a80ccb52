// The media service's side of QlmAdapterFromTarq: USB device records, session states and
// media requests as packets to the media service and the other receivers of USB notices.
#include "tarq/frame/QlmAdapterFromTarq.h"

#include "common/IpcPeerId.h"
#include "libmesquite/include/MediaPackets.h"
#include "libmesquite/include/TarqMessages.h"
#include "qorvant/vorsk/src/UMessages.h"
#include "tarq/frame/AdapterFromTarqText.h"
#include "tarq/frame/FrameLog.h"
#include "tarq/frame/QlmConverter.h"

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

constexpr unsigned short kUsbDevicePeers[] = {IPC_PEER_MEDIA, IPC_PEER_38};
constexpr unsigned short kMediaPeers[] = {IPC_PEER_MEDIA};

// A decimal text of the medium data as the packets carry it; 0 for an empty text or one
// without leading digits.
uint16_t decimal16(const std::string& _text)
{
    return qlm::AdapterDevice::ConvertStrTo16(_text.c_str());
}

bool inRange(int32_t _value, int32_t _low, int32_t _high)
{
    return _value >= _low && _value <= _high;
}

} // namespace

bool QlmAdapterFromTarq::noticeMediaOneToClient(TECHNOLOGY_e _technology, uint32_t _state, const MEDIUM_DATA_s& _data)
{
    TARQ_LOG_START(ADTX, DLT_LOG_DEBUG, kTag,
                   "noticeMediaOneToClient() _technology:", static_cast<unsigned>(_technology),
                   getTechnologyName(_technology), ", _state:", _state, ", _data.serial:", _data.serial);
    if (_state > MEDIUM_STATE_INSERTED) {
        TARQ_LOG(ADTX, DLT_LOG_INFO, "unknown state:", static_cast<int>(_state));
        return false;
    }
    switch (_technology) {
    case TECH_CARPLAY_WIRED:
    case TECH_BCL_IOS_WIRED:
    case TECH_IPOD_WIRED:
    case TECH_USB_MTP:
        break;
    case TECH_ANDROIDAUTO_WIRED:
    case TECH_MIRRORLINK_WIRED:
    case TECH_BCL_ANDROID_WIRED:
        TARQ_LOG(ADTX, DLT_LOG_INFO, "already handled, technology:", static_cast<int>(_technology));
        return false;
    default:
        TARQ_LOG(ADTX, DLT_LOG_INFO, "unknown technology:", static_cast<int>(_technology));
        return false;
    }
    qlm::usb::st_usb_pkt packet{};
    packet.origin = static_cast<uint8_t>(qlm::kMediaPacketKindUsbDevice);
    packet.cmd = _state == MEDIUM_STATE_INSERTED ? qlm::kMediaCmdUsbAttached : qlm::kMediaCmdUsbDetached;
    packet.devType = _technology == TECH_USB_MTP ? qlm::kMediaDevTypeMtp : qlm::kMediaDevTypeApple;
    packet.port = static_cast<uint8_t>(_data.portNum);
    packet.vid = decimal16(_data.vendorId);
    packet.pid = decimal16(_data.productId);
    copyAll(packet.serial, _data.serial);
    copyAll(packet.product, _data.productName);
    copyAll(packet.manufacturer, _data.manufacturer);
    copyAll(packet.devpath, _data.devpath);
    packet.interfaceClass = static_cast<uint8_t>(decimal16(_data.usbClass));
    packet.speed = static_cast<uint8_t>(_data.speed);
    TARQ_LOG(ADTX, DLT_LOG_DEBUG, "cmd:", static_cast<int>(packet.cmd), " sub_cmd:", static_cast<int>(packet.subCmd),
             " dev_type:", static_cast<int>(packet.devType), " port:", static_cast<int>(packet.port),
             " vid:", printed("%x", packet.vid), " pid:", printed("%x", packet.pid),
             " support:", static_cast<int>(packet.support[0]), ":", static_cast<int>(packet.support[1]), ":",
             static_cast<int>(packet.support[2]), " class:", printed("%x", packet.interfaceClass),
             " speed:", static_cast<int>(packet.speed));
    TARQ_LOG(ADTX, DLT_LOG_DEBUG, "serial:", shown(packet.serial), " product:", shown(packet.product),
             " manu:", shown(packet.manufacturer), " dev_path:", shown(packet.devpath));
    sendToList_l(kUsbDevicePeers, 2, &packet, sizeof(packet));
    return true;
}

bool QlmAdapterFromTarq::sendSessionStateToMedia(TECHNOLOGY_e _technology, unsigned _portNum, CONNECTION_e _state,
                                                 const std::string& _deviceName)
{
    TARQ_LOG_START(ADTX, DLT_LOG_DEBUG, kTag,
                   "sendSessionStateToMedia() _technology:", static_cast<unsigned>(_technology),
                   getTechnologyName(_technology), ", _portNum:", _portNum, ", _state:", static_cast<unsigned>(_state),
                   ", _deviceName:", _deviceName);
    if (_technology == TECH_HFP || _technology == TECH_A2DP_AVRCP || _technology == TECH_SPP ||
        _technology == TECH_IAP2_WIRELESS) {
        // A core's end of a phone's Bluetooth profile (the serial port of wireless Android
        // Auto): the media service follows projection sessions only, so there is nothing to tell.
        TARQ_LOG(ADTX, DLT_LOG_DEBUG, "a Bluetooth profile's session: nothing to send");
        return true;
    }
    qlm::MediaSessionStatePacket packet{};
    packet.kind = qlm::kMediaPacketKindSession;
    packet.cmd = qlm::kMediaCmdSessionState;
    packet.devType = qlm::ConvertUsbDevType(_technology);
    packet.port = static_cast<uint8_t>(_portNum);
    packet.state = qlm::ConvertUsbConnectState(_state);
    packet.technology = qlm::ConvertUsbTechnology(_technology);
    if (!inRange(packet.devType, 1, 12) || !inRange(packet.state, 1, 4) || !inRange(packet.technology, 1, 5)) {
        return false;
    }
    copyAll(packet.name, _deviceName);
    TARQ_LOG(ADTX, DLT_LOG_DEBUG, "dev_type:", static_cast<int>(packet.devType), " port:", static_cast<int>(packet.port),
             " state:", static_cast<int>(packet.state), " tech:", static_cast<int>(packet.technology),
             " name:", shown(packet.name));
    send_l(IPC_PEER_MEDIA, packet);
    return true;
}

bool QlmAdapterFromTarq::sendActionToMedia(MEDIA_REQUEST_e _request, TECHNOLOGY_e _technology,
                                           const MEDIUM_DATA_s& _data, const std::string& _deviceId)
{
    TARQ_LOG_START(ADTX, DLT_LOG_INFO, kTag, "sendActionToMedia() _request:", static_cast<unsigned>(_request),
                   ", _technology:", static_cast<unsigned>(_technology), getTechnologyName(_technology),
                   ", _data.serial:", _data.serial, ", _data.vid:", _data.vendorId, ", _data.pid:", _data.productId,
                   ", _deviceId:", _deviceId);
    if (_technology != TECH_HICAR_WIRED) {
        TARQ_LOG(ADTX, DLT_LOG_INFO, "unknown technology:", static_cast<int>(_technology));
        return false;
    }
    if (_request != MEDIAREQ_RELEASE) {
        TARQ_LOG(ADTX, DLT_LOG_INFO, "unknown Request:", static_cast<int>(_request));
        return false;
    }
    qlm::MediaRequestPacket packet{};
    packet.kind = qlm::kMediaPacketKindRequest;
    packet.cmd = qlm::kMediaCmdRequest;
    packet.devType = qlm::kMediaDevTypeMtp;
    packet.port = static_cast<uint8_t>(_data.portNum);
    packet.vid = decimal16(_data.vendorId);
    packet.pid = decimal16(_data.productId);
    copyAll(packet.deviceId, _deviceId);
    copyAll(packet.serial, _data.serial);
    copyAll(packet.devPath, _data.devpath);
    TARQ_LOG(ADTX, DLT_LOG_INFO, "cmd:", static_cast<int>(packet.cmd), " sub_cmd:", static_cast<int>(packet.subCmd),
             " dev_type:", static_cast<int>(packet.devType), " port:", static_cast<int>(packet.port),
             " vid:", printed("%x", packet.vid), " pid:", printed("%x", packet.pid), " ");
    TARQ_LOG(ADTX, DLT_LOG_INFO, "serial:", shown(packet.serial), " dev_path:", shown(packet.devPath));
    sendToList_l(kMediaPeers, 1, &packet, sizeof(packet));
    return true;
}
