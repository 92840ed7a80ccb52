// A port's devices coming and going, and the CarPlay request held back meanwhile.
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

// ---- USB add and remove ------------------------------------------------------------------

const UPortState::Decisions UPortState::kAttachOrder{DECIDE_AA, DECIDE_HC, DECIDE_ACL, DECIDE_CP};

void UPortState::DecideAttach(const Decisions& decisions)
{
    for (std::size_t i = 0; i < decisions.count; ++i) {
        switch (decisions.order[i]) {
        case DECIDE_AA:
            if (m_aa_capa == CAPA_AOAP) {
                SetState(STATE_AA);
                return;
            }
            break;
        case DECIDE_HC:
            if (m_hc_capa == CAPA_SUPPORTED) {
                SetState(STATE_HC_SUPPORT);
                return;
            }
            break;
        case DECIDE_ACL:
            if (m_cl_capa == CAPA_AOAP) {
                NotifyDeviceToCL();
                SetState(STATE_ACL);
                return;
            }
            break;
        case DECIDE_CP:
            if (m_cp_capa == CAPA_SUPPORTED) {
                SetState(STATE_CP_SUPPORT);
                return;
            }
            break;
        }
    }
    SetState(STATE_ATTACH);
}

void UPortState::Announce(UMsgNode* msg)
{
    UpdateNode(msg);
    NotifyEventToTarq(msg);
}

bool UPortState::IsOtherDevice(const UMsgNode* msg) const
{
    return std::strncmp(msg->serial, m_serial, sizeof m_serial) != 0;
}

void UPortState::ReAttach(UMsgNode* msg, const Decisions& decisions)
{
    char serial[sizeof m_serial] = {};
    copyField(serial, msg->serial);
    ULOG(kLogUnexpected, "port%d another device serial: %s > %s", m_port, serial, m_serial);
    NotifyEventToTarq(MSGID_USB_DETECT_REMOVE);
    SetState(STATE_DETACH);
    UpdateNode(msg);
    CheckCapability();
    NotifyEventToTarq(msg);
    DecideAttach(decisions);
}

void UPortState::ModeRetry(const UMsgNode* msg)
{
    ++m_mode_retry;
    ULOG(kLogUnexpected, "port%d mode_retry:%d vid:%x pid:%x", m_port, m_mode_retry, msg->vendorId, msg->productId);
    pause();
}

void UPortState::TakeOffBus(unsigned char removePort)
{
    m_dev_accessor->StartRemoveUsb(removePort, nullptr);
    m_off_bus = true;
}

void UPortState::RemoveAndReset(E_RESET kind, unsigned char removePort, std::uint16_t vid, std::uint16_t pid)
{
    TakeOffBus(removePort);
    Reset(kind, vid, pid);
}

int UPortState::Reset(E_RESET kind, std::uint16_t vid, std::uint16_t pid)
{
    switch (kind) {
    case RESET_AA:
        return m_dev_accessor->StartAAPortReset(vid, pid, HeadUnitPort());
    case RESET_ML:
        return m_dev_accessor->StartMLPortReset(HeadUnitPort());
    case RESET_CP:
        return m_dev_accessor->StartCPPortReset(vid, pid, HeadUnitPort());
    case RESET_CL:
        return m_dev_accessor->StartCLPortReset(vid, pid, HeadUnitPort());
    case RESET_HC:
        return m_dev_accessor->StartHCPortReset(vid, pid, HeadUnitPort());
    }
    return -1;
}

void UPortState::FinishModeOk(E_MSGID result, UMsgNode* msg, E_CON_STATE state)
{
    m_list_item->DeleteItem(ITEM_MODE_TIMEOUT, m_port);
    if (result == MSGID_USB_CHMODE_RESULT_ACL) {
        NotifyDeviceToCL();
    }
    NotifyResultModeOkToTarq(result, m_dev_id, msg);
    SetState(state);
}

void UPortState::FinishModeFail(E_MSGID result)
{
    m_list_item->DeleteItem(ITEM_MODE_TIMEOUT, m_port);
    NotifyResultModeToTarq(result, E_RESULT_FAIL, nullptr);
    SetState(STATE_ATTACH);
}

bool UPortState::Arrived(E_ARRIVAL how, const UMsgNode* msg) const
{
    switch (how) {
    case ARRIVAL_ACCESSORY:
        return IsAccessory(msg->vendorId, msg->productId);
    case ARRIVAL_NET_NODE:
        return m_lists->FindNetNode(m_port) != nullptr;
    case ARRIVAL_NEVER:
        break;
    }
    return false;
}

UPortState::E_CON_STATE UPortState::Landing(const Step& step) const
{
    if (!step.ifCapable) {
        return step.done;
    }
    const std::int32_t capability = step.done == STATE_HC_SUPPORT ? m_hc_capa : m_cp_capa;
    return capability == CAPA_SUPPORTED ? step.done : STATE_ATTACH;
}

void UPortState::Arrive(UMsgNode* msg, const Decisions& decisions)
{
    UpdateNode(msg);
    CheckCapability();
    NotifyEventToTarq(msg);
    DecideAttach(decisions);
    if (m_dev_type == E_DEV_TYPE_ANDROID) {
        NotifyEventToMedia(E_CMD_ATTACHED);
    }
}

void UPortState::AttachNew(const Step& step, const Event& event)
{
    Arrive(event.node, step.decisions);
}

void UPortState::ArriveAgain(const Step& step, const Event& event)
{
    ULOG(kLogNormal, "port%d %s, the same phone is plugged in again", m_port, StateName());
    GoneWhileAwaited(step.result, m_port);
    Arrive(event.node, kAttachOrder);
}

void UPortState::ArriveAfterWatch(const Step& step, const Event& event)
{
    if (!event.offBus) {
        NotSent(step, event);
        return;
    }
    ULOG(kLogNormal, "port%d %s, the phone off the bus is back: it arrives anew", m_port, StateName());
    GoneWhileAwaited(step.result, m_port);
    Arrive(event.node, kAttachOrder);
}

void UPortState::ChangingDeviceBack(const Step& step, const Event& event)
{
    UMsgNode* msg = event.node;
    const bool arrived = Arrived(step.arrival, msg);
    if (!arrived && m_unplugged) {
        ArriveAgain(step, event);
        return;
    }
    m_list_item->DeleteItem(ITEM_ENUM_TIMEOUT, m_port);
    m_list_item->DeleteItem(ITEM_CP_ENUM_TIMEOUT, m_port);
    if (arrived) {
        ULOG(kLogNormal, "port%d %s, the phone is back in its new mode", m_port, StateName());
        FinishModeOk(step.result, msg, step.done);
        return;
    }
    // The port never read empty: the phone itself came back without the switch.
    ULOG(kLogNormal, "port%d %s, the phone is back in its old mode", m_port, StateName());
    pause();
    m_enum_retry = 0;
    RemoveAndReset(step.reset, msg->port, msg->vendorId, msg->productId);
    SetState(step.retry);
}

void UPortState::ModeReachedBack(const Step& step, const Event& event)
{
    NotifyResultModeOkToTarq(step.result, m_dev_id, event.node);
    SetState(step.done);
}

void UPortState::TakeUp(const Step& step, const Event& event)
{
    if (m_unplugged && !Arrived(step.arrival, event.node)) {
        ArriveAgain(step, event);
        return;
    }
    ULOG(kLogNormal, "port%d %s, the phone is back from its switch", m_port, StateName());
    m_list_item->DeleteItem(step.item, m_port);
    m_list_item->DeleteItem(ITEM_CP_ENUM_TIMEOUT, m_port);
    SetState(step.done);
}

void UPortState::ProcessUsbAddMsg(UMsgNode* msg)
{
    if (msg == nullptr || !m_list_item || !m_dev_accessor || !m_lists) {
        ULOG(kLogFailure, "no msg(%p) or listItem(%p) or devAccessor(%p) or lists(%p)", loggedPtr(msg),
             loggedPtr(m_list_item.get()), loggedPtr(m_dev_accessor.get()), loggedPtr(m_lists.get()));
        return;
    }
    ULOG(kLogDetail, "port%d %s", m_port, StateName());
    // A node stands for the phone again; a reset that takes it off the bus once more says so.
    Event event;
    event.node = msg;
    event.offBus = m_off_bus;
    m_off_bus = false;
    Run(EVENT_USB_ADD, event);
}

void UPortState::ResettingDeviceBack(const Step& step, const Event& event)
{
    UMsgNode* msg = event.node;
    const bool stillInMode = Arrived(step.arrival, msg);
    m_list_item->DeleteItem(step.item, m_port);
    m_list_item->DeleteItem(ITEM_CP_ENUM_TIMEOUT, m_port);
    if (IsOtherDevice(msg)) {
        ReAttach(msg, step.decisions);
        return;
    }
    if (m_unplugged) {
        ArriveAgain(step, event);
        return;
    }
    ULOG(kLogNormal, "port%d %s, the phone is back from its reset", m_port, StateName());
    if (stillInMode && m_reset_retry <= step.maxRetry) {
        // Still in accessory or network mode: the reset did not take, once more.
        ++m_reset_retry;
        pause();
        ULOG(kLogNormal, "port%d reset_retry:%d", m_port, m_reset_retry);
        if (step.removeFirst) {
            RemoveAndReset(step.reset, msg->port, msg->vendorId, msg->productId);
        } else {
            Reset(step.reset, msg->vendorId, msg->productId);
        }
        return;
    }
    Announce(msg);
    SetState(Landing(step));
    if (step.forgetRetries) {
        m_reset_retry = 0;
    }
}

void UPortState::IapDeviceBack(const Step& step, const Event& event)
{
    UMsgNode* msg = event.node;
    m_list_item->DeleteItem(ITEM_CP_ENUM_TIMEOUT, m_port);
    if (IsOtherDevice(msg)) {
        AnswerDelayedCPModeFailed("another device came back");
        ReAttach(msg, step.decisions);
        return;
    }
    if (m_unplugged) {
        AnswerDelayedCPModeFailed("the phone was plugged in again");
        ArriveAgain(step, event);
        return;
    }
    // The same phone back from its reset: the daemon still knows it, so it is not announced again.
    ULOG(kLogNormal, "port%d %s, the phone is back from its reset", m_port, StateName());
    UpdateNode(msg);
    if (m_cp_capa != CAPA_SUPPORTED) {
        SetState(STATE_ATTACH);
        AnswerDelayedCPModeFailed("no carplay support");
        return;
    }
    SetState(STATE_CP_SUPPORT);
    if (IsDelayedCPModeExist()) {
        HandleCPMode(&m_delayed_cp_mode);
        ClearDelayedCPMode();
    }
}

void UPortState::EnumeratingDeviceBack(const Step& step, const Event& event)
{
    UMsgNode* msg = event.node;
    const E_MSGID result = step.result;
    const bool arrived = Arrived(step.arrival, msg);
    if (!arrived && m_unplugged) {
        ArriveAgain(step, event);
        return;
    }
    m_list_item->DeleteItem(ITEM_ENUM_TIMEOUT, m_port);
    m_list_item->DeleteItem(ITEM_CP_ENUM_TIMEOUT, m_port);
    if (arrived) {
        ULOG(kLogNormal, "port%d %s, the phone is back in its new mode", m_port, StateName());
        FinishModeOk(result, msg, step.done);
        return;
    }
    ModeRetry(msg);
    int answer = -1;
    if (result == MSGID_USB_CHMODE_RESULT_AA) {
        answer = m_dev_accessor->StartAOAP(msg->vendorId, msg->productId, DevicePort());
    } else if (result == MSGID_USB_CHMODE_RESULT_ML) {
        answer = m_dev_accessor->StartMirrorLink(msg->vendorId, msg->productId, DevicePort());
    } else {
        answer = m_dev_accessor->StartCarLifeAOAP(msg->vendorId, msg->productId, DevicePort());
    }
    if (answer == 0) {
        m_list_item->AddEnumTimeoutItem(m_port);
        SetState(step.retry);
        return;
    }
    if (result == MSGID_USB_CHMODE_RESULT_AA && answer == 1) {
        return;
    }
    if (result == MSGID_USB_CHMODE_RESULT_AA && answer == 2 && m_aoa_retry++ <= 1) {
        pause();
        RemoveAndReset(RESET_AA, msg->port, msg->vendorId, msg->productId);
        return;
    }
    FinishModeFail(result);
}

void UPortState::ProcessUsbRemoveMsg(UMsgNode* msg)
{
    if (msg == nullptr || !m_list_item) {
        ULOG(kLogFailure, "no msg(%p) or listItem(%p)", loggedPtr(msg), loggedPtr(m_list_item.get()));
        return;
    }
    ULOG(kLogDetail, "port%d %s", m_port, StateName());
    Event event;
    event.node = msg;
    Run(EVENT_USB_REMOVE, event);
}

void UPortState::DetachAttached(const Step&, const Event& event)
{
    m_list_item->DeleteItem(ITEM_CARPLAY_CAPA, m_port);
    NotifyEventToTarq(event.node);
    SetState(STATE_DETACH);
    if (m_dev_type == E_DEV_TYPE_ANDROID) {
        NotifyEventToMedia(E_CMD_EJECTED);
    }
}

void UPortState::Detach(const Step&, const Event& event)
{
    NotifyEventToTarq(event.node);
    SetState(STATE_DETACH);
}

void UPortState::NoteLeaving()
{
    m_unplugged = m_dev_accessor && IsPortDisconnected();
    if (m_unplugged) {
        ULOG(kLogNormal, "port%d %s, the port reads empty", m_port, StateName());
    }
}

void UPortState::ExpectBack(const Step& step, const Event&)
{
    NoteLeaving();
    if (step.item != ITEM_CP_ENUM_TIMEOUT) {
        // The wait for the phone back is long; an unplugged phone is heard at the first poll
        // that finds its port empty.
        m_list_item->AddEnumTimeoutItem(m_port);
        PollPort();
        return;
    }
    // The reset's own removal finds the wait the reset started; a removal after it ran out
    // starts another.
    if (!m_list_item->FindItem(ITEM_CP_ENUM_TIMEOUT, m_port, false)) {
        m_list_item->AddCpEnumTimeoutItem(m_port);
    }
}

void UPortState::ExpectCarplayBack(const Step&, const Event&)
{
    if (!m_tty) {
        m_list_item->AddCpEnumTimeoutItem(m_port);
    }
}

void UPortState::Enter(const Step& step, const Event&)
{
    SetState(step.done);
}

// ---- held-back CarPlay request -----------------------------------------------------------

bool UPortState::IsDelayedCPModeExist() const
{
    return m_delayed_cp_mode.header.msgId == MSGID_USB_CHMODE_CP;
}

bool UPortState::IsDelayedCPModeNeed(UMsgChMode* msg)
{
    if (msg == nullptr) {
        ULOG(kLogFailure, "msg is null");
        return false;
    }
    return m_state == STATE_IAP_RESETTING;
}

void UPortState::ClearDelayedCPMode()
{
    m_delayed_cp_mode = EmptyChMode();
}

void UPortState::AnswerDelayedCPModeFailed(const char* why)
{
    if (!IsDelayedCPModeExist()) {
        return;
    }
    ULOG(kLogUnexpected, "port%d delayed carplay request refused: %s", m_port, why);
    NotifyResultModeToTarq(MSGID_USB_CHMODE_RESULT_CP, E_RESULT_FAIL, &m_delayed_cp_mode);
    ClearDelayedCPMode();
}

} // namespace qlm::usb
