// The port states, one per port number, and the routing of messages to them.
#include "qorvant/vorsk/src/lists/UListPortState.h"

#include "qorvant/vorsk/src/base/ULog.h"
#include "qorvant/vorsk/src/base/UPort.h"

#include <new>

namespace qlm::usb {

namespace {

const void* ptr(const void* p) { return p; }

} // namespace

UListPortState::UListPortState()
{
    ULOG(kLogLife, "constructor ptr:%p", ptr(this));
}

UListPortState::~UListPortState()
{
    ULOG(kLogLife, "destructor ptr:%p", ptr(this));
    DeleteAllPortStates();
}

void UListPortState::SetNotifier(UNotifier* notifier)
{
    m_notifier = notifier;
}

UPortState* UListPortState::InsertPortState(unsigned char port, UNotifier* notifier)
{
    if (notifier == nullptr) {
        ULOG(kLogFailure, "parameter notifier is null");
        return nullptr;
    }
    if (port == 0) {
        ULOG(kLogFailure, "port0 is invalid");
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    std::unique_ptr<UPortState> state(new (std::nothrow) UPortState(port, notifier));
    if (!state) {
        ULOG(kLogFailure, "failed to new portstate instance");
        return nullptr;
    }
    m_port_lists.push_back(std::move(state));
    ULOG(kLogDetail, "port:%d port_lists_size:%zu", port, m_port_lists.size());
    return m_port_lists.back().get();
}

UPortState* UListPortState::FindPortState(unsigned char port, bool loose)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& state : m_port_lists) {
        if (!state) {
            ULOG(kLogFailure, "cur_item is null");
            return nullptr;
        }
        if (state->GetPort() == port || (loose && state->GetPort() % 10 == port)) {
            return state.get();
        }
    }
    return nullptr;
}

UPortState* UListPortState::GetPortState(unsigned char port)
{
    if (port == 0) {
        ULOG(kLogFailure, "port0 is invalid");
        return nullptr;
    }
    return FindPortState(port, false);
}

UPortState* UListPortState::GetPortState(unsigned char port, UNotifier* notifier)
{
    if (port == 0) {
        ULOG(kLogFailure, "port0 is invalid");
        return nullptr;
    }
    UPortState* state = FindPortState(port, false);
    return state != nullptr ? state : InsertPortState(port, notifier);
}

void UListPortState::DeleteAllPortStates()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    while (!m_port_lists.empty()) {
        m_port_lists.pop_back();
    }
}

void UListPortState::SetCarplayPort(unsigned char port)
{
    ULOG(kLogDetail, "carplay port set %d", port);
    m_carplay_port = port;
}

void UListPortState::SetCarlifePort(unsigned char port)
{
    ULOG(kLogDetail, "carlife port set %d", port);
    m_carlife_port = port;
}

void UListPortState::SetHicarPort(unsigned char port)
{
    ULOG(kLogDetail, "hicar port set %d", port);
    m_hicar_port = port;
}

bool UListPortState::ModulateMsg(UMsgChMode* msg)
{
    if (msg == nullptr) {
        ULOG(kLogFailure, "msg is null");
        return false;
    }
    UPort port;
    char devPath[sizeof msg->devPath + 1] = {};
    copyText(devPath, msg->devPath, sizeof msg->devPath);
    port.UpdatePort(devPath);
    ULOG(kLogDetail, "port %d > %d", msg->port, port.GetPort());
    msg->port = port.GetPort();
    return true;
}

void UListPortState::ProcessMode(UMsgChMode* msg)
{
    if (msg == nullptr) {
        ULOG(kLogFailure, "msg is null");
        return;
    }
    if (m_notifier == nullptr) {
        ULOG(kLogFailure, "notifier is null");
        return;
    }
    if (!ModulateMsg(msg)) {
        ULOG(kLogFailure, "ModulateMsg is failed");
        return;
    }
    UPortState* state = GetPortState(msg->port);
    if (state == nullptr) {
        ULOG(kLogFailure, "port_state is null");
        return;
    }
    // CarPlay and CarLife iOS links later bring TTY and UDC nodes that may carry no port of
    // their own; they belong to the port state granted last. Its full number is kept, so that
    // a phone behind a further hub is still found.
    const unsigned char port = msg->port;
    switch (msg->header.msgId) {
    case MSGID_USB_CHMODE_AA:
        state->ProcessAAMode(msg);
        break;
    case MSGID_USB_CHMODE_ML:
        state->ProcessMLMode(msg);
        break;
    case MSGID_USB_CHMODE_CP:
        if (state->ProcessCPMode(msg) == E_RESULT_SUCCESS) {
            SetCarplayPort(port);
        }
        break;
    case MSGID_USB_CHMODE_ACL:
        state->ProcessACLMode(msg);
        break;
    case MSGID_USB_CHMODE_ICL:
        if (state->ProcessICLMode(msg) == E_RESULT_SUCCESS) {
            SetCarlifePort(port);
        }
        break;
    case MSGID_USB_CHMODE_HC:
        if (state->ProcessHCMode(msg) == E_RESULT_SUCCESS) {
            SetHicarPort(port);
        }
        break;
    case MSGID_USB_CHMODE_RESET:
        state->ProcessResetMode(msg);
        break;
    default:
        ULOG(kLogUnexpected, "unknown msgID:%d", msg->header.msgId);
        break;
    }
}

void UListPortState::ProcessIapResetMode(UMsgChMode* msg)
{
    UPortState* state = msg != nullptr ? GetPortState(msg->port) : nullptr;
    if (msg == nullptr || state == nullptr) {
        ULOG(kLogFailure, "no msg(%p) or port_state(%p)", ptr(msg), ptr(state));
        return;
    }
    state->ProcessIapResetMode(msg);
}

void UListPortState::ProcessSearch(UMsgSearch* msg)
{
    UPortState* state = msg != nullptr ? GetPortState(msg->port) : nullptr;
    if (msg == nullptr || state == nullptr) {
        // A search asks both ports; a port where no phone was ever plugged has no state.
        ULOG(msg == nullptr ? kLogFailure : kLogDetail, "no msg(%p) or port_state(%p)", ptr(msg), ptr(state));
        return;
    }
    state->ProcessSearch(msg);
}

UPortState* UListPortState::RoutedPortState(const void* msg, unsigned char port, bool create)
{
    UPortState* state = nullptr;
    if (msg != nullptr && m_notifier != nullptr) {
        state = create ? GetPortState(port, m_notifier) : GetPortState(port);
    }
    if (state == nullptr) {
        ULOG(kLogFailure, "no msg(%p) or m_notifier(%p) or port_state(%p)", ptr(msg), ptr(m_notifier), ptr(state));
    }
    return state;
}

unsigned char UListPortState::LinkPort(const UMsgPort* msg, unsigned char granted)
{
    return msg != nullptr && msg->port != 0 ? msg->port : granted;
}

void UListPortState::ProcessUsbDetection(UMsgNode* msg)
{
    UPortState* state = RoutedPortState(msg, msg != nullptr ? msg->port : 0, true);
    if (state == nullptr) {
        return;
    }
    switch (msg->header.msgId) {
    case MSGID_USB_NODE_ADD:
        state->ProcessUsbAddMsg(msg);
        break;
    case MSGID_USB_NODE_REMOVE:
        state->ProcessUsbRemoveMsg(msg);
        break;
    default:
        ULOG(kLogUnexpected, "unknown msgID:%d", msg->header.msgId);
        break;
    }
}

void UListPortState::ProcessHidDetection(UMsgHidNode* msg)
{
    UPortState* state = RoutedPortState(msg, msg != nullptr ? msg->port : 0, true);
    if (state == nullptr) {
        return;
    }
    switch (msg->header.msgId) {
    case MSGID_USB_HID_ADD:
        state->ProcessHidAddMsg(msg);
        break;
    case MSGID_USB_HID_REMOVE:
        state->ProcessHidRemoveMsg();
        break;
    default:
        ULOG(kLogUnexpected, "unknown msgID:%d", msg->header.msgId);
        break;
    }
}

void UListPortState::ProcessTtyDetection(UMsgTtyNode* msg)
{
    UPortState* state = RoutedPortState(msg, LinkPort(msg, m_carplay_port), false);
    if (state == nullptr) {
        return;
    }
    switch (msg->header.msgId) {
    case MSGID_USB_TTY_ADD:
        state->ProcessTtyAddMsg();
        break;
    case MSGID_USB_TTY_REMOVE:
        state->ProcessTtyRemoveMsg();
        break;
    case MSGID_USB_TTY_CHANGE:
        state->ProcessTtyChangeMsg();
        break;
    default:
        ULOG(kLogUnexpected, "unknown msgID:%d", msg->header.msgId);
        break;
    }
}

void UListPortState::ProcessUdcDetection(UMsgUdcNode* msg)
{
    UPortState* state = RoutedPortState(msg, LinkPort(msg, m_carlife_port), false);
    if (state == nullptr) {
        return;
    }
    switch (msg->header.msgId) {
    case MSGID_USB_UDC_ADD:
        state->ProcessUdcAddMsg();
        break;
    case MSGID_USB_UDC_REMOVE:
        state->ProcessUdcRemoveMsg();
        break;
    case MSGID_USB_UDC_CHANGE:
        state->ProcessUdcChangeMsg();
        break;
    default:
        ULOG(kLogUnexpected, "unknown msgID:%d", msg->header.msgId);
        break;
    }
}

void UListPortState::ProcessNetDetection(UMsgNetNode* msg)
{
    UPortState* state = RoutedPortState(msg, msg != nullptr ? msg->port : 0, true);
    if (state == nullptr) {
        return;
    }
    switch (msg->header.msgId) {
    case MSGID_USB_NET_ADD:
        state->ProcessNetAddMsg();
        break;
    case MSGID_USB_NET_REMOVE:
        state->ProcessNetRemoveMsg();
        break;
    default:
        ULOG(kLogUnexpected, "unknown msgID:%d", msg->header.msgId);
        break;
    }
}

void UListPortState::ProcessTimeout(UMsgTimeout* msg)
{
    UPortState* state = RoutedPortState(msg, msg != nullptr ? msg->port : 0, true);
    if (state == nullptr) {
        return;
    }
    switch (msg->header.msgId) {
    case MSGID_USB_MODE_TIMEOUT:
        state->ProcessModeTimeoutMsg(msg);
        break;
    case MSGID_USB_ENUM_TIMEOUT:
        state->ProcessEnumTimeoutMsg(msg);
        break;
    case MSGID_USB_CP_ENUM_TIMEOUT:
        state->ProcessCpEnumTimeoutMsg(msg);
        break;
    default:
        ULOG(kLogUnexpected, "unknown command:%d", msg->header.msgId);
        break;
    }
}

void UListPortState::ProcessCarplayCapa(UMsgCarplayCapa* msg)
{
    UPortState* state = RoutedPortState(msg, msg != nullptr ? msg->port : 0, true);
    if (state == nullptr) {
        return;
    }
    if (msg->header.msgId != MSGID_USB_CARPLAY_CAPA) {
        ULOG(kLogUnexpected, "unknown msgID:%d", msg->header.msgId);
        return;
    }
    state->ProcessCarplayCapaMsg(msg);
}

void UListPortState::ProcessSignalQualityTest(unsigned char port, bool trigger)
{
    UPortState* state = m_notifier != nullptr ? GetPortState(port, m_notifier) : nullptr;
    if (state == nullptr) {
        ULOG(kLogFailure, "no m_notifier(%p) or port_state(%p)", ptr(m_notifier), ptr(state));
        return;
    }
    state->ProcessTestForceEnable(trigger);
}

void UListPortState::ProcessHubMode(unsigned char port, E_HUB_MODE mode)
{
    UPortState* state = m_notifier != nullptr ? GetPortState(port, m_notifier) : nullptr;
    if (state == nullptr) {
        ULOG(kLogFailure, "no m_notifier(%p) or port_state(%p)", ptr(m_notifier), ptr(state));
        return;
    }
    state->ProcessHubMode(mode);
}

} // namespace qlm::usb
