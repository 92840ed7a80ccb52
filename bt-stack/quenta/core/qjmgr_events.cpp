// The manager's side of the stack kit's callbacks and of the application callback. A kit
// callback only copies what it was given and hands the copy to the manager worker, which
// dispatches it; every event for the application passes the consumer on the event lane.

#include <stackkit/me.h>

#include <quenta/qjmgr.h>
#include <quenta/qjosal_heap.h>
#include <quenta/qjtime.h>

#include "quenta/core/qjmgr_internal.h"

#include <cstring>

namespace quenta::manager {
namespace {

StackEvent* copyEvent(const BtEvent* event)
{
    auto* copy = static_cast<StackEvent*>(QJOSAL_Malloc(sizeof(StackEvent)));
    if (!QJ_CHECK(kModule, copy != nullptr, "pParam")) {
        return nullptr;
    }
    memset(copy, 0, sizeof *copy);
    copy->type = event->eType;
    copy->errCode = event->errCode;
    if (event->eType == BTEVENT_ACCESSIBLE_CHANGE) {
        copy->accessMode = event->p.aMode;
    }
    if ((event->eType == BTEVENT_LOCAL_OOB_DATA || event->eType == BTEVENT_LOCAL_OOB_EXT_DATA) &&
        event->p.oob != nullptr) {
        static_assert(sizeof(OobData) <= sizeof copy->result, "the values fit the copy");
        memcpy(copy->result, event->p.oob, sizeof(OobData));
        copy->resultLength = sizeof(OobData);
    }
    if (event->eType == BTEVENT_COMMAND_COMPLETE && event->p.meToken != nullptr) {
        const MeCommandToken* token = event->p.meToken;
        copy->ownCommand = isOwnCommand(token);
        copy->opcode = token->in.opCode;
        copy->completingEvent = token->out.event;
        copy->resultLength = token->out.parmLen;
        if (token->out.parms != nullptr && token->out.parmLen > 0) {
            memcpy(copy->result, token->out.parms, token->out.parmLen);
        }
    }
    return copy;
}

void localOobData(const StackEvent& event)
{
    if (event.errCode != BEC_NO_ERROR) {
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
        MGR_LOG(4, "BTEVENT_HCI_INIT_ERROR");
        break;
    case BTEVENT_HCI_INITIALIZED: {
        MGR_LOG(7, "HCI init OK");
        setRadioState(kRadioUp);
        const uint32_t state = QJMGRINT_CurrentState();
        if (state > QJMGR_STATE_INIT_BTSETTINGS) {
            MGR_LOG(4, "Unexpected BTEVENT_HCI_INITIALIZED, current state: %s", QJMGRINT_DebugState2Str(state));
            raise(QUENTA_EVENT_STACK_FAILURE, QUENTA_FID_NONE, nullptr, 0);
        }
        Locked locked;
        if (QJMGRINT_CurrentState() == QJMGR_STATE_INIT_CORE || QJMGRINT_CurrentState() == QJMGR_STATE_INIT_BTSETTINGS) {
            QJMGRINT_StartWorker(QJMGRINT_CMD_STATE_MACHINE);
        }
        break;
    }
    case BTEVENT_HCI_FATAL_ERROR:
        MGR_LOG(4, "BTEVENT_HCI_FATAL_ERROR, error code: %s", event.errCode == 5 ? "command timeout" : "transport error");
        raise(QUENTA_EVENT_STACK_FAILURE, QUENTA_FID_NONE, nullptr, 0);
        changeState(QJMGR_STATE_HCI_FAILURE);
        break;
    case BTEVENT_HCI_DEINITIALIZED:
        setRadioState(kRadioDown);
        if (QJMGRINT_CurrentState() == QJMGR_STATE_DEINIT) {
            MGR_LOG(7, "HCI DEINIT OK");
        } else {
            MGR_LOG(4, "DEINIT in incorrect state!");
        }
        break;
    default:
        break;
    }
}

} // namespace

void stackGlobalHandler(const BtEvent* event)
{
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

void globalCmgrHandler(CmgrHandler*, U8, BtStatus)
{
    if (!QJMGRINT_IsQjmgrStateValid()) {
        MGR_LOG(4, "Ignore stack event in qjmgr state %s", QJMGRINT_CurrentStateAsString());
    }
    // Link events belong to the connection module, which the manager does not run yet.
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
    case 106:
        break;
    default:
        MGR_LOG(7, "iA Stack event: %d", event.type);
        break;
    }
}

void handleCommandEvent(const StackEvent& event)
{
    if (event.type != BTEVENT_COMMAND_COMPLETE) {
        MGR_LOG(7, "iA unexpected command event: %d", event.type);
        return;
    }
    MGR_LOG(7, "BT command complete, result: %d", event.errCode);
    if (event.ownCommand) {
        localInfoAnswer(event);
    }
}

void scanEventCb(uint32_t event, uint32_t service, uint32_t fid, void* param)
{
    lock();
    unlock();
    const QUENTA_EventCallback callback = applicationCallback();
    if (callback != nullptr) {
        callback(event, service, fid, param);
    }
}

} // namespace quenta::manager
