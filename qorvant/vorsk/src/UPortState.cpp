/*
 * Drives one USB port through the life of the device plugged into it: attach, capability query,
 * switch into a phone mode, reset and removal. The Process methods check their input, then act on
 * the state directly or pack the message into an Event and call Run. The handlers that take a Step
 * and an Event do the work, with target state, result id and reset kind read from the Step. They
 * share the state, the device record and the retry counts, so the order of updates and notices
 * matters. Answers leave through the notifier, and timers in the item list bound the waits.
 */
#include "qorvant/vorsk/src/UPortState.h"

#include "common/IpcPeerId.h"
#include "qorvant/vorsk/src/UClock.h"
#include "qorvant/vorsk/src/UDevAccessor.h"
#include "qorvant/vorsk/src/UListItem.h"
#include "qorvant/vorsk/src/UListNode.h"
#include "qorvant/vorsk/src/ULog.h"
#include "qorvant/vorsk/src/UMisc.h"
#include "qorvant/vorsk/src/UNodeUsb.h"
#include "qorvant/vorsk/src/UNotifier.h"
#include "qorvant/vorsk/src/UPort.h"
#include "qorvant/vorsk/src/USingleton.h"

#include <cstring>
#include <string>

namespace qlm::usb {

namespace {

// The %p format wants a void pointer, so typed pointers pass through here before they are logged.
const void* loggedPtr(const void* p) { return p; }

// The pause before a repeated accessory start or port reset: the device needs it to settle.
constexpr int kSettleMs = 1000;
// Message id of the empty held-back CarPlay request; no message has it.
constexpr std::uint32_t kNoMsgId = 138;

// Blocks the calling thread for the whole of kSettleMs, so that thread handles no other message
// meanwhile.
void pause() { UClock::Get()->SleepMs(kSettleMs); }

// Works on arrays only, because both sizes are deduced from the types. Text known just by a
// pointer needs copyText with an explicit size, as in NotifyResultModeOkToTarq.
template <std::size_t N, std::size_t M>
void copyField(char (&field)[N], const char (&text)[M])
{
    copyText(field, text, M);
}

} // namespace

// Indexed by the state value, so the names must stand in the order of E_CON_STATE. A name missing
// at the end still compiles and leaves a null pointer that StateName would hand to the log; one
// name too many does not compile.
const char* const UPortState::kStateName[STATE_MAX] = {
    "STATE_DETACH",         "STATE_ATTACH",         "STATE_CP_SUPPORT",      "STATE_AA_CHANGING",
    "STATE_ML_CHANGING",    "STATE_CP_CHANGING1",   "STATE_CP_CHANGING2",    "STATE_ACL_CHANGING",
    "STATE_ICL_CHANGING",   "STATE_AA",             "STATE_ML",              "STATE_CP",
    "STATE_ACL",            "STATE_ICL",            "STATE_AA_RESETTING",    "STATE_ML_RESETTING",
    "STATE_CP_RESETTING",   "STATE_ACL_RESETTING",  "STATE_ICL_RESETTING",   "STATE_IAP_RESETTING",
    "STATE_AA_ENUMERATING", "STATE_ML_ENUMERATING", "STATE_ACL_ENUMERATING", "STATE_HC_SUPPORT",
    "STATE_HC",             "STATE_HC_CHANGING",    "STATE_HC_RESETTING",    "STATE_HC_ENUMERATING",
};

// A singleton that cannot be had is logged and left null, and construction goes on; this is why
// methods such as ProcessUsbAddMsg test the pointers first. The held CarPlay request starts as the
// empty record, so IsDelayedCPModeExist is false at first.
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

// The message id alone marks the record as empty: IsDelayedCPModeExist looks for
// MSGID_USB_CHMODE_CP and at nothing else.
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

// Refuses a value outside the table, because kStateName is indexed with it for the log. The port
// then keeps the state it has.
void UPortState::SetState(E_CON_STATE state)
{
    if (state < STATE_DETACH || state >= STATE_MAX) {
        ULOG(kLogFailure, "state(%d) is wrong", state);
        return;
    }
    // Logged before the assignment, as StateName still has to give the old state here.
    ULOG(kLogNormal, "port%d %s->%s", m_port, StateName(), kStateName[state]);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_state = state;
}

// The mask 0xFFFA drops bits 0 and 2, so the product ids 0x2D00, 0x2D01, 0x2D04 and 0x2D05 match,
// while 0x2D02 keeps bit 1 and does not. The vendor id must match as well.
bool UPortState::IsAccessory(unsigned short vid, unsigned short pid)
{
    return vid == 0x18D1 && (pid & 0xFFFA) == 0x2D00;
}

// Only a definite disconnected status counts. E_HUB_PORT_STATUS_NONE reads as still connected, so
// the time-out handlers then go on with a reset or STATE_ATTACH instead of reporting the device
// gone. m_dev_accessor is used without a test, so the entry point must have made it.
bool UPortState::IsPortDisconnected()
{
    return m_dev_accessor->DiscernPortStatus(HeadUnitPort()) == UDevAccessor::E_HUB_PORT_STATUS_DISCONNECTED;
}

// m_lists is not part of this check; GetUsbNode tests it itself and returns null without it. The
// message is only compared with null and logged, so a message of any type can be passed.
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
    // Overwrites the record of the device before it. Whatever still has to be said about the old
    // device, such as the remove notice in ReAttach, must go out first. The capabilities are not
    // touched and stay those of the last CheckCapability.
    copyField(m_manufacturer, msg->manufacturer);
    copyField(m_serial, msg->serial);
    copyField(m_product, msg->product);
    copyField(m_dev_path, msg->devPath);
    m_dev_type = static_cast<E_DEV_TYPE>(msg->devType);
    m_vid = msg->vendorId;
    m_pid = msg->productId;
    m_class = msg->deviceClass;
    m_speed = static_cast<std::uint32_t>(msg->speed);
    ULOG(kLogNormal, "devtype:%d vid:%x pid:%x class:%x speed:%x manu:%s serial:%s product:%s path:%s", m_dev_type,
         m_vid, m_pid, m_class, m_speed, m_manufacturer, m_serial, m_product, m_dev_path);
}

// Takes over only the request's device id, which later results carry back. The ids, serial and
// path are compared with the port's record; a difference is logged, but neither refuses the
// request nor changes the record.
void UPortState::UpdateNode(UMsgChMode* msg)
{
    if (msg == nullptr) {
        ULOG(kLogFailure, "msg is null");
        return;
    }
    copyField(m_dev_id, msg->deviceId);
    ULOG(kLogNormal, "devid:%s", m_dev_id);
    // Copied with the same copyField into buffers of the members' size, so both sides of each
    // strcmp have been treated alike.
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

// Finds the node that a request names and returns null unless its vendor and product id equal the
// request's. The search depends on the type: an Android request also accepts an MTP node, and a
// storage request takes Android first, then MTP, then storage.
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
    // The lookup uses the last decimal digit of the port, so a request for port 12 searches port
    // 2.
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
    // The cast gives null for a null node as well as for a node of another class, so one test
    // covers both.
    const auto* usb = dynamic_cast<const UNodeUsb*>(node.get());
    if (usb == nullptr) {
        ULOG(kLogUnexpected, "not found node");
        return nullptr;
    }
    // Stops a request meant for a device that has since been replaced or has come back under other
    // ids.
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
    // Recognised by the ids alone, so a phone already in accessory mode is not queried over the
    // bus.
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

// Decided by the vendor id alone, without a transfer to the device, so the answer is supported or
// unsupported and never unknown.
int UPortState::CheckHCCapability(unsigned short vid)
{
    if (vid == 0x12D1) {
        ULOG(kLogNormal, "Huawei device: support hicar");
        return CAPA_SUPPORTED;
    }
    if (vid == 0x339B) {
        ULOG(kLogNormal, "Honor device: support hicar");
        return CAPA_SUPPORTED;
    }
    ULOG(kLogNormal, "Not support hicar");
    return CAPA_UNSUPPORTED;
}

// An Apple device is queried in both STATE_DETACH and STATE_ATTACH, which lets ConfirmCarplay
// repeat the question after the attach. Storage, Android and MTP devices are judged only in
// STATE_DETACH; in STATE_ATTACH, and for other types, the former values stay. For a new device the
// caller must therefore have run UpdateNode and still be in STATE_DETACH.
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
        // A phone that already is an accessory gets CAPA_AOAP here, which DecideAttach turns into
        // STATE_ACL when it reaches DECIDE_ACL.
        m_cl_capa = CheckAACapability(m_vid, m_pid, DevicePort());
        m_hc_capa = CheckHCCapability(m_vid);
    }
    ULOG(kLogNormal, "aa_capa:%d ml_capa:%d cp_capa:%d cl_capa:%d hc_capa:%d", m_aa_capa, m_ml_capa, m_cp_capa,
         m_cl_capa, m_hc_capa);
}

// ---- notices -----------------------------------------------------------------------------

UsbDetectMsg UPortState::DetectRecord(E_MSGID id) const
{
    // Built from the port's stored record, so it can describe the last device even after that
    // device has left the bus.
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

// Sends the record as raw bytes. m_notifier is used without a test here, because both
// NotifyEventToTarq variants make it before they call this.
void UPortState::PushDetect(const UsbDetectMsg& record)
{
    ULOG(kLogNormal, "msgID:%d vid:%x pid:%x capa:%d,%d,%d,%d,%d", record.header.msgId, record.vendorId,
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

// Turns a node message into a detect notice: node add becomes detect add, node remove becomes
// detect remove. A message with any other id is logged and not passed on.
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

// Fills the fields that st_usb_pkt and UIapResetResult share by name. Their layouts part after
// pid, where one has the support values at offset 24 and the other the serial, so one cannot be
// filled through a pointer to the other.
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
    // The empty braces zero the packet, so the padding and the three support values go out as 0.
    st_usb_pkt packet{};
    FillMediaPacket(packet, cmd);
    copyField(packet.product, m_product);
    copyField(packet.manufacturer, m_manufacturer);
    packet.interfaceClass = m_class;
    // Cut to the packet's single byte; the detect record carries the speed in 32 bits.
    packet.speed = static_cast<std::uint8_t>(m_speed);
    ULOG(kLogNormal, "cmd:%d sub_cmd:%d dev_type:%d port:%d vid:%x pid:%x support:%d:%d:%d class:%x speed:%d", cmd,
         packet.subCmd, packet.devType, packet.port, packet.vid, packet.pid, packet.support[0], packet.support[1],
         packet.support[2], packet.interfaceClass, packet.speed);
    ULOG(kLogNormal, "serial:%s product:%s manu:%s dev_path:%s", packet.serial, packet.product, packet.manufacturer,
         packet.devpath);
    m_notifier->Send(&packet);
}

// Tells the CarLife service which bus and device number to use. DecideAttach calls it before it
// sets the state, and FinishModeOk, ProcessACLMode and ProcessICLMode before they send the result,
// so CarLife has the numbers first.
void UPortState::NotifyDeviceToCL()
{
    if (m_notifier == nullptr) {
        ULOG(kLogFailure, "notifier is null");
        return;
    }
    UCarLifeUsbInfo info{};
    info.msgId = kCarLifeUsbInfoMsgId;
    info.port = m_port;
    // On ports other than 1 and 2 both numbers stay 0. For port 2 the path ends in
    // /usb1/1-1/1-1.2, and the busnum and devnum attributes below it give the two values.
    if (m_port == 1 || m_port == 2) {
        const std::string device = std::string(UPort::GetBoardHostPath()) + "/usb1/1-1/1-1." + std::to_string(m_port);
        info.busNumber = static_cast<std::uint8_t>(UString::GetInterfaceString2Value(device, "/busnum"));
        info.deviceNumber = static_cast<std::uint8_t>(UString::GetInterfaceString2Value(device, "/devnum"));
    }
    ULOG(kLogNormal, "busno:%d devno:%d port:%d interfaceId:%d", info.busNumber, info.deviceNumber, info.port,
         IPC_PEER_CARLIFE);
    m_notifier->Send(IPC_PEER_CARLIFE, sizeof info, reinterpret_cast<const char*>(&info));
}

// ---- USB add and remove ------------------------------------------------------------------

void UPortState::DecideAttach(const Decisions& decisions)
{
    // The first match in the given order wins, so the order is the priority. With DECIDE_HC before
    // DECIDE_ACL, a phone whose m_hc_capa is supported and whose m_cl_capa is CAPA_AOAP goes to
    // STATE_HC_SUPPORT; with the two swapped it goes to STATE_ACL. If nothing matches, the device
    // is merely attached and waits for a mode request.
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

// Unlike AttachNew, this does not ask for the capabilities again; the notice carries those found
// earlier.
void UPortState::Announce(UMsgNode* msg)
{
    UpdateNode(msg);
    NotifyEventToTarq(msg);
}

// Compares the serial alone, because vendor and product id change when the same phone enters or
// leaves accessory mode. It must run before UpdateNode, which would make both sides equal.
bool UPortState::IsOtherDevice(const UMsgNode* msg) const
{
    return std::strncmp(msg->serial, m_serial, sizeof m_serial) != 0;
}

// Handles another device on the port as a removal followed by a fresh attach, so the receiver of
// the notices sees the old device go before the new one comes.
void UPortState::ReAttach(UMsgNode* msg, const Decisions& decisions)
{
    char serial[sizeof m_serial] = {};
    copyField(serial, msg->serial);
    ULOG(kLogUnexpected, "port%d another device serial: %s > %s", m_port, serial, m_serial);
    // This notice still describes the old device, as UpdateNode has not run yet.
    NotifyEventToTarq(MSGID_USB_DETECT_REMOVE);
    // Needed before CheckCapability, which does nothing in a mode or resetting state and judges
    // Android and storage devices in STATE_DETACH only.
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

// Takes the device off the bus and then resets its port. Neither result is looked at, so a failure
// shows only in that the device does not come back as expected.
void UPortState::RemoveAndReset(E_RESET kind, unsigned char removePort, std::uint16_t vid, std::uint16_t pid)
{
    m_dev_accessor->StartRemoveUsb(removePort, nullptr);
    Reset(kind, vid, pid);
}

// The MirrorLink reset takes no device ids. A kind outside the enum gives -1, which StartReset
// answers as a failure.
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

// Ends a request that reached its mode. The mode timer goes first, so that it cannot report a
// failure for a request already answered. The result carries the ids of the node that came back
// together with the device id kept from the request.
void UPortState::FinishModeOk(E_MSGID result, UMsgNode* msg, E_CON_STATE state)
{
    m_list_item->DeleteItem(ITEM_MODE_TIMEOUT, m_port);
    if (result == MSGID_USB_CHMODE_RESULT_ACL) {
        NotifyDeviceToCL();
    }
    NotifyResultModeOkToTarq(result, m_dev_id, msg);
    SetState(state);
}

// Answers from the port's own record, as no request message is at hand, and returns to
// STATE_ATTACH, from which Android Auto, MirrorLink and CarLife requests are accepted again.
void UPortState::FinishModeFail(E_MSGID result)
{
    m_list_item->DeleteItem(ITEM_MODE_TIMEOUT, m_port);
    NotifyResultModeToTarq(result, E_RESULT_FAIL, nullptr);
    SetState(STATE_ATTACH);
}

// Tells whether the device is in the mode the step looks for: by the node's accessory ids, or by a
// network node on this port, in which case the message is not looked at. ARRIVAL_NEVER is false
// for each device, so ResettingDeviceBack then repeats no reset.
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

// With ifCapable set, the target state is reached only if the capability behind it is supported:
// HiCar's for STATE_HC_SUPPORT, CarPlay's for any other target. If done is STATE_CP_SUPPORT and
// m_cp_capa is unsupported or unknown, the device lands in STATE_ATTACH.
UPortState::E_CON_STATE UPortState::Landing(const Step& step) const
{
    if (!step.ifCapable) {
        return step.done;
    }
    const std::int32_t capability = step.done == STATE_HC_SUPPORT ? m_hc_capa : m_cp_capa;
    return capability == CAPA_SUPPORTED ? step.done : STATE_ATTACH;
}

// The order matters: CheckCapability reads the type and ids that UpdateNode stored, the notice
// carries the capabilities it found, and DecideAttach chooses the state by them. Media is told
// here of Android devices only; ProcessSearch can tell it of Apple and MTP ones.
void UPortState::AttachNew(const Step& step, const Event& event)
{
    UpdateNode(event.node);
    CheckCapability();
    NotifyEventToTarq(event.node);
    DecideAttach(step.decisions);
    if (m_dev_type == E_DEV_TYPE_ANDROID) {
        NotifyEventToMedia(E_CMD_ATTACHED);
    }
}

// A device is back after a switch was started. The enumeration timer ends either way. If the mode
// was not reached, the mode timer keeps running and so bounds all retries together; the port is
// reset, and the step's retry state goes on with m_enum_retry at 0.
void UPortState::ChangingDeviceBack(const Step& step, const Event& event)
{
    UMsgNode* msg = event.node;
    const bool arrived = Arrived(step.arrival, msg);
    m_list_item->DeleteItem(ITEM_ENUM_TIMEOUT, m_port);
    if (arrived) {
        FinishModeOk(step.result, msg, step.done);
        return;
    }
    pause();
    m_enum_retry = 0;
    RemoveAndReset(step.reset, msg->port, msg->vendorId, msg->productId);
    SetState(step.retry);
}

// Neither tests whether the mode was reached nor deletes a timer, unlike ChangingDeviceBack: the
// return of the device is enough here.
void UPortState::ModeReachedBack(const Step& step, const Event& event)
{
    NotifyResultModeOkToTarq(step.result, m_dev_id, event.node);
    SetState(step.done);
}

// Puts the state right and sends no notice or result.
void UPortState::Heal(const Step& step, const Event&)
{
    ULOG(kLogUnexpected, "defense code for healing, please check!!");
    SetState(Landing(step));
}

// The timer ends together with the move, or it would fire in the new state.
void UPortState::TakeUp(const Step& step, const Event&)
{
    m_list_item->DeleteItem(step.item, m_port);
    SetState(step.done);
}

// All four pointers are tested here because the handlers for an added device use them without
// tests of their own.
void UPortState::ProcessUsbAddMsg(UMsgNode* msg)
{
    if (msg == nullptr || !m_list_item || !m_dev_accessor || !m_lists) {
        ULOG(kLogFailure, "no msg(%p) or listItem(%p) or devAccessor(%p) or lists(%p)", loggedPtr(msg),
             loggedPtr(m_list_item.get()), loggedPtr(m_dev_accessor.get()), loggedPtr(m_lists.get()));
        return;
    }
    ULOG(kLogNormal, "port%d %s", m_port, StateName());
    Event event;
    event.node = msg;
    Run(EVENT_USB_ADD, event);
}

// A device is back after a port reset. Another serial leads to a full re-attach, the same phone
// still in its old mode gets one more reset while the count allows, and otherwise the device is
// announced and takes its landing state.
void UPortState::ResettingDeviceBack(const Step& step, const Event& event)
{
    UMsgNode* msg = event.node;
    const bool stillInMode = Arrived(step.arrival, msg);
    m_list_item->DeleteItem(step.item, m_port);
    // Tested before the retry, since a different device must not be reset for the mode of the one
    // before it.
    if (IsOtherDevice(msg)) {
        ReAttach(msg, step.decisions);
        return;
    }
    // The count is compared before it is raised: with maxRetry 1 the values 0 and 1 pass, so the
    // reset is repeated twice and the third return is accepted as it is. The state is left
    // unchanged for the next return.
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

// Each way out of here settles a held CarPlay request: it is refused if another device came back
// or the phone has no CarPlay, and tried otherwise.
void UPortState::IapDeviceBack(const Step& step, const Event& event)
{
    UMsgNode* msg = event.node;
    m_list_item->DeleteItem(ITEM_CP_ENUM_TIMEOUT, m_port);
    if (IsOtherDevice(msg)) {
        // Comes before ReAttach, because the refusal takes its device type from the record that
        // ReAttach overwrites.
        AnswerDelayedCPModeFailed("another device came back");
        ReAttach(msg, step.decisions);
        return;
    }
    // The same phone: the daemon still knows it, so it is not announced again.
    UpdateNode(msg);
    // This is the capability found before the reset; the phone is not asked again here.
    if (m_cp_capa != CAPA_SUPPORTED) {
        SetState(STATE_ATTACH);
        AnswerDelayedCPModeFailed("no carplay support");
        return;
    }
    // Set before the held request is tried, as HandleCPMode refuses in each state but
    // STATE_CP_SUPPORT.
    SetState(STATE_CP_SUPPORT);
    if (IsDelayedCPModeExist()) {
        // The held record is passed by address and read until the call ends, so it may be cleared
        // only afterwards.
        HandleCPMode(&m_delayed_cp_mode);
        ClearDelayedCPMode();
    }
}

// A device is back after the removal and reset that followed an unsuccessful switch. If the mode
// is still not reached, the switch itself is sent again, and the step's result id selects which of
// the three start calls is used.
void UPortState::EnumeratingDeviceBack(const Step& step, const Event& event)
{
    UMsgNode* msg = event.node;
    const E_MSGID result = step.result;
    const bool arrived = Arrived(step.arrival, msg);
    m_list_item->DeleteItem(ITEM_ENUM_TIMEOUT, m_port);
    if (arrived) {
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
    // A started switch makes the phone leave the bus and return, so the enumeration wait begins
    // anew in the step's retry state.
    if (answer == 0) {
        m_list_item->AddEnumTimeoutItem(m_port);
        SetState(step.retry);
        return;
    }
    if (result == MSGID_USB_CHMODE_RESULT_AA && answer == 1) {
        return;
    }
    // The count is compared before it is raised: 0 and 1 pass and 2 does not, so the phone gets
    // two more resets here and the third answer of 2 ends in failure. For other answers the
    // condition stops earlier and leaves the count alone. ProcessAAMode sets it back to 0.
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
    ULOG(kLogNormal, "port%d %s", m_port, StateName());
    Event event;
    event.node = msg;
    Run(EVENT_USB_REMOVE, event);
}

// The CarPlay query item goes first, since no phone is left to ask. m_dev_type still holds the
// removed device's type, so media hears of the removal of an Android device just as AttachNew told
// it of the attach.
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

// A removal that belongs to a switch or reset is not reported and leaves the state alone; the
// timer limits how long the device may stay away.
void UPortState::ExpectBack(const Step&, const Event&)
{
    m_list_item->AddEnumTimeoutItem(m_port);
}

// With m_tty set the serial device is already up, so the phone may stay off the bus and no timer
// is started.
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

// False for a null message, which sends ProcessCPMode on to HandleCPMode, where null is answered
// with a failure. ProcessCPMode relies on this when it later reads the message without a test.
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

// Does nothing without a held request, so callers need not ask first. The answer goes out before
// the clear because it is built from the held record.
void UPortState::AnswerDelayedCPModeFailed(const char* why)
{
    if (!IsDelayedCPModeExist()) {
        return;
    }
    ULOG(kLogUnexpected, "port%d delayed carplay request refused: %s", m_port, why);
    NotifyResultModeToTarq(MSGID_USB_CHMODE_RESULT_CP, E_RESULT_FAIL, &m_delayed_cp_mode);
    ClearDelayedCPMode();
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
    // With a request at hand the answer repeats its port, ids, serial, path and device id, so it
    // can be matched to the request. Time-out handlers have no request and pass null; the port's
    // record is used then, with the device id kept in m_dev_id. The device type comes from the
    // port in both cases.
    if (msg != nullptr) {
        record.port = msg->port;
        record.vendorId = msg->vendorId;
        record.productId = msg->productId;
        copyField(record.serial, msg->serial);
        copyField(record.devPath, msg->devPath);
        copyField(record.deviceId, msg->deviceId);
        ULOG(kLogNormal, "msgID:%d result:%d port:%d vid:%x pid:%x devid:%s", id, result, record.port, record.vendorId,
             record.productId, record.deviceId);
    } else {
        record.port = m_port;
        record.vendorId = m_vid;
        record.productId = m_pid;
        copyField(record.serial, m_serial);
        copyField(record.devPath, m_dev_path);
        copyField(record.deviceId, m_dev_id);
        ULOG(kLogNormal, "msgID:%d result:%d port:%d vid:%x pid:%x", id, result, record.port, record.vendorId,
             record.productId);
    }
    m_notifier->Push2TARQ(kInternalMsgEventType, sizeof record, reinterpret_cast<const char*>(&record));
}

// The ids are taken from the node that came back and not from the request, because a switch to
// accessory mode changes them. The receiver learns the new ids from this result.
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
    ULOG(kLogNormal, "msgID:%d port:%d vid:%x pid:%x", id, record.port, record.vendorId, record.productId);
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

// ---- mode requests -----------------------------------------------------------------------

bool UPortState::RefuseInState(UMsgChMode* msg, E_MSGID result, std::initializer_list<E_CON_STATE> allowed)
{
    // True means that the request is refused and its failure already sent, so the caller only has
    // to return. Callers join this with RefuseWithoutNode by ||, so the node is looked up only
    // after the state has passed, and at most one failure goes out.
    for (const E_CON_STATE state : allowed) {
        if (m_state == state) {
            return false;
        }
    }
    ULOG(kLogUnexpected, "port%d %s, so can't change", m_port, StateName());
    NotifyResultModeToTarq(result, E_RESULT_FAIL, msg);
    return true;
}

// Follows the same rule as RefuseInState: true means that the failure has been sent.
bool UPortState::RefuseWithoutNode(UMsgChMode* msg, E_MSGID result, E_DEV_TYPE type)
{
    if (GetUsbNode(msg, type)) {
        return false;
    }
    ULOG(kLogUnexpected, type == E_DEV_TYPE_APPLE ? "apple device doesn't exist" : "android device doesn't exist");
    NotifyResultModeToTarq(result, E_RESULT_FAIL, msg);
    return true;
}

// Success is answered at once if the port is in STATE_AA or the phone turns out to be an accessory
// already. A switch that was merely started is answered later, by FinishModeOk when the phone is
// back or by a failure on time-out. A start that fails outright leaves the port in STATE_ATTACH.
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
    ULOG(kLogNormal, "port%d %s", m_port, StateName());
    // Each request starts with fresh counts, or the retries spent on the last one would shorten
    // this one.
    m_mode_retry = 0;
    m_aoa_retry = 0;
    // Kept because results sent after the phone has come back, or after a time-out, have no
    // request to copy the id from.
    copyField(m_dev_id, msg->deviceId);
    switch (m_dev_accessor->StartAOAP(msg->vendorId, msg->productId, DevicePort())) {
    case 0:
        // The mode timer bounds the whole switch including its retries, the enumeration timer a
        // single wait for the phone to come back.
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
    ULOG(kLogNormal, "port%d %s", m_port, StateName());
    // A network node on the port shows that the phone has switched already, so success is answered
    // without sending the switch again.
    if (m_lists->FindNetNode(m_port)) {
        ULOG(kLogNormal, "port%d already is ncm mode", m_port);
        NotifyResultModeToTarq(MSGID_USB_CHMODE_RESULT_ML, E_RESULT_SUCCESS, msg);
        SetState(STATE_ML);
        return;
    }
    m_mode_retry = 0;
    copyField(m_dev_id, msg->deviceId);
    int answer = m_dev_accessor->StartMirrorLink(msg->vendorId, msg->productId, DevicePort());
    // For this id pair the switch is sent twice, and only the second answer decides.
    if (msg->vendorId == 0x0525 && msg->productId == 0xA4A0) {
        ULOG(kLogNormal, "duplicate command");
        answer = m_dev_accessor->StartMirrorLink(msg->vendorId, msg->productId, DevicePort());
    }
    // There is no reset and second try at this point, unlike answer 2 in ProcessAAMode: any answer
    // but 0 ends the request, and the port stays in STATE_ATTACH.
    if (answer != 0) {
        NotifyResultModeToTarq(MSGID_USB_CHMODE_RESULT_ML, E_RESULT_FAIL, msg);
        return;
    }
    m_list_item->AddModeTimeoutItem(msg->port);
    m_list_item->AddEnumTimeoutItem(msg->port);
    SetState(STATE_ML_CHANGING);
}

// Holds the request back in STATE_IAP_RESETTING and tries it at once in any other state. For a
// held request E_RESULT_SUCCESS means accepted, not granted; the answer is sent when the phone is
// back, when a newer request takes its place or when the time-out fires.
E_RESULT UPortState::ProcessCPMode(UMsgChMode* msg)
{
    if (!IsDelayedCPModeNeed(msg)) {
        return HandleCPMode(msg);
    }
    // The phone is being reset for iAP: the request is answered once it is back. A request
    // that arrives meanwhile supersedes the held one, which is refused, never dropped.
    AnswerDelayedCPModeFailed("superseded");
    // Copied, because the record has to outlast this call. The message id must be taken over too,
    // as it is what marks a request as held.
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

// Grants CarPlay only in STATE_CP_SUPPORT and with a matching Apple node. The success answer means
// that the port has entered a changing state; no role switch is sent to the phone from here.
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
    ULOG(kLogNormal, "port%d %s", m_port, StateName());
    UpdateNode(msg);
    // ProcessTtyAddMsg moves the port from STATE_CP_CHANGING1 to STATE_CP_CHANGING2 when the
    // serial device appears. If that device is already up, its add event has passed, so the port
    // must start in the second state.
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
    // STATE_HC_SUPPORT is accepted beside STATE_ATTACH, so a phone that DecideAttach has put down
    // for HiCar can still be switched to CarLife.
    if (RefuseInState(msg, MSGID_USB_CHMODE_RESULT_ACL, {STATE_ATTACH, STATE_HC_SUPPORT}) ||
        RefuseWithoutNode(msg, MSGID_USB_CHMODE_RESULT_ACL, E_DEV_TYPE_ANDROID)) {
        return;
    }
    ULOG(kLogNormal, "port%d %s", m_port, StateName());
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

// Accepts an Apple phone with or without CarPlay support. It sends no switch and starts no timer;
// the port waits in STATE_ICL_CHANGING after the request has been answered with success.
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
    ULOG(kLogNormal, "port%d %s", m_port, StateName());
    NotifyDeviceToCL();
    UpdateNode(msg);
    SetState(STATE_ICL_CHANGING);
    NotifyResultModeToTarq(MSGID_USB_CHMODE_RESULT_ICL, E_RESULT_SUCCESS, msg);
    return E_RESULT_SUCCESS;
}

// Records the device id and moves to STATE_HC_CHANGING without sending anything to the phone.
// Success is answered here already, so EnumTimeoutChanging sends no second result for HiCar.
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
    ULOG(kLogNormal, "port%d %s", m_port, StateName());
    UpdateNode(msg);
    SetState(STATE_HC_CHANGING);
    NotifyResultModeToTarq(MSGID_USB_CHMODE_RESULT_HC, E_RESULT_SUCCESS, msg);
    return E_RESULT_SUCCESS;
}

void UPortState::ProcessResetMode(UMsgChMode* msg)
{
    if (!HaveItemsAndAccessor(msg)) {
        // A null message is answered as well, since NotifyResultModeToTarq then uses the port's
        // own record.
        NotifyResultModeToTarq(MSGID_USB_CHMODE_RESULT_RESET, E_RESULT_FAIL, msg);
        return;
    }
    ULOG(kLogNormal, "port%d %s", m_port, StateName());
    Event event;
    event.mode = msg;
    Run(EVENT_RESET, event);
}

void UPortState::RefuseReset(const Step&, const Event& event)
{
    ULOG(kLogUnexpected, "port%d %s, so can't reset", m_port, StateName());
    NotifyResultModeToTarq(MSGID_USB_CHMODE_RESULT_RESET, E_RESULT_FAIL, event.mode);
}

// Success is answered as soon as the reset call returned 0, not when the device is back. A missing
// device or a failed reset is answered with a failure and leaves the state as it was.
void UPortState::StartReset(const Step& step, const Event& event)
{
    UMsgChMode* msg = event.mode;
    std::shared_ptr<UNode> node;
    if (step.needed != E_DEV_TYPE_NONE) {
        node = GetUsbNode(msg, step.needed);
        if (!node) {
            ULOG(kLogUnexpected,
                 step.needed == E_DEV_TYPE_APPLE ? "apple device doesn't exist" : "android device doesn't exist");
            NotifyResultModeToTarq(MSGID_USB_CHMODE_RESULT_RESET, E_RESULT_FAIL, msg);
            return;
        }
        if (step.needed == E_DEV_TYPE_APPLE) {
            ULOG(kLogNormal, "apple device does exist");
        }
    }
    // The node is null if the step needs no device, so a step with removeFirst must also name a
    // needed type.
    if (step.removeFirst) {
        m_dev_accessor->StartRemoveUsb(node->GetPort(), nullptr);
    }
    if (Reset(step.reset, msg->vendorId, msg->productId) != 0) {
        NotifyResultModeToTarq(MSGID_USB_CHMODE_RESULT_RESET, E_RESULT_FAIL, msg);
        return;
    }
    SetState(step.done);
    // Only the CarPlay enumeration timer is started here; a step that names another item gets no
    // timer from this method.
    if (step.item == ITEM_CP_ENUM_TIMEOUT) {
        m_list_item->AddCpEnumTimeoutItem(msg->port);
    }
    NotifyResultModeToTarq(MSGID_USB_CHMODE_RESULT_RESET, E_RESULT_SUCCESS, msg);
}

// Reports to media and not to TARQ. The reset is allowed only in STATE_ATTACH and
// STATE_CP_SUPPORT, so it cannot cut into a running mode, a switch or another reset. Success means
// that the reset was started.
void UPortState::ProcessIapResetMode(UMsgChMode* msg)
{
    if (!HaveItemsAndAccessor(msg)) {
        NotifyResultModeToMedia(E_RESULT_FAIL);
        return;
    }
    ULOG(kLogNormal, "port%d %s", m_port, StateName());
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
    // From here on ProcessCPMode holds CarPlay requests back, until the phone returns or the timer
    // started next runs out.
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

// The switch as a whole took too long. The enumeration timer is deleted first, or it could start
// another reset for a request already answered as failed. The hub's port status then decides
// between reporting the device gone and going back to STATE_ATTACH for a new request.
void UPortState::ModeTimedOut(const Step& step, const Event& event)
{
    m_list_item->DeleteItem(ITEM_ENUM_TIMEOUT, event.port->port);
    NotifyResultModeToTarq(step.result, E_RESULT_FAIL, nullptr);
    if (IsPortDisconnected()) {
        NotifyEventToTarq(MSGID_USB_DETECT_REMOVE);
        SetState(STATE_DETACH);
    } else {
        SetState(STATE_ATTACH);
    }
}

// Works in any state, unlike ProcessHubMode, and does not report the accessor's result.
void UPortState::ProcessTestForceEnable(bool trigger)
{
    if (!m_dev_accessor) {
        ULOG(kLogFailure, "dev_accessor is null");
        return;
    }
    ULOG(kLogNormal, "port%d %s trigger:%d", m_port, StateName(), trigger);
    m_dev_accessor->StartEyePattern(HeadUnitPort(), trigger);
}

// The hub mode may change only in STATE_CP; in other states the request is logged and dropped
// without an answer.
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

// ---- other node kinds, search, capability retry ------------------------------------------

void UPortState::SoNotSend() const
{
    ULOG(kLogUnexpected, "port%d %s, so not send", m_port, StateName());
}

void UPortState::NotSent(const Step&, const Event&)
{
    SoNotSend();
}

// Takes an event without effect or log line; NotSent is the variant that logs.
void UPortState::Ignore(const Step&, const Event&) {}

bool UPortState::IsAppleDevice() const
{
    if (m_dev_type != E_DEV_TYPE_APPLE && m_dev_type != E_DEV_TYPE_APPLE_SHUTTLE) {
        ULOG(kLogDetail, "ignore if not an apple device");
        return false;
    }
    return true;
}

// Asks the phone for CarPlay once more. On success a detect add goes out with the new capability,
// the query item ends and CarPlay requests become possible. A non-zero itemPort starts the query
// item after a failure; 0 is for the caller whose item is already running. CheckCapability does
// nothing outside STATE_DETACH and STATE_ATTACH, and m_cp_capa then keeps its old value.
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
    ULOG(kLogNormal, "port%d %s", m_port, StateName());
    // Tests the type recorded for the port and not the HID node itself, so HID interfaces on a
    // port with a non-Apple device are dropped here.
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
    ULOG(kLogNormal, "port%d %s", m_port, StateName());
}

void UPortState::ProcessTtyAddMsg()
{
    ULOG(kLogNormal, "port%d %s", m_port, StateName());
    if (m_state == STATE_CP_CHANGING1) {
        SetState(STATE_CP_CHANGING2);
    } else {
        SoNotSend();
    }
    // Set in any state, even where the event changes nothing else, because HandleCPMode and
    // ExpectCarplayBack read it later.
    m_tty = true;
}

void UPortState::ProcessTtyRemoveMsg()
{
    ULOG(kLogNormal, "port%d %s", m_port, StateName());
    if (m_state != STATE_DETACH && m_state != STATE_CP) {
        SoNotSend();
    }
    // The flag is all that changes, not the state: the next CarPlay request starts at
    // STATE_CP_CHANGING1 again and waits for a new serial device.
    m_tty = false;
}

void UPortState::ProcessTtyChangeMsg()
{
    // Tested here because a handler such as LinkEnded resets the port through the accessor without
    // a test of its own.
    if (!m_dev_accessor) {
        ULOG(kLogFailure, "dev_accessor is null");
        return;
    }
    ULOG(kLogNormal, "port%d %s", m_port, StateName());
    Run(EVENT_TTY_CHANGE, Event());
}

// The removal is reported and the port detached before the reset, so whatever the reset brings
// back meets a port in STATE_DETACH and can be attached as new. The ids for the reset come from
// the record, which SetState does not touch.
void UPortState::LinkEnded(const Step&, const Event&)
{
    NotifyEventToTarq(MSGID_USB_DETECT_REMOVE);
    SetState(STATE_DETACH);
    Reset(RESET_CP, m_vid, m_pid);
}

void UPortState::ProcessUdcAddMsg()
{
    ULOG(kLogNormal, "port%d %s", m_port, StateName());
}

void UPortState::ProcessUdcRemoveMsg()
{
    ULOG(kLogNormal, "port%d %s", m_port, StateName());
}

void UPortState::ProcessUdcChangeMsg()
{
    ULOG(kLogNormal, "port%d %s", m_port, StateName());
    Run(EVENT_UDC_CHANGE, Event());
}

void UPortState::ProcessNetAddMsg()
{
    ULOG(kLogNormal, "port%d %s", m_port, StateName());
}

void UPortState::ProcessNetRemoveMsg()
{
    ULOG(kLogNormal, "port%d %s", m_port, StateName());
}

// Repeats the attach notice on request. With fromMedia 0 a detect add goes to TARQ; any other
// value sends the attached packet to media, and only for Apple, Apple shuttle and MTP devices.
// Nothing is sent unless the port is in STATE_ATTACH or STATE_CP_SUPPORT.
void UPortState::ProcessSearch(UMsgSearch* msg)
{
    if (msg == nullptr) {
        ULOG(kLogFailure, "msg is null ");
        return;
    }
    ULOG(kLogNormal, "port%d %s", m_port, StateName());
    if (m_state != STATE_ATTACH && m_state != STATE_CP_SUPPORT) {
        SoNotSend();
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
    // Beyond STATE_ATTACH the question is settled or a mode or reset is under way, and in
    // STATE_DETACH there is no device to ask.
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
    // A time-out brings no node message, so the notice is built from the stored record of the
    // device.
    NotifyEventToTarq(MSGID_USB_DETECT_REMOVE);
    SetState(STATE_DETACH);
}

void UPortState::Gone(const Step&, const Event&)
{
    ReportGone();
}

// While the port still reads as connected, nothing is sent and the state stays.
void UPortState::GoneIfDisconnected(const Step&, const Event&)
{
    if (IsPortDisconnected()) {
        ReportGone();
    }
}

// A device that is still plugged in is announced again and put in STATE_ATTACH, so it can be used
// and does not stay in the resetting state.
void UPortState::ResetTimedOut(const Step&, const Event&)
{
    if (IsPortDisconnected()) {
        ReportGone();
    } else {
        NotifyEventToTarq(MSGID_USB_DETECT_ADD);
        SetState(STATE_ATTACH);
    }
}

void UPortState::ProcessEnumTimeoutMsg(UMsgTimeout* msg)
{
    if (!HaveItemsAndAccessor(msg)) {
        return;
    }
    ULOG(kLogUnexpected, "port%d %d %s", m_port, msg->port % 10, StateName());
    Event event;
    event.port = msg;
    Run(EVENT_ENUM_TIMEOUT, event);
}

// The device did not come back in time after a switch. If it is unplugged, the request ends and
// the device is reported gone. If the port still reads as connected, the device is removed and
// reset with the ids from the record, and the step's retry state takes over with a fresh count.
void UPortState::EnumTimeoutChanging(const Step& step, const Event& event)
{
    const UMsgTimeout* msg = event.port;
    const E_MSGID result = step.result;
    if (IsPortDisconnected()) {
        // Deleted first, or the mode time-out could answer the same request a second time.
        m_list_item->DeleteItem(ITEM_MODE_TIMEOUT, msg->port);
        // The HiCar request was answered when it was granted.
        if (result != MSGID_USB_CHMODE_RESULT_HC) {
            NotifyResultModeToTarq(result, E_RESULT_FAIL, nullptr);
        }
        ReportGone();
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
        m_list_item->DeleteItem(ITEM_MODE_TIMEOUT, msg->port);
        NotifyResultModeToTarq(result, E_RESULT_FAIL, nullptr);
        ReportGone();
        return;
    }
    // With the reset that entered the enumerating state, at most five resets, then failure.
    if (m_enum_retry++ <= kMaxEnumRetry) {
        // The state is kept, so the next time-out can be counted against the same limit; the
        // condition has already raised the count.
        pause();
        RemoveAndReset(step.reset, msg->port, m_vid, m_pid);
        return;
    }
    // The retries are used up while the port still reads as connected, so the request fails but
    // the device stays attached and open to a new request.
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
    ULOG(kLogUnexpected, "port%d %d %s", m_port, msg->port % 10, StateName());
    // The serial device is up, so the CarPlay enumeration wait is over and the time-out has no
    // effect.
    if (m_state == STATE_CP_CHANGING1 && m_tty) {
        return;
    }
    // Must come before Run, whose handler may leave STATE_IAP_RESETTING and with it the condition
    // tested here. HandleCPMode finds the port outside STATE_CP_SUPPORT and sends the failure
    // through RefuseInState; the record is cleared only after that, as the answer is built from
    // it.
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
