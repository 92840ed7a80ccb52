// A port's state machine: construction, its device record and its capabilities.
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

namespace {

// Message id of the empty held-back CarPlay request; no message has it.
constexpr std::uint32_t kNoMsgId = 138;

} // namespace

const char* const UPortState::kStateName[STATE_MAX] = {
    "STATE_DETACH",         "STATE_ATTACH",         "STATE_CP_SUPPORT",      "STATE_AA_CHANGING",
    "STATE_ML_CHANGING",    "STATE_CP_CHANGING1",   "STATE_CP_CHANGING2",    "STATE_ACL_CHANGING",
    "STATE_ICL_CHANGING",   "STATE_AA",             "STATE_ML",              "STATE_CP",
    "STATE_ACL",            "STATE_ICL",            "STATE_AA_RESETTING",    "STATE_ML_RESETTING",
    "STATE_CP_RESETTING",   "STATE_ACL_RESETTING",  "STATE_ICL_RESETTING",   "STATE_IAP_RESETTING",
    "STATE_AA_ENUMERATING", "STATE_ML_ENUMERATING", "STATE_ACL_ENUMERATING", "STATE_HC_SUPPORT",
    "STATE_HC",             "STATE_HC_CHANGING",    "STATE_HC_RESETTING",    "STATE_HC_ENUMERATING",
};

UPortState::UPortState(unsigned char port, UNotifier* notifier)
    : m_port(port), m_notifier(notifier), m_delayed_cp_mode(EmptyChMode())
{
    ULOG(kLogLife, "constructor ptr:%p port:%d", loggedPtr(this), port);
    m_lists = USingleton<UListNode>::GetInstance();
    if (!m_lists) {
        ULOG(kLogFailure, "failed to get listnode instance");
    }
    m_list_item = USingleton<UListItem>::GetInstance();
    if (!m_list_item) {
        ULOG(kLogFailure, "failed to get listItem instance");
    }
    m_dev_accessor = USingleton<UDevAccessor>::GetInstance();
    if (!m_dev_accessor) {
        ULOG(kLogFailure, "failed to get dev accessor instance");
    }
}

UPortState::~UPortState()
{
    ULOG(kLogLife, "destructor ptr:%p port:%d", loggedPtr(this), m_port);
}

UMsgChMode UPortState::EmptyChMode()
{
    UMsgChMode empty = makeMsg<UMsgChMode>(MSG_ORIGIN_KFRAME, static_cast<E_MSGID>(kNoMsgId));
    empty.devType = E_DEV_TYPE_UNKNOWN;
    return empty;
}

const char* UPortState::StateName() const
{
    return m_state >= 0 && m_state < STATE_MAX ? kStateName[m_state] : "";
}

void UPortState::SetState(E_CON_STATE state)
{
    if (state < STATE_DETACH || state >= STATE_MAX) {
        ULOG(kLogFailure, "state(%d) is wrong", state);
        return;
    }
    ULOG(kLogNormal, "port%d %s->%s", m_port, StateName(), kStateName[state]);
    m_unplugged = false;
    if (state == STATE_DETACH) {
        m_off_bus = false;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_state = state;
}

bool UPortState::IsAccessory(unsigned short vid, unsigned short pid)
{
    return vid == 0x18D1 && (pid & 0xFFFA) == 0x2D00;
}

bool UPortState::IsPortDisconnected()
{
    return m_dev_accessor->DiscernPortStatus(HeadUnitPort()) == UDevAccessor::E_HUB_PORT_STATUS_DISCONNECTED;
}

bool UPortState::HaveItemsAndAccessor(const void* msg) const
{
    if (msg == nullptr || !m_list_item || !m_dev_accessor) {
        ULOG(kLogFailure, "no msg(%p) or listItem(%p) or devAccessor(%p)", msg, loggedPtr(m_list_item.get()),
             loggedPtr(m_dev_accessor.get()));
        return false;
    }
    return true;
}

// ---- device records ----------------------------------------------------------------------

void UPortState::UpdateNode(UMsgNode* msg)
{
    if (msg == nullptr) {
        ULOG(kLogFailure, "msg is null");
        return;
    }
    copyField(m_manufacturer, msg->manufacturer);
    copyField(m_serial, msg->serial);
    copyField(m_product, msg->product);
    copyField(m_dev_path, msg->devPath);
    m_dev_type = static_cast<E_DEV_TYPE>(msg->devType);
    m_vid = msg->vendorId;
    m_pid = msg->productId;
    m_class = msg->deviceClass;
    m_speed = static_cast<std::uint32_t>(msg->speed);
    ULOG(kLogDetail, "devtype:%d vid:%x pid:%x class:%x speed:%x manu:%s serial:%s product:%s path:%s", m_dev_type,
         m_vid, m_pid, m_class, m_speed, m_manufacturer, m_serial, m_product, m_dev_path);
}

void UPortState::UpdateNode(UMsgChMode* msg)
{
    if (msg == nullptr) {
        ULOG(kLogFailure, "msg is null");
        return;
    }
    copyField(m_dev_id, msg->deviceId);
    ULOG(kLogDetail, "devid:%s", m_dev_id);
    char serial[sizeof m_serial] = {};
    char devPath[sizeof m_dev_path] = {};
    copyField(serial, msg->serial);
    copyField(devPath, msg->devPath);
    if (msg->vendorId != m_vid || msg->productId != m_pid || std::strcmp(serial, m_serial) != 0 ||
        std::strcmp(devPath, m_dev_path) != 0) {
        ULOG(kLogUnexpected, "why is difference? vid:%x,%x pid:%x,%x serial:%s,%s devpath:%s,%s", msg->vendorId, m_vid,
             msg->productId, m_pid, serial, m_serial, devPath, m_dev_path);
    }
}

std::shared_ptr<UNode> UPortState::GetUsbNode(UMsgChMode* msg, E_DEV_TYPE type)
{
    if (msg == nullptr) {
        ULOG(kLogFailure, "msg is null");
        return nullptr;
    }
    if (!m_lists) {
        ULOG(kLogFailure, "lists is null");
        return nullptr;
    }
    const auto port = static_cast<std::uint8_t>(msg->port % 10);
    std::shared_ptr<UNode> node;
    switch (type) {
    case E_DEV_TYPE_APPLE:
        node = m_lists->FindUsbNode(port, E_DEV_TYPE_APPLE);
        break;
    case E_DEV_TYPE_ANDROID:
        node = m_lists->FindUsbNode(port, E_DEV_TYPE_ANDROID);
        node = node ? node : m_lists->FindUsbNode(port, E_DEV_TYPE_MTP);
        break;
    case E_DEV_TYPE_STORAGE:
        node = m_lists->FindUsbNode(port, E_DEV_TYPE_ANDROID);
        node = node ? node : m_lists->FindUsbNode(port, E_DEV_TYPE_MTP);
        node = node ? node : m_lists->FindUsbNode(port, E_DEV_TYPE_STORAGE);
        break;
    default:
        ULOG(kLogFailure, "type isn't available");
        return nullptr;
    }
    const auto* usb = dynamic_cast<const UNodeUsb*>(node.get());
    if (usb == nullptr) {
        // The callers say what a missing node means for their request.
        ULOG(kLogDetail, "not found node");
        return nullptr;
    }
    if (usb->GetVid() != msg->vendorId || usb->GetPid() != msg->productId) {
        ULOG(kLogUnexpected, "vid(%x %x) or pid(%x %x) is different", usb->GetVid(), msg->vendorId, usb->GetPid(),
             msg->productId);
        return nullptr;
    }
    return node;
}

// ---- capabilities ------------------------------------------------------------------------

int UPortState::CheckAACapability(unsigned short vid, unsigned short pid, unsigned char port)
{
    if (!m_dev_accessor) {
        ULOG(kLogFailure, "m_dev_accessor is null");
        return CAPA_UNKNOWN;
    }
    if (IsAccessory(vid, pid)) {
        ULOG(kLogNormal, "aoap mode");
        return CAPA_AOAP;
    }
    return m_dev_accessor->DiscernAACapability(vid, pid, port);
}

int UPortState::CheckCPCapability(unsigned short vid, unsigned short pid, unsigned char port)
{
    if (!m_lists) {
        ULOG(kLogFailure, "lists is null ");
        return CAPA_UNKNOWN;
    }
    if (!m_dev_accessor) {
        ULOG(kLogFailure, "dev_accessor is null");
        return CAPA_UNKNOWN;
    }
    return m_dev_accessor->DiscernCPCapability(vid, pid, port);
}

int UPortState::CheckHCCapability(unsigned short vid)
{
    // A step of the attach: the port's state line and the detector notice tell the outcome.
    if (vid == 0x12D1) {
        ULOG(kLogDetail, "Huawei device: support hicar");
        return CAPA_SUPPORTED;
    }
    if (vid == 0x339B) {
        ULOG(kLogDetail, "Honor device: support hicar");
        return CAPA_SUPPORTED;
    }
    ULOG(kLogDetail, "Not support hicar");
    return CAPA_UNSUPPORTED;
}

void UPortState::CheckCapability()
{
    if (m_state != STATE_DETACH && m_state != STATE_ATTACH) {
        ULOG(kLogUnexpected, "port%d %s, not update", m_port, StateName());
        return;
    }
    const bool apple = m_dev_type == E_DEV_TYPE_APPLE || m_dev_type == E_DEV_TYPE_APPLE_SHUTTLE;
    if (apple) {
        m_aa_capa = CAPA_UNSUPPORTED;
        m_ml_capa = CAPA_UNSUPPORTED;
        m_cp_capa = CheckCPCapability(m_vid, m_pid, DevicePort());
        m_cl_capa = CAPA_SUPPORTED;
        m_hc_capa = CAPA_UNSUPPORTED;
    } else if (m_state == STATE_DETACH && m_dev_type == E_DEV_TYPE_STORAGE) {
        m_aa_capa = CAPA_UNSUPPORTED;
        m_ml_capa = CAPA_SUPPORTED;
        m_cp_capa = CAPA_UNSUPPORTED;
        m_cl_capa = CAPA_UNSUPPORTED;
        m_hc_capa = CAPA_UNSUPPORTED;
    } else if (m_state == STATE_DETACH && (m_dev_type == E_DEV_TYPE_ANDROID || m_dev_type == E_DEV_TYPE_MTP)) {
        // The accessory check tells CarLife; Android Auto is decided by the daemon's request.
        m_aa_capa = CAPA_UNSUPPORTED;
        m_ml_capa = CAPA_SUPPORTED;
        m_cp_capa = CAPA_UNSUPPORTED;
        m_cl_capa = CheckAACapability(m_vid, m_pid, DevicePort());
        m_hc_capa = CheckHCCapability(m_vid);
    }
    ULOG(kLogDetail, "aa_capa:%d ml_capa:%d cp_capa:%d cl_capa:%d hc_capa:%d", m_aa_capa, m_ml_capa, m_cp_capa,
         m_cl_capa, m_hc_capa);
}

} // namespace qlm::usb
