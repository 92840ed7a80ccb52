// The manager's side of the stack kit's callbacks and of the application callback. A kit
// callback only copies what it was given and hands the copy to the manager worker, which
// dispatches it; every event for the application passes the consumer on the event lane.

#include <stackkit/me.h>
#include <stackkit/remote.h>

#include <quenta/qjdb.h>

#include <quenta/qjmgr.h>
#include <quenta/qjosal_heap.h>
#include <quenta/qjtime.h>
#include <quenta/qjcallmgr.h>
#include <quenta/quenta_exttest.h>

#include "quenta/manager/qjmgr_modules.h"
#include "quenta/runtime/qjfree.h"
#include "quenta/service/qjservice_modules.h"

#include <cstring>

namespace quenta::manager {
namespace {

void copyRemote(const BtRemoteInfo& info, StackEvent& copy)
{
    copy.addr = brEdr(info.bdAddr);
    copy.remDev = info.remDev;
    copy.numeric = info.numeric;
    copy.keyReplace = info.keyReplace != FALSE;
    copy.mode = info.mode;
    copy.interval = info.interval;
    copy.role = info.role;
    copy.lstSlots = info.lstSlots;
    copy.encryptMode = info.encryptMode;
    copy.keySize = info.keySize;
    copy.keyType = info.keyType;
    memcpy(copy.features, info.features, sizeof copy.features);
    if (info.name != nullptr && info.nameLen > 0) {
        copy.resultLength = info.nameLen < sizeof copy.result ? info.nameLen : sizeof copy.result - 1;
        memcpy(copy.result, info.name, copy.resultLength);
    }
    copy.token = info.token;
    copy.serviceId.id = info.serviceInstance;
    copy.serviceId.service = info.service;
}

StackEvent* allocateCopy()
{
    auto* copy = static_cast<StackEvent*>(QJOSAL_Malloc(sizeof(StackEvent)));
    if (!QJ_CHECK(kModule, copy != nullptr, "pParam")) {
        return nullptr;
    }
    memset(copy, 0, sizeof *copy);
    return copy;
}

void localOobData(const StackEvent& event)
{
    if (event.errCode != BEC_NO_ERROR) {
        MGR_LOG(QJLOG_LEVEL_ERROR, "Reading the local out-of-band data failed, HCI status 0x%02X", event.errCode);
        raise(QUENTA_EVENT_OOB_DATA, QUENTA_FID_REQUEST_OOB_DATA, nullptr, 0);
        return;
    }
    OobData values{};
    memcpy(&values, event.result, sizeof values);
    QUENTA_OobData_t record{};
    record.p192Present = TRUE;
    memcpy(record.hashC192, values.hashC192, 16);
    memcpy(record.randR192, values.randR192, 16);
    if (event.type == BTEVENT_LOCAL_OOB_EXT_DATA) {
        record.p256Present = TRUE;
        memcpy(record.hashC256, values.hashC256, 16);
        memcpy(record.randR256, values.randR256, 16);
    }
    raise(QUENTA_EVENT_OOB_DATA, QUENTA_FID_REQUEST_OOB_DATA, &record, sizeof record);
}

void hciLifeCycle(const StackEvent& event)
{
    switch (event.type) {
    case BTEVENT_HCI_INIT_ERROR:
        MGR_LOG(QJLOG_LEVEL_WARNING, "BTEVENT_HCI_INIT_ERROR");
        // The transport failed while the radio started (a command unanswered, a hung-up line):
        // the start cannot finish, and says so now rather than at its time-out.
        failStartUnderWay("Transport failure during initialization");
        break;
    case BTEVENT_HCI_INITIALIZED: {
        MGR_LOG(QJLOG_LEVEL_DEBUG, "HCI init OK");
        setRadioState(kRadioUp);
        const uint32_t state = QJMGRINT_CurrentState();
        if (state > QJMGR_STATE_INIT_BTSETTINGS) {
            MGR_LOG(QJLOG_LEVEL_WARNING, "Unexpected BTEVENT_HCI_INITIALIZED, current state: %s",
                    QJMGRINT_DebugState2Str(state));
            raise(QUENTA_EVENT_STACK_FAILURE, QUENTA_FID_NONE, nullptr, 0);
        }
        Locked locked;
        if (QJMGRINT_CurrentState() == QJMGR_STATE_INIT_CORE || QJMGRINT_CurrentState() == QJMGR_STATE_INIT_BTSETTINGS) {
            QJMGRINT_StartWorker(QJMGRINT_CMD_STATE_MACHINE);
        }
        break;
    }
    case BTEVENT_HCI_FATAL_ERROR:
        MGR_LOG(QJLOG_LEVEL_WARNING, "BTEVENT_HCI_FATAL_ERROR, error code: %s",
                event.errCode == 5 ? "command timeout" : "transport error");
        raise(QUENTA_EVENT_STACK_FAILURE, QUENTA_FID_NONE, nullptr, 0);
        changeState(QJMGR_STATE_HCI_FAILURE);
        inquiryHciError();
        QJMGRSDP_HandleHCIError();
        break;
    case BTEVENT_HCI_DEINITIALIZED:
        setRadioState(kRadioDown);
        if (QJMGRINT_CurrentState() == QJMGR_STATE_DEINIT) {
            MGR_LOG(QJLOG_LEVEL_DEBUG, "HCI DEINIT OK");
        } else {
            MGR_LOG(QJLOG_LEVEL_WARNING, "DEINIT in incorrect state!");
        }
        break;
    default:
        break;
    }
}

void encryptionChange(const StackEvent& event)
{
    if (event.encryptMode != 0 && event.encryptMode != 3) {
        MGR_LOG(QJLOG_LEVEL_DEBUG, "Encryption key size for device %x:%x:%x:%x:%x:%x : %d", event.addr.addr[5],
                event.addr.addr[4], event.addr.addr[3], event.addr.addr[2], event.addr.addr[1], event.addr.addr[0],
                event.keySize);
        const char* refusal = nullptr;
        if (event.keySize < 7) {
            refusal = "Invalid key size! connection not allowed!";
        } else if (!encryptionValid(event.keyType, event.encryptMode)) {
            refusal = "Link-key type is not in line with encryption-mode!";
        } else if (!db::coreRecordExists(&event.addr)) {
            MGR_LOG(QJLOG_LEVEL_WARNING, "Could not find BT-CORE database record");
        }
        if (refusal != nullptr) {
            MGR_LOG(QJLOG_LEVEL_ERROR, "%s", refusal);
            Locked locked;
            if (Acl* acl = findAcl(event.addr)) {
                forceDisconnectAcl(*acl, kReasonUserTerminated);
            } else {
                MGR_LOG(QJLOG_LEVEL_WARNING, "Could not find ACL");
            }
            return;
        }
    }
    if (event.encryptMode == 3) {
        return;
    }
    bool changed = false;
    {
        Locked locked;
        Acl* acl = findAcl(event.addr);
        if (acl != nullptr && acl->encryptMode != event.encryptMode) {
            acl->encryptMode = event.encryptMode;
            changed = true;
        }
    }
    if (changed) {
        QUENTA_EncryptionChanged_t record{};
        record.addr = event.addr;
        record.encrypted = event.encryptMode == 1 || event.encryptMode == 2 ? TRUE : FALSE;
        raise(QUENTA_EVENT_ENCRYPTION_CHANGED, QUENTA_FID_NONE, &record, sizeof record);
    }
}

void remoteFeatures(const StackEvent& event)
{
    QUENTA_RemoteFeatures_t record{};
    record.addr = event.addr;
    if (event.type == BTEVENT_REMOTE_FEATURES) {
        // A device with extended features reports them all together with the next page.
        if ((event.features[7] & 0x80) != 0) {
            return;
        }
        memcpy(record.features, event.features, sizeof record.features);
    } else {
        BD_ADDR kit = kitAddr(event.addr);
        const BtRemoteDevice* remote = ME_FindRemoteDeviceP(&kit);
        if (remote == nullptr) {
            return;
        }
        memcpy(record.features, remote->remoteFeatures, sizeof record.features);
        memcpy(record.extFeatures, event.features, sizeof record.extFeatures);
        record.sspSupported = (record.features[6] & 0x18) == 0x18 && (record.features[7] & 0x80) != 0 &&
                                      (record.extFeatures[0] & 0x01) != 0
                                  ? TRUE
                                  : FALSE;
    }
    raise(QUENTA_EVENT_REMOTE_FEATURES, QUENTA_FID_NONE, &record, sizeof record);
}

// Read Transmit Power Level, Read RSSI and Read Link Quality: commands, opcode, status, handle,
// value.
constexpr uint8_t kLinkValueAnswerLength = 7;

void linkValueAnswer(const StackEvent& event, uint32_t appEvent)
{
    if (event.resultLength != kLinkValueAnswerLength || event.completingEvent != HCE_COMMAND_COMPLETE) {
        MGR_LOG(QJLOG_LEVEL_ERROR, "Bad HCI response");
        return;
    }
    if (event.result[3] != 0) {
        MGR_LOG(QJLOG_LEVEL_ERROR, "HCI command failed");
        return;
    }
    QUENTA_LinkValue_t record{};
    {
        Locked locked;
        const bdAddr* address = findAddrFromHandle(QJUTILS_LoadLE16(event.result + 4));
        if (address == nullptr) {
            MGR_LOG(QJLOG_LEVEL_WARNING, "Could not find ACL");
            return;
        }
        record.addr = *address;
    }
    record.value = event.result[6];
    raise(appEvent, QUENTA_FID_NONE, &record, sizeof record);
}

// An update of an instance that is disconnecting is dropped unless it is one the application
// still needs: a media stream, connection or browsing state, or the call service's end of voice
// recognition.
bool updateOfDisconnectingFiltered(const void* param)
{
    if (param == nullptr) {
        return false;
    }
    const QUENTA_ServiceId id = *static_cast<const QUENTA_ServiceId*>(param);
    const ServiceRecord* r = serviceFindById(id);
    if (r == nullptr || r->state != kServiceDisconnecting) {
        return false;
    }
    const auto* words = static_cast<const uint8_t*>(param);
    uint32_t word12 = 0;
    uint32_t word16 = 0;
    memcpy(&word12, words + 12, sizeof word12);
    memcpy(&word16, words + 16, sizeof word16);
    if (id.service == QUENTA_SERVICE_MEDIA_AUDIO || id.service == QUENTA_SERVICE_MEDIA_AUDIO_STREAMER) {
        return !(word12 == 2 || word12 == 9 || word12 == 11 || word12 == 73 || word12 == 75);
    }
    if (id.service == QUENTA_SERVICE_CALL) {
        return word16 != 7;
    }
    return true;
}

void logDelivery(uint32_t event, const void* param)
{
    if (param == nullptr) {
        return;
    }
    switch (event) {
    case QUENTA_EVENT_CONNECTED: {
        const auto* a = static_cast<const bdAddr*>(param);
        MGR_LOG(QJLOG_LEVEL_DEBUG, "App_cb -> QUENTA_EVENT_CONNECTED, addr: " ADDR_FMT, ADDR_ARGS(*a));
        break;
    }
    case QUENTA_EVENT_DISCONNECTED: {
        const auto* d = static_cast<const QUENTA_Disconnected_t*>(param);
        MGR_LOG(QJLOG_LEVEL_DEBUG, "App_cb -> QUENTA_EVENT_DISCONNECTED, addr: " ADDR_FMT ", reason: 0x%02X",
                ADDR_ARGS(d->addr), d->reason);
        break;
    }
    case QUENTA_EVENT_SERVICE_CONNECTED: {
        const auto* id = static_cast<const QUENTA_ServiceId*>(param);
        MGR_LOG(QJLOG_LEVEL_DEBUG, "App_cb -> QUENTA_EVENT_SERVICE_CONNECTED, service: %s, id: %d",
                QUENTAUTILS_QuentaService2String(id->service), id->id);
        break;
    }
    case QUENTA_EVENT_SERVICE_DISCONNECTED: {
        const auto* d = static_cast<const QUENTA_ServiceDisconnected_t*>(param);
        MGR_LOG(QJLOG_LEVEL_DEBUG, "App_cb -> QUENTA_EVENT_SERVICE_DISCONNECTED, service: %s, id: %d addr: " ADDR_FMT,
                QUENTAUTILS_QuentaService2String(d->id.service), d->id.id, ADDR_ARGS(d->addr));
        break;
    }
    default:
        break;
    }
}

// Audio that came up for a call service is enabled through the call module.
void enableCallAudio(const QUENTA_ServiceId& id)
{
    bool call = false;
    {
        Locked locked;
        const ServiceRecord* r = serviceFindById(id);
        call = r != nullptr && r->serviceId.service == QUENTA_SERVICE_CALL;
    }
    if (!call) {
        MGR_LOG(QJLOG_LEVEL_DEBUG, "SCO audio connected for non call service");
    } else if (QJCALL_EnableAudio(id.id) != QJSTATUS_OK) {
        MGR_LOG(QJLOG_LEVEL_WARNING, "Failed to enable call audio");
    }
}

} // namespace

StackEvent* copyEvent(const BtEvent* event)
{
    StackEvent* copy = allocateCopy();
    if (copy == nullptr) {
        return nullptr;
    }
    copy->type = event->eType;
    copy->errCode = event->errCode;
    switch (event->eType) {
    case BTEVENT_ACCESSIBLE_CHANGE:
        copy->accessMode = event->p.aMode;
        break;
    case BTEVENT_LOCAL_OOB_DATA:
    case BTEVENT_LOCAL_OOB_EXT_DATA:
        if (event->p.oob != nullptr) {
            static_assert(sizeof(OobData) <= sizeof copy->result, "the values fit the copy");
            memcpy(copy->result, event->p.oob, sizeof(OobData));
            copy->resultLength = sizeof(OobData);
        }
        break;
    case BTEVENT_INQUIRY_RESULT:
        if (event->p.inqResult != nullptr) {
            copy->inquiry = *event->p.inqResult;
            copy->addr = brEdr(event->p.inqResult->bdAddr);
        }
        break;
    case BTEVENT_COMMAND_COMPLETE:
        if (event->p.meToken != nullptr) {
            const MeCommandToken* token = event->p.meToken;
            copy->token = token;
            copy->ownCommand = isOwnCommand(token);
            copy->opcode = token->in.opCode;
            copy->completingEvent = token->out.event;
            copy->resultLength = token->out.parmLen;
            if (token->out.parms != nullptr && token->out.parmLen > 0) {
                memcpy(copy->result, token->out.parms, token->out.parmLen);
            }
        }
        break;
    case BTEVENT_HCI_VENDOR_EVENT:
        if (event->p.vendor.data != nullptr) {
            memcpy(copy->result, event->p.vendor.data, event->p.vendor.len);
            copy->resultLength = event->p.vendor.len;
        }
        break;
    default:
        // Every other event the kit reports concerns a remote device.
        if (event->p.remote != nullptr && event->eType != BTEVENT_HCI_INIT_ERROR &&
            event->eType != BTEVENT_HCI_INITIALIZED && event->eType != BTEVENT_HCI_FATAL_ERROR &&
            event->eType != BTEVENT_HCI_DEINITIALIZED && event->eType != BTEVENT_LOCAL_NAME_CHANGE &&
            event->eType != BTEVENT_INQUIRY_COMPLETE && event->eType != BTEVENT_INQUIRY_CANCELED) {
            copyRemote(*event->p.remote, *copy);
        }
        break;
    }
    return copy;
}

void stackGlobalHandler(const BtEvent* event)
{
    if (event->eType == BTEVENT_HCI_DEINITIALIZED) {
        MGR_LOG(QJLOG_LEVEL_DEBUG, "Set DB as deinitializing");
        QJDB_SetDeinitializing();
    }
    StackEvent* copy = copyEvent(event);
    if (copy != nullptr) {
        QJMGRINT_StartWorkerWithParam(QJMGRINT_CMD_STACK_EVENT, copy);
    }
}

void stackCommandHandler(const BtEvent* event)
{
    StackEvent* copy = copyEvent(event);
    if (event->p.meToken != nullptr && isOwnCommand(event->p.meToken)) {
        ownCommandEnded();
    }
    if (copy != nullptr) {
        QJMGRINT_StartWorkerWithParam(QJMGRINT_CMD_COMMAND_EVENT, copy);
    }
}

void globalCmgrHandler(CmgrHandler* handler, U8 event, BtStatus status)
{
    if (!QJMGRINT_IsQjmgrStateValid()) {
        MGR_LOG(QJLOG_LEVEL_WARNING, "Ignore stack event in qjmgr state %s", QJMGRINT_CurrentStateAsString());
        return;
    }
    // Phone data is checked, never asserted: an event without its device is dropped.
    if (handler == nullptr || (event >= CMEVENT_DATA_LINK_CON_CNF && event <= CMEVENT_DATA_LINK_DIS &&
                               handler->remDev == nullptr)) {
        MGR_LOG(QJLOG_LEVEL_WARNING, "Link event %d without a remote device dropped", event);
        return;
    }
    StackEvent* copy = allocateCopy();
    if (copy == nullptr) {
        return;
    }
    copy->type = event;
    copy->handler = handler;
    copy->status = status;
    copy->errCode = handler->errCode;
    copy->remDev = handler->remDev;
    copy->addr = brEdr(handler->bdAddr);
    QJMGRINT_StartWorkerWithParam(QJMGRINT_CMD_CMGR_EVENT, copy);
}

void handleStackEvent(const StackEvent& event)
{
    switch (event.type) {
    case BTEVENT_ACCESSIBLE_CHANGE:
    case BTEVENT_LOCAL_NAME_CHANGE:
        handleDeviceEvent(event);
        break;
    case BTEVENT_HCI_INIT_ERROR:
    case BTEVENT_HCI_INITIALIZED:
    case BTEVENT_HCI_FATAL_ERROR:
    case BTEVENT_HCI_DEINITIALIZED:
        hciLifeCycle(event);
        break;
    case BTEVENT_LOCAL_OOB_DATA:
    case BTEVENT_LOCAL_OOB_EXT_DATA:
        localOobData(event);
        break;
    case BTEVENT_INQUIRY_RESULT:
    case BTEVENT_INQUIRY_COMPLETE:
    case BTEVENT_INQUIRY_CANCELED:
    case BTEVENT_UPDATE_EIR_REQ:
        handleInqGlobalEvent(event);
        break;
    case BTEVENT_MODE_CHANGE:
    case BTEVENT_ROLE_CHANGE:
    case BTEVENT_LINK_SUPERV_TIMEOUT_CHANGED:
        handleConnGlobalEvent(event);
        break;
    case BTEVENT_AUTHENTICATED:
        handleAuthenticatedEvent(event);
        break;
    case BTEVENT_ENCRYPTION_CHANGE:
        encryptionChange(event);
        break;
    case BTEVENT_SIMPLE_PAIRING_COMPLETE:
        simplePairingComplete(event);
        break;
    case BTEVENT_REMOTE_FEATURES:
    case BTEVENT_REMOTE_EXT_FEATURES:
        remoteFeatures(event);
        break;
    case BTEVENT_HCI_VENDOR_EVENT:
        QJEXTTEST_InformVendorSpecificEvent(event.resultLength, event.result);
        break;
    case 106:
        break;
    default:
        MGR_LOG(QJLOG_LEVEL_DEBUG, "iA Stack event: %d", event.type);
        break;
    }
}

void handleCommandEvent(const StackEvent& event)
{
    if (event.type != BTEVENT_COMMAND_COMPLETE) {
        MGR_LOG(QJLOG_LEVEL_DEBUG, "iA unexpected command event: %d", event.type);
        return;
    }
    MGR_LOG(QJLOG_LEVEL_DEBUG, "BT command complete, result: %d", event.errCode);
    if (!event.ownCommand) {
        connCommandComplete(event);
        return;
    }
    switch (event.opcode) {
    case kOpReadTxPower:
        linkValueAnswer(event, QUENTA_EVENT_TX_POWER);
        break;
    case kOpReadRssi:
        linkValueAnswer(event, QUENTA_EVENT_RSSI);
        break;
    case kOpReadLinkQuality:
        linkValueAnswer(event, QUENTA_EVENT_LINK_QUALITY);
        break;
    default:
        localInfoAnswer(event);
        break;
    }
}

void scanEventCb(uint32_t event, uint32_t service, uint32_t fid, void* param)
{
    bool suppress = false;
    QUENTA_ServiceDisconnected_t* extra = nullptr;
    {
        Locked locked;
        if (event == QUENTA_EVENT_SERVICE_UPDATED && updateOfDisconnectingFiltered(param)) {
            locked.unlock();
            MGR_LOG(QJLOG_LEVEL_VERBOSE, "SERVICE_UPDATED filtered out");
            return;
        }
        switch (event) {
        case QUENTA_EVENT_SERVICE_CONNECTED:
        case QUENTA_EVENT_SERVICE_DISCONNECTED:
        case QUENTA_EVENT_AUDIO_CONNECTED:
        case QUENTA_EVENT_AUDIO_DISCONNECTED:
        case QUENTA_EVENT_SERVICE_CREATED:
        case QUENTA_EVENT_SERVICE_DELETED:
        case QUENTA_EVENT_SERVICE_UPDATED:
            serviceHandleEvent(event, service, &fid, param, &suppress, &extra);
            break;
        default:
            break;
        }
    }
    dbUpdateOnEvent(event, service, param);
    const QUENTA_EventCallback callback = applicationCallback();
    if (callback != nullptr && !suppress) {
        if (extra != nullptr) {
            MGR_LOG(QJLOG_LEVEL_DEBUG,
                    "Extra App_cb -> QUENTA_EVENT_SERVICE_DISCONNECTED, service: %s, id: %d addr: " ADDR_FMT,
                    QUENTAUTILS_QuentaService2String(extra->id.service), extra->id.id, ADDR_ARGS(extra->addr));
            callback(QUENTA_EVENT_SERVICE_DISCONNECTED, extra->id.service, QUENTA_FID_SERVICE_CONNECT, extra);
        }
        logDelivery(event, param);
        callback(event, service, fid, param);
    }
    quenta::freeOptional(extra);
    if (event == QUENTA_EVENT_AUDIO_CONNECTED && param != nullptr) {
        enableCallAudio(*static_cast<const QUENTA_ServiceId*>(param));
    }
}

} // namespace quenta::manager
