// The daemon's mode and reset requests to a port.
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

// ---- mode requests -----------------------------------------------------------------------

bool UPortState::RefuseInState(UMsgChMode* msg, E_MSGID result, std::initializer_list<E_CON_STATE> allowed)
{
    for (const E_CON_STATE state : allowed) {
        if (m_state == state) {
            return false;
        }
    }
    ULOG(kLogUnexpected, "port%d %s, so can't change", m_port, StateName());
    NotifyResultModeToTarq(result, E_RESULT_FAIL, msg);
    return true;
}

bool UPortState::RefuseWithoutNode(UMsgChMode* msg, E_MSGID result, E_DEV_TYPE type)
{
    if (GetUsbNode(msg, type)) {
        return false;
    }
    ULOG(kLogUnexpected, type == E_DEV_TYPE_APPLE ? "apple device doesn't exist" : "android device doesn't exist");
    NotifyResultModeToTarq(result, E_RESULT_FAIL, msg);
    return true;
}

void UPortState::ProcessAAMode(UMsgChMode* msg)
{
    if (!HaveItemsAndAccessor(msg)) {
        if (msg == nullptr) {
            ULOG(kLogFailure, "msg is null ");
            return;
        }
        NotifyResultModeToTarq(MSGID_USB_CHMODE_RESULT_AA, E_RESULT_FAIL, msg);
        return;
    }
    if (m_state == STATE_AA) {
        ULOG(kLogNormal, "already aoap");
        NotifyResultModeToTarq(MSGID_USB_CHMODE_RESULT_AA, E_RESULT_SUCCESS, msg);
        return;
    }
    if (RefuseInState(msg, MSGID_USB_CHMODE_RESULT_AA, {STATE_ATTACH}) ||
        RefuseWithoutNode(msg, MSGID_USB_CHMODE_RESULT_AA, E_DEV_TYPE_ANDROID)) {
        return;
    }
    ULOG(kLogDetail, "port%d %s", m_port, StateName());
    m_mode_retry = 0;
    m_aoa_retry = 0;
    copyField(m_dev_id, msg->deviceId);
    switch (m_dev_accessor->StartAOAP(msg->vendorId, msg->productId, DevicePort())) {
    case 0:
        m_list_item->AddModeTimeoutItem(msg->port);
        m_list_item->AddEnumTimeoutItem(msg->port);
        SetState(STATE_AA_CHANGING);
        break;
    case 1:
        NotifyResultModeToTarq(MSGID_USB_CHMODE_RESULT_AA, E_RESULT_SUCCESS, msg);
        SetState(STATE_AA);
        break;
    case 2:
        // The phone answered but did not switch: take it off the bus and try again when it is back.
        m_enum_retry = 0;
        m_list_item->AddModeTimeoutItem(msg->port);
        RemoveAndReset(RESET_AA, msg->port, msg->vendorId, msg->productId);
        SetState(STATE_AA_ENUMERATING);
        break;
    default:
        NotifyResultModeToTarq(MSGID_USB_CHMODE_RESULT_AA, E_RESULT_FAIL, msg);
        break;
    }
}

void UPortState::ProcessMLMode(UMsgChMode* msg)
{
    if (msg == nullptr || !m_list_item || !m_dev_accessor || !m_lists) {
        ULOG(kLogFailure, "no msg(%p) or listItem(%p) or devAccessor(%p) or lists(%p)", loggedPtr(msg),
             loggedPtr(m_list_item.get()), loggedPtr(m_dev_accessor.get()), loggedPtr(m_lists.get()));
        if (msg == nullptr) {
            ULOG(kLogFailure, "msg is null ");
            return;
        }
        NotifyResultModeToTarq(MSGID_USB_CHMODE_RESULT_ML, E_RESULT_FAIL, msg);
        return;
    }
    if (RefuseInState(msg, MSGID_USB_CHMODE_RESULT_ML, {STATE_ATTACH}) ||
        RefuseWithoutNode(msg, MSGID_USB_CHMODE_RESULT_ML, E_DEV_TYPE_STORAGE)) {
        return;
    }
    ULOG(kLogDetail, "port%d %s", m_port, StateName());
    if (m_lists->FindNetNode(m_port)) {
        ULOG(kLogNormal, "port%d already is ncm mode", m_port);
        NotifyResultModeToTarq(MSGID_USB_CHMODE_RESULT_ML, E_RESULT_SUCCESS, msg);
        SetState(STATE_ML);
        return;
    }
    m_mode_retry = 0;
    copyField(m_dev_id, msg->deviceId);
    int answer = m_dev_accessor->StartMirrorLink(msg->vendorId, msg->productId, DevicePort());
    if (msg->vendorId == 0x0525 && msg->productId == 0xA4A0) {
        ULOG(kLogNormal, "duplicate command");
        answer = m_dev_accessor->StartMirrorLink(msg->vendorId, msg->productId, DevicePort());
    }
    if (answer != 0) {
        NotifyResultModeToTarq(MSGID_USB_CHMODE_RESULT_ML, E_RESULT_FAIL, msg);
        return;
    }
    m_list_item->AddModeTimeoutItem(msg->port);
    m_list_item->AddEnumTimeoutItem(msg->port);
    SetState(STATE_ML_CHANGING);
}

E_RESULT UPortState::ProcessCPMode(UMsgChMode* msg)
{
    if (!IsDelayedCPModeNeed(msg)) {
        return HandleCPMode(msg);
    }
    // The phone is being reset for iAP: the request is answered once it is back. A request
    // that arrives meanwhile supersedes the held one, which is refused, never dropped.
    AnswerDelayedCPModeFailed("superseded");
    m_delayed_cp_mode = makeMsg<UMsgChMode>(msg->header.origin, static_cast<E_MSGID>(msg->header.msgId));
    m_delayed_cp_mode.port = msg->port;
    m_delayed_cp_mode.devType = msg->devType;
    m_delayed_cp_mode.vendorId = msg->vendorId;
    m_delayed_cp_mode.productId = msg->productId;
    copyField(m_delayed_cp_mode.serial, msg->serial);
    copyField(m_delayed_cp_mode.devPath, msg->devPath);
    copyField(m_delayed_cp_mode.deviceId, msg->deviceId);
    m_delayed_cp_mode.result = msg->result;
    ULOG(kLogNormal, "port%d %s, carplay request delayed", m_port, StateName());
    // Answered at the latest by the CarPlay enumeration time-out, also when the reset's own
    // time-out has already passed.
    if (m_list_item) {
        m_list_item->AddCpEnumTimeoutItem(m_port);
    }
    return E_RESULT_SUCCESS;
}

E_RESULT UPortState::HandleCPMode(UMsgChMode* msg)
{
    if (msg == nullptr) {
        ULOG(kLogNormal, "msg is null");
        NotifyResultModeToTarq(MSGID_USB_CHMODE_RESULT_CP, E_RESULT_FAIL, nullptr);
        return E_RESULT_FAIL;
    }
    if (RefuseInState(msg, MSGID_USB_CHMODE_RESULT_CP, {STATE_CP_SUPPORT}) ||
        RefuseWithoutNode(msg, MSGID_USB_CHMODE_RESULT_CP, E_DEV_TYPE_APPLE)) {
        return E_RESULT_FAIL;
    }
    ULOG(kLogDetail, "port%d %s", m_port, StateName());
    UpdateNode(msg);
    SetState(m_tty ? STATE_CP_CHANGING2 : STATE_CP_CHANGING1);
    NotifyResultModeToTarq(MSGID_USB_CHMODE_RESULT_CP, E_RESULT_SUCCESS, msg);
    return E_RESULT_SUCCESS;
}

void UPortState::ProcessACLMode(UMsgChMode* msg)
{
    if (!HaveItemsAndAccessor(msg)) {
        if (msg == nullptr) {
            ULOG(kLogFailure, "msg is null");
            return;
        }
        NotifyResultModeToTarq(MSGID_USB_CHMODE_RESULT_ACL, E_RESULT_FAIL, msg);
        return;
    }
    if (m_state == STATE_ACL) {
        ULOG(kLogNormal, "already aoap");
        NotifyDeviceToCL();
        NotifyResultModeToTarq(MSGID_USB_CHMODE_RESULT_ACL, E_RESULT_SUCCESS, msg);
        return;
    }
    if (RefuseInState(msg, MSGID_USB_CHMODE_RESULT_ACL, {STATE_ATTACH, STATE_HC_SUPPORT}) ||
        RefuseWithoutNode(msg, MSGID_USB_CHMODE_RESULT_ACL, E_DEV_TYPE_ANDROID)) {
        return;
    }
    ULOG(kLogDetail, "port%d %s", m_port, StateName());
    m_mode_retry = 0;
    copyField(m_dev_id, msg->deviceId);
    if (m_dev_accessor->StartCarLifeAOAP(msg->vendorId, msg->productId, DevicePort()) != 0) {
        NotifyResultModeToTarq(MSGID_USB_CHMODE_RESULT_ACL, E_RESULT_FAIL, msg);
        return;
    }
    m_list_item->AddModeTimeoutItem(msg->port);
    m_list_item->AddEnumTimeoutItem(msg->port);
    SetState(STATE_ACL_CHANGING);
}

E_RESULT UPortState::ProcessICLMode(UMsgChMode* msg)
{
    if (msg == nullptr) {
        ULOG(kLogFailure, "msg is null");
        NotifyResultModeToTarq(MSGID_USB_CHMODE_RESULT_ICL, E_RESULT_FAIL, nullptr);
        return E_RESULT_FAIL;
    }
    if (RefuseInState(msg, MSGID_USB_CHMODE_RESULT_ICL, {STATE_ATTACH, STATE_CP_SUPPORT}) ||
        RefuseWithoutNode(msg, MSGID_USB_CHMODE_RESULT_ICL, E_DEV_TYPE_APPLE)) {
        return E_RESULT_FAIL;
    }
    ULOG(kLogDetail, "port%d %s", m_port, StateName());
    NotifyDeviceToCL();
    UpdateNode(msg);
    SetState(STATE_ICL_CHANGING);
    NotifyResultModeToTarq(MSGID_USB_CHMODE_RESULT_ICL, E_RESULT_SUCCESS, msg);
    return E_RESULT_SUCCESS;
}

E_RESULT UPortState::ProcessHCMode(UMsgChMode* msg)
{
    if (msg == nullptr) {
        ULOG(kLogFailure, "msg is null ");
        NotifyResultModeToTarq(MSGID_USB_CHMODE_RESULT_HC, E_RESULT_FAIL, nullptr);
        return E_RESULT_FAIL;
    }
    if (RefuseInState(msg, MSGID_USB_CHMODE_RESULT_HC, {STATE_HC_SUPPORT}) ||
        RefuseWithoutNode(msg, MSGID_USB_CHMODE_RESULT_HC, E_DEV_TYPE_ANDROID)) {
        return E_RESULT_FAIL;
    }
    ULOG(kLogDetail, "port%d %s", m_port, StateName());
    UpdateNode(msg);
    SetState(STATE_HC_CHANGING);
    NotifyResultModeToTarq(MSGID_USB_CHMODE_RESULT_HC, E_RESULT_SUCCESS, msg);
    return E_RESULT_SUCCESS;
}

void UPortState::ProcessResetMode(UMsgChMode* msg)
{
    if (!HaveItemsAndAccessor(msg)) {
        NotifyResultModeToTarq(MSGID_USB_CHMODE_RESULT_RESET, E_RESULT_FAIL, msg);
        return;
    }
    ULOG(kLogDetail, "port%d %s", m_port, StateName());
    Event event;
    event.mode = msg;
    Run(EVENT_RESET, event);
}

void UPortState::RefuseReset(const Step&, const Event& event)
{
    // An empty port is no fault of anyone's: the phone was unplugged as the daemon, not told yet,
    // asked for its reset at the end of its session. Any other state means a request out of turn.
    ULOG(m_state == STATE_DETACH ? kLogNormal : kLogUnexpected, "port%d %s, so can't reset", m_port, StateName());
    NotifyResultModeToTarq(MSGID_USB_CHMODE_RESULT_RESET, E_RESULT_FAIL, event.mode);
}

void UPortState::StartReset(const Step& step, const Event& event)
{
    UMsgChMode* msg = event.mode;
    // A settled Android phone unplugged as its session ended: the daemon, told of the end first,
    // asks for the reset while the phone's removal is still on its way here. It is reported gone
    // now, ahead of the refusal, so that the daemon takes the removal as the end of the reset.
    // (Apple phones and the changing states are left out: their port may read empty while the
    // phone switches its role or its mode.)
    const bool settledAndroid = m_state == STATE_AA || m_state == STATE_ML || m_state == STATE_ACL || m_state == STATE_HC;
    if (settledAndroid && IsPortDisconnected()) {
        ULOG(kLogNormal, "port%d %s, the phone has left, so no reset", m_port, StateName());
        ReportGone();
        NotifyResultModeToTarq(MSGID_USB_CHMODE_RESULT_RESET, E_RESULT_FAIL, msg);
        return;
    }
    std::shared_ptr<UNode> node;
    if (step.needed != E_DEV_TYPE_NONE) {
        node = GetUsbNode(msg, step.needed);
        if (!node) {
            // The phone left as the daemon asked for its reset (its session ended with the
            // unplug): its removal is on its way to the daemon.
            ULOG(kLogNormal,
                 step.needed == E_DEV_TYPE_APPLE ? "apple device doesn't exist" : "android device doesn't exist");
            NotifyResultModeToTarq(MSGID_USB_CHMODE_RESULT_RESET, E_RESULT_FAIL, msg);
            return;
        }
        if (step.needed == E_DEV_TYPE_APPLE) {
            ULOG(kLogNormal, "apple device does exist");
        }
    }
    if (step.removeFirst) {
        TakeOffBus(node->GetPort());
    }
    if (Reset(step.reset, msg->vendorId, msg->productId) != 0) {
        NotifyResultModeToTarq(MSGID_USB_CHMODE_RESULT_RESET, E_RESULT_FAIL, msg);
        return;
    }
    SetState(step.done);
    if (step.item == ITEM_CP_ENUM_TIMEOUT) {
        m_list_item->AddCpEnumTimeoutItem(msg->port);
    }
    NotifyResultModeToTarq(MSGID_USB_CHMODE_RESULT_RESET, E_RESULT_SUCCESS, msg);
}

void UPortState::ProcessIapResetMode(UMsgChMode* msg)
{
    if (!HaveItemsAndAccessor(msg)) {
        NotifyResultModeToMedia(E_RESULT_FAIL);
        return;
    }
    ULOG(kLogDetail, "port%d %s", m_port, StateName());
    if (m_state != STATE_ATTACH && m_state != STATE_CP_SUPPORT) {
        ULOG(kLogUnexpected, "port%d %s, so can't reset", m_port, StateName());
        NotifyResultModeToMedia(E_RESULT_FAIL);
        return;
    }
    if (!GetUsbNode(msg, E_DEV_TYPE_APPLE)) {
        ULOG(kLogUnexpected, "apple device doesn't exist");
        NotifyResultModeToMedia(E_RESULT_FAIL);
        return;
    }
    ULOG(kLogNormal, "apple device does exist");
    if (m_dev_accessor->StartIapPortReset(HeadUnitPort()) != 0) {
        NotifyResultModeToMedia(E_RESULT_FAIL);
        return;
    }
    SetState(STATE_IAP_RESETTING);
    m_list_item->AddCpEnumTimeoutItem(msg->port);
    NotifyResultModeToMedia(E_RESULT_SUCCESS);
}

void UPortState::ProcessModeTimeoutMsg(UMsgTimeout* msg)
{
    if (!HaveItemsAndAccessor(msg)) {
        return;
    }
    ULOG(kLogUnexpected, "port%d %d %s", m_port, msg->port % 10, StateName());
    Event event;
    event.port = msg;
    Run(EVENT_MODE_TIMEOUT, event);
}

void UPortState::ModeTimedOut(const Step& step, const Event& event)
{
    m_list_item->DeleteItem(ITEM_ENUM_TIMEOUT, event.port->port);
    m_list_item->DeleteItem(ITEM_CP_ENUM_TIMEOUT, m_port);
    NotifyResultModeToTarq(step.result, E_RESULT_FAIL, nullptr);
    if (IsPortDisconnected()) {
        NotifyEventToTarq(MSGID_USB_DETECT_REMOVE);
        SetState(STATE_DETACH);
    } else {
        SetState(STATE_ATTACH);
    }
}

void UPortState::ProcessTestForceEnable(bool trigger)
{
    if (!m_dev_accessor) {
        ULOG(kLogFailure, "dev_accessor is null");
        return;
    }
    ULOG(kLogNormal, "port%d %s trigger:%d", m_port, StateName(), trigger);
    m_dev_accessor->StartEyePattern(HeadUnitPort(), trigger);
}

void UPortState::ProcessHubMode(E_HUB_MODE mode)
{
    if (!m_dev_accessor) {
        ULOG(kLogFailure, "dev_accessor is null");
        return;
    }
    if (m_state != STATE_CP) {
        ULOG(kLogNormal, "port%d %s, so can't change", m_port, StateName());
        return;
    }
    ULOG(kLogNormal, "port%d %s mode:%d", m_port, StateName(), mode);
    m_dev_accessor->StartHubMode(HeadUnitPort(), mode);
}

} // namespace qlm::usb
