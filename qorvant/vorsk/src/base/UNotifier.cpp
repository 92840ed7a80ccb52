// The service's way out: internal messages to its queues and packets to other processes.
#include "qorvant/vorsk/src/base/UNotifier.h"

#include "common/IpcPeerId.h"
#include "qorvant/vorsk/src/base/ULog.h"
#include "qorvant/vorsk/src/base/UMisc.h"
#include "qorvant/vorsk/src/USingleton.h"

#include <cstring>
#include <new>
#include <vector>

namespace qlm::usb {

namespace {

// Filters and packs what the service reports, then hands it to the UOutput: the Push methods
// forward internal messages to queues, the Send methods build byte packets for peer ids. A gated
// path first tests its input and both shared pointers, then asks the gates, which look the setting
// up on each call, and only then reaches mOutput. Diagnosis and mount-check packets take the plain
// Send instead, which works without a setting. The helpers below read id and port straight from
// the raw bytes, so CheckMessage has to run before them.
std::uint32_t messageId(const char* data)
{
    std::uint32_t id = 0;
    std::memcpy(&id, data + offsetof(BaseMsg, msgId), sizeof id);
    return id;
}

// Port index of an internal message: byte 8 modulo 10.
unsigned int messagePort(const char* data)
{
    // The cast keeps a byte above 127 from turning negative where char is signed: 0xFF gives 255 %
    // 10 = 5, and 13 gives 3.
    return static_cast<unsigned char>(data[sizeof(BaseMsg)]) % 10;
}

// First two bytes of the packets this class builds for IPC_PEER_DIAG.
constexpr unsigned char kDiagHead[] = {0x01, 0x60};

} // namespace

std::unique_ptr<UNotifier> UNotifier::OnProcessHub()
{
    // The nothrow form turns a failed allocation of the notifier into null, so the test below can
    // log it and callers must check the result.
    std::unique_ptr<UNotifier> notifier(new (std::nothrow) UNotifier(UJornOutput::OnProcessHub()));
    if (!notifier) {
        ULOG(kLogFailure, "failed to new notifier instance");
    }
    return notifier;
}

// A missing output or setting is only logged and the object still comes into being, so the methods
// have to test both pointers before they use them.
UNotifier::UNotifier(std::shared_ptr<UOutput> output) : mOutput(std::move(output))
{
    if (!mOutput) {
        ULOG(kLogFailure, "process is null");
    }
    mSetting = USingleton<USetting>::GetInstance();
    if (!mSetting) {
        ULOG(kLogFailure, "failed to get setting instance");
    }
}

// Precondition of the three Push methods: it guarantees enough bytes for messageId and
// messagePort, and the non-null setting and output that the gates and the final push dereference.
bool UNotifier::CheckMessage(unsigned int length, const char* data) const
{
    if (data == nullptr || length < sizeof(UMsgPort) || !mSetting || !mOutput) {
        ULOG(kLogFailure, "wrong size(%d) or no buff(%p) or setting(%p) or message(%p)", length,
             static_cast<const void*>(data), static_cast<void*>(mSetting.get()), static_cast<void*>(mOutput.get()));
        return false;
    }
    return true;
}

// Only USB_ADAPTION_INACTIVE closes this gate; an unknown adaption passes. The value read is
// handed back for the caller's log line. mSetting is dereferenced untested, so the caller must
// have checked it.
bool UNotifier::PassesPortGate(unsigned int portIndex, E_USB_ADAPTION& adaption) const
{
    adaption = mSetting->GetUsbAdaption(portIndex);
    return adaption != USB_ADAPTION_INACTIVE;
}

bool UNotifier::PassesCodingGate(E_USB_CODING& coding) const
{
    coding = mSetting->GetUsbCoding();
    // An ordered comparison: it relies on the enumerators below USB_CODING_2 being the ones that
    // close the gate, so a new coding must be placed with that in mind.
    return coding >= USB_CODING_2;
}

bool UNotifier::PassesBothGates(unsigned int portIndex, const char* withheld) const
{
    E_USB_ADAPTION adaption = USB_ADAPTION_UNKNOWN;
    E_USB_CODING coding = USB_CODING_0;
    // Both gates are asked before either result is tested, so that the log line below shows the
    // real adaption and coding even when the first gate is already closed.
    const bool portGate = PassesPortGate(portIndex, adaption);
    const bool codingGate = PassesCodingGate(coding);
    if (portGate && codingGate) {
        return true;
    }
    ULOG(kLogNormal, "%s because of not active port%d adaption(%d) or invalid coding(%d)", withheld, portIndex,
         adaption, coding);
    return false;
}

void UNotifier::Push2USB(unsigned long type, unsigned int length, const char* data)
{
    if (!CheckMessage(length, data)) {
        return;
    }
    const std::uint32_t id = messageId(data);
    E_USB_ADAPTION adaption = USB_ADAPTION_UNKNOWN;
    // The two scan notices skip the port gate altogether, because the && stops before byte 8 is
    // taken as a port. This queue does not depend on the coding gate.
    if (id != MSGID_UEVENT_SCAN_PREPARED && id != MSGID_UEVENT_SCAN_FINISHED &&
        !PassesPortGate(messagePort(data), adaption)) {
        ULOG(kLogNormal, "not send because of not active port%d adaption(%d)", messagePort(data), adaption);
        return;
    }
    mOutput->Push(UOutput::Queue::USB, type, length, data);
}

void UNotifier::Push2TARQ(unsigned long type, unsigned int length, const char* data)
{
    if (!CheckMessage(length, data)) {
        return;
    }
    const std::uint32_t id = messageId(data);
    // These are the scan ids meant for TARQ, not the uevent ids that Push2USB exempts. Other
    // messages need both gates open here.
    const bool scanNotice = id == MSGID_USB_SCAN_PREPARED || id == MSGID_USB_SCAN_FINISHED;
    if (!scanNotice && !PassesBothGates(messagePort(data), "not send")) {
        return;
    }
    mOutput->Push(UOutput::Queue::TARQ, type, length, data);
}

// Port gate only, as for USB, but without exempt ids: each message is judged by its port byte.
void UNotifier::Push2Umonitor(unsigned long type, unsigned int length, const char* data)
{
    if (!CheckMessage(length, data)) {
        return;
    }
    E_USB_ADAPTION adaption = USB_ADAPTION_UNKNOWN;
    if (!PassesPortGate(messagePort(data), adaption)) {
        ULOG(kLogNormal, "not send because of not active port%d adaption(%d)", messagePort(data), adaption);
        return;
    }
    mOutput->Push(UOutput::Queue::UMONITOR, type, length, data);
}

// Sends to one peer without asking a gate. Only mOutput is needed, so packets sent this way still
// go out when the setting is null. The by-value id serves as a list of one.
void UNotifier::Send(unsigned short id, unsigned int length, const char* data)
{
    if (length == 0 || data == nullptr || !mOutput) {
        ULOG(kLogFailure, "wrong size(%d) or no buff(%p) or no message(%p)", length, static_cast<const void*>(data),
             static_cast<void*>(mOutput.get()));
        return;
    }
    mOutput->Send(&id, 1, length, data);
}

// Tests nothing itself: callers must have checked mOutput and the data.
void UNotifier::SendList(const unsigned short* ids, unsigned int count, unsigned int length, const char* data)
{
    mOutput->Send(ids, count, length, data);
}

// Reports one voltage section in two layouts, a command packet for the media peer and a notice
// with a message id for the two others. If either gate is closed, neither goes out.
void UNotifier::Send(unsigned char port, E_VOLTAGE_SECTION section)
{
    if (!mSetting || !mOutput) {
        ULOG(kLogFailure, "no setting(%p) or no message(%p)", static_cast<void*>(mSetting.get()),
             static_cast<void*>(mOutput.get()));
        return;
    }
    if (!PassesBothGates(port, "not send")) {
        return;
    }
    ULOG(kLogNormal, "port:%d volt_section:%d", port, section);
    // The braces initialise the whole structure, which leaves as raw bytes; without them a field
    // not assigned below would carry stack contents.
    UVoltagePkt packet{};
    packet.cmd = E_CMD_VOLTAGE_SECTION;
    packet.devType = E_DEV_TYPE_APPLE;
    packet.port = port;
    packet.section = section;
    Send(IPC_PEER_MEDIA, sizeof packet, reinterpret_cast<const char*>(&packet));

    UVoltageNotice notice{};
    notice.msgId = kVoltageNoticeMsgId;
    notice.port = port;
    notice.section = section;
    const unsigned short ids[] = {IPC_PEER_CARPLAY, IPC_PEER_CARLIFE};
    SendList(ids, 2, sizeof notice, reinterpret_cast<const char*>(&notice));
}

// A closed gate withholds the packet from both peers, unlike the storage packet below, which still
// reaches part of its list.
void UNotifier::Send(const st_usb_pkt* packet)
{
    if (packet == nullptr || !mSetting || !mOutput) {
        ULOG(kLogFailure, "no pkt(%p) or no setting(%p) or no message(%p)", static_cast<const void*>(packet),
             static_cast<void*>(mSetting.get()), static_cast<void*>(mOutput.get()));
        return;
    }
    if (!PassesBothGates(packet->port, "not send")) {
        return;
    }
    const unsigned short ids[] = {IPC_PEER_MEDIA, IPC_PEER_38};
    SendList(ids, 2, sizeof *packet, reinterpret_cast<const char*>(packet));
}

void UNotifier::Send(const st_storage_pkt* packet)
{
    if (packet == nullptr || !mSetting || !mOutput) {
        ULOG(kLogFailure, "no pkt(%p) or no setting(%p) or no message(%p)", static_cast<const void*>(packet),
             static_cast<void*>(mSetting.get()), static_cast<void*>(mOutput.get()));
        return;
    }
    // These six peers get the packet whatever the gates say. Three more join when both gates are
    // open, and IPC_PEER_1006 comes last in either case, so the list holds 7 or 10 ids.
    std::vector<unsigned short> ids = {IPC_PEER_41, IPC_PEER_14, IPC_PEER_21, IPC_PEER_43, IPC_PEER_45,
                                       IPC_PEER_TESTIFACE};
    if (PassesBothGates(packet->port, "not send media,speech,navi")) {
        ids.insert(ids.end(), {IPC_PEER_MEDIA, IPC_PEER_38, IPC_PEER_25});
    }
    ids.push_back(IPC_PEER_1006);
    SendList(ids.data(), static_cast<unsigned int>(ids.size()), sizeof *packet,
             reinterpret_cast<const char*>(packet));
}

// For example, a true communication status leaves as 01 60 22 18 E8 01.
void UNotifier::SendDiagnosis(unsigned char service, unsigned char id1, unsigned char id2, unsigned char value)
{
    const unsigned char packet[] = {kDiagHead[0], kDiagHead[1], service, id1, id2, value};
    Send(IPC_PEER_DIAG, sizeof packet, reinterpret_cast<const char*>(packet));
}

void UNotifier::SendExternalOpticalStatus()
{
    ULOG(kLogNormal, "status:%x", 0xFF);
    // The value is the constant 0xFF; no state is consulted.
    SendDiagnosis(0x22, 0x51, 0xEC, 0xFF);
}

void UNotifier::SendExternalOpticalErrorCode()
{
    // Built by hand because three value bytes follow the identifier, where SendDiagnosis has room
    // for one.
    const unsigned char packet[] = {kDiagHead[0], kDiagHead[1], 0x22, 0x10, 0x05, 0xFF, 0xFF, 0xFF};
    ULOG(kLogNormal, "status:%d", packet[5]);
    Send(IPC_PEER_DIAG, sizeof packet, reinterpret_cast<const char*>(packet));
}

void UNotifier::SendStatusCommunication(bool status)
{
    ULOG(kLogNormal, "status:%d", status);
    SendDiagnosis(0x22, 0x18, 0xE8, static_cast<unsigned char>(status));
}

// Puts the device state behind the identifier 18 5D. Both ids go low byte first whatever the
// processor's byte order: a vid of 0x1234 becomes 34 12.
void UNotifier::SendDeviceState(const StDiagUsbDeviceStateData& state)
{
    const unsigned char packet[] = {kDiagHead[0],
                                    kDiagHead[1],
                                    0x22,
                                    0x18,
                                    0x5D,
                                    state.power,
                                    state.speed,
                                    state.interfaceClass,
                                    state.interfaceSubclass,
                                    state.interfaceProtocol,
                                    static_cast<unsigned char>(state.vid & 0xFF),
                                    static_cast<unsigned char>(state.vid >> 8),
                                    static_cast<unsigned char>(state.pid & 0xFF),
                                    static_cast<unsigned char>(state.pid >> 8),
                                    state.state,
                                    0xFF};
    // Pins the layout: 5 bytes of head, service and identifier, 5 of power, speed and interface, 4
    // of vid and pid, the state and a closing 0xFF.
    static_assert(sizeof packet == 16);
    ULOG(kLogDetail, "p:%x s:%x c:%x s:%x p:%x v:%x p:%x c:%x", state.power, state.speed, state.interfaceClass,
         state.interfaceSubclass, state.interfaceProtocol, state.vid, state.pid, state.state);
    Send(IPC_PEER_DIAG, sizeof packet, reinterpret_cast<const char*>(packet));
}

void UNotifier::SendOverCurrent(bool overCurrent)
{
    // True is sent as 0xFF here, not as the 1 that the other boolean reports use.
    const unsigned char value = overCurrent ? 0xFF : 0x00;
    ULOG(kLogNormal, "over_current:%x", value);
    SendDiagnosis(0x22, 0x24, 0x7C, value);
}

void UNotifier::SendFaultyCommunication(bool result)
{
    ULOG(kLogNormal, "result:%d", result);
    SendDiagnosis(0x19, 0x06, 0x65, static_cast<unsigned char>(result));
}

void UNotifier::SendSocketOpenCircuit(std::uint8_t port, bool result)
{
    if (port < 1 || port > 4) {
        return;
    }
    // Ports 1 to 4 map to the even identifiers 0x66, 0x68, 0x6A and 0x6C, leaving the odd ones
    // between them to the short-circuit report. The range check above keeps other ports from
    // producing a foreign identifier.
    const unsigned char id = static_cast<unsigned char>(0x66 + 2 * (port - 1));
    ULOG(kLogNormal, "port:%x result:%d", port, result);
    SendDiagnosis(0x19, 0x06, id, static_cast<unsigned char>(result));
}

void UNotifier::SendSocketShortCircuit(std::uint8_t port, bool result)
{
    if (port < 1 || port > 4) {
        ULOG(kLogFailure, "invalid RDID_2");
        return;
    }
    // The odd partner of the open-circuit identifier: port 1 gives 0x67, port 3 gives 0x67 + 4 =
    // 0x6B.
    const unsigned char id = static_cast<unsigned char>(0x67 + 2 * (port - 1));
    ULOG(kLogNormal, "port:%x result:%d", port, result);
    SendDiagnosis(0x19, 0x06, id, static_cast<unsigned char>(result));
}

void UNotifier::SendDiagnosisTestResult(bool ok)
{
    ULOG(kLogNormal, "result:%d", ok);
    // Failure is sent as 2, so a 0 never stands for a result.
    SendDiagnosis(0x31, 0x80, 0xAA, static_cast<unsigned char>(ok ? 1 : 2));
}

void UNotifier::SendDiagHubSupport(bool supported)
{
    // The meaning is inverted on the wire: 0 says supported, 1 says not supported. The identifier
    // 80 AA is shared with the test result, and the service byte, 0x22 against 0x31, tells them
    // apart.
    const unsigned char notSupported = supported ? 0 : 1;
    ULOG(kLogNormal, "not_support:%x", notSupported);
    SendDiagnosis(0x22, 0x80, 0xAA, notSupported);
}

void UNotifier::SendMountCheckResult(bool found, const char* mountPath)
{
    // Four head bytes and a 32-byte path field. The initialiser zeroes the rest, so the path reads
    // as an empty string when nothing was found, both in the packet and in the log line.
    char packet[36] = {static_cast<char>(0x82), 0x31, 0x01, static_cast<char>(found ? 1 : 0)};
    if (found && mountPath != nullptr) {
        // The field size includes the terminator, so at most 31 bytes of path are sent.
        UString::CopyText(packet + 4, 32, mountPath);
    }
    ULOG(kLogNormal, "result:%d mnt_path:%s", found, packet + 4);
    Send(IPC_PEER_TESTIFACE, sizeof packet, packet);
}

} // namespace qlm::usb
