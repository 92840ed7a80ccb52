// The local device: its name and its change, accessibility while idle and while connected, the
// Device ID record, and the local information read at start-up.

#include <stackkit/me.h>
#include <stackkit/osapi.h>
#include <stackkit/security.h>

#include <quenta/qjhwal.h>
#include <quenta/qjmgr.h>
#include <quenta/qjosal.h>
#include <quenta/qjosal_heap.h>
#include <quenta/qjutils.h>

#include "quenta/manager/qjmgr_modules.h"

#include <cstring>
#include <deque>

namespace quenta::manager {
namespace {

constexpr uint32_t kBusyLimitMs = 25000;
constexpr uint16_t kOpReadLocalVersion = 0x1001;
constexpr uint16_t kOpReadLocalExtFeatures = 0x1004;
// Command Complete parameters: commands, opcode, status, then the return values.
constexpr uint8_t kVersionAnswerLength = 12;
constexpr uint8_t kExtFeaturesAnswerLength = 14;

struct AccessRequest {
    uint8_t access;
    uint32_t firstBusy;
};

struct Device {
    bool namePending = false;
    uint32_t nameFid = 0;
    char* newName = nullptr;
    std::deque<AccessRequest> idle;
    std::deque<AccessRequest> active;
};

Device device;

// Under the manager lock.
void dropPendingName()
{
    if (device.newName != nullptr) {
        QJOSAL_Free(device.newName);
        device.newName = nullptr;
    }
    device.namePending = false;
}

void finishLocalInfo();

void readPage(uint8_t page)
{
    const uint8_t params[1] = {page};
    if (sendOwnCommand(kOpReadLocalExtFeatures, params, sizeof params, true) != BT_STATUS_PENDING) {
        MGR_LOG(QJLOG_LEVEL_WARNING, "Read Local Extended Features not sent");
        finishLocalInfo();
    }
}

// The start cannot reach ACTIVE: its event goes out and the start is taken down.
void localInfoFailed(const char* why)
{
    MGR_LOG(QJLOG_LEVEL_ERROR, "%s", why);
    stopStateTimer();
    {
        Locked locked;
        changeState(QJMGR_STATE_FAIL);
    }
    QUENTA_FunctionComplete_t record{};
    record.status = QJSTATUS_ERROR;
    failStart(QUENTA_EVENT_FUNCTION_COMPLETE, initFid(), &record, sizeof record);
}

void finishLocalInfo()
{
    QUENTA_LocalInfo_t& info = localInfo();
    if (info.hciVersion != info.lmpVersion) {
        MGR_LOG(QJLOG_LEVEL_WARNING, "Mismatch HCI (%d)/LMP (%d) version on chip", info.hciVersion, info.lmpVersion);
    }
    stopStateTimer();
    Locked locked;
    if (QJMGRINT_CurrentState() != QJMGR_STATE_INIT_LOCALINFO) {
        MGR_LOG(QJLOG_LEVEL_ERROR, "Unexpected HCI init, current state: %s", QJMGRINT_CurrentStateAsString());
        return;
    }
    changeState(QJMGR_STATE_ACTIVE);
    QUENTA_FunctionComplete_t record{};
    record.status = QJSTATUS_OK;
    raise(QUENTA_EVENT_FUNCTION_COMPLETE, initFid(), &record, sizeof record);
}

// One of the three link queries for the device's link; the value comes as an event.
QJSTATUS_t linkQuery(const bdAddr* address, uint16_t opcode, bool sync)
{
    if (!QJMGR_IsStateActive()) {
        return QJSTATUS_NOT_ALLOWED;
    }
    if (address == nullptr) {
        return QJSTATUS_INVALID_PARAMETER;
    }
    uint16_t handle = 0;
    {
        Locked locked;
        const Acl* acl = findAcl(*address);
        if (acl != nullptr && acl->remoteDevice != nullptr) {
            handle = acl->remoteDevice->hciHandle;
        }
    }
    if (handle == 0) {
        return QJSTATUS_NO_CONNECTION;
    }
    // The handle, and for the transmit power the current level (type 0).
    const uint8_t params[3] = {static_cast<uint8_t>(handle), static_cast<uint8_t>(handle >> 8), 0};
    const uint8_t length = opcode == kOpReadTxPower ? 3 : 2;
    return sendOwnCommand(opcode, params, length, !sync) == BT_STATUS_PENDING ? QJSTATUS_OK : QJSTATUS_ERROR;
}

std::deque<AccessRequest>& listOf(uint32_t code)
{
    return code == QJMGRINT_CMD_ACCESS_ACTIVE ? device.active : device.idle;
}

} // namespace

void resetDevice()
{
    dropPendingName();
    device.idle.clear();
    device.active.clear();
}

void localNameStep(void* param)
{
    const char* name = static_cast<const char*>(param);
    const size_t length = strlen(name);
    if (length == 0) {
        Locked locked;
        dropPendingName();
        return;
    }
    // The terminating zero goes with a name shorter than the field.
    const U8 sent = static_cast<U8>(length < kMaxNameBytes ? length + 1 : kMaxNameBytes);
    QJOSAL_StackLocked stack;
    const BtStatus status = ME_SetLocalDeviceName(reinterpret_cast<const U8*>(name), sent);
    stack.unlock();
    MGR_LOG(QJLOG_LEVEL_DEBUG, "Set device name: %s status: %d", name, status);
    if (status != BT_STATUS_SUCCESS) {
        Locked locked;
        dropPendingName();
    }
}

void accessStep(uint32_t code)
{
    const bool activeList = code == QJMGRINT_CMD_ACCESS_ACTIVE;
    const char* which = activeList ? "active" : "idle";
    Locked locked;
    std::deque<AccessRequest>& list = listOf(code);
    if (list.empty()) {
        MGR_LOG(QJLOG_LEVEL_WARNING, "No access %s change in list", which);
        return;
    }
    AccessRequest& first = list.front();
    QJOSAL_StackLocked stack;
    const BtStatus status = activeList ? ME_SetAccessibleModeC(first.access, nullptr)
                                       : ME_SetAccessibleModeNC(first.access, nullptr);
    stack.unlock();
    if (status == BT_STATUS_SUCCESS || status == BT_STATUS_PENDING) {
        MGR_LOG(QJLOG_LEVEL_DEBUG, "Access change %s success (%d)", which, status);
        list.pop_front();
        if (!list.empty()) {
            MGR_LOG(QJLOG_LEVEL_WARNING, "Running %s again", which);
            QJMGRINT_StartWorkerDelayed(code, kRetryMs);
        }
        return;
    }
    if (status == BT_STATUS_BUSY) {
        const uint32_t now = QJOSAL_Time();
        if (first.firstBusy == 0) {
            first.firstBusy = now;
        }
        if (now - first.firstBusy <= kBusyLimitMs) {
            MGR_LOG(QJLOG_LEVEL_WARNING, "Access change %s busy, try again later...", which);
            MGR_LOG(QJLOG_LEVEL_WARNING, "Running %s again", which);
            QJMGRINT_StartWorkerDelayed(code, kRetryMs);
            return;
        }
        MGR_LOG(QJLOG_LEVEL_WARNING, "Access change %s timeout (%d ms), flushing all!", which,
                static_cast<int>(kBusyLimitMs));
        list.clear();
        return;
    }
    MGR_LOG(QJLOG_LEVEL_WARNING, "Access change %s failed (%d), flushing all!", which, status);
    list.clear();
}

void handleDeviceEvent(const StackEvent& event)
{
    if (event.type == BTEVENT_ACCESSIBLE_CHANGE) {
        if (event.errCode != BEC_NO_ERROR) {
            MGR_LOG(QJLOG_LEVEL_ERROR, "Access change failed, HCI status 0x%02X; the mode stays %d", event.errCode,
                    event.accessMode);
        }
        MGR_LOG(QJLOG_LEVEL_DEBUG, "Access changed completed %d", event.accessMode);
        QUENTA_AccessChanged_t record{};
        record.mode = event.accessMode;
        raise(QUENTA_EVENT_ACCESS_CHANGED, QUENTA_FID_NONE, &record, sizeof record);
        return;
    }
    QUENTA_LocalNameChanged_t record{};
    uint32_t fid = 0;
    {
        Locked locked;
        if (!device.namePending) {
            return;
        }
        QUENTA_Settings& s = settings();
        if (event.errCode != BEC_NO_ERROR) {
            MGR_LOG(QJLOG_LEVEL_ERROR, "Local name change failed, HCI status 0x%02X", event.errCode);
            QJOSAL_Free(device.newName);
            record.result = 1;
        } else {
            if (s.localName != nullptr) {
                QJOSAL_Free(const_cast<char*>(s.localName));
            }
            s.localName = device.newName;
            record.result = 0;
        }
        device.newName = nullptr;
        device.namePending = false;
        fid = device.nameFid;
        record.name = s.localName;
    }
    raise(QUENTA_EVENT_LOCAL_NAME_CHANGED, fid, &record, sizeof record);
    MGR_LOG(QJLOG_LEVEL_INFO, "Local name changed completed, result: %d, value: %s", static_cast<int>(record.result),
            record.name != nullptr ? record.name : "");
}

void localInfoAnswer(const StackEvent& event)
{
    // The same commands sent by the application later are not part of the reading.
    if (QJMGRINT_CurrentState() != QJMGR_STATE_INIT_LOCALINFO) {
        return;
    }
    QUENTA_LocalInfo_t& info = localInfo();
    const bool completed = event.completingEvent == HCE_COMMAND_COMPLETE && event.errCode == BEC_NO_ERROR &&
                           event.resultLength >= 4 && event.result[3] == 0;
    const uint8_t* r = event.result;
    if (event.opcode == kOpReadLocalVersion) {
        // The answer must hold every byte the record takes from it.
        if (!completed || event.resultLength < kVersionAnswerLength) {
            localInfoFailed("Bad HCI response to Read Local Version Information");
            return;
        }
        info.hciVersion = r[4];
        info.hciRevision = QJUTILS_LoadLE16(r + 5);
        info.lmpVersion = r[7];
        info.manufacturer = QJUTILS_LoadLE16(r + 8);
        info.lmpSubversion = QJUTILS_LoadLE16(r + 10);
        readPage(1);
        return;
    }
    if (event.opcode == kOpReadLocalExtFeatures) {
        if (completed && event.resultLength >= kExtFeaturesAnswerLength && r[5] != 0 && r[4] == 1) {
            info.extendedFeaturePages = r[5];
            info.extendedFeatures = static_cast<uint8_t*>(QJOSAL_Malloc(8u * r[5]));
            if (info.extendedFeatures != nullptr) {
                memset(info.extendedFeatures, 0, 8u * r[5]);
                memcpy(info.extendedFeatures, r + 6, 8);
            }
        } else {
            info.extendedFeaturePages = 0;
        }
        finishLocalInfo();
    }
}

} // namespace quenta::manager

using namespace quenta;

extern "C" {

QJSTATUS_t QJMGRDEV_Init(void)
{
    manager::resetDevice();
    return QJSTATUS_OK;
}

QJSTATUS_t QJMGRDEV_SetLocalName(const char* name, uint32_t fid)
{
    using namespace quenta::manager;
    if (name == nullptr) {
        return QJSTATUS_INVALID_PARAMETER;
    }
    Locked locked;
    if (device.namePending) {
        MGR_LOG(QJLOG_LEVEL_WARNING, "Local name change already pending");
        return QJSTATUS_BUSY;
    }
    const size_t length = strnlen(name, kMaxNameBytes);
    auto* copy = static_cast<char*>(QJOSAL_Malloc(static_cast<uint32_t>(length + 1)));
    if (copy == nullptr) {
        return QJSTATUS_OS_ERROR;
    }
    memcpy(copy, name, length);
    copy[length] = '\0';
    device.namePending = true;
    device.nameFid = fid;
    device.newName = copy;
    QJMGRINT_StartWorkerWithParam(QJMGRINT_CMD_LOCAL_NAME, copy);
    return QJSTATUS_OK;
}

QJSTATUS_t QJMGRDEV_DiscoverableConnectable(uint32_t state, uint8_t access, const char* name)
{
    using namespace quenta::manager;
    Locked locked;
    if (!QJMGR_IsStateActive()) {
        return QJSTATUS_OK;
    }
    if (name != nullptr) {
        const QJSTATUS_t status = QJMGRDEV_SetLocalName(name, QUENTA_FID_DISCOVERABLE_CONNECTABLE);
        if (status != QJSTATUS_OK) {
            return status;
        }
    }
    if (state != 1 && state != 2) {
        return QJSTATUS_OK;
    }
    const uint32_t code = state == 2 ? QJMGRINT_CMD_ACCESS_ACTIVE : QJMGRINT_CMD_ACCESS_IDLE;
    std::deque<AccessRequest>& list = listOf(code);
    const bool wasEmpty = list.empty();
    list.push_back(AccessRequest{access, 0});
    if (wasEmpty) {
        QJMGRINT_StartWorker(code);
    }
    return QJSTATUS_OK;
}

QJSTATUS_t QJMGR_SetLocalName(const char* name)
{
    manager::Locked locked;
    if (!QJMGR_IsStateActive()) {
        return QJSTATUS_NOT_ALLOWED;
    }
    return QJMGRDEV_SetLocalName(name, QUENTA_FID_SET_LOCAL_NAME);
}

QJSTATUS_t QJMGR_DiscoverableConnectable(uint32_t state, uint8_t access, const char* name)
{
    if (!QJMGR_IsStateActive()) {
        return QJSTATUS_NOT_ALLOWED;
    }
    return QJMGRDEV_DiscoverableConnectable(state, access, name);
}

QJSTATUS_t QJMGR_Security(uint32_t option, const Boolean* value)
{
    using namespace quenta::manager;
    if (!QJMGR_IsStateActive()) {
        return QJSTATUS_NOT_ALLOWED;
    }
    if (value == nullptr) {
        return QJSTATUS_INVALID_PARAMETER;
    }
    QJOSAL_StackLocked stack;
    QJSTATUS_t status = QJSTATUS_OK;
    switch (option) {
    case 0:
        SEC_SetAuthRequirements(*value);
        break;
    case 1:
        SEC_SetBondingMode(*value ? 4 : 16);
        break;
    case 2:
        if (SEC_GetSecureConnectionMode() != 1) {
            status = QJSTATUS_NOT_SUPPORTED;
        } else {
            SEC_SetSecureConnRequirements(*value);
        }
        break;
    case 3:
        allowKeyReplaceOnPairing(*value != FALSE);
        break;
    default:
        status = QJSTATUS_INVALID_PARAMETER;
        break;
    }
    return status;
}

QJSTATUS_t QJMGR_RequestOOBData(void)
{
    if (!QJMGR_IsStateActive()) {
        return QJSTATUS_NOT_ALLOWED;
    }
    QJOSAL_StackLocked stack;
    BtStatus status = SEC_GetLocalOobExtData();
    if (status == BT_STATUS_NOT_SUPPORTED) {
        status = SEC_GetLocalOobData();
    }
    stack.unlock();
    return QJUTILS_ConvertBlueSdkStatus(status);
}

QJSTATUS_t QJMGR_SubmitOOBData(const bdAddr* address, const QUENTA_OobData_t* data, uint32_t value)
{
    using namespace quenta::manager;
    if (!QJMGR_IsStateActive()) {
        return QJSTATUS_NOT_ALLOWED;
    }
    if (address == nullptr || data == nullptr) {
        return QJSTATUS_INVALID_PARAMETER;
    }
    if (!data->p192Present && !data->p256Present) {
        MGR_LOG(QJLOG_LEVEL_WARNING, "P-192 OOB data and P-256 OOB data are not available.");
        return QJSTATUS_INVALID_PARAMETER;
    }
    BD_ADDR remote{};
    memcpy(remote.addr, address->addr, sizeof remote.addr);
    QJOSAL_StackLocked stack;
    BtStatus status = BT_STATUS_SUCCESS;
    const char* call = nullptr;
    if (SEC_GetSecureConnectionMode() == 1) {
        status = SEC_OobExtDataReceived(&remote, data->hashC192, data->randR192, data->hashC256, data->randR256, value);
        call = "SEC_OobExtDataReceived";
    } else if (data->p256Present) {
        stack.unlock();
        MGR_LOG(QJLOG_LEVEL_WARNING, "Secure connection is not supported but P-256 OOB data are available.");
        return QJSTATUS_NOT_SUPPORTED;
    } else {
        status = SEC_OobDataReceived(&remote, data->hashC192, data->randR192);
        call = "SEC_OobDataReceived";
    }
    stack.unlock();
    if (status != BT_STATUS_SUCCESS && status != BT_STATUS_PENDING) {
        MGR_LOG(QJLOG_LEVEL_WARNING, "%s returned %d", call, status);
    }
    return QJUTILS_ConvertBlueSdkStatus(status);
}

QJSTATUS_t QJMGR_GetTxPower(const bdAddr* address)
{
    return manager::linkQuery(address, manager::kOpReadTxPower, true);
}

QJSTATUS_t QJMGR_GetRSSI(const bdAddr* address)
{
    return manager::linkQuery(address, manager::kOpReadRssi, false);
}

QJSTATUS_t QJMGR_GetLinkQuality(const bdAddr* address)
{
    return manager::linkQuery(address, manager::kOpReadLinkQuality, false);
}

uint32_t QJMGR_Send_HCIcommand_for_EXT(uint16_t opcode, uint8_t, uint8_t length, const uint8_t* params)
{
    using namespace quenta::manager;
    const BtStatus status = sendOwnCommand(opcode, params, length, false);
    MGR_LOG(QJLOG_LEVEL_DEBUG, "QJMGR_Sedn_HCIcommand_for_EXT()status %d", status);
    return status;
}

QJSTATUS_t QJMGR_ReadLocalBdAddr(bdAddr* out)
{
    if (!QJMGR_IsStateActive()) {
        return QJSTATUS_NOT_ALLOWED;
    }
    if (out == nullptr) {
        return QJSTATUS_INVALID_PARAMETER;
    }
    BD_ADDR address{};
    QJOSAL_StackLocked stack;
    const BtStatus status = ME_ReadLocalBdAddr(&address);
    stack.unlock();
    if (status == BT_STATUS_SUCCESS) {
        memcpy(out->addr, address.addr, 6);
        out->addr[6] = 0x20;
    }
    return QJUTILS_ConvertBlueSdkStatus(status);
}

const QUENTA_LocalInfo_t* QJMGR_ReadLocalInfo(Boolean step, uint8_t page)
{
    using namespace quenta::manager;
    QUENTA_LocalInfo_t& info = localInfo();
    {
        // Refreshed for every caller: the API's thread and the manager worker may ask at once.
        Locked locked;
        info.customDataLength = QJHWAL_GetCustomControllerData(&info.customData);
        info.secureConnections = SEC_GetSecureConnectionMode() == 1 ? TRUE : FALSE;
    }
    if (!step || QJMGRINT_CurrentState() != QJMGR_STATE_INIT_LOCALINFO || page != 0) {
        return &info;
    }
    BD_ADDR address{};
    QJOSAL_StackLocked stack;
    if (ME_ReadLocalBdAddr(&address) != BT_STATUS_SUCCESS) {
        MGR_LOG(QJLOG_LEVEL_WARNING, "Failed to check local BD address");
    }
    memcpy(info.address.addr, address.addr, 6);
    info.address.addr[6] = 0x20;
    for (U8 i = 0; i < 8; ++i) {
        info.features[i] = ME_GetBtFeatures(i);
    }
    HciFlowParms flow{};
    if (ME_GetHciFlowParms(&flow) != BT_STATUS_SUCCESS) {
        MGR_LOG(QJLOG_LEVEL_WARNING, "Failed to check local buffer sizes");
    }
    stack.unlock();
    info.bufferInfo[0] = 60;
    info.bufferInfo[1] = flow.aclTxPacketLen;
    info.bufferInfo[2] = flow.aclTxPacketsLeft;
    info.bufferInfo[3] = flow.scoTxPacketLen;
    info.reserved630 = 630;
    info.classOfDevice = settings().cod;
    if (sendOwnCommand(kOpReadLocalVersion, nullptr, 0, true) != BT_STATUS_PENDING) {
        localInfoFailed("Read Local Version Information not sent");
    }
    return &info;
}

QJSTATUS_t QJMGRDEV_InitDID(void)
{
    using namespace quenta::manager;
    if (DID_Init() != BT_STATUS_SUCCESS) {
        return QJSTATUS_ERROR;
    }
    const QUENTA_Settings& s = settings();
    if ((s.vendorIdSource != 1 && s.vendorIdSource != 2) || s.vendorId == 0 || s.vendorId == 0xFFFF) {
        return QJSTATUS_OK;
    }
    DidRecord record{};
    record.specificationId = 0;
    record.vendorIdSource = s.vendorIdSource;
    record.vendorId = s.vendorId;
    record.productId = s.productId;
    record.version = s.version;
    record.primaryRecord = TRUE;
    record.languageBase = 0x656E;
    record.characterEncoding = 106;
    const auto copy = [](const char* text, U8* out, U8& length) {
        const size_t n = text != nullptr ? strlen(text) : 0;
        QJ_CHECK(kModule, n <= DEVID_MAX_SERV_DESC_LEN - 1, "length <= DEVID_MAX_SERV_DESC_LEN-1");
        const size_t used = n < DEVID_MAX_SERV_DESC_LEN - 1 ? n : DEVID_MAX_SERV_DESC_LEN - 1;
        if (used > 0) {
            memcpy(out, text, used);
        }
        out[used] = '\0';
        length = static_cast<U8>(used + 1);
    };
    copy(s.description, record.serviceDescription, record.serviceDescriptionLen);
    copy(s.documentationUrl, record.documentationUrl, record.documentationUrlLen);
    copy(s.clientExecUrl, record.clientExecutableUrl, record.clientExecutableUrlLen);
    record.numRecords = 1;
    return DID_RegisterRecords(&record) == BT_STATUS_SUCCESS ? QJSTATUS_OK : QJSTATUS_ERROR;
}

QJSTATUS_t QJMGRDEV_DeinitDID(void)
{
    DID_Deinit();
    return QJSTATUS_OK;
}

} // extern "C"
