// FoundDevice discovery for the application: one search at a time, with the page timeout and an
// optional class-of-device filter set in the controller, inquiry passes at a rising transmit power,
// the names of the found devices read between the passes or after them, the extended inquiry
// response of each result parsed, and the devices, names, search state and end reported as events
// 13 to 16. A device reported again is ignored once its own full result was raised.

#include <stackkit/me.h>
#include <stackkit/osapi.h>
#include <stackkit/remote.h>

#include <quenta/qjosal.h>
#include <quenta/qjtime.h>
#include <quenta/qjutils.h>

#include "quenta/manager/qjmgr_modules.h"
#include "quenta/manager/qjmgr_sdp_values.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace quenta::manager {
namespace {

constexpr uint32_t kInquiryTimerTag = 1;
constexpr uint32_t kExtInqTimerTag = 2;
// Extended Inquiry Response among the controller's LMP features.
constexpr U32 kFeatureExtInquiryResponse = 0x30;
constexpr uint8_t kExtInquiryResponseLength = 240;
// How long the local extended inquiry response waits after a request, and after a busy kit.
constexpr uint32_t kExtInqDelayMs = 200;
constexpr uint32_t kGeneralInquiryLap = 0x9E8B33;
constexpr uint32_t kInquiryUnitMs = 1280;
constexpr uint16_t kPageTimeoutSlots = 0x2580;
constexpr uint32_t kNameRequestMs = 7000; // the page timeout, 0x2580 slots of 0.625 ms, and 1000 ms
constexpr uint32_t kTxPowerStepMs = 200;
constexpr int8_t kNoTxPower = 0x7F;
constexpr int8_t kUnknownRssi = 0x7F;
constexpr uint16_t kOpWritePageTimeout = 0x0C18;
constexpr uint16_t kOpSetEventFilter = 0x0C05;
constexpr uint8_t kEirTxPower = 0x0A;
constexpr uint32_t kServiceNetworkFromUuid = 0x4000;
// The Bluetooth base UUID in the kit's (little-endian) order, without its first 32 bits.
constexpr uint8_t kBaseUuidLow[12] = {0xFB, 0x34, 0x9B, 0x5F, 0x80, 0x00, 0x00, 0x80, 0x00, 0x10, 0x00, 0x00};

struct FoundDevice {
    bdAddr addr{};
    bool nameDone = false;
    uint32_t cod = 0;
    int8_t rssi = kUnknownRssi;
    uint8_t psRepMode = 0;
    uint16_t clockOffset = 0;
    uint16_t lastStep = 0;
    uint8_t attempts = 0;
    bool resultSent = false;
};

struct Inquiry {
    bool active = false;
    bool ending = false;
    bool interleaved = false;
    bool newDeviceFound = false;
    QJSTATUS_t status = QJSTATUS_OK;
    uint32_t startTime = 0;
    uint16_t step = 0;
    uint8_t timeoutSec = 0;
    uint32_t inquiryStartTime = 0;
    uint32_t timeoutInquiryMs = 0;
    bool addressEvent = false;
    uint8_t maxNumberDevices = 0;
    uint8_t numFound = 0;
    uint8_t numNames = 0;
    uint8_t current = 0;
    int8_t txPowerStart = 0;
    int8_t txPowerStop = 0;
    int8_t txPowerNow = 0;
    int8_t txPowerUsed = kNoTxPower;
    uint32_t txPowerElapsed = 0;
    uint32_t txPowerSpan = 0;
    std::vector<FoundDevice> devices;
    bool stateEventSent = false;
    bool namePhaseStarted = false;
    QUENTA_InquiryExtSetting_t ext{};
};

struct Module {
    std::unique_ptr<Inquiry> inquiry;
    uint8_t timer = QJTIME_INVALID_ID;
    uint8_t extTimer = QJTIME_INVALID_ID;
    MeCommandToken token{};
    uint8_t params[8]{};
    BtRemoteNameToken nameToken{};
};

Module inq;

void hciCommandHandler(const BtEvent* event)
{
    StackEvent* copy = copyEvent(event);
    if (copy != nullptr) {
        QJMGRINT_StartWorkerWithParam(QJMGRINT_CMD_INQUIRY_EVENT, copy);
    }
}

void raiseState(uint16_t value)
{
    uint16_t record = value;
    raise(QUENTA_EVENT_INQUIRY_STATE, QUENTA_FID_INQUIRY_START, &record, sizeof record);
}

// Under the lock.
bool sendCommand(uint16_t opcode, const uint8_t* params, uint8_t length)
{
    inq.token = MeCommandToken{};
    inq.token.callback = hciCommandHandler;
    inq.token.in.opCode = opcode;
    inq.token.in.parmLen = length;
    memcpy(inq.params, params, length);
    inq.token.in.parms = inq.params;
    inq.token.in.event = HCE_COMMAND_COMPLETE;
    return ME_SendHciCommandSync(&inq.token) == BT_STATUS_PENDING;
}

bool writePageTimeout()
{
    const uint8_t params[2] = {static_cast<uint8_t>(kPageTimeoutSlots), static_cast<uint8_t>(kPageTimeoutSlots >> 8)};
    return sendCommand(kOpWritePageTimeout, params, sizeof params);
}

void complete()
{
    Inquiry& q = *inq.inquiry;
    QUENTA_InquiryComplete_t record{q.status, q.numFound, q.numNames};
    inq.inquiry.reset();
    raise(QUENTA_EVENT_INQUIRY_COMPLETE, QUENTA_FID_INQUIRY_START, &record, sizeof record);
}

// Under the lock.
void end()
{
    Inquiry& q = *inq.inquiry;
    if (q.ending) {
        return;
    }
    q.ending = true;
    q.active = false;
    MGR_LOG(QJLOG_LEVEL_DEBUG, "Inquiry stop");
    stopInquiryTimer();
    QJTIME_TimerStop(inq.timer);
    if (!q.namePhaseStarted && q.ext.stateEvents && q.stateEventSent) {
        q.stateEventSent = false;
        raiseState(0);
    }
    if (writePageTimeout()) {
        MGR_LOG(QJLOG_LEVEL_DEBUG, "Set page timeout request sent.");
    } else {
        MGR_LOG(QJLOG_LEVEL_WARNING, "Failed to set page timeout: %d", 1);
        complete();
    }
}

bool isDone(const Inquiry& q, const FoundDevice& d)
{
    return d.nameDone || (q.ext.nameSearchAttempts != 0 && d.attempts >= q.ext.nameSearchAttempts);
}

void nameStep(Inquiry& q)
{
    q.namePhaseStarted = true;
    size_t done = 0;
    int candidate = -1;
    for (size_t i = 0; i < q.devices.size(); ++i) {
        const FoundDevice& d = q.devices[i];
        if (isDone(q, d)) {
            ++done;
            continue;
        }
        if (q.ext.nameSearchSeq) {
            if (candidate < 0) {
                candidate = static_cast<int>(i);
            }
            continue;
        }
        if (d.lastStep == q.step) {
            continue;
        }
        const bool known = d.rssi != kUnknownRssi && d.rssi > -127;
        if (candidate < 0) {
            candidate = static_cast<int>(i);
        } else {
            const FoundDevice& best = q.devices[static_cast<size_t>(candidate)];
            const bool bestKnown = best.rssi != kUnknownRssi && best.rssi > -127;
            if (known && (!bestKnown || d.rssi > best.rssi)) {
                candidate = static_cast<int>(i);
            }
        }
    }
    if (done >= q.maxNumberDevices) {
        end();
        return;
    }
    if (candidate >= 0) {
        FoundDevice& d = q.devices[static_cast<size_t>(candidate)];
        q.current = static_cast<uint8_t>(candidate);
        inq.nameToken = BtRemoteNameToken{};
        inq.nameToken.callback = hciCommandHandler;
        inq.nameToken.bdAddr = kitAddr(d.addr);
        inq.nameToken.psRepMode = d.psRepMode;
        inq.nameToken.clockOffset = d.clockOffset;
        d.lastStep = q.step;
        ++d.attempts;
        MGR_LOG(QJLOG_LEVEL_DEBUG, "Do name search device %d (attempt %d)", candidate + 1, d.attempts);
        q.status = QJUTILS_ConvertBlueSdkStatus(ME_GetRemoteDeviceName(&inq.nameToken));
        if (q.status != QJSTATUS_OK) {
            end();
            return;
        }
        if (q.ext.stateEvents && q.stateEventSent) {
            q.stateEventSent = false;
            raiseState(0);
        }
        QJTIME_TimerStart(inq.timer, 0, kNameRequestMs, FALSE);
        return;
    }
    if (!q.interleaved || q.timeoutInquiryMs <= kInquiryUnitMs) {
        if (done == q.devices.size()) {
            end();
            return;
        }
        q.step = static_cast<uint16_t>(q.step + 2);
        MGR_LOG(QJLOG_LEVEL_DEBUG, "Inquiry start 5");
    } else {
        q.step = static_cast<uint16_t>(q.step + 1);
        MGR_LOG(QJLOG_LEVEL_DEBUG, "Inquiry start 4");
        q.newDeviceFound = false;
    }
    QJMGRINT_StartWorker(QJMGRINT_CMD_INQUIRY);
}

void inquiryPassStep(Inquiry& q)
{
    if (q.ext.stateEvents && !q.stateEventSent) {
        q.stateEventSent = true;
        raiseState(1);
    }
    if ((!q.interleaved || !q.newDeviceFound) && q.numFound < q.maxNumberDevices) {
        const uint32_t steps = q.timeoutInquiryMs / kInquiryUnitMs + 1;
        MGR_LOG(QJLOG_LEVEL_DEBUG, "Do actual inquiry (BT time steps: %d) (actual TX power: %d)",
                static_cast<int>(steps), q.txPowerNow);
        q.inquiryStartTime = QJOSAL_Time();
        q.txPowerUsed = q.txPowerNow;
        const BtStatus status = ME_Inquiry(kGeneralInquiryLap, static_cast<U8>(std::min<uint32_t>(steps, 0x30)), 0);
        if (status != BT_STATUS_PENDING) {
            q.status = QJUTILS_ConvertBlueSdkStatus(status);
            if (q.status == QJSTATUS_OK) {
                q.status = QJSTATUS_ERROR;
            }
            q.inquiryStartTime = 0;
            end();
            return;
        }
        QJTIME_TimerStart(inq.timer, 0, q.timeoutInquiryMs + 1000, FALSE);
        return;
    }
    q.step = static_cast<uint16_t>(q.step + 1);
    MGR_LOG(QJLOG_LEVEL_DEBUG, "Inquiry start 3");
    QJMGRINT_StartWorker(QJMGRINT_CMD_INQUIRY);
}

void endOfPass()
{
    Inquiry& q = *inq.inquiry;
    if (q.inquiryStartTime == 0) {
        return;
    }
    QJTIME_TimerStop(inq.timer);
    q.current = 0;
    const uint32_t used = QJOSAL_Time() - q.inquiryStartTime;
    q.timeoutInquiryMs = used >= q.timeoutInquiryMs ? 0 : q.timeoutInquiryMs - used;
    q.inquiryStartTime = 0;
    MGR_LOG(QJLOG_LEVEL_DEBUG, "Inquiry start 2");
    QJMGRINT_StartWorker(QJMGRINT_CMD_INQUIRY);
}

// Gives the controller the local extended inquiry response the kit builds; a kit still writing
// the last one is asked again a moment later.
void setExtInquiryResponse()
{
    if (!ME_CheckRadioFeature(kFeatureExtInquiryResponse)) {
        return;
    }
    const uint32_t state = QJMGRINT_CurrentState();
    if (state == QJMGR_STATE_DEINIT || state == QJMGR_STATE_FAIL) {
        MGR_LOG(QJLOG_LEVEL_WARNING,
                "Timer for setting extended inquiry resp fired, but now in deinit or fail state (%s)",
                QJMGRINT_DebugState2Str(state));
        return;
    }
    U8 data[kExtInquiryResponseLength] = {};
    const U8 length = ME_AutoCreateExtInquiryRsp(data, sizeof data);
    const BtStatus status = ME_SetExtInquiryRsp(1, data, length);
    MGR_LOG(QJLOG_LEVEL_DEBUG, "Set extended inquiry response (%d bytes), status: %d", length, status);
    if (status == BT_STATUS_BUSY) {
        QJTIME_TimerStart(inq.extTimer, 0, kExtInqDelayMs, FALSE);
    }
}

void inquiryTimer(uint32_t context, uint32_t)
{
    if (context == kExtInqTimerTag) {
        setExtInquiryResponse();
        return;
    }
    if (context != kInquiryTimerTag) {
        return;
    }
    bool inquiring = false;
    {
        Locked locked;
        if (!inq.inquiry) {
            return;
        }
        inquiring = inq.inquiry->step % 2 == 1;
    }
    if (inquiring) {
        MGR_LOG(QJLOG_LEVEL_DEBUG, "Cancel inquiry result: %d", ME_CancelInquiry());
    } else {
        MGR_LOG(QJLOG_LEVEL_DEBUG, "Cancel get remote device name result: %d",
                ME_CancelGetRemoteDeviceName(&inq.nameToken));
    }
    MGR_LOG(QJLOG_LEVEL_WARNING, "Inquiry timeout expired!");
}

// Appends one UUID data element (type, then the UUID big-endian) while it fits.
void appendUuid(QUENTA_InquiryResult_t& record, size_t& used, uint8_t type, const uint8_t* littleEndian, uint8_t size,
                size_t limit)
{
    if (used >= limit) {
        return;
    }
    record.uuids[used++] = type;
    for (uint8_t i = 0; i < size; ++i) {
        record.uuids[used++] = littleEndian[size - 1 - i];
    }
}

// Builds the full result of a device from its extended inquiry response; true when it holds a
// name or a service list.
bool buildResult(const BtInquiryResult& result, Inquiry& q, size_t index, QUENTA_InquiryResult_t& record)
{
    FoundDevice& d = q.devices[index];
    record = QUENTA_InquiryResult_t{};
    record.number = static_cast<uint32_t>(index + 1);
    record.addr = d.addr;
    record.cod = d.cod;
    record.rssi = d.rssi;
    record.txPower = kNoTxPower;
    bool found = false;
    if (ME_GetExtInqRemoteDeviceName(result.extInqResp, reinterpret_cast<U8*>(record.name), sizeof record.name) > 0) {
        found = true;
        if (!d.nameDone) {
            d.nameDone = true;
            ++q.numNames;
        }
    }
    uint8_t list[200];
    size_t used = 0;
    const uint8_t length16 = ME_GetExtInqServiceClassList(result.extInqResp, 2, list, sizeof list);
    for (uint8_t at = 0; at + 2 <= length16; at = static_cast<uint8_t>(at + 2)) {
        const uint16_t uuid = QJUTILS_LoadLE16(list + at);
        appendUuid(record, used, 0x19, list + at, 2, 236);
        record.services |= QJUTILS_ProfileToService(uuid);
        if (uuid == 0x1103) {
            record.services |= kServiceNetworkFromUuid;
        }
    }
    const uint8_t length32 = ME_GetExtInqServiceClassList(result.extInqResp, 4, list, sizeof list);
    for (uint8_t at = 0; at + 4 <= length32; at = static_cast<uint8_t>(at + 4)) {
        appendUuid(record, used, 0x1A, list + at, 4, 234);
        if (list[at + 2] == 0 && list[at + 3] == 0) {
            record.services |= QJUTILS_ProfileToService(QJUTILS_LoadLE16(list + at));
        }
    }
    const uint8_t length128 = ME_GetExtInqServiceClassList(result.extInqResp, 16, list, sizeof list);
    for (uint8_t at = 0; at + 16 <= length128; at = static_cast<uint8_t>(at + 16)) {
        appendUuid(record, used, 0x1C, list + at, 16, 222);
        if (memcmp(list + at, kSyncMlClientUuid, sizeof kSyncMlClientUuid) == 0) {
            record.services |= QJUTILS_ProfileToService(kProfileSyncMlClient);
        } else if (memcmp(list + at, kBaseUuidLow, sizeof kBaseUuidLow) == 0 && list[at + 14] == 0 &&
                   list[at + 15] == 0) {
            record.services |= QJUTILS_ProfileToService(QJUTILS_LoadLE16(list + at + 12));
        }
    }
    record.eirServices = length16 + length32 + length128 > 0 ? TRUE : FALSE;
    found = found || record.eirServices;
    uint8_t txPower = 0;
    if (ME_GetEirAdData(result.extInqResp, kEirTxPower, &txPower, 1) == 1) {
        record.txPower = static_cast<int8_t>(txPower);
    }
    return found;
}

void inquiryResult(const BtInquiryResult& result)
{
    Locked locked;
    if (!inq.inquiry || !inq.inquiry->active) {
        return;
    }
    Inquiry& q = *inq.inquiry;
    const bdAddr address = brEdr(result.bdAddr);
    size_t index = q.devices.size();
    for (size_t i = 0; i < q.devices.size(); ++i) {
        if (sameAddr(q.devices[i].addr, address)) {
            index = i;
        }
    }
    bool becameFull = false;
    if (index < q.devices.size()) {
        if (q.devices[index].resultSent) {
            MGR_LOG(QJLOG_LEVEL_DEBUG, "Duplicate device reported, mode: %d", result.inqMode);
            MGR_LOG(QJLOG_LEVEL_DEBUG, "Duplicate was  CoD: %08X FoundDevice: " ADDR_FMT " RSSI: %d",
                    result.classOfDevice, ADDR_ARGS(address), result.rssi);
            return;
        }
    } else if (q.numFound < q.maxNumberDevices) {
        MGR_LOG(QJLOG_LEVEL_DEBUG, "Insert inquiry result, mode: %d", result.inqMode);
        MGR_LOG(QJLOG_LEVEL_DEBUG, "Inquiry result CoD: %08X FoundDevice: " ADDR_FMT " RSSI: %d", result.classOfDevice,
                ADDR_ARGS(address), result.rssi);
        ++q.numFound;
        q.newDeviceFound = true;
        FoundDevice d;
        d.addr = address;
        d.cod = result.classOfDevice;
        d.rssi = result.rssi;
        d.psRepMode = result.psRepMode;
        d.clockOffset = result.clockOffset;
        q.devices.push_back(d);
        becameFull = q.numFound == q.maxNumberDevices;
        if (q.addressEvent) {
            QUENTA_InquiryAddress_t record{static_cast<uint32_t>(index + 1), address, d.cod, d.rssi};
            raise(QUENTA_EVENT_INQUIRY_ADDRESS, QUENTA_FID_INQUIRY_START, &record, sizeof record);
        }
    } else {
        MGR_LOG(QJLOG_LEVEL_DEBUG, "Max number of devices found: %d", q.maxNumberDevices);
        ME_CancelInquiry();
        return;
    }
    if (result.inqMode == 2) {
        QUENTA_InquiryResult_t record;
        if (buildResult(result, q, index, record)) {
            q.devices[index].resultSent = true;
            raise(QUENTA_EVENT_INQUIRY_RESULT, QUENTA_FID_INQUIRY_START, &record, sizeof record);
        }
    }
    if ((!q.devices[index].nameDone && q.interleaved) || becameFull) {
        MGR_LOG(QJLOG_LEVEL_DEBUG, "Cancel inquiry inquiry to search for name(s)");
        ME_CancelInquiry();
    }
}

void nameResult(const StackEvent& event)
{
    Inquiry& q = *inq.inquiry;
    if (!q.active || event.errCode != 0 || event.resultLength == 0 || q.current >= q.devices.size()) {
        return;
    }
    FoundDevice& d = q.devices[q.current];
    d.nameDone = true;
    ++q.numNames;
    QUENTA_InquiryResult_t record{};
    record.number = static_cast<uint32_t>(q.current + 1);
    record.addr = d.addr;
    record.cod = d.cod;
    memcpy(record.name, event.result, std::min<size_t>(event.resultLength, sizeof record.name - 1));
    record.rssi = d.rssi;
    record.txPower = kNoTxPower;
    d.resultSent = true;
    raise(QUENTA_EVENT_INQUIRY_RESULT, QUENTA_FID_INQUIRY_START, &record, sizeof record);
}

} // namespace

void inqInit()
{
    inq.inquiry.reset();
    inq.timer = QJTIME_TimerRegister(inquiryTimer, kInquiryTimerTag);
    QJ_CHECK(kModule, inq.timer != QJTIME_INVALID_ID, "QJTIME_INVALID_ID != timerInquiry");
    inq.extTimer = QJTIME_TimerRegister(inquiryTimer, kExtInqTimerTag);
    QJ_CHECK(kModule, inq.extTimer != QJTIME_INVALID_ID, "QJTIME_INVALID_ID != timerExtInq");
}

void inqDeInit()
{
    if (inq.timer != QJTIME_INVALID_ID) {
        QJTIME_TimerDeRegister(inq.timer);
        inq.timer = QJTIME_INVALID_ID;
    }
    if (inq.extTimer != QJTIME_INVALID_ID) {
        QJTIME_TimerDeRegister(inq.extTimer);
        inq.extTimer = QJTIME_INVALID_ID;
    }
    inq.inquiry.reset();
}

QJSTATUS_t inquiryStart(uint8_t timeoutSec, Boolean addressEvent, uint8_t maxNumberDevices, uint8_t timeoutInquirySec,
                        Boolean interleaved, int8_t txPowerStart, int8_t txPowerStop,
                        const QUENTA_InquiryExtSetting_t* ext)
{
    const auto powerOk = [](int8_t dBm) { return dBm >= -70 && dBm <= 20; };
    if (timeoutSec < 5 || timeoutInquirySec < 2 || maxNumberDevices == 0 || !powerOk(txPowerStart) ||
        !powerOk(txPowerStop) || txPowerStart > txPowerStop) {
        return QJSTATUS_INVALID_PARAMETER;
    }
    if (QJMGRINT_CurrentState() == QJMGR_STATE_HCI_FAILURE) {
        MGR_LOG(QJLOG_LEVEL_WARNING, "Attempting to start inquiry in a HCI Failure state");
        return QJSTATUS_NOT_ALLOWED;
    }
    Locked locked;
    if (!aclListEmpty()) {
        MGR_LOG(QJLOG_LEVEL_DEBUG, "Inquiry requested, ACL objects exists");
        for (Acl* acl = iterateAcl(nullptr); acl != nullptr; acl = iterateAcl(acl)) {
            if (acl->state == kLinkConnecting && acl->authHold) {
                MGR_LOG(QJLOG_LEVEL_DEBUG, "Found authentication ongoing, no ACL.");
            } else {
                MGR_LOG(QJLOG_LEVEL_WARNING,
                        "INQUIRY_PROTECTION is disabled, inquiring started while active connection exists");
            }
        }
    }
    if (inq.inquiry) {
        return QJSTATUS_BUSY;
    }
    inq.inquiry = std::make_unique<Inquiry>();
    Inquiry& q = *inq.inquiry;
    q.active = true;
    q.timeoutSec = timeoutSec;
    q.addressEvent = addressEvent != FALSE;
    q.maxNumberDevices = maxNumberDevices;
    q.interleaved = interleaved != FALSE;
    q.txPowerStart = txPowerStart;
    q.txPowerStop = txPowerStop;
    q.timeoutInquiryMs = timeoutInquirySec * 1000u;
    q.txPowerNow = txPowerStart;
    q.txPowerUsed = kNoTxPower;
    q.txPowerSpan = q.timeoutInquiryMs - 1000;
    if (ext != nullptr) {
        q.ext = *ext;
    }
    const BtStatus power = ME_SetInqTxPowerLevel(txPowerStart);
    if (power == BT_STATUS_SUCCESS || power == BT_STATUS_PENDING || power == BT_STATUS_BUSY) {
        MGR_LOG(QJLOG_LEVEL_DEBUG, "Inquiry, set next TX pwr %d", txPowerStart);
        if (txPowerStart < txPowerStop) {
            startInquiryTimer(kTxPowerStepMs);
        }
    } else {
        MGR_LOG(QJLOG_LEVEL_WARNING, "Chip does not support TX power setting for inquiry");
        q.txPowerNow = kNoTxPower;
    }
    q.startTime = QJOSAL_Time();
    locked.unlock();
    MGR_LOG(QJLOG_LEVEL_DEBUG, "Inquiry start 1");
    QJMGRINT_StartWorker(QJMGRINT_CMD_INQUIRY);
    return QJSTATUS_OK;
}

QJSTATUS_t inquiryStop()
{
    Locked locked;
    if (!inq.inquiry) {
        return QJSTATUS_NO_ACTION;
    }
    Inquiry& q = *inq.inquiry;
    if (!q.active) {
        return QJSTATUS_OK;
    }
    q.active = false;
    q.ext.stateEvents = FALSE;
    const uint16_t step = q.step;
    locked.unlock();
    if (step == 0) {
        return QJSTATUS_OK;
    }
    if (step % 2 == 0) {
        const BtStatus status = ME_CancelGetRemoteDeviceName(&inq.nameToken);
        MGR_LOG(QJLOG_LEVEL_DEBUG, "Cancel get remote device name result: %d", status);
        if (status == BT_STATUS_PENDING || status == BT_STATUS_SUCCESS) {
            MGR_LOG(QJLOG_LEVEL_DEBUG, "Remote name request aborted");
            QJTIME_TimerStop(inq.timer);
            QJMGRINT_StartWorker(QJMGRINT_CMD_INQUIRY);
        }
        return QJSTATUS_OK;
    }
    const BtStatus status = ME_CancelInquiry();
    MGR_LOG(QJLOG_LEVEL_DEBUG, "Cancel inquiry result: %d", status);
    if (status == BT_STATUS_PENDING || status == BT_STATUS_SUCCESS) {
        MGR_LOG(QJLOG_LEVEL_DEBUG, "Inquiry aborted");
        Locked locked;
        if (inq.inquiry) {
            endOfPass();
        }
    }
    return QJSTATUS_OK;
}

bool inquiryActive()
{
    Locked locked;
    return inq.inquiry != nullptr;
}

void inquiryBegin()
{
    Locked locked;
    if (!inq.inquiry || inq.inquiry->ending) {
        return;
    }
    Inquiry& q = *inq.inquiry;
    const uint32_t now = QJOSAL_Time();
    const uint32_t total = q.timeoutSec * 1000u;
    if (now - q.startTime >= total) {
        q.active = false;
        MGR_LOG(QJLOG_LEVEL_DEBUG, "Total time is out, started (ms): %d, now (ms) %d, timeout (sec): %d",
                static_cast<int>(q.startTime), static_cast<int>(now), q.timeoutSec);
    } else {
        MGR_LOG(QJLOG_LEVEL_DEBUG, "Time left of inquiry/name search (ms): %d",
                static_cast<int>(q.startTime + total - now));
    }
    if (!q.active) {
        end();
        return;
    }
    if (q.step % 2 == 1 && q.timeoutInquiryMs <= kInquiryUnitMs) {
        MGR_LOG(QJLOG_LEVEL_WARNING, "Too short time to start inquiry, changing step.");
        ++q.step;
    }
    MGR_LOG(QJLOG_LEVEL_DEBUG, "Inquiry step %d", q.step);
    if (q.step == 0) {
        if (!writePageTimeout()) {
            MGR_LOG(QJLOG_LEVEL_WARNING, "Failed to send HCI command for page timeout inquiry: %u", 1u);
            end();
        }
        return;
    }
    if (q.step % 2 == 1) {
        inquiryPassStep(q);
    } else {
        nameStep(q);
    }
}

void inquiryStep()
{
    Locked locked;
    if (!inq.inquiry || inq.inquiry->inquiryStartTime == 0 || inq.inquiry->txPowerNow == kNoTxPower) {
        return;
    }
    Inquiry& q = *inq.inquiry;
    q.txPowerElapsed += kTxPowerStepMs;
    const uint32_t percent = q.txPowerSpan == 0 ? 0 : std::min<uint32_t>(q.txPowerElapsed * 100 / q.txPowerSpan, 100);
    const int level = q.txPowerStart + (q.txPowerStop - q.txPowerStart) * static_cast<int>(percent) / 100;
    if (level - q.txPowerNow >= 2) {
        q.txPowerNow = static_cast<int8_t>(level);
        MGR_LOG(QJLOG_LEVEL_DEBUG, "Inquiry, set next TX pwr %d", level);
        ME_SetInqTxPowerLevel(static_cast<S8>(level));
    }
}

void handleInqGlobalEvent(const StackEvent& event)
{
    switch (event.type) {
    case BTEVENT_INQUIRY_RESULT:
        inquiryResult(event.inquiry);
        break;
    case BTEVENT_INQUIRY_COMPLETE:
    case BTEVENT_INQUIRY_CANCELED: {
        Locked locked;
        if (inq.inquiry) {
            endOfPass();
        }
        break;
    }
    case BTEVENT_UPDATE_EIR_REQ:
        MGR_LOG(QJLOG_LEVEL_DEBUG, "BTEVENT_UPDATE_EIR_REQ");
        if (QJMGRINT_CurrentState() == QJMGR_STATE_DEINIT) {
            MGR_LOG(QJLOG_LEVEL_DEBUG, "Received BTEVENT_UPDATE_EIR_REQ in QJMGR_STATE_DEINIT state, skipping...");
            break;
        }
        // Requests close together make one response.
        QJTIME_TimerStart(inq.extTimer, 0, kExtInqDelayMs, FALSE);
        break;
    default:
        break;
    }
}

void handleInquiryEvent(const StackEvent& event)
{
    Locked locked;
    if (!inq.inquiry) {
        MGR_LOG(QJLOG_LEVEL_INFO, "Inquiry event (type 0x%x) received but no inquiry ongoing ", event.type);
        return;
    }
    Inquiry& q = *inq.inquiry;
    if (event.type == BTEVENT_NAME_RESULT) {
        MGR_LOG(QJLOG_LEVEL_DEBUG, "Inquiry name result: %d", event.errCode);
        nameResult(event);
        QJTIME_TimerStop(inq.timer);
        MGR_LOG(QJLOG_LEVEL_DEBUG, "Inquiry start 6");
        QJMGRINT_StartWorker(QJMGRINT_CMD_INQUIRY);
        return;
    }
    if (event.type != BTEVENT_COMMAND_COMPLETE) {
        return;
    }
    MGR_LOG(QJLOG_LEVEL_DEBUG, "BT command complete for inquiry, result: %d", event.errCode);
    const bool answered = event.completingEvent == HCE_COMMAND_COMPLETE && event.errCode == 0 &&
                          event.resultLength >= 4 && event.result[3] == 0;
    if (!answered) {
        // The inquiry cannot go on as asked: it ends failed, putting the controller's settings back
        // unless it was already doing so.
        MGR_LOG(QJLOG_LEVEL_ERROR, "Inquiry HCI command 0x%04X failed: bad or failed HCI response", event.opcode);
        q.status = QJSTATUS_ERROR;
        if (q.ending) {
            complete();
        } else {
            end();
        }
        return;
    }
    if (event.opcode == kOpWritePageTimeout) {
        MGR_LOG(QJLOG_LEVEL_DEBUG, "Page timeout set for inquiry");
        bool sent = false;
        if (q.ext.useCodFilter && q.active) {
            MGR_LOG(QJLOG_LEVEL_DEBUG, "Setting CoD filter");
            const uint32_t cod = q.ext.codFilter;
            const uint32_t mask = q.ext.codFilterDontCare;
            const uint8_t params[8] = {1,
                                       1,
                                       static_cast<uint8_t>(cod),
                                       static_cast<uint8_t>(cod >> 8),
                                       static_cast<uint8_t>(cod >> 16),
                                       static_cast<uint8_t>(mask),
                                       static_cast<uint8_t>(mask >> 8),
                                       static_cast<uint8_t>(mask >> 16)};
            sent = sendCommand(kOpSetEventFilter, params, sizeof params);
        } else {
            MGR_LOG(QJLOG_LEVEL_DEBUG, "Resetting CoD filter");
            const uint8_t params[2] = {1, 0};
            sent = sendCommand(kOpSetEventFilter, params, sizeof params);
        }
        if (!sent) {
            MGR_LOG(QJLOG_LEVEL_WARNING, "Failed to send HCI command for set event filter: %u", 1u);
            if (q.ending) {
                complete();
            } else {
                q.active = false;
                QJMGRINT_StartWorker(QJMGRINT_CMD_INQUIRY);
            }
        }
        return;
    }
    if (event.opcode == kOpSetEventFilter) {
        MGR_LOG(QJLOG_LEVEL_DEBUG, "CoD filter set/reset, continue inquiry");
        if (q.ending) {
            complete();
        } else if (q.step == 0) {
            q.step = 1;
            QJMGRINT_StartWorker(QJMGRINT_CMD_INQUIRY);
        } else if (!q.active) {
            QJMGRINT_StartWorker(QJMGRINT_CMD_INQUIRY);
        }
    }
}

void inquiryHciError()
{
    Locked locked;
    if (!inq.inquiry) {
        return;
    }
    MGR_LOG(QJLOG_LEVEL_INFO, "Stopping inquiry upon BTEVENT_HCI_FATAL_ERROR");
    QJTIME_TimerStop(inq.timer);
    inq.inquiry->status = QJSTATUS_ERROR;
    complete();
}

} // namespace quenta::manager

using namespace quenta;

extern "C" {

QJSTATUS_t QJMGR_InquiryStart(uint8_t timeoutSec, Boolean addressEvent, uint8_t maxNumberDevices,
                              uint8_t timeoutInquirySec, Boolean interleaved, int8_t txPowerStart, int8_t txPowerStop,
                              const QUENTA_InquiryExtSetting_t* pExtSetting)
{
    if (!QJMGR_IsStateActive()) {
        return QJSTATUS_NOT_ALLOWED;
    }
    return manager::inquiryStart(timeoutSec, addressEvent, maxNumberDevices, timeoutInquirySec, interleaved,
                                 txPowerStart, txPowerStop, pExtSetting);
}

QJSTATUS_t QJMGR_InquiryStop(void)
{
    if (!QJMGR_IsStateActive()) {
        return QJSTATUS_NOT_ALLOWED;
    }
    return manager::inquiryStop();
}

} // extern "C"
