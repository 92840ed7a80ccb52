// Owner of the "PolicyMgr" thread.
#include "tarq/policy/QlmPolicyManager.h"

#include <chrono>
#include <exception>
#include <system_error>
#include <thread>
#include <utility>

#include "common/NamedThread.h"
#include "common/SleepWithoutSlack.h"
#include "tarq/reconnect/QlmReconnectManager.h"
#include "tarq/runtime/monitor/QlmThreadMonitor.h"
#include "tarq/policy/QlmController.h"
#include "tarq/procedure/QlmProcedure.h"
#include "tarq/util/StartupPauseGate.h"

DltContext QlmPolicyManager::VOSK_PM;
std::shared_ptr<QlmCommunicatorStubImpl> QlmPolicyManager::mStub;
std::atomic<QlmEventHandler*> QlmPolicyManager::smEventHandler{nullptr};
std::mutex QlmPolicyManager::mEventTapMutex;
QlmPolicyManager::EventTap QlmPolicyManager::mEventTap;
EventLoopControl QlmPolicyManager::mEventLoop({&VOSK_PM, "[PM]", "QlmPolicyManager",
                                               "getPreparedState() is false! QlmPolicyManager exit!", DLT_LOG_INFO});

namespace {

using vosk::kErr;
constexpr auto kThreadStartPause = std::chrono::milliseconds(5);
// How long the reconnect manager, once prepared, may take to appear in gReconnectManager.
constexpr auto kPublishLimit = std::chrono::seconds(6);

// The reconnect manager reports prepared from its constructor, a moment before its thread
// stores it in gReconnectManager. Waiting for that store before this manager reports prepared
// means that its destructor always finds the reconnect manager it has to stop; a stop right
// after the start would otherwise leave the reconnect thread running.
void waitUntilReconnectManagerIsPublished()
{
    const auto limit = std::chrono::steady_clock::now() + kPublishLimit;
    while (gReconnectManager.load() == nullptr && std::chrono::steady_clock::now() < limit) {
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
}

} // namespace

std::string QlmPolicyManager::tag(const char* _method)
{
    return std::string("[PM][") + _method + "] ";
}

QlmPolicyManager::QlmPolicyManager(std::shared_ptr<QlmCommunicatorStubImpl> _stub)
{
    vosk::VoskLogWrapper::instance(true)->registerContext(VOSK_PM, "PM", "vosk_policy_manager");
    TARQ_LOG(VOSK_PM, DLT_LOG_DEBUG, "constructor");
    mStub = std::move(_stub);

    QlmEventHandler* handler = mEventLoop.getEventHandler([this](QlmEvent* _pEvent) { return worker(_pEvent); });
    smEventHandler = handler;
    if (!mUtilEvent.setEnvForEventTransfer(THREAD_POLICY_MANAGER, handler)) {
        TARQ_LOG(VOSK_PM, DLT_LOG_ERROR, kErr, "setEnvForEventTransfer() failed! Return!");
        return;
    }
    mQlmProcedure = QlmProcedure::getInstance(handler);
    if (mQlmProcedure == nullptr) {
        TARQ_LOG(VOSK_PM, DLT_LOG_ERROR, kErr, "(mQlmProcedure == nullptr) is true! Return!");
        return;
    }
    mQlmProcedure->registerCallback(mStub);
    // The controller installs its slots in the handlers as it is made.
    QlmController::getInstance();
    if (!prepareReconnectManager_l()) {
        TARQ_LOG(VOSK_PM, DLT_LOG_ERROR, kErr, "prepareReconnectManager_l() failed! Return!");
        return;
    }
    setPreparedState(true);
    QlmThreadMonitor::getInstance()->notifyThreadId(THREAD_POLICY_MANAGER, static_cast<int>(mUtil.getThreadId()));
}

QlmPolicyManager::~QlmPolicyManager()
{
    TARQ_LOG(VOSK_PM, DLT_LOG_INFO, "destructor");
    smEventHandler = nullptr;
    if (!mEventLoop.withdrawEventHandler(mUtilEvent, THREAD_POLICY_MANAGER)) {
        TARQ_LOG(VOSK_PM, DLT_LOG_ERROR, kErr, "clearEnvForEventTransfer() failed!");
    }
    // The prepared flag tells of this manager: once it is gone it is not prepared, also when its
    // loop never ran to clear the flag. A manager made after it whose reconnect thread cannot
    // start must find the flag cleared, or its loop would take it for prepared and never end.
    if (mEventLoop.getPreparedState("~QlmPolicyManager")) {
        setPreparedState(false);
    }
    if (gReconnectManager.load() != nullptr) {
        QlmReconnectManager::setPreparedState(false);
    }
    {
        // The reconnect thread may still be giving up a connect; the procedure's request list
        // changes only under this lock.
        std::lock_guard<std::mutex> lock(QlmUtil::mMutexForKnownDeviceList);
        QlmProcedure::destroy();
        mQlmProcedure = nullptr;
    }
    vosk::VoskLogWrapper::instance(true)->unregisterContext(VOSK_PM);
}

bool QlmPolicyManager::run()
{
    TARQ_LOG(VOSK_PM, DLT_LOG_DEBUG, "");
    handler_l();
    return false;
}

void QlmPolicyManager::handler_l()
{
    mEventLoop.runLoop(__func__);
    TARQ_LOG(VOSK_PM, DLT_LOG_INFO, "handler_l() [E]");
}

// One event at a time under the known-device-list lock. An exception ends only this event:
// it is logged and the event dropped, and the loop goes on with the next one.
EVT_DONE_TYPE_e QlmPolicyManager::worker(QlmEvent* _pEvent)
{
    std::lock_guard<std::mutex> lock(QlmUtil::mMutexForKnownDeviceList);
    if (_pEvent == nullptr) {
        TARQ_LOG(VOSK_PM, DLT_LOG_ERROR, kErr, "_pEvent == nullptr");
        return EVT_DONE_INVALID;
    }
    EVT_DONE_TYPE_e verdict = EVT_DONE_NOT_OK;
    try {
        verdict = dispatch_l(_pEvent);
    } catch (const std::exception& ex) {
        TARQ_LOG(VOSK_PM, DLT_LOG_ERROR, kErr, "Exception occurred! ex.what():", ex.what(),
                 ", msgGrp:", static_cast<int>(_pEvent->getMessageGroup()), ", msg:", _pEvent->getMessage(),
                 " Drop this event!");
        verdict = EVT_DONE_NOT_OK;
    }
    verdict = boundBusyRetries_l(_pEvent, verdict);
    std::lock_guard<std::mutex> tapLock(mEventTapMutex);
    if (mEventTap) {
        mEventTap(*_pEvent, verdict);
    }
    return verdict;
}

void QlmPolicyManager::setEventTap(EventTap _tap)
{
    std::lock_guard<std::mutex> lock(mEventTapMutex);
    mEventTap = std::move(_tap);
}

EVT_DONE_TYPE_e QlmPolicyManager::dispatch_l(QlmEvent* _pEvent)
{
    if (mQlmProcedure == nullptr && _pEvent->getMessageGroup() != MSG_GRP_GENERAL) {
        TARQ_LOG(VOSK_PM, DLT_LOG_ERROR, kErr, "(mQlmProcedure == nullptr) is true! Return!");
        return EVT_DONE_NOT_OK;
    }
    switch (_pEvent->getMessageGroup()) {
    case MSG_GRP_GENERAL: handleMsgGrpGeneral_l(_pEvent); return EVT_DONE_OK;
    case MSG_GRP_APP: return handleMsgGrpApp_l(_pEvent);
    case MSG_GRP_CORE: handleMsgGrpCore_l(_pEvent); return EVT_DONE_OK;
    case MSG_GRP_BT: handleMsgGrpBT_l(_pEvent); return EVT_DONE_OK;
    case MSG_GRP_WIFI: handleMsgGrpWiFi_l(_pEvent); return EVT_DONE_OK;
    case MSG_GRP_QVT: handleMsgGrpQvt_l(_pEvent); return EVT_DONE_OK;
    case MSG_GRP_USB_SERVICE: return handleMsgGrpVorsk_l(_pEvent);
    case MSG_GRP_RECONNECT: return handleMsgGrpReconnect_l(_pEvent);
    case MSG_GRP_CONTROLLER: return handleMsgGrpController_l(_pEvent);
    case MSG_GRP_MEDIA: return handleMsgGrpMedia_l(_pEvent);
    case MSG_GRP_MEDIUM: handleMsgGrpMedium_l(_pEvent); return EVT_DONE_OK;
    case MSG_GRP_TIMER: handleMsgGrpTimer_l(_pEvent); return EVT_DONE_OK;
    case MSG_GRP_MISC: return handleMsgGrpMisc_l(_pEvent);
    default: break;
    }
    TARQ_LOG_AS(VOSK_PM, DLT_LOG_ERROR, "worker", kErr,
                "Unexpected message group. msgGrp:", static_cast<int>(_pEvent->getMessageGroup()));
    return EVT_DONE_INVALID;
}

// Requests that wait because the request list is busy are retried once a second, but not
// forever: after kMaxBusyRetries the event is given up. Control modes are not bounded here;
// the controller resumes a control mode that waits too long itself.
EVT_DONE_TYPE_e QlmPolicyManager::boundBusyRetries_l(QlmEvent* _pEvent, EVT_DONE_TYPE_e _verdict)
{
    const bool bounded = (_pEvent->getMessageGroup() == MSG_GRP_APP && _pEvent->getMessage() == QLM_COMM_MSG_ACTION_FROM_APP) ||
                         (_pEvent->getMessageGroup() == MSG_GRP_RECONNECT &&
                          _pEvent->getMessage() == REC_MSG_ACTION_FROM_RECONNECTOR) ||
                         (_pEvent->getMessageGroup() == MSG_GRP_CONTROLLER &&
                          _pEvent->getMessage() == CTRL_MSG_ACTION_FROM_CONTROLLER);
    if (_verdict != EVT_DONE_RETRY || !bounded) {
        mBusyRetries.erase(_pEvent);
        return _verdict;
    }
    if (++mBusyRetries[_pEvent] <= kMaxBusyRetries) {
        return _verdict;
    }
    mBusyRetries.erase(_pEvent);
    TARQ_LOG_AS(VOSK_PM, DLT_LOG_ERROR, "worker", kErr,
                "Retry limit reached! Give up. msgGrp:", static_cast<int>(_pEvent->getMessageGroup()),
                ", msg:", _pEvent->getMessage());
    giveUpBusyEvent_l(_pEvent);
    return EVT_DONE_NOT_OK;
}

bool QlmPolicyManager::prepareReconnectManager_l()
{
    TARQ_LOG(VOSK_PM, DLT_LOG_DEBUG, "");
    try {
        zorv::startNamedThread("ReconnectMgr", &QlmPolicyManager::qlm_thread_reconnect_manager_main_l).detach();
    } catch (const std::system_error& ex) {
        // Without its reconnect thread the policy manager does not report prepared.
        TARQ_LOG(VOSK_PM, DLT_LOG_ERROR, kErr, "std::system_error execption occur! ",
                 std::string(ex.what()));
        return false;
    }
    // The helpers that wait for the start's pause (the early bus connection) run in it.
    StartupPauseGate::open();
    zorv::sleepWithoutSlack(kThreadStartPause);
    const bool prepared = mUtil.checkThreadPrepared(QlmReconnectManager::getPreparedState, "PolicyManager");
    if (prepared) {
        waitUntilReconnectManagerIsPublished();
    } else {
        TARQ_LOG(VOSK_PM, DLT_LOG_ERROR, kErr,
                 "checkThreadPrepared() for QlmReconnectManager failed! QlmPolicyManager Exit! Return! Good-Bye ~");
    }
    return prepared;
}

void QlmPolicyManager::qlm_thread_reconnect_manager_main_l()
{
    TARQ_LOG(VOSK_PM, DLT_LOG_DEBUG, "");
    auto* manager = new QlmReconnectManager();
    gReconnectManager = manager;
    if (!manager->run()) {
        gReconnectManager = nullptr;
        delete manager;
    }
    TARQ_LOG(VOSK_PM, DLT_LOG_INFO, "[E]");
}

void QlmPolicyManager::setPreparedState(bool _state)
{
    mEventLoop.setPreparedState(_state);
}

QlmEventHandler* QlmPolicyManager::getEventHandler()
{
    return smEventHandler.load();
}

bool QlmPolicyManager::getPreparedState(std::string _caller)
{
    return mEventLoop.getPreparedState(_caller);
}
