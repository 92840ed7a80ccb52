#include "tarq/policy/QlmPolicyManager.h"

#include <chrono>
#include <system_error>
#include <thread>

#include "tarq/reconnect/QlmReconnectManager.h"
#include "tarq/runtime/monitor/QlmThreadMonitor.h"

DltContext QlmPolicyManager::VOSK_PM;
std::shared_ptr<QlmCommunicatorStubImpl> QlmPolicyManager::mStub;
EventLoopControl QlmPolicyManager::mEventLoop({&VOSK_PM, "[PM]", "QlmPolicyManager",
                                               "getPreparedState() is false! QlmPolicyManager exit!", DLT_LOG_ERROR});

namespace {

constexpr const char* kErr = "@@@ ERR. ";
constexpr auto kThreadStartPause = std::chrono::milliseconds(5);

} // namespace

std::string QlmPolicyManager::tag(const char* _method)
{
    return std::string("[PM][") + _method + "] ";
}

QlmPolicyManager::QlmPolicyManager(std::shared_ptr<QlmCommunicatorStubImpl> _stub)
{
    vosk::VoskLogWrapper::instance(true)->registerContext(VOSK_PM, "PM", "vosk_policy_manager");
    vosk::log(&VOSK_PM, DLT_LOG_INFO, tag("QlmPolicyManager"), "constructor");
    mStub = std::move(_stub);

    QlmEventHandler* handler = mEventLoop.getEventHandler([this](QlmEvent* _pEvent) { return worker(_pEvent); });
    if (!mUtilEvent.setEnvForEventTransfer(THREAD_POLICY_MANAGER, handler)) {
        vosk::log(&VOSK_PM, DLT_LOG_ERROR, tag("QlmPolicyManager"), kErr, "setEnvForEventTransfer() failed! Return!");
        return;
    }
    if (!prepareReconnectManager_l()) {
        vosk::log(&VOSK_PM, DLT_LOG_ERROR, tag("QlmPolicyManager"), kErr, "prepareReconnectManager_l() failed! Return!");
        return;
    }
    setPreparedState(true);
    QlmThreadMonitor::getInstance()->notifyThreadId(THREAD_POLICY_MANAGER, static_cast<int>(mUtil.getThreadId()));
}

QlmPolicyManager::~QlmPolicyManager()
{
    vosk::log(&VOSK_PM, DLT_LOG_INFO, tag("~QlmPolicyManager"), "destructor");
    if (!mEventLoop.withdrawEventHandler(mUtilEvent, THREAD_POLICY_MANAGER)) {
        vosk::log(&VOSK_PM, DLT_LOG_ERROR, tag("~QlmPolicyManager"), kErr, "clearEnvForEventTransfer() failed!");
    }
    if (gReconnectManager.load() != nullptr) {
        QlmReconnectManager::setPreparedState(false);
    }
    vosk::VoskLogWrapper::instance(true)->unregisterContext(VOSK_PM);
}

bool QlmPolicyManager::run()
{
    vosk::log(&VOSK_PM, DLT_LOG_INFO, tag(__func__), "");
    handler_l();
    return false;
}

void QlmPolicyManager::handler_l()
{
    mEventLoop.runLoop(__func__);
    vosk::log(&VOSK_PM, DLT_LOG_ERROR, tag(__func__), kErr, "handler_l() [E]");
}

EVT_DONE_TYPE_e QlmPolicyManager::worker(QlmEvent* _pEvent)
{
    std::lock_guard<std::mutex> lock(QlmUtil::mMutexForKnownDeviceList);
    if (_pEvent == nullptr) {
        vosk::log(&VOSK_PM, DLT_LOG_ERROR, tag(__func__), kErr, "_pEvent == nullptr");
        return EVT_DONE_INVALID;
    }
    const int group = _pEvent->getMessageGroup();
    if (group == MSG_GRP_GENERAL) {
        handleMsgGrpGeneral_l(_pEvent);
        return EVT_DONE_OK;
    }
    // The other groups are served as their procedures and controller join this thread.
    vosk::log(&VOSK_PM, DLT_LOG_ERROR, tag(__func__), kErr, "Unexpected message group. msgGrp:", group);
    return EVT_DONE_INVALID;
}

void QlmPolicyManager::handleMsgGrpGeneral_l(QlmEvent* _pEvent)
{
    vosk::log(&VOSK_PM, DLT_LOG_INFO, tag(__func__), "");
    const int message = _pEvent->getMessage();
    if (message == 1) {
        QlmThreadMonitor::getInstance()->sendAliveThread(THREAD_POLICY_MANAGER);
        return;
    }
    vosk::log(&VOSK_PM, DLT_LOG_ERROR, tag(__func__), kErr, "Unexpected message. message:", message);
}

bool QlmPolicyManager::prepareReconnectManager_l()
{
    vosk::log(&VOSK_PM, DLT_LOG_INFO, tag(__func__), "");
    try {
        std::thread reconnectThread(&QlmPolicyManager::qlm_thread_reconnect_manager_main_l);
        pthread_setname_np(reconnectThread.native_handle(), "ReconnectMgr");
        reconnectThread.detach();
    } catch (const std::system_error& ex) {
        // Without its reconnect thread the policy manager does not report prepared.
        vosk::log(&VOSK_PM, DLT_LOG_ERROR, tag(__func__), kErr, "std::system_error execption occur! ",
                  std::string(ex.what()));
        return false;
    }
    std::this_thread::sleep_for(kThreadStartPause);
    const bool prepared = mUtil.checkThreadPrepared(QlmReconnectManager::getPreparedState, "PolicyManager");
    if (!prepared) {
        vosk::log(&VOSK_PM, DLT_LOG_ERROR, tag(__func__), kErr,
                  "checkThreadPrepared() for QlmReconnectManager failed! QlmPolicyManager Exit! Return! Good-Bye ~");
    }
    return prepared;
}

void QlmPolicyManager::qlm_thread_reconnect_manager_main_l()
{
    vosk::log(&VOSK_PM, DLT_LOG_INFO, tag(__func__), "");
    auto* manager = new QlmReconnectManager();
    gReconnectManager = manager;
    if (!manager->run()) {
        gReconnectManager = nullptr;
        delete manager;
    }
    vosk::log(&VOSK_PM, DLT_LOG_ERROR, tag(__func__), kErr, "[E]");
}

void QlmPolicyManager::setPreparedState(bool _state)
{
    mEventLoop.setPreparedState(_state);
}

bool QlmPolicyManager::getPreparedState(std::string _caller)
{
    return mEventLoop.getPreparedState(_caller);
}
