#include "tarq/policy/QlmPolicyManager.h"

#include <chrono>
#include <exception>
#include <thread>

#include "tarq/reconnect/QlmReconnectManager.h"
#include "tarq/runtime/event/EventNames.h"
#include "tarq/runtime/monitor/QlmThreadMonitor.h"

DltContext QlmPolicyManager::VOSK_PM;
std::shared_ptr<QlmCommunicatorStubImpl> QlmPolicyManager::mStub;
QlmEventHandler* QlmPolicyManager::mEventHandler = nullptr;
std::mutex QlmPolicyManager::mMutexForEventHandler;
std::atomic<bool> QlmPolicyManager::smPrepared{false};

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

    QlmEventHandler* handler = nullptr;
    {
        std::lock_guard<std::mutex> lock(mMutexForEventHandler);
        if (mEventHandler == nullptr) {
            mEventHandler = new QlmEventHandler([this](QlmEvent* _pEvent) { return worker(_pEvent); });
        }
        handler = mEventHandler;
    }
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
    {
        std::lock_guard<std::mutex> lock(mMutexForEventHandler);
        if (!mUtilEvent.clearEnvForEventTransfer(THREAD_POLICY_MANAGER)) {
            vosk::log(&VOSK_PM, DLT_LOG_ERROR, tag("~QlmPolicyManager"), kErr, "clearEnvForEventTransfer() failed!");
            // Not handed over to the event transfer, so still ours to free.
            delete mEventHandler;
        }
        mEventHandler = nullptr;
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
    try {
        for (;;) {
            if (!getPreparedState("QlmPolicyManager")) {
                vosk::log(&VOSK_PM, DLT_LOG_ERROR, tag(__func__), kErr,
                          "getPreparedState() is false! QlmPolicyManager exit!");
                break;
            }
            vosk::log(&VOSK_PM, DLT_LOG_INFO, tag(__func__), "wait to receive msg..");
            if (mEventHandler->waitForNextEvent()) {
                continue;
            }
            vosk::log(&VOSK_PM, DLT_LOG_INFO, tag(__func__), "received msg. run event ~");
            mEventHandler->run();
        }
    } catch (const std::exception& ex) {
        vosk::log(&VOSK_PM, DLT_LOG_ERROR, tag(__func__), kErr, "Exception occurred! ex.what():",
                  std::string(ex.what()));
    }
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
    vosk::log(&VOSK_PM, DLT_LOG_ERROR, tag(__func__), kErr, "Unexpected message group. msgGrp:", group,
              getMessageGroupName(group));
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
    std::thread reconnectThread(&QlmPolicyManager::qlm_thread_reconnect_manager_main_l);
    pthread_setname_np(reconnectThread.native_handle(), "ReconnectMgr");
    reconnectThread.detach();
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
    vosk::log(&VOSK_PM, DLT_LOG_INFO, tag(__func__), "_state:", _state);
    if (smPrepared.exchange(_state) == _state) {
        vosk::log(&VOSK_PM, DLT_LOG_INFO, tag(__func__),
                  "(smPrepared == _state) is true. Trying duplicated setting !");
    }
    if (!_state) {
        std::lock_guard<std::mutex> lock(mMutexForEventHandler);
        if (mEventHandler != nullptr) {
            mEventHandler->stop();
        }
    }
}

bool QlmPolicyManager::getPreparedState(std::string _caller)
{
    const bool prepared = smPrepared;
    vosk::log(&VOSK_PM, DLT_LOG_INFO, tag(__func__), "smPrepared:", prepared, ", caller:", _caller);
    return prepared;
}
