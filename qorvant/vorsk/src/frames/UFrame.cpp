// The message frame: checks each message on queue "USB" and hands it to its handler.
#include "qorvant/vorsk/src/frames/UFrame.h"

#include "common/IpcPeerId.h"
#include "libmesquite/include/UsbMessages.h"
#include "qorvant/vorsk/src/UDevAccessor.h"
#include "qorvant/vorsk/src/lists/UListNode.h"
#include "qorvant/vorsk/src/lists/UListPortState.h"
#include "qorvant/vorsk/src/base/ULog.h"
#include "qorvant/vorsk/src/base/UNotifier.h"
#include "qorvant/vorsk/src/base/USetting.h"
#include "qorvant/vorsk/src/USingleton.h"

#include <cstring>
#include <pthread.h>

namespace qlm::usb {

namespace {

// Smallest message each internal id may come as: its record. A shorter one is dropped before
// a handler reads past its end.
std::size_t RecordSize(E_MSGID id)
{
    switch (id) {
    case MSGID_USB_CHMODE_AA:
    case MSGID_USB_CHMODE_ML:
    case MSGID_USB_CHMODE_CP:
    case MSGID_USB_CHMODE_ACL:
    case MSGID_USB_CHMODE_ICL:
    case MSGID_USB_CHMODE_HC:
    case MSGID_USB_CHMODE_RESET:
        return sizeof(UMsgChMode);
    case MSGID_USB_NODE_ADD:
    case MSGID_USB_NODE_REMOVE:
        return sizeof(UMsgNode);
    case MSGID_USB_REMOVE_NODE:
        return sizeof(UMsgRemoveNode);
    default:
        return sizeof(UMsgPort);
    }
}

} // namespace

UFrame::UFrame(std::shared_ptr<jorn::Interface>& interface, frame::Message* input,
               const std::vector<frame::QueueInfo>& pushList)
    : frame::Frame(interface, frame::BLOCKING, input, pushList)
{
    const auto bind = [this](void (UFrame::*handler)(char*)) { return [this, handler](char* data) { (this->*handler)(data); }; };
    for (E_MSGID id : {MSGID_USB_CHMODE_AA, MSGID_USB_CHMODE_ML, MSGID_USB_CHMODE_CP, MSGID_USB_CHMODE_ACL,
                       MSGID_USB_CHMODE_ICL, MSGID_USB_CHMODE_HC, MSGID_USB_CHMODE_RESET}) {
        m_map[id] = bind(&UFrame::HandleChMode);
    }
    m_map[MSGID_USB_SEARCH] = bind(&UFrame::HandleSearch);
    m_map[MSGID_USB_FACTORY_RESET] = bind(&UFrame::HandleFactoryReset);
    m_map[MSGID_USB_NODE_ADD] = bind(&UFrame::HandleUsb);
    m_map[MSGID_USB_NODE_REMOVE] = bind(&UFrame::HandleUsb);
    m_map[MSGID_USB_HID_ADD] = bind(&UFrame::HandleHid);
    m_map[MSGID_USB_HID_REMOVE] = bind(&UFrame::HandleHid);
    for (E_MSGID id : {MSGID_USB_TTY_ADD, MSGID_USB_TTY_REMOVE, MSGID_USB_TTY_CHANGE}) {
        m_map[id] = bind(&UFrame::HandleTty);
    }
    for (E_MSGID id : {MSGID_USB_UDC_ADD, MSGID_USB_UDC_REMOVE, MSGID_USB_UDC_CHANGE}) {
        m_map[id] = bind(&UFrame::HandleUdc);
    }
    m_map[MSGID_USB_NET_ADD] = bind(&UFrame::HandleNet);
    m_map[MSGID_USB_NET_REMOVE] = bind(&UFrame::HandleNet);
    m_map[MSGID_UEVENT_SCAN_PREPARED] = bind(&UFrame::HandleScanPrepared);
    m_map[MSGID_UEVENT_SCAN_FINISHED] = bind(&UFrame::HandleScanFinished);
    m_map[MSGID_USB_REMOVE_NODE] = bind(&UFrame::HandleRemoveNode);
    m_map[MSGID_USB_RESET_HUB] = bind(&UFrame::HandleResetHub);
    for (E_MSGID id : {MSGID_USB_MODE_TIMEOUT, MSGID_USB_ENUM_TIMEOUT, MSGID_USB_CP_ENUM_TIMEOUT}) {
        m_map[id] = bind(&UFrame::HandleTimeout);
    }
    m_map[MSGID_USB_CARPLAY_CAPA] = bind(&UFrame::HandleCarplayCapa);

    ULOG(kLogLife, "constructor ptr:%p", static_cast<void*>(this));
    m_notifier = UNotifier::OnProcessHub();
    m_list_port_state = USingleton<UListPortState>::GetInstance();
    if (m_list_port_state) {
        m_list_port_state->SetNotifier(m_notifier.get());
    } else {
        ULOG(kLogFailure, "failed to get list_port_state instance");
    }
    m_lists = USingleton<UListNode>::GetInstance();
    if (!m_lists) {
        ULOG(kLogFailure, "failed to get listnode instance");
    }
    m_setting = USingleton<USetting>::GetInstance();
    if (!m_setting) {
        ULOG(kLogFailure, "failed to get setting instance");
    }
    m_dev_accessor = USingleton<UDevAccessor>::GetInstance();
    if (!m_dev_accessor) {
        ULOG(kLogFailure, "failed to get dev accessor instance");
    }
}

UFrame::~UFrame()
{
    ULOG(kLogLife, "destructor ptr:%p", static_cast<void*>(this));
    // The list outlives this frame: it must not keep the notifier that goes with it, nor the
    // port states made with it, which report through it. The next frame's scan makes the ports
    // of the devices still attached anew.
    if (m_list_port_state) {
        m_list_port_state->SetNotifier(nullptr);
        m_list_port_state->DeleteAllPortStates();
    }
}

void UFrame::event_handler(unsigned long source, unsigned int length, char* data)
{
    ULOG(kLogLife, "src:%lx len:%d", source, length);
    if (!m_thread_named) {
        pthread_setname_np(pthread_self(), "qlm_uframe");
        m_thread_named = true;
    }
    if (length == 0 || data == nullptr) {
        return;
    }
    switch (source) {
    case kInternalMsgEventType: {
        if (length < sizeof(BaseMsg)) {
            ULOG(kLogUnexpected, "message too short len:%d", length);
            return;
        }
        BaseMsg header{};
        std::memcpy(&header, data, sizeof header);
        const auto id = static_cast<E_MSGID>(header.msgId);
        const auto entry = m_map.find(id);
        if (entry == m_map.end()) {
            // Every frame of the process sees every internal message; most are for another one.
            ULOG(kLogDetail, "callback for interfaceid:%d doesn't exist", static_cast<int>(header.msgId));
            return;
        }
        if (length < RecordSize(id)) {
            ULOG(kLogUnexpected, "message id:%d too short len:%d", static_cast<int>(header.msgId), length);
            return;
        }
        entry->second(data);
        return;
    }
    case IPC_PEER_MEDIA:
        HandleMedia(length, data);
        return;
    case IPC_PEER_TESTIFACE:
        HandleTestIface(length, data);
        return;
    case IPC_PEER_DIAG:
        HandleDiag(length, data);
        return;
    case IPC_PEER_POWER:
        HandlePower(length, data);
        return;
    case IPC_PEER_XPM:
        HandleXPM(length, data);
        return;
    default:
        ULOG(kLogUnexpected, "unknown message src:%lx len:%d", source, length);
        return;
    }
}

void UFrame::NotifyScanToTarq(E_MSGID id)
{
    if (!m_notifier) {
        ULOG(kLogFailure, "notifier is null");
        return;
    }
    UMsgPort message = makeMsg<UMsgPort>(MSG_ORIGIN_USB, id);
    ULOG(kLogDetail, "msgID:%d", static_cast<int>(id));
    m_notifier->Push2TARQ(kInternalMsgEventType, sizeof message, reinterpret_cast<const char*>(&message));
}

bool UFrame::HasPortStateList(const char* data) const
{
    if (data == nullptr || !m_list_port_state) {
        ULOG(kLogFailure, "no str(%p) or m_list_port_state(%p)", static_cast<const void*>(data),
             static_cast<void*>(m_list_port_state.get()));
        return false;
    }
    return true;
}

bool UFrame::HasDevAccessor(const char* data) const
{
    if (data == nullptr || !m_dev_accessor) {
        ULOG(kLogFailure, "no str(%p) or m_dev_accessor(%p)", static_cast<const void*>(data),
             static_cast<void*>(m_dev_accessor.get()));
        return false;
    }
    return true;
}

bool UFrame::HasSetting(const char* data) const
{
    if (data == nullptr || !m_setting) {
        ULOG(kLogFailure, "no str(%p) or m_setting(%p)", static_cast<const void*>(data),
             static_cast<void*>(m_setting.get()));
        return false;
    }
    return true;
}

void UFrame::HandleChMode(char* data)
{
    RouteToPortStates(data, &UListPortState::ProcessMode);
}

template <typename Record>
void UFrame::RouteToPortStates(char* data, void (UListPortState::*process)(Record*))
{
    if (HasPortStateList(data)) {
        ((*m_list_port_state).*process)(reinterpret_cast<Record*>(data));
    }
}

void UFrame::HandleSearch(char* data)
{
    if (HasPortStateList(data)) {
        SearchBothPorts(0);
    }
}

void UFrame::SearchBothPorts(std::uint8_t fromMedia)
{
    for (std::uint8_t port : {1, 2}) {
        UMsgSearch search = makeMsg<UMsgSearch>(MSG_ORIGIN_TARQ, MSGID_USB_SEARCH);
        search.port = port;
        search.fromMedia = fromMedia;
        m_list_port_state->ProcessSearch(&search);
    }
}

void UFrame::HandleFactoryReset(char* data)
{
    if (HasDevAccessor(data)) {
        m_dev_accessor->ClearAccessorySerial();
    }
}

void UFrame::HandleUsb(char* data)
{
    RouteToPortStates(data, &UListPortState::ProcessUsbDetection);
}

void UFrame::HandleHid(char* data)
{
    RouteToPortStates(data, &UListPortState::ProcessHidDetection);
}

void UFrame::HandleTty(char* data)
{
    RouteToPortStates(data, &UListPortState::ProcessTtyDetection);
}

void UFrame::HandleUdc(char* data)
{
    RouteToPortStates(data, &UListPortState::ProcessUdcDetection);
}

void UFrame::HandleNet(char* data)
{
    RouteToPortStates(data, &UListPortState::ProcessNetDetection);
}

void UFrame::HandleScanPrepared(char* data)
{
    if (HasSetting(data)) {
        m_setting->SetScaning(true);
        NotifyScanToTarq(MSGID_USB_SCAN_PREPARED);
    }
}

void UFrame::HandleScanFinished(char* data)
{
    if (HasSetting(data)) {
        m_setting->SetScaning(false);
        NotifyScanToTarq(MSGID_USB_SCAN_FINISHED);
    }
}

void UFrame::HandleRemoveNode(char* data)
{
    if (!HasDevAccessor(data)) {
        return;
    }
    const auto* message = reinterpret_cast<const UMsgRemoveNode*>(data);
    char devpath[sizeof message->devPath];
    copyText(devpath, message->devPath, sizeof message->devPath);
    m_dev_accessor->StartRemoveUsb(message->port, devpath);
}

void UFrame::HandleResetHub(char* data)
{
    if (HasDevAccessor(data)) {
        m_dev_accessor->ResetHubPower();
    }
}

void UFrame::HandleTimeout(char* data)
{
    RouteToPortStates(data, &UListPortState::ProcessTimeout);
}

void UFrame::HandleCarplayCapa(char* data)
{
    RouteToPortStates(data, &UListPortState::ProcessCarplayCapa);
}

} // namespace qlm::usb
