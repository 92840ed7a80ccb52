// The command and event side of the kit's HCI layer and the management entity above it. Commands
// go to the controller one at a time, each waiting for its Command Complete or Command Status;
// the radio's start sends the standard initialisation of the Bluetooth Core specification's
// HCI and reports BTEVENT_HCI_INITIALIZED (BTEVENT_HCI_INIT_ERROR when the transport or a command
// fails). Everything here runs under the stack lock: in stack passes, or in the host's calls,
// which take it themselves.

#include "hci_layer.h"
#include "hf_unit.h"
#include "kit_record.h"
#include "phone_model.h"

#include <stackkit/hci.h>
#include <stackkit/kit_control.h>
#include <stackkit/map.h>
#include <stackkit/me.h>
#include <stackkit/remote.h>
#include <stackkit/options.h>
#include <stackkit/security.h>
#include <stackkit/osapi.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <vector>

namespace stackkit {
namespace {

constexpr U8 kEventVendorSpecific = 0xFF;

constexpr U16 kOpReset = 0x0C03;
constexpr U16 kOpSetEventMask = 0x0C01;
constexpr U16 kOpWriteLocalName = 0x0C13;
constexpr U16 kOpWriteScanEnable = 0x0C1A;
constexpr U16 kOpWriteClassOfDevice = 0x0C24;
constexpr U16 kOpWriteInquiryMode = 0x0C45;
constexpr U16 kOpWriteSimplePairingMode = 0x0C56;
constexpr U16 kOpWriteDefaultLinkPolicy = 0x080F;
constexpr U16 kOpReadLocalVersion = 0x1001;
constexpr U16 kOpReadLocalFeatures = 0x1003;
constexpr U16 kOpReadBufferSize = 0x1005;
constexpr U16 kOpReadBdAddr = 0x1009;
constexpr U16 kOpReadLocalOobData = 0x0C57;
constexpr U16 kOpReadLocalOobExtData = 0x0C7D;
constexpr U16 kOpWriteExtInquiryResponse = 0x0C52;
constexpr size_t kExtInquiryResponseLength = 240;
constexpr U8 kLocalEirShortenedName = 0x08;
constexpr U8 kLocalEirCompleteName = 0x09;
constexpr size_t kLocalNameLength = 248;
constexpr U8 kHciUnspecifiedError = 0x1F;
// Command Complete parameters: number of commands, opcode, status, then the return values.
constexpr size_t kReturnValues = 4;

// The kit's own handling of a command's end: (the completing event, its parameters, their length).
using Completion = void (*)(U8 event, const U8* params, U8 length);

struct Command {
    U16 opcode = 0;
    std::vector<U8> params;
    MeCommandToken* token = nullptr;
    Completion completion = nullptr;
};

struct Hci {
    std::atomic<bool> running{false};
    bool initialising = false;
    U8 initState = 0;
    std::deque<Command> queue;
    bool outstanding = false;
    Command current;
    // The packet of the command on the line; the transport holds it until it reports it sent.
    HciPacket packet{};
    U8 packetParams[255]{};
    std::atomic<bool> packetOnLine{false};
    ListEntry handlers = {&handlers, &handlers};
    U8 features[8]{};
    BD_ADDR address{};
    bool addressKnown = false;
    HciFlowParms flow{};
    U8 accessibleNC = BAM_NOT_ACCESSIBLE;
    U8 accessibleNCBefore = BAM_NOT_ACCESSIBLE;
    U8 accessibleC = BAM_NOT_ACCESSIBLE;
    bool scanChangePending = false;
    // The name last given to the controller, for the extended inquiry response.
    std::vector<U8> localName;
    bool eirPending = false;
};

Hci hci;

U8 statusOf(U8 event, const U8* params, U8 length)
{
    // An answer without its status byte is a failed command.
    if (event == HCE_COMMAND_STATUS) {
        return length > 0 ? params[0] : kHciUnspecifiedError;
    }
    return length >= kReturnValues ? params[3] : kHciUnspecifiedError;
}

void report(BtEvent& event)
{
    // A callback may take its handler out of the list.
    std::vector<BtHandler*> handlers;
    for (ListEntry* e = hci.handlers.Flink; e != &hci.handlers; e = e->Flink) {
        handlers.push_back(reinterpret_cast<BtHandler*>(e));
    }
    for (BtHandler* handler : handlers) {
        const U32 bit = event.eType;
        const bool masked = (bit < 32 && (handler->maskLow & (1u << bit)) == 0) ||
                            (bit >= 32 && bit < 64 && (handler->maskHigh & (1u << (bit - 32))) == 0);
        if (!masked && handler->callback != nullptr) {
            handler->callback(&event);
        }
    }
}

void reportSimple(U8 type, U8 errCode)
{
    BtEvent event{};
    event.eType = type;
    event.errCode = errCode;
    report(event);
}

void sendNext()
{
    if (hci.outstanding || hci.queue.empty() || hci.packetOnLine.load() || !hci.running.load()) {
        return;
    }
    const TranEntry* transport = registeredTransport();
    if (transport == nullptr) {
        return;
    }
    hci.current = std::move(hci.queue.front());
    hci.queue.pop_front();
    hci.outstanding = true;
    const size_t length = std::min<size_t>(hci.current.params.size(), sizeof hci.packetParams);
    std::copy(hci.current.params.begin(), hci.current.params.begin() + static_cast<std::ptrdiff_t>(length),
              hci.packetParams);
    hci.packet = HciPacket{};
    hci.packet.flags = HCI_BUFTYPE_COMMAND;
    hci.packet.header[0] = static_cast<U8>(hci.current.opcode & 0xFF);
    hci.packet.header[1] = static_cast<U8>(hci.current.opcode >> 8);
    hci.packet.header[2] = static_cast<U8>(length);
    hci.packet.fCount = length > 0 ? 1 : 0;
    hci.packet.f[0] = HciFragment{hci.packetParams, static_cast<U16>(length)};
    hci.packetOnLine = true;
    transport->sendData(&hci.packet);
}

void queueCommand(U16 opcode, std::vector<U8> params, MeCommandToken* token, Completion completion)
{
    Command command;
    command.opcode = opcode;
    command.params = std::move(params);
    command.token = token;
    command.completion = completion;
    hci.queue.push_back(std::move(command));
    sendNext();
}

void complete(U8 event, const U8* params, U8 length)
{
    const Command command = std::move(hci.current);
    hci.current = Command{};
    hci.outstanding = false;
    if (command.token != nullptr) {
        command.token->out.event = event;
        command.token->out.parmLen = length;
        command.token->out.parms = params;
        BtEvent done{};
        done.eType = BTEVENT_COMMAND_COMPLETE;
        // The host reads a Command Complete's status, and its length, itself.
        done.errCode = event == HCE_COMMAND_STATUS ? statusOf(event, params, length) : BEC_NO_ERROR;
        done.p.meToken = command.token;
        if (command.token->callback != nullptr) {
            command.token->callback(&done);
        }
    } else if (command.completion != nullptr) {
        command.completion(event, params, length);
    }
    sendNext();
}

void handleEvent(const U8* packet, U16 length)
{
    if (length < 2 || packet[1] + 2u > length) {
        return;
    }
    const U8 code = packet[0];
    const U8 paramLength = packet[1];
    const U8* params = packet + 2;
    U16 opcode = 0;
    if ((code == HCE_COMMAND_COMPLETE && paramLength < 3) || (code == HCE_COMMAND_STATUS && paramLength < 4)) {
        // Too short to name its command: it can only answer the one on the line, which ends
        // failed rather than waiting for an answer that has come.
        if (hci.outstanding) {
            complete(code, params, paramLength);
        }
        return;
    }
    if (code == HCE_COMMAND_COMPLETE) {
        opcode = static_cast<U16>(params[1] | params[2] << 8);
    } else if (code == HCE_COMMAND_STATUS) {
        opcode = static_cast<U16>(params[2] | params[3] << 8);
    } else if (code == kEventVendorSpecific) {
        BtEvent vendor{};
        vendor.eType = BTEVENT_HCI_VENDOR_EVENT;
        vendor.p.vendor.len = paramLength;
        vendor.p.vendor.data = params;
        report(vendor);
        return;
    } else {
        return;
    }
    if (hci.outstanding && opcode == hci.current.opcode) {
        complete(code, params, paramLength);
    }
}

// A host's command that will never be answered ends with an error.
void abandon(Command& command)
{
    if (command.token == nullptr) {
        return;
    }
    command.token->out.event = 0;
    command.token->out.parmLen = 0;
    command.token->out.parms = nullptr;
    BtEvent failed{};
    failed.eType = BTEVENT_COMMAND_COMPLETE;
    failed.errCode = kHciUnspecifiedError;
    failed.p.meToken = command.token;
    if (command.token->callback != nullptr) {
        command.token->callback(&failed);
    }
}

void stopHci(U8 errCode, U8 eventType)
{
    hci.running = false;
    hci.initialising = false;
    hci.initState = 0;
    std::deque<Command> dropped;
    dropped.swap(hci.queue);
    if (hci.outstanding) {
        dropped.push_front(std::move(hci.current));
    }
    hci.outstanding = false;
    hci.current = Command{};
    hci.scanChangePending = false;
    hci.eirPending = false;
    dropRemoteDevices();
    UARTTRAN_Shutdown();
    hci.packetOnLine = false;
    // The handlers hear why the HCI stopped before the commands it takes with it end.
    reportSimple(eventType, errCode);
    closeDeviceRecords();
    for (Command& command : dropped) {
        abandon(command);
    }
}

// The standard initialisation, one command after the other.
struct InitStep {
    U16 opcode;
    std::vector<U8> params;
    size_t returnLength; // bytes of return values the kit reads
};

const std::vector<InitStep>& initSteps()
{
    static const std::vector<InitStep> steps = {
        {kOpReset, {}, 0},
        {kOpReadLocalVersion, {}, 8},
        {kOpReadLocalFeatures, {}, 8},
        {kOpReadBufferSize, {}, 7},
        {kOpReadBdAddr, {}, 6},
        {kOpSetEventMask, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x3F}, 0},
        {kOpWriteSimplePairingMode, {0x01}, 0},
    };
    return steps;
}

size_t initStep = 0;

void initStepDone(U8 event, const U8* params, U8 length);

void sendInitStep()
{
    const InitStep& step = initSteps()[initStep];
    queueCommand(step.opcode, step.params, nullptr, initStepDone);
}

void initStepDone(U8 event, const U8* params, U8 length)
{
    const InitStep& step = initSteps()[initStep];
    if (event != HCE_COMMAND_COMPLETE || statusOf(event, params, length) != 0 ||
        length < kReturnValues + step.returnLength) {
        stopHci(statusOf(event, params, length), BTEVENT_HCI_INIT_ERROR);
        return;
    }
    const U8* values = params + kReturnValues;
    switch (step.opcode) {
    case kOpReadLocalFeatures:
        std::memcpy(hci.features, values, sizeof hci.features);
        break;
    case kOpReadBufferSize:
        hci.flow.aclTxPacketLen = static_cast<U16>(values[0] | values[1] << 8);
        hci.flow.scoTxPacketLen = values[2];
        hci.flow.aclTxPacketsLeft = static_cast<U16>(values[3] | values[4] << 8);
        hci.flow.scoTxPacketsLeft = static_cast<U16>(values[5] | values[6] << 8);
        break;
    case kOpReadBdAddr:
        std::memcpy(hci.address.addr, values, sizeof hci.address.addr);
        hci.addressKnown = true;
        break;
    default:
        break;
    }
    if (++initStep < initSteps().size()) {
        sendInitStep();
        return;
    }
    hci.initialising = false;
    hci.initState = 1;
    radioStarted(hci.address);
    reportSimple(BTEVENT_HCI_INITIALIZED, BEC_NO_ERROR);
}

void tranCallback(U8, U8) {}

void localNameWritten(U8 event, const U8* params, U8 length)
{
    const U8 status = statusOf(event, params, length);
    reportSimple(BTEVENT_LOCAL_NAME_CHANGE, status);
    if (status == BEC_NO_ERROR) {
        // The extended inquiry response carries the name: the host is asked to give a new one.
        reportSimple(BTEVENT_UPDATE_EIR_REQ, BEC_NO_ERROR);
    }
}

void scanEnableWritten(U8 event, const U8* params, U8 length)
{
    hci.scanChangePending = false;
    BtEvent changed{};
    changed.eType = BTEVENT_ACCESSIBLE_CHANGE;
    changed.errCode = statusOf(event, params, length);
    if (changed.errCode != BEC_NO_ERROR) {
        // The controller kept the mode it had.
        hci.accessibleNC = hci.accessibleNCBefore;
    }
    changed.p.aMode = hci.accessibleNC;
    report(changed);
}

void ignoreCompletion(U8, const U8*, U8) {}

void extInquiryResponseWritten(U8, const U8*, U8)
{
    hci.eirPending = false;
}

// Read Local OOB (Extended) Data: the values follow the status, C then R (P-192, then P-256).
void reportOob(U8 type, size_t values, U8 event, const U8* params, U8 length)
{
    OobData data{};
    BtEvent read{};
    read.eType = type;
    read.errCode = statusOf(event, params, length);
    if (read.errCode == BEC_NO_ERROR && length < kReturnValues + values * 16) {
        read.errCode = kHciUnspecifiedError;
    }
    if (read.errCode == BEC_NO_ERROR) {
        U8* fields[] = {data.hashC192, data.randR192, data.hashC256, data.randR256};
        for (size_t i = 0; i < values; ++i) {
            std::memcpy(fields[i], params + kReturnValues + i * 16, 16);
        }
    }
    read.p.oob = &data;
    report(read);
}

void localOobRead(U8 event, const U8* params, U8 length)
{
    reportOob(BTEVENT_LOCAL_OOB_DATA, 2, event, params, length);
}

void localOobExtRead(U8 event, const U8* params, U8 length)
{
    reportOob(BTEVENT_LOCAL_OOB_EXT_DATA, 4, event, params, length);
}

void shutDownRadio(void*)
{
    if (hci.running.load()) {
        stopHci(BEC_NO_ERROR, BTEVENT_HCI_DEINITIALIZED);
    }
}

BtStatus sendHostCommand(MeCommandToken* token, const char* name)
{
    recordCall(name);
    StackLock lock;
    if (token == nullptr || !hci.running.load() || hci.initState != 1) {
        return BT_STATUS_FAILED;
    }
    std::vector<U8> params;
    if (token->in.parmLen > 0 && token->in.parms != nullptr) {
        params.assign(token->in.parms, token->in.parms + token->in.parmLen);
    }
    queueCommand(token->in.opCode, std::move(params), token, nullptr);
    return BT_STATUS_PENDING;
}

} // namespace

void reportGlobal(BtEvent& event)
{
    report(event);
}

bool hciRunning()
{
    return hci.running.load();
}

void hciPacketsArrived(void*)
{
    while (HciBuffer* buffer = takeReceived()) {
        if (hci.running.load() && (buffer->type & HCI_BUFTYPE_EVENT) != 0) {
            handleEvent(buffer->buffer, buffer->len);
        }
        RXBUFF_Free(buffer);
    }
}

void hciPacketSent(HciPacket* packet)
{
    if (packet == &hci.packet) {
        hci.packetOnLine = false;
        STACKKIT_PostWork([](void*) { sendNext(); }, nullptr);
    }
}

void hciTransportFailed(U8 reason)
{
    if (!hci.running.load()) {
        return;
    }
    STACKKIT_PostWork(
        [](void* context) {
            if (!hci.running.load()) {
                return;
            }
            const U8 why = static_cast<U8>(reinterpret_cast<uintptr_t>(context));
            const bool initialising = hci.initialising;
            stopHci(why, initialising ? BTEVENT_HCI_INIT_ERROR : BTEVENT_HCI_FATAL_ERROR);
            // The profiles' links went with the transport.
            hfLinksLost(nullptr, 0, BEC_LOCAL_TERMINATED);
            mediaLinksLost(nullptr, BEC_LOCAL_TERMINATED, 0);
            avrcpLinkLost(nullptr, BEC_LOCAL_TERMINATED);
            obexLinksLost(nullptr, MAP_DISC_LINK_LOST, BEC_LOCAL_TERMINATED);
            // The transport is down: for the host the HCI is de-initialised.
            reportSimple(BTEVENT_HCI_DEINITIALIZED, why);
        },
        reinterpret_cast<void*>(static_cast<uintptr_t>(reason)));
}

namespace {

// The command side stopped, its queued commands dropped without their ends.
void clearCommandSide()
{
    hci.running = false;
    hci.initialising = false;
    hci.initState = 0;
    hci.queue.clear();
    hci.outstanding = false;
    hci.current = Command{};
    hci.packetOnLine = false;
    hci.eirPending = false;
}

} // namespace

void hciDeinit()
{
    if (!hci.running) {
        return;
    }
    // The radio start ran in the stack's last pass, after the host had asked for a shutdown that
    // found no radio yet: its transport is still open and would outlive the host's stop, and so
    // would the host's device records the start opened. The host is going away, so nothing is
    // reported and the queued commands are dropped.
    UARTTRAN_Shutdown();
    clearCommandSide();
    closeDeviceRecords();
}

void resetHciLayer()
{
    clearCommandSide();
    InitializeListHead(&hci.handlers);
    std::memset(hci.features, 0, sizeof hci.features);
    hci.address = BD_ADDR{};
    hci.addressKnown = false;
    hci.flow = HciFlowParms{};
    hci.accessibleNC = BAM_NOT_ACCESSIBLE;
    hci.accessibleNCBefore = BAM_NOT_ACCESSIBLE;
    hci.accessibleC = BAM_NOT_ACCESSIBLE;
    hci.scanChangePending = false;
    hci.localName.clear();
    hci.eirPending = false;
}

} // namespace stackkit

using namespace stackkit;

extern "C" {

BtStatus TRAN_Init(void)
{
    recordCall("TRAN_Init");
    StackLock lock;
    const bool uart = getRadioType() == KIT_RADIO_UART;
    if (!uart || UARTTRAN_Init(tranCallback) != 0) {
        if (uart) {
            UARTTRAN_Shutdown();
        }
        reportSimple(BTEVENT_HCI_INIT_ERROR, BT_STATUS_HCI_INIT_ERR);
        return BT_STATUS_FAILED;
    }
    hci.running = true;
    hci.initialising = true;
    hci.initState = 0;
    initStep = 0;
    sendInitStep();
    return BT_STATUS_PENDING;
}

BtStatus TRAN_Shutdown(void)
{
    recordCall("TRAN_Shutdown");
    return UARTTRAN_Shutdown() == 0 ? BT_STATUS_SUCCESS : BT_STATUS_FAILED;
}

BOOL STACKKIT_CommandsAnswered(void)
{
    StackLock lock;
    return !hci.outstanding && hci.queue.empty() ? TRUE : FALSE;
}

void STACKKIT_ReportEvent(U8 type, U8 errCode)
{
    const uintptr_t packed = static_cast<uintptr_t>(type) | static_cast<uintptr_t>(errCode) << 8;
    STACKKIT_PostWork(
        [](void* context) {
            const auto value = reinterpret_cast<uintptr_t>(context);
            reportSimple(static_cast<U8>(value & 0xFF), static_cast<U8>(value >> 8));
        },
        reinterpret_cast<void*>(packed));
}

BtStatus SEC_GetLocalOobExtData(void)
{
    recordCall("SEC_GetLocalOobExtData");
    StackLock lock;
    if (hci.initState != 1) {
        return BT_STATUS_FAILED;
    }
    if (SEC_GetSecureConnectionMode() != 1) {
        return BT_STATUS_NOT_SUPPORTED;
    }
    queueCommand(kOpReadLocalOobExtData, {}, nullptr, localOobExtRead);
    return BT_STATUS_PENDING;
}

BtStatus SEC_GetLocalOobData(void)
{
    recordCall("SEC_GetLocalOobData");
    StackLock lock;
    if (hci.initState != 1) {
        return BT_STATUS_FAILED;
    }
    queueCommand(kOpReadLocalOobData, {}, nullptr, localOobRead);
    return BT_STATUS_PENDING;
}

BtStatus ME_RegisterGlobalHandler(BtHandler* handler)
{
    recordCall("ME_RegisterGlobalHandler");
    StackLock lock;
    if (handler == nullptr || handler->callback == nullptr) {
        return BT_STATUS_INVALID_PARM;
    }
    InsertTailList(&hci.handlers, &handler->node);
    return BT_STATUS_SUCCESS;
}

BtStatus ME_UnregisterGlobalHandler(BtHandler* handler)
{
    recordCall("ME_UnregisterGlobalHandler");
    StackLock lock;
    for (ListEntry* e = hci.handlers.Flink; e != &hci.handlers; e = e->Flink) {
        if (e == &handler->node) {
            RemoveEntryList(e);
            return BT_STATUS_SUCCESS;
        }
    }
    return BT_STATUS_NOT_FOUND;
}

BtStatus ME_SetEventMaskEx(BtHandler* handler, U32 maskLow, U32 maskHigh)
{
    recordCall("ME_SetEventMaskEx");
    if (handler == nullptr) {
        return BT_STATUS_INVALID_PARM;
    }
    StackLock lock;
    handler->maskLow = maskLow;
    handler->maskHigh = maskHigh;
    return BT_STATUS_SUCCESS;
}

BtStatus ME_SendHciCommandSync(MeCommandToken* token)
{
    return sendHostCommand(token, "ME_SendHciCommandSync");
}

BtStatus ME_SendHciCommandAsync(MeCommandToken* token)
{
    return sendHostCommand(token, "ME_SendHciCommandAsync");
}

U8 ME_GetStackInitState(void)
{
    recordCall("ME_GetStackInitState");
    StackLock lock;
    return hci.initState;
}

BtStatus ME_RadioShutdownTime(U32)
{
    recordCall("ME_RadioShutdownTime");
    StackLock lock;
    if (!hci.running.load()) {
        return BT_STATUS_FAILED;
    }
    STACKKIT_PostWork(shutDownRadio, nullptr);
    return BT_STATUS_PENDING;
}

BtStatus ME_SetLocalDeviceName(const U8* name, U8 length)
{
    recordCall("ME_SetLocalDeviceName");
    StackLock lock;
    if (name == nullptr || hci.initState != 1) {
        return BT_STATUS_FAILED;
    }
    std::vector<U8> params(kLocalNameLength, 0);
    const size_t used = std::min<size_t>(length, kLocalNameLength);
    std::copy(name, name + used, params.begin());
    hci.localName.assign(name, name + used);
    while (!hci.localName.empty() && hci.localName.back() == 0) {
        hci.localName.pop_back();
    }
    queueCommand(kOpWriteLocalName, std::move(params), nullptr, localNameWritten);
    // The name is the kit's at once; BTEVENT_LOCAL_NAME_CHANGE follows when the controller has it.
    return BT_STATUS_SUCCESS;
}

BtStatus ME_SetClassOfDevice(U32 classOfDevice)
{
    recordCall("ME_SetClassOfDevice");
    StackLock lock;
    if (hci.initState != 1) {
        return BT_STATUS_FAILED;
    }
    queueCommand(kOpWriteClassOfDevice,
                 {static_cast<U8>(classOfDevice), static_cast<U8>(classOfDevice >> 8),
                  static_cast<U8>(classOfDevice >> 16)},
                 nullptr, ignoreCompletion);
    return BT_STATUS_SUCCESS;
}

BtStatus ME_SetInquiryMode(U8 mode)
{
    recordCall("ME_SetInquiryMode");
    StackLock lock;
    if (hci.initState != 1) {
        return BT_STATUS_FAILED;
    }
    queueCommand(kOpWriteInquiryMode, {mode}, nullptr, ignoreCompletion);
    return BT_STATUS_PENDING;
}

BtStatus ME_SetDefaultLinkPolicy(U16 inbound, U16)
{
    recordCall("ME_SetDefaultLinkPolicy");
    StackLock lock;
    if (hci.initState != 1) {
        return BT_STATUS_FAILED;
    }
    queueCommand(kOpWriteDefaultLinkPolicy, {static_cast<U8>(inbound), static_cast<U8>(inbound >> 8)}, nullptr,
                 ignoreCompletion);
    return BT_STATUS_SUCCESS;
}

BtStatus ME_SetAccessibleModeNC(U8 mode, const void*)
{
    recordCall("ME_SetAccessibleModeNC");
    StackLock lock;
    if (hci.initState != 1) {
        return BT_STATUS_FAILED;
    }
    if (hci.scanChangePending) {
        return BT_STATUS_BUSY;
    }
    hci.accessibleNCBefore = hci.accessibleNC;
    hci.accessibleNC = mode;
    hci.scanChangePending = true;
    queueCommand(kOpWriteScanEnable, {mode}, nullptr, scanEnableWritten);
    return BT_STATUS_PENDING;
}

BtStatus ME_SetAccessibleModeC(U8 mode, const void*)
{
    recordCall("ME_SetAccessibleModeC");
    StackLock lock;
    // Without links the mode is only kept for when one comes up.
    hci.accessibleC = mode;
    return BT_STATUS_SUCCESS;
}

BtStatus ME_ReadLocalBdAddr(BD_ADDR* address)
{
    recordCall("ME_ReadLocalBdAddr");
    StackLock lock;
    if (address == nullptr || !hci.addressKnown) {
        return BT_STATUS_FAILED;
    }
    *address = hci.address;
    return BT_STATUS_SUCCESS;
}

U8 ME_GetBtFeatures(U8 index)
{
    recordCall("ME_GetBtFeatures");
    StackLock lock;
    return index < sizeof hci.features ? hci.features[index] : 0;
}

BOOL ME_CheckRadioFeature(U32 feature)
{
    recordCall("ME_CheckRadioFeature");
    StackLock lock;
    if (feature / 8 >= sizeof hci.features) {
        return FALSE;
    }
    return (hci.features[feature / 8] & (1u << (feature % 8))) != 0 ? TRUE : FALSE;
}

U8 ME_AutoCreateExtInquiryRsp(U8* out, U8 outLen)
{
    recordCall("ME_AutoCreateExtInquiryRsp");
    StackLock lock;
    if (out == nullptr || outLen < 3 || hci.localName.empty()) {
        return 0;
    }
    // One structure: its length (type and data), its type, the name.
    const size_t room = std::min<size_t>(outLen, kExtInquiryResponseLength) - 2;
    size_t used = std::min(hci.localName.size(), room);
    // A shortened name ends before a character the room cuts: the name is UTF-8.
    while (used > 0 && used < hci.localName.size() && (hci.localName[used] & 0xC0) == 0x80) {
        --used;
    }
    out[0] = static_cast<U8>(used + 1);
    out[1] = used < hci.localName.size() ? kLocalEirShortenedName : kLocalEirCompleteName;
    std::copy(hci.localName.begin(), hci.localName.begin() + static_cast<std::ptrdiff_t>(used), out + 2);
    return static_cast<U8>(used + 2);
}

BtStatus ME_SetExtInquiryRsp(U8 fec, const U8* data, U8 length)
{
    recordCall("ME_SetExtInquiryRsp");
    StackLock lock;
    if (hci.initState != 1 || (data == nullptr && length > 0)) {
        return BT_STATUS_FAILED;
    }
    if (hci.eirPending) {
        return BT_STATUS_BUSY;
    }
    std::vector<U8> params(1 + kExtInquiryResponseLength, 0);
    params[0] = fec;
    std::copy(data, data + std::min<size_t>(length, kExtInquiryResponseLength), params.begin() + 1);
    hci.eirPending = true;
    queueCommand(kOpWriteExtInquiryResponse, std::move(params), nullptr, extInquiryResponseWritten);
    return BT_STATUS_PENDING;
}

BtStatus ME_GetHciFlowParms(HciFlowParms* parms)
{
    recordCall("ME_GetHciFlowParms");
    StackLock lock;
    if (parms == nullptr || hci.initState != 1) {
        return BT_STATUS_FAILED;
    }
    *parms = hci.flow;
    return BT_STATUS_SUCCESS;
}

} // extern "C"
