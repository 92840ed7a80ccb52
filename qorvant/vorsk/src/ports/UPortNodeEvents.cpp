// A port's other node kinds, searches, capability retries and enumeration time-outs.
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

// ---- other node kinds, search, capability retry ------------------------------------------

void UPortState::SoNotSend() const
{
    ULOG(kLogUnexpected, "port%d %s, so not send", m_port, StateName());
}

void UPortState::NotSent(const Step&, const Event&)
{
    SoNotSend();
}

void UPortState::Ignore(const Step&, const Event&) {}

bool UPortState::IsAppleDevice() const
{
    if (m_dev_type != E_DEV_TYPE_APPLE && m_dev_type != E_DEV_TYPE_APPLE_SHUTTLE) {
        ULOG(kLogDetail, "ignore if not an apple device");
        return false;
    }
    return true;
}

void UPortState::ConfirmCarplay(unsigned char itemPort)
{
    CheckCapability();
    if (m_cp_capa == CAPA_SUPPORTED) {
        NotifyEventToTarq(MSGID_USB_DETECT_ADD);
        m_list_item->DeleteItem(ITEM_CARPLAY_CAPA, m_port);
        SetState(STATE_CP_SUPPORT);
    } else if (itemPort != 0) {
        m_list_item->AddCarplayCapaItem(itemPort);
    }
}

void UPortState::ProcessHidAddMsg(UMsgHidNode* msg)
{
    if (!HaveItemsAndAccessor(msg)) {
        return;
    }
    ULOG(kLogDetail, "port%d %s", m_port, StateName());
    if (!IsAppleDevice()) {
        return;
    }
    Event event;
    event.port = msg;
    Run(EVENT_HID_ADD, event);
}

void UPortState::HidUp(const Step&, const Event& event)
{
    // The phone's HID interface is up: it may answer the CarPlay query now; else ask again.
    ConfirmCarplay(event.port->port);
}

void UPortState::ProcessHidRemoveMsg()
{
    ULOG(kLogDetail, "port%d %s", m_port, StateName());
}

void UPortState::ProcessTtyAddMsg()
{
    ULOG(kLogDetail, "port%d %s", m_port, StateName());
    if (m_state == STATE_CP_CHANGING1) {
        SetState(STATE_CP_CHANGING2);
    } else {
        SoNotSend();
    }
    m_tty = true;
}

void UPortState::ProcessTtyRemoveMsg()
{
    ULOG(kLogDetail, "port%d %s", m_port, StateName());
    if (m_state != STATE_DETACH && m_state != STATE_CP) {
        SoNotSend();
    }
    m_tty = false;
}

void UPortState::ProcessTtyChangeMsg()
{
    if (!m_dev_accessor) {
        ULOG(kLogFailure, "dev_accessor is null");
        return;
    }
    ULOG(kLogDetail, "port%d %s", m_port, StateName());
    Run(EVENT_TTY_CHANGE, Event());
}

void UPortState::LinkEnded(const Step&, const Event&)
{
    NotifyEventToTarq(MSGID_USB_DETECT_REMOVE);
    SetState(STATE_DETACH);
    Reset(RESET_CP, m_vid, m_pid);
}

void UPortState::ProcessUdcAddMsg()
{
    ULOG(kLogDetail, "port%d %s", m_port, StateName());
}

void UPortState::ProcessUdcRemoveMsg()
{
    ULOG(kLogDetail, "port%d %s", m_port, StateName());
}

void UPortState::ProcessUdcChangeMsg()
{
    ULOG(kLogDetail, "port%d %s", m_port, StateName());
    Run(EVENT_UDC_CHANGE, Event());
}

void UPortState::ProcessNetAddMsg()
{
    ULOG(kLogDetail, "port%d %s", m_port, StateName());
}

void UPortState::ProcessNetRemoveMsg()
{
    ULOG(kLogDetail, "port%d %s", m_port, StateName());
}

void UPortState::ProcessSearch(UMsgSearch* msg)
{
    if (msg == nullptr) {
        ULOG(kLogFailure, "msg is null ");
        return;
    }
    ULOG(kLogDetail, "port%d %s", m_port, StateName());
    if (m_state != STATE_ATTACH && m_state != STATE_CP_SUPPORT) {
        // A search asks every port; one without a phone ready has nothing to report.
        ULOG(kLogDetail, "port%d %s, so not send", m_port, StateName());
        return;
    }
    if (msg->fromMedia == 0) {
        NotifyEventToTarq(MSGID_USB_DETECT_ADD);
    } else if (m_dev_type == E_DEV_TYPE_APPLE || m_dev_type == E_DEV_TYPE_APPLE_SHUTTLE ||
               m_dev_type == E_DEV_TYPE_MTP) {
        NotifyEventToMedia(E_CMD_ATTACHED);
    } else {
        ULOG(kLogNormal, "port%d dev_type:%d, so not send", m_port, m_dev_type);
    }
}

void UPortState::ProcessCarplayCapaMsg(UMsgCarplayCapa* msg)
{
    if (!HaveItemsAndAccessor(msg) || !IsAppleDevice()) {
        return;
    }
    ULOG(kLogNormal, "port%d %d %s", m_port, msg->port % 10, StateName());
    if (m_state != STATE_ATTACH) {
        SoNotSend();
        return;
    }
    // The item itself asks again, a bounded number of times.
    ConfirmCarplay(0);
}

// ---- enumeration time-outs ---------------------------------------------------------------

void UPortState::ReportGone()
{
    NotifyEventToTarq(MSGID_USB_DETECT_REMOVE);
    SetState(STATE_DETACH);
}

void UPortState::Gone(const Step&, const Event&)
{
    ReportGone();
}

void UPortState::GoneWhileAwaited(E_MSGID result, unsigned char itemPort)
{
    m_list_item->DeleteItem(ITEM_MODE_TIMEOUT, itemPort);
    m_list_item->DeleteItem(ITEM_ENUM_TIMEOUT, m_port);
    m_list_item->DeleteItem(ITEM_CP_ENUM_TIMEOUT, m_port);
    if (result != static_cast<E_MSGID>(0)) {
        NotifyResultModeToTarq(result, E_RESULT_FAIL, nullptr);
    }
    ReportGone();
}

void UPortState::GoneIfDisconnected(const Step&, const Event&)
{
    if (IsPortDisconnected()) {
        ReportGone();
    }
}

void UPortState::ResetTimedOut(const Step&, const Event& event)
{
    if (IsPortDisconnected()) {
        GoneWhileAwaited(static_cast<E_MSGID>(0), event.port->port);
        return;
    }
    NotifyEventToTarq(MSGID_USB_DETECT_ADD);
    SetState(STATE_ATTACH);
    WatchPortWithoutNode();
}

// The poll of an iPhone's reset: an empty port is an unplugged phone; one that still reads
// connected is given the rest of the reset's wait.
void UPortState::CarplayResetPolled(const Step&, const Event&)
{
    if (IsPortDisconnected()) {
        m_list_item->DeleteItem(ITEM_ENUM_TIMEOUT, m_port);
        ReportGone();
        return;
    }
    m_list_item->AddEnumTimeoutItem(m_port);
}

// An iPhone that did not come back from its reset while the port still reads it connected (a
// phone that hangs after the reset) would leave the port waiting in its reset for as long as it
// stays plugged in, refusing every mode change, while the daemon, whose own wait ran out, offers
// the phone again. With its node still there the phone is served anew: the daemon hears it there
// and a CarPlay request switches it again. Without one the port cannot serve it: the daemon hears
// it gone, so that it is shown not available until it is plugged in again.
void UPortState::CarplayResetTimedOut(const Step&, const Event&)
{
    m_list_item->DeleteItem(ITEM_CP_ENUM_TIMEOUT, m_port);
    if (IsPortDisconnected()) {
        ReportGone();
        return;
    }
    if (m_lists && m_lists->FindUsbNode(static_cast<std::uint8_t>(m_port % 10), E_DEV_TYPE_APPLE)) {
        ULOG(kLogNormal, "port%d %s, the phone did not come back from its reset: served anew", m_port, StateName());
        NotifyEventToTarq(MSGID_USB_DETECT_ADD);
        SetState(STATE_CP_SUPPORT);
        return;
    }
    ULOG(kLogNormal, "port%d %s, the phone did not come back from its reset and cannot be served", m_port,
         StateName());
    ReportGone();
}

// A phone taken off the bus for its reset that never enumerated again has no device node left:
// its unplug brings no removal uevent, only the hub's port status changes. The port is asked at
// every poll until it reads empty or a node stands for the phone again.
void UPortState::WatchPortWithoutNode()
{
    if (!HasDeviceNode()) {
        PollPort();
    }
}

void UPortState::PollPort()
{
    if (m_off_bus) {
        m_list_item->AddPortWatchItem(m_port);
    } else {
        m_list_item->AddCpEnumTimeoutItem(m_port);
    }
}

bool UPortState::HasDeviceNode() const
{
    return !m_lists || m_lists->FindUsbNode(static_cast<std::uint8_t>(m_port % 10), E_DEV_TYPE_UNKNOWN) != nullptr;
}

void UPortState::GoneOrWatched(const Step& step, const Event& event)
{
    if (HasDeviceNode()) {
        // A phone with its node is reported gone by the node's removal.
        NotSent(step, event);
        return;
    }
    if (IsPortDisconnected()) {
        ReportGone();
        return;
    }
    WatchPortWithoutNode();
}

// A poll while the port waits for its phone back from a switch or a reset: an empty port is an
// unplugged phone, which is gone now rather than at the end of the wait.
void UPortState::GoneOrAwaited(const Step& step, const Event& event)
{
    if (IsPortDisconnected()) {
        ULOG(kLogNormal, "port%d %s, the phone was unplugged", m_port, StateName());
        GoneWhileAwaited(step.result, event.port->port);
        return;
    }
    PollPort();
}

void UPortState::ProcessEnumTimeoutMsg(UMsgTimeout* msg)
{
    if (!HaveItemsAndAccessor(msg)) {
        return;
    }
    // The time-out has its own line; whether the phone is gone, back or reset again the port's
    // state line and the removal tell. A phone unplugged during a mode switch (a HiCar phone
    // whose session ends by its unplug) is seen here, as the switch expects it back.
    ULOG(kLogDetail, "port%d %d %s", m_port, msg->port % 10, StateName());
    Event event;
    event.port = msg;
    Run(EVENT_ENUM_TIMEOUT, event);
}

void UPortState::EnumTimeoutChanging(const Step& step, const Event& event)
{
    const UMsgTimeout* msg = event.port;
    const E_MSGID result = step.result;
    if (IsPortDisconnected()) {
        // The HiCar request was answered when it was granted.
        GoneWhileAwaited(result != MSGID_USB_CHMODE_RESULT_HC ? result : static_cast<E_MSGID>(0), msg->port);
        return;
    }
    m_enum_retry = 0;
    pause();
    RemoveAndReset(step.reset, msg->port, m_vid, m_pid);
    SetState(step.retry);
}

void UPortState::EnumTimeoutEnumerating(const Step& step, const Event& event)
{
    const UMsgTimeout* msg = event.port;
    const E_MSGID result = step.result;
    if (IsPortDisconnected()) {
        GoneWhileAwaited(result, msg->port);
        return;
    }
    // With the reset that entered the enumerating state, at most five resets, then failure.
    if (m_enum_retry++ <= kMaxEnumRetry) {
        pause();
        RemoveAndReset(step.reset, msg->port, m_vid, m_pid);
        return;
    }
    m_list_item->DeleteItem(ITEM_MODE_TIMEOUT, msg->port);
    NotifyResultModeToTarq(result, E_RESULT_FAIL, nullptr);
    SetState(STATE_ATTACH);
}

void UPortState::ProcessCpEnumTimeoutMsg(UMsgTimeout* msg)
{
    if (msg == nullptr || !m_dev_accessor) {
        ULOG(kLogFailure, "no msg(%p) or devAccessor(%p)", loggedPtr(msg), loggedPtr(m_dev_accessor.get()));
        return;
    }
    // The item asks, while a reset or a role switch runs, whether the phone has left the port:
    // a step of that wait, whose outcome the port's state line and the removal tell.
    ULOG(kLogDetail, "port%d %d %s", m_port, msg->port % 10, StateName());
    if (m_state == STATE_CP_CHANGING1 && m_tty) {
        return;
    }
    if (m_state == STATE_IAP_RESETTING && IsDelayedCPModeExist()) {
        // The phone is not back from its iAP reset: the held request is refused.
        HandleCPMode(&m_delayed_cp_mode);
        ClearDelayedCPMode();
    }
    Event event;
    event.port = msg;
    Run(EVENT_CP_ENUM_TIMEOUT, event);
}

} // namespace qlm::usb
