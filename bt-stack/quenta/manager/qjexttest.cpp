// The controller test functions. One command token serves every test command, so one test
// command is outstanding at a time: the application waits for its function-complete event before
// it starts the next. The token's completion runs on the kit's stack thread and only queues
// events; the module's flags are plain values read by the stack thread and the application's.

#include <stackkit/me.h>
#include <stackkit/remote.h>
#include <stackkit/sco.h>
#include <stackkit/testmode.h>

#include <quenta/qjcallmgr.h>
#include <quenta/qjosal.h>
#include <quenta/qjworker.h>
#include <quenta/quenta.h>
#include <quenta/quenta_exttest.h>

#include "quenta/manager/qjmgr_modules.h"

#include <atomic>
#include <cstring>

namespace quenta::exttest {
namespace {

constexpr uint8_t kModExtTest = 148;
#define TEST_LOG(level, ...) QJLOG_Log((level), kModExtTest, __FILE__, __func__, __LINE__, __VA_ARGS__)

constexpr uint16_t kOpEnableDut = 0x1803;
constexpr uint16_t kOpWriteLoopback = 0x1802;
constexpr uint16_t kOpFlowSpecification = 0x0810;
constexpr uint16_t kOpSetEventFilter = 0x0C05;
constexpr uint16_t kOpPcmLoopback = 0xFC24;
constexpr uint16_t kOpVendorTest14 = 0xFC14;
constexpr uint16_t kOpVendorTest51 = 0xFC51;
constexpr uint16_t kOpReceiveTest = 0xFC52;
constexpr uint8_t kEventFlowSpecificationComplete = 0x21;
constexpr uint8_t kVendorEventRxTest = 7;
constexpr uint8_t kVendorEventLength = 33;
constexpr uint16_t kFlowSpecParams = 16;
constexpr uint16_t kSniffParams = 8;
constexpr uint16_t kChannelMapLength = 10;
// The connection manager's event of a link that came up.
constexpr uint8_t kCmgrLinkConnected = 6;
// HCI reason for refusing another device's audio link: limited resources.
constexpr uint8_t kRejectLimitedResources = 0x0D;

struct TestMode {
    std::atomic<bool> active{false};
    bdAddr testDevice{};
    std::atomic<bool> acceptAnyDevice{false};
    std::atomic<bool> keepConnection{false};
    std::atomic<bool> vendorEventsEnabled{false};
    MeCommandToken token{};
    uint8_t tokenParams[255]{};
    BtRemoteNameToken nameToken{};
    // The kit's SCO handler record, registered for each admitted device.
    BtHandler scoHandler{};
    // With acceptAnyDevice: whether a device was admitted and became testDevice.
    bool anyDeviceAdmitted = false;
};

TestMode t;

void functionComplete(QJSTATUS_t status)
{
    QUENTA_FunctionComplete_t record{};
    record.status = status;
    QJWORKER_GenerateEvent(QUENTA_EVENT_FUNCTION_COMPLETE, QUENTA_FID_EXT_TEST, &record, sizeof record);
}

// What the controller answered: the kit's error, else the status byte of the completing event.
uint8_t completionStatus(const BtEvent& event)
{
    if (event.errCode != 0) {
        return event.errCode;
    }
    // Command Status carries the status first; Command Complete after its count and opcode.
    const MeCommandToken& token = *event.p.meToken;
    const uint8_t at = token.out.event == HCE_COMMAND_COMPLETE ? 3 : 0;
    return token.out.parms != nullptr && token.out.parmLen > at ? token.out.parms[at] : 0xFF;
}

void commandDone(const BtEvent& event)
{
    const MeCommandToken& token = *event.p.meToken;
    const uint8_t status = completionStatus(event);
    const bool ok = status == 0;
    switch (token.in.opCode) {
    case kOpEnableDut:
        if (ok) {
            TEST_LOG(QJLOG_LEVEL_DEBUG, "DUT entered successfully");
            t.keepConnection = true;
        } else {
            TEST_LOG(QJLOG_LEVEL_WARNING, "DUT not entered, HCI status 0x%02X", status);
        }
        break;
    case kOpPcmLoopback:
        if (ok) {
            TEST_LOG(QJLOG_LEVEL_DEBUG, "PCM Loopback mode set ");
        } else {
            TEST_LOG(QJLOG_LEVEL_WARNING, "PCM Loopback mode not set, HCI status 0x%02X", status);
        }
        break;
    case kOpWriteLoopback:
        if (event.errCode == 0 && token.out.parmLen != 4) {
            // Status, command count and opcode: a completion of another length is corrupt.
            TEST_LOG(QJLOG_LEVEL_WARNING, "Write loopback mode error, event params corrupted");
            functionComplete(QJSTATUS_ERROR);
            return;
        }
        if (ok) {
            TEST_LOG(QJLOG_LEVEL_DEBUG, "Write loopback mode successful");
        } else {
            TEST_LOG(QJLOG_LEVEL_WARNING, "Write loopback mode error, HCI status 0x%02X", status);
        }
        break;
    case kOpFlowSpecification:
        if (ok) {
            TEST_LOG(QJLOG_LEVEL_DEBUG, "Send flow specification successful");
        } else if (event.errCode != 0) {
            TEST_LOG(QJLOG_LEVEL_WARNING, "Send flow specification error, kit error 0x%02X", event.errCode);
        } else {
            TEST_LOG(QJLOG_LEVEL_WARNING, "QoS not changed. HCI event status: 0x%02X", status);
        }
        break;
    case kOpVendorTest14:
    case kOpVendorTest51:
    case kOpReceiveTest:
        TEST_LOG(QJLOG_LEVEL_DEBUG, "Received complete command for BCM command 0x%02X, status %d",
                 token.in.opCode & 0xFF, status);
        if (ok && token.in.opCode == kOpReceiveTest) {
            t.vendorEventsEnabled = true;
        }
        break;
    case kOpSetEventFilter:
        TEST_LOG(QJLOG_LEVEL_DEBUG, "Sending HCC_EVENT_FILTER returned %d", status);
        break;
    default:
        return;
    }
    functionComplete(ok ? QJSTATUS_OK : QJSTATUS_ERROR);
}

// The audio-connected and audio-disconnected record: no service, the device's address record.
struct AudioRecord {
    QUENTA_ServiceId id;
    bdAddr addr;
    uint8_t pad;
};
static_assert(sizeof(AudioRecord) == 16, "audio event record layout");

bool isTestDevice(const BD_ADDR& address)
{
    return memcmp(address.addr, t.testDevice.addr, sizeof address.addr) == 0;
}

void audioEvent(uint32_t event, const BD_ADDR& address)
{
    AudioRecord record{};
    memcpy(record.addr.addr, address.addr, sizeof address.addr);
    // The link is the test device's: its record carries the address type.
    record.addr.addr[6] = isTestDevice(address) ? t.testDevice.addr[6] : 0;
    QJWORKER_GenerateEvent(event, QUENTA_FID_NONE, &record, sizeof record);
}

void scoEvent(const BtEvent& event)
{
    BtScoConnect* link = event.p.scoConnect;
    if (link == nullptr) {
        return;
    }
    switch (event.eType) {
    case BTEVENT_SCO_CONNECT_REQ:
        if (isTestDevice(link->bdAddr)) {
            TEST_LOG(QJLOG_LEVEL_INFO, "Request for Audio Connection with test device, accepting");
            SCO_AcceptIncomingConnection(link, &t.scoHandler);
        } else {
            TEST_LOG(QJLOG_LEVEL_INFO, "Other audio Connection, rejecting");
            SCO_RejectIncomingConnection(link, &t.scoHandler, kRejectLimitedResources);
        }
        break;
    case BTEVENT_SCO_CONNECTED:
        if (event.errCode == 0) {
            TEST_LOG(QJLOG_LEVEL_INFO, "Audio Connection with test device");
            audioEvent(QUENTA_EVENT_AUDIO_CONNECTED, link->bdAddr);
        }
        break;
    case BTEVENT_SCO_DISCONNECTED:
        audioEvent(QUENTA_EVENT_AUDIO_DISCONNECTED, link->bdAddr);
        break;
    default:
        break;
    }
}

void eventHandler(const BtEvent* event)
{
    if (event->eType == BTEVENT_SCO_CONNECT_REQ || event->eType == BTEVENT_SCO_CONNECTED ||
        event->eType == BTEVENT_SCO_DISCONNECTED) {
        scoEvent(*event);
    } else if (event->eType == BTEVENT_COMMAND_COMPLETE && event->p.meToken == &t.token) {
        commandDone(*event);
    } else if (event->eType == BTEVENT_NAME_RESULT && event->p.remote != nullptr) {
        const BtRemoteInfo& info = *event->p.remote;
        TEST_LOG(QJLOG_LEVEL_DEBUG, "BTEVENT_NAME_RESULT result: %d", event->errCode);
        if (info.name != nullptr && info.nameLen > 0) {
            TEST_LOG(QJLOG_LEVEL_DEBUG, "BTEVENT_NAME_RESULT name: %.*s", static_cast<int>(info.nameLen),
                     reinterpret_cast<const char*>(info.name));
        } else {
            TEST_LOG(QJLOG_LEVEL_DEBUG, "BTEVENT_NAME_RESULT - No name sent back");
        }
    }
}

// Sends a test command with the module's token: without waiting (the kit's asynchronous queue)
// or, for the flow specification, in the kit's order of commands.
QJSTATUS_t send(uint16_t opcode, uint16_t length, const uint8_t* params, bool inOrder = false,
                uint8_t completingEvent = HCE_COMMAND_COMPLETE)
{
    if (length > sizeof t.tokenParams || (length > 0 && params == nullptr)) {
        return QJSTATUS_INVALID_PARAMETER;
    }
    // The kit writes the token's outcome in its stack run: the token is set under its lock.
    QJOSAL_StackLocked stack;
    if (length > 0) {
        memcpy(t.tokenParams, params, length);
    }
    t.token = MeCommandToken{};
    t.token.callback = eventHandler;
    t.token.in.opCode = opcode;
    t.token.in.parmLen = static_cast<uint8_t>(length);
    t.token.in.parms = t.tokenParams;
    t.token.in.event = completingEvent;
    const BtStatus status = inOrder ? ME_SendHciCommandSync(&t.token) : ME_SendHciCommandAsync(&t.token);
    stack.unlock();
    return QJUTILS_ConvertBlueSdkStatus(status);
}

// The kit's device of a link to `address`; null without one.
BtRemoteDevice* linkOf(const bdAddr* address)
{
    if (address == nullptr) {
        return nullptr;
    }
    const BD_ADDR kit = manager::kitAddr(*address);
    QJOSAL_StackLocked stack;
    BtRemoteDevice* remote = ME_FindRemoteDeviceP(&kit);
    return remote;
}

void storeLe32(uint8_t* out, const uint8_t* in)
{
    // The application gives the four values in machine order; HCI wants them little-endian.
    uint32_t value = 0;
    memcpy(&value, in, sizeof value);
    QJUTILS_StoreLE32(out, value);
}

QJSTATUS_t flowSpecification(const bdAddr* address, uint16_t length, const uint8_t* params)
{
    BtRemoteDevice* remote = linkOf(address);
    if (remote == nullptr) {
        return QJSTATUS_ERROR;
    }
    if (params == nullptr || length != kFlowSpecParams) {
        TEST_LOG(QJLOG_LEVEL_WARNING, "No parameters for Flow Specification");
        return QJSTATUS_ERROR;
    }
    uint8_t command[21] = {static_cast<uint8_t>(remote->hciHandle), static_cast<uint8_t>(remote->hciHandle >> 8),
                           0, 1, 2};
    for (int i = 0; i < 4; ++i) {
        storeLe32(command + 5 + 4 * i, params + 4 * i);
    }
    return send(kOpFlowSpecification, sizeof command, command, true, kEventFlowSpecificationComplete) == QJSTATUS_OK
               ? QJSTATUS_OK
               : QJSTATUS_ERROR;
}

QJSTATUS_t sniff(bool start, const bdAddr* address, uint16_t length, const uint8_t* params)
{
    BtRemoteDevice* remote = linkOf(address);
    if (remote == nullptr) {
        return QJSTATUS_ERROR;
    }
    BtStatus status = BT_STATUS_FAILED;
    if (start) {
        if (params == nullptr || length != kSniffParams) {
            TEST_LOG(QJLOG_LEVEL_WARNING, "No parameters for sniff mode");
            return QJSTATUS_ERROR;
        }
        BtSniffInfo info{};
        memcpy(&info, params, sizeof info);
        QJOSAL_StackLocked stack;
        status = ME_StartSniff(remote, &info);
    } else {
        QJOSAL_StackLocked stack;
        status = ME_StopSniff(remote);
    }
    if (status != BT_STATUS_PENDING) {
        return QJSTATUS_ERROR;
    }
    functionComplete(QJSTATUS_OK);
    return QJSTATUS_OK;
}

QJSTATUS_t channelClassification(bool controllerToo, uint16_t length, const uint8_t* params)
{
    if (params == nullptr || length != kChannelMapLength) {
        return QJSTATUS_INVALID_PARAMETER;
    }
    TEST_LOG(QJLOG_LEVEL_DEBUG, controllerToo
                                    ? "Set channel classification for BR/EDR channel map with controller classification"
                                    : "Set channel classification for BR/EDR channel map");
    QJOSAL_StackLocked stack;
    const BtStatus kit = ME_SetChannelClassification(params, controllerToo ? TRUE : FALSE);
    stack.unlock();
    const QJSTATUS_t status = QJUTILS_ConvertBlueSdkStatus(kit);
    functionComplete(status);
    return status;
}

QJSTATUS_t remoteName(const bdAddr* address)
{
    if (address == nullptr) {
        return QJSTATUS_ERROR;
    }
    t.nameToken = BtRemoteNameToken{};
    t.nameToken.callback = eventHandler;
    t.nameToken.bdAddr = manager::kitAddr(*address);
    QJOSAL_StackLocked stack;
    ME_GetRemoteDeviceName(&t.nameToken);
    return QJSTATUS_NO_ACTION;
}

QJSTATUS_t debugMode(bool on)
{
    QJOSAL_StackLocked stack;
    const BtStatus kit = SEC_SetSimplePairingDebugMode(on ? TRUE : FALSE);
    stack.unlock();
    const QJSTATUS_t status = QJUTILS_ConvertBlueSdkStatus(kit);
    functionComplete(status);
    return status;
}

QJSTATUS_t switchOn(const bdAddr* address)
{
    if (address == nullptr) {
        return QJSTATUS_ERROR;
    }
    if (t.active.load()) {
        return QJSTATUS_NO_ACTION;
    }
    static const bdAddr kAnyDevice{};
    t.acceptAnyDevice = memcmp(address->addr, kAnyDevice.addr, sizeof kAnyDevice.addr) == 0;
    {
        // The kit's stack thread reads the test device when a SCO request comes.
        QJOSAL_StackLocked stack;
        t.testDevice = *address;
        t.anyDeviceAdmitted = false;
    }
    t.active = true;
    functionComplete(QJSTATUS_OK);
    return QJSTATUS_OK;
}

QJSTATUS_t switchOff()
{
    if (!t.active.load()) {
        return QJSTATUS_NO_ACTION;
    }
    t.active = false;
    functionComplete(QJSTATUS_OK);
    return QJSTATUS_OK;
}

} // namespace
} // namespace quenta::exttest

namespace quenta::manager {

void resetTestMode()
{
    using exttest::t;
    t.active = false;
    {
        QJOSAL_StackLocked stack;
        t.testDevice = bdAddr{};
        t.anyDeviceAdmitted = false;
    }
    t.acceptAnyDevice = false;
    t.keepConnection = false;
    t.vendorEventsEnabled = false;
}

} // namespace quenta::manager

using namespace quenta::exttest;

extern "C" {

QJSTATUS_t QJEXTTEST_DoFunc(uint32_t function, const bdAddr* pBdAddr, uint16_t length, const uint8_t* pParams)
{
    // Connection setup, all devices, auto-accept with role switch disabled.
    static const uint8_t kAcceptAllFilter[3] = {0x02, 0x00, 0x02};
    switch (function) {
    case 0:
        return switchOn(pBdAddr);
    case 1:
        return switchOff();
    case 2:
        return send(kOpEnableDut, 0, nullptr);
    case 3:
    case 4:
        return debugMode(function == 3);
    case 5:
        return remoteName(pBdAddr);
    case 6:
        return send(kOpPcmLoopback, length, pParams);
    case 7:
        TEST_LOG(QJLOG_LEVEL_DEBUG, "Remote loopback parameter value = %d",
                 pParams != nullptr && length > 0 ? pParams[0] : 0);
        return send(kOpWriteLoopback, length, pParams);
    case 8:
        return flowSpecification(pBdAddr, length, pParams);
    case 9:
        return send(kOpVendorTest14, length, pParams);
    case 10:
        return send(kOpVendorTest51, length, pParams);
    case 11:
        return send(kOpReceiveTest, length, pParams);
    case 15:
    case 16:
        return sniff(function == 15, pBdAddr, length, pParams);
    case 17:
        TEST_LOG(QJLOG_LEVEL_DEBUG,
                 "Sending SET_EVENT_FILTER to allow all connections and accept the connection with role switch "
                 "disabled.");
        return send(kOpSetEventFilter, sizeof kAcceptAllFilter, kAcceptAllFilter);
    case 21:
    case 22:
        return channelClassification(function == 22, length, pParams);
    default:
        TEST_LOG(QJLOG_LEVEL_WARNING, "Unknown extended test mode value (%d)", static_cast<int>(function));
        return QJSTATUS_ERROR;
    }
}

void QJEXTTEST_InformFunc(const bdAddr* pBdAddr, uint8_t cmgrEvent)
{
    if (cmgrEvent != kCmgrLinkConnected || pBdAddr == nullptr || !t.active.load()) {
        return;
    }
    // Address bytes are kept least significant first and printed most significant first.
    const uint8_t* in = pBdAddr->addr;
    if (!t.acceptAnyDevice.load() && memcmp(in, t.testDevice.addr, sizeof t.testDevice.addr) != 0) {
        const uint8_t* test = t.testDevice.addr;
        TEST_LOG(QJLOG_LEVEL_DEBUG, "Connection not same as configured test device - not accepted as SCO test device");
        TEST_LOG(QJLOG_LEVEL_DEBUG, "Incoming device: %02X:%02X:%02X:%02X:%02X:%02X", in[5], in[4], in[3], in[2], in[1],
                 in[0]);
        TEST_LOG(QJLOG_LEVEL_DEBUG, "Test device: %02X:%02X:%02X:%02X:%02X:%02X", test[5], test[4], test[3], test[2],
                 test[1], test[0]);
        return;
    }
    const BD_ADDR kit = quenta::manager::kitAddr(*pBdAddr);
    QJOSAL_StackLocked stack;
    t.scoHandler.callback = eventHandler;
    BtRemoteDevice* remote = ME_FindRemoteDeviceP(&kit);
    const bool registered = remote != nullptr && SCO_RegisterHandler(remote, &t.scoHandler) == BT_STATUS_SUCCESS;
    // With any device allowed, the first admitted device stays the test device: later devices get
    // the handler so that their audio requests are refused.
    if (registered && !t.anyDeviceAdmitted) {
        t.testDevice = *pBdAddr;
        t.anyDeviceAdmitted = t.acceptAnyDevice.load();
    }
    stack.unlock();
    TEST_LOG(QJLOG_LEVEL_DEBUG, "Incoming test device connection: %02X:%02X:%02X:%02X:%02X:%02X", in[5], in[4], in[3],
             in[2], in[1], in[0]);
    if (registered) {
        TEST_LOG(QJLOG_LEVEL_DEBUG, "Device accepted as SCO test device - continue connecting SCO");
    } else {
        TEST_LOG(QJLOG_LEVEL_WARNING, "Error with finding remote device from stack!");
    }
}

Boolean QJEXTTEST_KeepConnectionFunc(const bdAddr* pBdAddr)
{
    if (t.keepConnection.load()) {
        return TRUE;
    }
    if (!t.active.load() || pBdAddr == nullptr) {
        return FALSE;
    }
    return memcmp(pBdAddr->addr, t.testDevice.addr, sizeof t.testDevice.addr) == 0 ? TRUE : FALSE;
}

void QJEXTTEST_InformVendorSpecificEvent(uint8_t length, const uint8_t* data)
{
    if (!t.vendorEventsEnabled.load() || length == 0 || data == nullptr) {
        TEST_LOG(QJLOG_LEVEL_DEBUG, "Vendor specific event ignored: no receive test running");
        return;
    }
    if (data[0] != kVendorEventRxTest) {
        TEST_LOG(QJLOG_LEVEL_DEBUG, "Received unexpected data during rx test");
        return;
    }
    TEST_LOG(QJLOG_LEVEL_DEBUG, "Received Vendor Specific VENDOR_SPECIFIC_BCM_EVENT_TYPE length=%d", length);
    QUENTA_ExtTestResult_t result{};
    result.kind = QUENTA_EXT_TEST_VENDOR_EVENT;
    result.vendorEventType = data[0];
    // The data is used only when the event has all of it.
    if (length == kVendorEventLength) {
        result.dataLength = sizeof result.data;
        memcpy(result.data, data + 1, sizeof result.data);
    } else {
        TEST_LOG(QJLOG_LEVEL_WARNING, "Unexpected length of message");
    }
    QJWORKER_GenerateEvent(QUENTA_EVENT_EXT_TEST_RESULT, QUENTA_FID_EXT_TEST, &result, sizeof result);
}

QJSTATUS_t QUENTA_ExtTest(uint32_t function, const bdAddr* pBdAddr, uint16_t length, const uint8_t* pParams)
{
    QJLOG_Log(QJLOG_LEVEL_INFO, 57, __FILE__, __func__, __LINE__, ">> QUENTA_ExtTest( * <params not printed> * )");
    if (!QJMGR_IsStateActive()) {
        QJLOG_Log(QJLOG_LEVEL_WARNING, 57, __FILE__, __func__, __LINE__,
                  "Function called when not QJMGR is active, return QJSTATUS_ERROR");
        return QJSTATUS_ERROR;
    }
    return QJEXTTEST_DoFunc(function, pBdAddr, length, pParams);
}

} // extern "C"
