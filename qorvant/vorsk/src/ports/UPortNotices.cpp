// What a port tells the daemon, the media service and the CarLife service.
#include "qorvant/vorsk/src/ports/UPortState.h"

#include "common/IpcPeerId.h"
#include "qorvant/vorsk/src/UClock.h"
#include "qorvant/vorsk/src/UDevAccessor.h"
#include "qorvant/vorsk/src/items/UListItem.h"
#include "qorvant/vorsk/src/lists/UListNode.h"
#include "qorvant/vorsk/src/base/ULog.h"
#include "qorvant/vorsk/src/base/UMisc.h"
#include "qorvant/vorsk/src/nodes/UNodeUsb.h"
#include "qorvant/vorsk/src/base/UNotifier.h"
#include "qorvant/vorsk/src/base/UPort.h"
#include "qorvant/vorsk/src/ports/UPortStateDetail.h"
#include "qorvant/vorsk/src/USingleton.h"

#include <cstring>
#include <string>

namespace qlm::usb {

using namespace port_detail;

// ---- notices -----------------------------------------------------------------------------

UsbDetectMsg UPortState::DetectRecord(E_MSGID id) const
{
    UsbDetectMsg record = makeMsg<UsbDetectMsg>(MSG_ORIGIN_USB, id);
    record.port = m_port;
    record.devType = m_dev_type;
    record.vendorId = m_vid;
    record.productId = m_pid;
    record.deviceClass = m_class;
    record.speed = static_cast<std::int32_t>(m_speed);
    record.aaCapability = m_aa_capa;
    record.mlCapability = m_ml_capa;
    record.cpCapability = m_cp_capa;
    record.clCapability = m_cl_capa;
    record.hcCapability = m_hc_capa;
    copyField(record.serial, m_serial);
    copyField(record.product, m_product);
    copyField(record.manufacturer, m_manufacturer);
    copyField(record.devPath, m_dev_path);
    return record;
}

void UPortState::PushDetect(const UsbDetectMsg& record)
{
    ULOG(kLogDetail, "msgID:%d vid:%x pid:%x capa:%d,%d,%d,%d,%d", record.header.msgId, record.vendorId,
         record.productId, record.aaCapability, record.mlCapability, record.cpCapability, record.clCapability,
         record.hcCapability);
    m_notifier->Push2TARQ(kInternalMsgEventType, sizeof record, reinterpret_cast<const char*>(&record));
}

void UPortState::NotifyEventToTarq(E_MSGID id)
{
    if (m_notifier == nullptr) {
        ULOG(kLogFailure, "notifier is null");
        return;
    }
    PushDetect(DetectRecord(id));
}

void UPortState::NotifyEventToTarq(UMsgNode* msg)
{
    if (msg == nullptr) {
        ULOG(kLogFailure, "msg is null");
        return;
    }
    if (m_notifier == nullptr) {
        ULOG(kLogFailure, "notifier is null");
        return;
    }
    E_MSGID id;
    if (msg->header.msgId == MSGID_USB_NODE_ADD) {
        id = MSGID_USB_DETECT_ADD;
    } else if (msg->header.msgId == MSGID_USB_NODE_REMOVE) {
        id = MSGID_USB_DETECT_REMOVE;
    } else {
        ULOG(kLogUnexpected, "unknown msgID:%d", msg->header.msgId);
        return;
    }
    // The device as the node reports it, with the capabilities this port found.
    UsbDetectMsg record = DetectRecord(id);
    record.port = msg->port;
    record.devType = msg->devType;
    record.vendorId = msg->vendorId;
    record.productId = msg->productId;
    record.deviceClass = msg->deviceClass;
    record.speed = msg->speed;
    copyField(record.serial, msg->serial);
    copyField(record.product, msg->product);
    copyField(record.manufacturer, msg->manufacturer);
    copyField(record.devPath, msg->devPath);
    PushDetect(record);
}

template <typename Packet>
void UPortState::FillMediaPacket(Packet& packet, E_CMD cmd) const
{
    packet.origin = MSG_ORIGIN_UEVENT;
    packet.cmd = cmd;
    packet.subCmd = E_SUB_CMD_NONE;
    packet.devType = m_dev_type;
    packet.port = m_port;
    packet.vid = m_vid;
    packet.pid = m_pid;
    copyField(packet.serial, m_serial);
    copyField(packet.devpath, m_dev_path);
}

void UPortState::NotifyEventToMedia(E_CMD cmd)
{
    if (m_notifier == nullptr) {
        ULOG(kLogFailure, "notifier is null");
        return;
    }
    st_usb_pkt packet{};
    FillMediaPacket(packet, cmd);
    copyField(packet.product, m_product);
    copyField(packet.manufacturer, m_manufacturer);
    packet.interfaceClass = m_class;
    packet.speed = static_cast<std::uint8_t>(m_speed);
    ULOG(kLogDetail, "cmd:%d sub_cmd:%d dev_type:%d port:%d vid:%x pid:%x support:%d:%d:%d class:%x speed:%d", cmd,
         packet.subCmd, packet.devType, packet.port, packet.vid, packet.pid, packet.support[0], packet.support[1],
         packet.support[2], packet.interfaceClass, packet.speed);
    ULOG(kLogDetail, "serial:%s product:%s manu:%s dev_path:%s", packet.serial, packet.product, packet.manufacturer,
         packet.devpath);
    m_notifier->Send(&packet);
}

void UPortState::NotifyDeviceToCL()
{
    if (m_notifier == nullptr) {
        ULOG(kLogFailure, "notifier is null");
        return;
    }
    UCarLifeUsbInfo info{};
    info.msgId = kCarLifeUsbInfoMsgId;
    info.port = m_port;
    if (m_port == 1 || m_port == 2) {
        const std::string device = std::string(UPort::GetBoardHostPath()) + "/usb1/1-1/1-1." + std::to_string(m_port);
        info.busNumber = static_cast<std::uint8_t>(UString::GetInterfaceString2Value(device, "/busnum"));
        info.deviceNumber = static_cast<std::uint8_t>(UString::GetInterfaceString2Value(device, "/devnum"));
    }
    ULOG(kLogNormal, "busno:%d devno:%d port:%d interfaceId:%d", info.busNumber, info.deviceNumber, info.port,
         IPC_PEER_CARLIFE);
    m_notifier->Send(IPC_PEER_CARLIFE, sizeof info, reinterpret_cast<const char*>(&info));
}

// ---- results -----------------------------------------------------------------------------

void UPortState::NotifyResultModeToTarq(E_MSGID id, E_RESULT result, UMsgChMode* msg)
{
    if (m_notifier == nullptr) {
        ULOG(kLogFailure, "notifier is null");
        return;
    }
    UMsgChMode record = makeMsg<UMsgChMode>(MSG_ORIGIN_USB, id);
    record.devType = m_dev_type;
    record.result = result;
    if (msg != nullptr) {
        record.port = msg->port;
        record.vendorId = msg->vendorId;
        record.productId = msg->productId;
        copyField(record.serial, msg->serial);
        copyField(record.devPath, msg->devPath);
        copyField(record.deviceId, msg->deviceId);
        ULOG(kLogDetail, "msgID:%d result:%d port:%d vid:%x pid:%x devid:%s", id, result, record.port, record.vendorId,
             record.productId, record.deviceId);
    } else {
        record.port = m_port;
        record.vendorId = m_vid;
        record.productId = m_pid;
        copyField(record.serial, m_serial);
        copyField(record.devPath, m_dev_path);
        copyField(record.deviceId, m_dev_id);
        ULOG(kLogDetail, "msgID:%d result:%d port:%d vid:%x pid:%x", id, result, record.port, record.vendorId,
             record.productId);
    }
    m_notifier->Push2TARQ(kInternalMsgEventType, sizeof record, reinterpret_cast<const char*>(&record));
}

void UPortState::NotifyResultModeOkToTarq(E_MSGID id, const char* devId, UMsgNode* msg)
{
    if (msg == nullptr) {
        ULOG(kLogFailure, "msg is null");
        return;
    }
    if (devId == nullptr) {
        ULOG(kLogFailure, "dev_id is null");
        return;
    }
    if (m_notifier == nullptr) {
        ULOG(kLogFailure, "notifier is null");
        return;
    }
    UMsgChMode record = makeMsg<UMsgChMode>(MSG_ORIGIN_USB, id);
    record.port = msg->port;
    record.devType = m_dev_type;
    record.vendorId = msg->vendorId;
    record.productId = msg->productId;
    copyField(record.serial, msg->serial);
    copyField(record.devPath, msg->devPath);
    copyText(record.deviceId, devId, sizeof record.deviceId);
    record.result = E_RESULT_SUCCESS;
    ULOG(kLogDetail, "msgID:%d port:%d vid:%x pid:%x", id, record.port, record.vendorId, record.productId);
    m_notifier->Push2TARQ(kInternalMsgEventType, sizeof record, reinterpret_cast<const char*>(&record));
}

void UPortState::NotifyResultModeToMedia(E_RESULT result)
{
    if (m_notifier == nullptr) {
        ULOG(kLogFailure, "notifier is null");
        return;
    }
    UIapResetResult packet{};
    FillMediaPacket(packet, E_CMD_RESET_MODE);
    packet.result = result;
    ULOG(kLogNormal, "cmd:%d sub_cmd:%d dev_type:%d port:%d vid:%x pid:%x serial:%s dev_path:%s result:%d", packet.cmd,
         packet.subCmd, packet.devType, packet.port, packet.vid, packet.pid, packet.serial, packet.devpath,
         packet.result);
    m_notifier->Send(IPC_PEER_MEDIA, sizeof packet, reinterpret_cast<const char*>(&packet));
}

} // namespace qlm::usb
