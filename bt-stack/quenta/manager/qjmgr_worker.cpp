// The manager's worker: the manager modules' deferred work runs on the worker lane one action at a
// time, each action a command code with its parameter (a copied kit event, a device address);
// delayed actions wait in the global job queue, and a stop frees those whose job never ran.

#include <quenta/qjjobqueue.h>
#include <quenta/qjmgr.h>
#include <quenta/qjosal_heap.h>
#include <quenta/qjworker.h>

#include "quenta/manager/qjmgr_modules.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace quenta::manager {
namespace {

struct WorkerAction {
    uint32_t code;
    void* param;
};

// The stop's own action: it runs after every action queued before it, and wakes the stop.
constexpr uint32_t kCmdDrained = 0xFFFFFFFFu;

struct Drained {
    std::mutex mutex;
    std::condition_variable ran;
    bool done = false;
};

QJWORKER_ModuleHandle_t workerModule = nullptr;
// Read by late delayed jobs on job-queue threads while a start that failed takes it down.
std::atomic<bool> workerUp{false};

void freeAction(WorkerAction* action)
{
    // A name change's text belongs to the pending change and the stop's mark to the stop, not to
    // the action; every other parameter (a copied event, a device address) is the action's.
    if (action->param != nullptr && action->code != QJMGRINT_CMD_LOCAL_NAME && action->code != kCmdDrained) {
        QJOSAL_Free(action->param);
    }
    QJOSAL_Free(action);
}

void workerHandler(const QJWORKER_InvokeView_t* invoke)
{
    auto* action = static_cast<WorkerAction*>(invoke->param);
    switch (action->code) {
    case QJMGRINT_CMD_STATE_MACHINE:
        stateMachine();
        break;
    case QJMGRINT_CMD_LOCAL_NAME:
        if (action->param == nullptr) {
            MGR_LOG(QJLOG_LEVEL_WARNING, "Missing worker parameter");
        } else {
            localNameStep(action->param);
        }
        break;
    case QJMGRINT_CMD_ACCESS_ACTIVE:
    case QJMGRINT_CMD_ACCESS_IDLE:
        accessStep(action->code);
        break;
    case QJMGRINT_CMD_STACK_EVENT:
        handleStackEvent(*static_cast<StackEvent*>(action->param));
        break;
    case QJMGRINT_CMD_COMMAND_EVENT:
        handleCommandEvent(*static_cast<StackEvent*>(action->param));
        break;
    case QJMGRINT_CMD_NAME_SEARCH:
        nameSearch();
        break;
    case QJMGRINT_CMD_INQUIRY:
        inquiryBegin();
        break;
    case QJMGRINT_CMD_RECONNECT:
        doReconnect();
        break;
    case QJMGRINT_CMD_SUPERVISION:
        doSupervision();
        break;
    case QJMGRINT_CMD_ROLE_SWITCH:
        if (action->param != nullptr) {
            doRoleSwitch(*static_cast<bdAddr*>(action->param));
        }
        break;
    case QJMGRINT_CMD_NAME_RESULT:
        nameResultForPairing(*static_cast<StackEvent*>(action->param));
        break;
    case QJMGRINT_CMD_SECURITY_EVENT:
        handleSecurityEvent(*static_cast<StackEvent*>(action->param));
        break;
    case QJMGRINT_CMD_INQUIRY_EVENT:
        handleInquiryEvent(*static_cast<StackEvent*>(action->param));
        break;
    case QJMGRINT_CMD_CMGR_EVENT:
        handleCmgrEvent(*static_cast<StackEvent*>(action->param));
        break;
    case QJMGRINT_CMD_SEARCH_STEP:
    case QJMGRINT_CMD_DEVICE_ID:
        QJMGRSDP_SearchStepMachine(action->param);
        break;
    case QJMGRINT_CMD_SDP_EVENT:
        handleSdpWorkerEvent(action->param);
        break;
    case kCmdDrained: {
        auto* drained = static_cast<Drained*>(action->param);
        std::lock_guard<std::mutex> lock(drained->mutex);
        drained->done = true;
        drained->ran.notify_all();
        break;
    }
    default:
        break;
    }
    freeAction(action);
}

// The delayed actions whose job has not run yet: the job queues drop the jobs still waiting when
// they stop, and the stop frees what they carried.
std::mutex delayedMutex;
std::vector<WorkerAction*> delayedActions;

void forgetDelayed(WorkerAction* action)
{
    delayedActions.erase(std::remove(delayedActions.begin(), delayedActions.end(), action), delayedActions.end());
}

Boolean delayedWorkerCallback(void* param)
{
    auto* action = static_cast<WorkerAction*>(param);
    {
        std::lock_guard<std::mutex> lock(delayedMutex);
        if (std::find(delayedActions.begin(), delayedActions.end(), action) == delayedActions.end()) {
            return FALSE; // the stop has freed it
        }
        forgetDelayed(action);
    }
    QJMGRINT_StartWorkerWithParam(action->code, action->param);
    QJOSAL_Free(action);
    return FALSE;
}

// Returns once the worker lane has run every action queued for the manager so far (copies of the
// kit's last events), so that they free what they carry before the module goes.
void waitForQueuedActions()
{
    auto* action = static_cast<WorkerAction*>(QJOSAL_Malloc(sizeof(WorkerAction)));
    if (action == nullptr) {
        return;
    }
    Drained drained;
    action->code = kCmdDrained;
    action->param = &drained;
    if (QJWORKER_InvokeFromModule(workerModule, nullptr, action) != QJSTATUS_OK) {
        QJOSAL_Free(action);
        return;
    }
    std::unique_lock<std::mutex> lock(drained.mutex);
    drained.ran.wait(lock, [&] { return drained.done; });
}

} // namespace

QJSTATUS_t workerInit()
{
    workerModule = nullptr;
    const QJSTATUS_t status = QJWORKER_Init();
    if (status != QJSTATUS_OK) {
        return status;
    }
    workerUp = true;
    return QJWORKER_RegisterModuleGeneric(&workerModule, workerHandler);
}

void freeDelayedActions()
{
    std::lock_guard<std::mutex> lock(delayedMutex);
    for (WorkerAction* action : delayedActions) {
        freeAction(action);
    }
    delayedActions.clear();
}

QJSTATUS_t workerDeInit()
{
    if (!workerUp) {
        return QJSTATUS_OK;
    }
    // The worker outlives this stop when the audio path holds it too; the manager's module goes
    // with the manager all the same, or every start would take one more of the worker's modules.
    waitForQueuedActions();
    workerUp = false;
    QJWORKER_DeRegister(workerModule);
    workerModule = nullptr;
    return QJWORKER_DeInit();
}

namespace {

void startWorker(uint32_t code, void* param)
{
    auto* action = static_cast<WorkerAction*>(QJOSAL_Malloc(sizeof(WorkerAction)));
    if (!QJ_CHECK(kModule, action != nullptr, "pAction")) {
        return;
    }
    action->code = code;
    action->param = param;
    QJWORKER_InvokeId_t invokeId = nullptr;
    if (QJWORKER_InvokeFromModule(workerModule, &invokeId, action) == QJSTATUS_OK) {
        return;
    }
    // While the library stops, or a start that failed takes down what it set up, work that comes
    // too late for the worker is dropped.
    const uint32_t state = QJMGRINT_CurrentState();
    if (state != QJMGR_STATE_DEINIT && state != QJMGR_STATE_IDLE && workerUp.load()) {
        QJ_FAIL(kModule);
    }
    freeAction(action);
}

void startWorkerDelayed(uint32_t code, uint32_t delayMs, void* param)
{
    auto* action = static_cast<WorkerAction*>(QJOSAL_Malloc(sizeof(WorkerAction)));
    if (!QJ_CHECK(kModule, action != nullptr, "pAction")) {
        return;
    }
    action->code = code;
    action->param = param;
    std::lock_guard<std::mutex> lock(delayedMutex);
    delayedActions.push_back(action);
    if (QJJOBQ_QueueGlobalJob(QJWORKERPRIO, delayMs, delayedWorkerCallback, action) == QJJOBQ_ID_INVALID) {
        forgetDelayed(action);
        freeAction(action);
    }
}

} // namespace
} // namespace quenta::manager

extern "C" {

void QJMGRINT_StartWorkerWithParam(uint32_t code, void* param)
{
    quenta::manager::startWorker(code, param);
}

void QJMGRINT_StartWorker(uint32_t code)
{
    quenta::manager::startWorker(code, nullptr);
}

void QJMGRINT_StartWorkerDelayedWithParam(uint32_t code, uint32_t delayMs, void* param)
{
    quenta::manager::startWorkerDelayed(code, delayMs, param);
}

void QJMGRINT_StartWorkerDelayed(uint32_t code, uint32_t delayMs)
{
    quenta::manager::startWorkerDelayed(code, delayMs, nullptr);
}

} // extern "C"
