// Owner of the "ReconnectMgr" thread.
#include "tarq/reconnect/QlmReconnectManager.h"

#include <time.h>

#include <cstdlib>

#include "tarq/devices/lists/QlmKnownDeviceList.h"
#include "tarq/handlers/reconnect/ReconnectorWakeUps.h"
#include "tarq/handlers/switch/QlmHandlerSwitch.h"
#include "tarq/reconnect/QlmReconnector.h"
#include "tarq/reconnect/ReconnectWaitTime.h"
#include "tarq/runtime/event/EventReconnect.h"
#include "tarq/runtime/monitor/QlmThreadMonitor.h"

DltContext QlmReconnectManager::QLM_RECONNECT_MANAGER;
EventLoopControl QlmReconnectManager::mEventLoop({&QLM_RECONNECT_MANAGER, "[RE_MGR]", "QlmReconnectManager",
                                                  "getPreparedState() is false! QlmReconnectManager Exit!",
                                                  DLT_LOG_INFO});
QlmReconnectManager* QlmReconnectManager::smPublished = nullptr;
std::shared_mutex QlmReconnectManager::mMutexForPublished;
pthread_cond_t* QlmReconnectManager::mpCondOnWaitForClient = nullptr;
bool QlmReconnectManager::mReconnectEnableSignal = true;
bool QlmReconnectManager::mReconnectStartSignal = false;
bool QlmReconnectManager::mReliableInfoOnUSB = false;
bool QlmReconnectManager::mReliableInfoOnCP = false;
bool QlmReconnectManager::mReliableInfoOnAA = false;
bool QlmReconnectManager::mReliableInfoOnML = false;
bool QlmReconnectManager::mReliableInfoOnCL = false;
bool QlmReconnectManager::mReliableInfoOnHC = false;
bool QlmReconnectManager::mReliableInfoOnAppCP = false;
bool QlmReconnectManager::mReliableInfoOnAppAA = false;
bool QlmReconnectManager::mReliableInfoOnAppML = false;
bool QlmReconnectManager::mReliableInfoOnAppCL = false;
bool QlmReconnectManager::mReliableInfoOnAppHC = false;

std::atomic<QlmReconnectManager*> gReconnectManager{nullptr};

namespace {

using vosk::kErr;
using vosk::kWarn;

// A device id travels through the single-field accessors as the number its digits spell.
unsigned int deviceIdAsNumber(const std::string& _deviceId)
{
    return _deviceId.empty() ? 0U : static_cast<unsigned int>(std::strtoul(_deviceId.c_str(), nullptr, 10));
}

} // namespace

std::string QlmReconnectManager::tag(const char* _method)
{
    return std::string("[RE_MGR][") + _method + "] ";
}

std::array<pthread_cond_t*, 12> QlmReconnectManager::waitConditions()
{
    return {&mCondOnScanFinished, &mCondOnCPCore, &mCondOnAACore, &mCondOnMLCore, &mCondOnCLCore, &mCondOnHCCore,
            &mCondOnCPApp,        &mCondOnAAApp,  &mCondOnMLApp,  &mCondOnCLApp,  &mCondOnHCApp,
            &mCondOnWirelessRetryRest};
}

QlmReconnectManager::QlmReconnectManager()
{
    vosk::VoskLogWrapper::instance(true)->registerContext(QLM_RECONNECT_MANAGER, "RMGR", "QlmReconnectManager");
    TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_DEBUG, "constructor");

    QlmEventHandler* handler = mEventLoop.getEventHandler([this](QlmEvent* _pEvent) { return worker(_pEvent); });

    mKnownDeviceList = QlmKnownDeviceList::getInstance();
    if (mKnownDeviceList == nullptr) {
        TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_ERROR, kErr, "mKnownDeviceList is nullptr. exit(0) !");
        std::exit(0);
    }
    mHdlrSwitch = QlmHandlerSwitch::getInstance();
    if (mHdlrSwitch == nullptr) {
        TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_ERROR, kErr, "mHdlrSwitch is nullptr. exit(0) !");
        std::exit(0);
    }
    initializeReconnList_l();

    pthread_mutex_init(&mMutexForWait, nullptr);
    pthread_condattr_init(&mCondAttr);
    pthread_condattr_setclock(&mCondAttr, CLOCK_MONOTONIC);
    for (pthread_cond_t* cond : waitConditions()) {
        pthread_cond_init(cond, &mCondAttr);
    }
    ReconnectorWakeUps::setCallbackOnWakeWaitClient([this]() { wakeupWaitForClient_l(); });
    ReconnectorWakeUps::setCallbackOnWakeLinkLossTryRest([this]() { wakeupLinkLossTryRest(); });

    if (mUtilEvent.setEnvForEventTransfer(THREAD_RECONNECT_MANAGER, handler)) {
        registerFunctionsForExternalUse_l();
        ReconnectWaitTime::allowWaits();
        setPreparedState(true);
    } else {
        TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_ERROR, kErr, "setEnvForEventTransfer() failed ! ");
    }
    QlmThreadMonitor::getInstance()->notifyThreadId(THREAD_RECONNECT_MANAGER, static_cast<int>(mUtil.getThreadId()));
}

QlmReconnectManager::~QlmReconnectManager()
{
    TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_INFO, "destructor");
    {
        // Waits for slot calls still running on this object.
        std::unique_lock<std::shared_mutex> lock(mMutexForPublished);
        if (smPublished == this) {
            smPublished = nullptr;
        }
    }
    // Nothing may reach this object through the handler's slots any more; the last reconnector
    // goes before the conditions it might still be woken on.
    ReconnectorWakeUps::clearManagerCallbacks();
    mReconnector.reset();
    if (!mEventLoop.withdrawEventHandler(mUtilEvent, THREAD_RECONNECT_MANAGER)) {
        TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_ERROR, kErr, "clearEnvForEventTransfer() failed!");
    }
    for (pthread_cond_t* cond : waitConditions()) {
        pthread_cond_destroy(cond);
    }
    // Its stop is over once it is gone: the reconnect side's waits last their bounds again.
    ReconnectWaitTime::allowWaits();
    pthread_condattr_destroy(&mCondAttr);
    pthread_mutex_destroy(&mMutexForWait);
    vosk::VoskLogWrapper::instance(true)->unregisterContext(QLM_RECONNECT_MANAGER);
}

bool QlmReconnectManager::run()
{
    TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_DEBUG, "");
    handler_l();
    return false;
}

void QlmReconnectManager::handler_l()
{
    TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_DEBUG, "");
    mEventLoop.runLoop(__func__);
    TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_INFO, "handler_l() [E]");
}

EVT_DONE_TYPE_e QlmReconnectManager::worker(QlmEvent* _pEvent)
{
    TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_DEBUG, "");
    if (_pEvent == nullptr) {
        TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_ERROR, kErr, "(_pEvent == nullptr) is true!");
        return EVT_DONE_UNEXPECTED;
    }
    const int group = _pEvent->getMessageGroup();
    if (group == MSG_GRP_GENERAL) {
        handleMsgGrpGeneral_l(_pEvent);
        return EVT_DONE_OK;
    }
    if (group == MSG_GRP_RECONNECT) {
        return handleMsgGrpReconnect_l(_pEvent);
    }
    TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_ERROR, kErr, "Unexpected message group. msgGrp:", group);
    return EVT_DONE_OK;
}

void QlmReconnectManager::handleMsgGrpGeneral_l(QlmEvent* _pEvent)
{
    const int message = _pEvent->getMessage();
    if (message == 1) {
        QlmThreadMonitor::getInstance()->sendAliveThread(THREAD_RECONNECT_MANAGER);
        return;
    }
    TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_ERROR, kErr, "Unexpected message. message:", message);
}

void QlmReconnectManager::registerFunctionsForExternalUse_l()
{
    TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_DEBUG, "");
    {
        std::unique_lock<std::shared_mutex> lock(mMutexForPublished);
        smPublished = this;
    }
    mUtil.setReconnectPreConditionOnUSBCallback([](bool _mode) {
        callPublished("setReliabilityOnUSB", [&](QlmReconnectManager& _manager) { _manager.setReliabilityOnUSB(_mode); });
    });
    mUtil.setReconnectPreConditionOnCoreCallback([](CLIENT_TYPE_e _client, bool _mode) {
        callPublished("setReliabilityOnClient",
                      [&](QlmReconnectManager& _manager) { _manager.setReliabilityOnClient(_client, _mode); });
    });
    mUtil.setSetReconnectEnableSignalCallback([](bool _mode) {
        callPublished("setReconnectEnableSignal",
                      [&](QlmReconnectManager& _manager) { _manager.setReconnectEnableSignal(_mode); });
    });
    mUtil.setGetReconnectEnableSignalCallback([]() {
        bool enabled = false;
        callPublished("getReconnectEnableSignal",
                      [&](QlmReconnectManager& _manager) { enabled = _manager.getReconnectEnableSignal(); });
        return enabled;
    });
    mUtil.setSetReconnectStartSignalCallback([](bool _mode) {
        callPublished("setReconnectStartSignal",
                      [&](QlmReconnectManager& _manager) { _manager.setReconnectStartSignal(_mode); });
    });
    mUtil.setGetReconnectStartSignalCallback([]() {
        bool started = false;
        callPublished("getReconnectStartSignal",
                      [&](QlmReconnectManager& _manager) { started = _manager.getReconnectStartSignal(); });
        return started;
    });
    mUtil.setSetReconnectObjectFunc([](const QlmReconnectInfo& _info) {
        callPublished("setReconnectObject", [&](QlmReconnectManager& _manager) { _manager.setReconnectObject(_info); });
    });
    mUtil.setGetReconnectObjectFunc([](QlmReconnectInfo& _info) {
        bool available = false;
        callPublished("getReconnectObject",
                      [&](QlmReconnectManager& _manager) { available = _manager.getReconnectObject(_info); });
        return available;
    });
    mUtil.setSetReconnectInfoFunc([](RECONNECT_INFO_e _type, unsigned int _value) {
        callPublished("setReconnectInfo",
                      [&](QlmReconnectManager& _manager) { _manager.setReconnectInfo(_type, _value); });
    });
    mUtil.setGetReconnectInfoFunc([](RECONNECT_INFO_e _type) {
        unsigned int value = 0;
        callPublished("getReconnectInfo",
                      [&](QlmReconnectManager& _manager) { value = _manager.getReconnectInfo(_type); });
        return value;
    });
}

void QlmReconnectManager::callPublished(const char* _operation,
                                        const std::function<void(QlmReconnectManager&)>& _call)
{
    std::shared_lock<std::shared_mutex> lock(mMutexForPublished);
    if (smPublished == nullptr) {
        TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_ERROR, kErr,
                 "QlmReconnectManager is gone! _operation:", _operation);
        return;
    }
    _call(*smPublished);
}

void QlmReconnectManager::setReliabilityOnUSB(bool _mode)
{
    TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_DEBUG, "_mode:", _mode);
    storeReadiness(__func__, {&mReliableInfoOnUSB, "mReliableInfoOnUSB", &mCondOnScanFinished}, _mode, false);
}

void QlmReconnectManager::storeReadiness(const char* _method, const ClientReadiness& _readiness, bool _mode,
                                         bool _repeatExpected)
{
    std::lock_guard<std::mutex> lock(mMutexForReliableInfo);
    if (*_readiness.flag == _mode) {
        TARQ_LOG_AS(QLM_RECONNECT_MANAGER, _repeatExpected ? DLT_LOG_DEBUG : DLT_LOG_WARN, _method,
                    _repeatExpected ? "" : kWarn, "(", _readiness.name, " ==  _mode) is true. Duplicated");
        return;
    }
    *_readiness.flag = _mode;
    // Woken while the flag's lock is held (mMutexForWait comes after it). The mark keeps a
    // wake-up that comes between a waiter's read of the flag and the start of its wait.
    mUtil.wakeup(_readiness.cond, &mMutexForWait, &markOf(_readiness.cond));
}

QlmReconnectManager::ClientReadiness QlmReconnectManager::getClientReadiness(CLIENT_TYPE_e _client)
{
    switch (_client) {
    case CLIENT_CORE_CARPLAY:
        return {&mReliableInfoOnCP, "mReliableInfoOnCP", &mCondOnCPCore};
    case CLIENT_CORE_ANDROIDAUTO:
        return {&mReliableInfoOnAA, "mReliableInfoOnAA", &mCondOnAACore};
    case CLIENT_CORE_MIRRORLINK:
        return {&mReliableInfoOnML, "mReliableInfoOnML", &mCondOnMLCore};
    case CLIENT_CORE_CARLIFE:
        return {&mReliableInfoOnCL, "mReliableInfoOnCL", &mCondOnCLCore};
    case CLIENT_CORE_HICAR:
        return {&mReliableInfoOnHC, "mReliableInfoOnHC", &mCondOnHCCore};
    case CLIENT_APP_CARPLAY:
        return {&mReliableInfoOnAppCP, "mReliableInfoOnAppCP", &mCondOnCPApp};
    case CLIENT_APP_ANDROIDAUTO:
        return {&mReliableInfoOnAppAA, "mReliableInfoOnAppAA", &mCondOnAAApp};
    case CLIENT_APP_MIRRORLINK:
        return {&mReliableInfoOnAppML, "mReliableInfoOnAppML", &mCondOnMLApp};
    case CLIENT_APP_CARLIFE:
        return {&mReliableInfoOnAppCL, "mReliableInfoOnAppCL", &mCondOnCLApp};
    case CLIENT_APP_HICAR:
        return {&mReliableInfoOnAppHC, "mReliableInfoOnAppHC", &mCondOnHCApp};
    default:
        return {nullptr, nullptr, nullptr};
    }
}

void QlmReconnectManager::setReliabilityOnClient(CLIENT_TYPE_e _client, bool _mode)
{
    TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_DEBUG, "_client:", static_cast<int>(_client), ", _mode:",
             _mode);
    const ClientReadiness readiness = getClientReadiness(_client);
    if (readiness.flag == nullptr) {
        TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_ERROR, kErr, "unknown client");
        return;
    }
    // Every client of a type reports its readiness when it registers, and a type's clients stay
    // ready for the life of the process: a second one changes nothing.
    storeReadiness(__func__, readiness, _mode, true);
}

void QlmReconnectManager::setReconnectEnableSignal(bool _mode)
{
    std::lock_guard<std::mutex> lock(mMutexForEnableSignal);
    // Set again to what it is (every suspend and resume does): no change, detail only.
    TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_DEBUG, "_mode:", _mode);
    if (mReconnectEnableSignal == _mode) {
        TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_DEBUG, "(mEnabled ==  _mode) is true! Duplicated!");
        return;
    }
    mReconnectEnableSignal = _mode;
}

bool QlmReconnectManager::getReconnectEnableSignal()
{
    std::lock_guard<std::mutex> lock(mMutexForEnableSignal);
    TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_DEBUG, "mReconnectEnableSignal:", mReconnectEnableSignal);
    return mReconnectEnableSignal;
}

void QlmReconnectManager::setReconnectStartSignal(bool _mode)
{
    std::lock_guard<std::mutex> lock(mMutexForStartSignal);
    // Set again to what it is (every suspend and resume does): no change, detail only.
    TARQ_LOG(QLM_RECONNECT_MANAGER, mReconnectStartSignal == _mode ? DLT_LOG_DEBUG : DLT_LOG_DEBUG, "_mode:", _mode);
    if (mReconnectStartSignal == _mode) {
        TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_DEBUG,
                 "(mReconnectStartSignal ==  _mode) is true! Duplicated!");
        return;
    }
    mReconnectStartSignal = _mode;
}

bool QlmReconnectManager::getReconnectStartSignal()
{
    std::lock_guard<std::mutex> lock(mMutexForStartSignal);
    TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_DEBUG, "mReconnectStartSignal:", mReconnectStartSignal);
    return mReconnectStartSignal;
}

void QlmReconnectManager::setReconnectObject(const QlmReconnectInfo& _info)
{
    TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_DEBUG, "");
    std::lock_guard<std::mutex> lock(mMutexForReconnectInfo);
    mReconnectInfo = _info;
    mUtil.logReconnectInfo(mReconnectInfo);
}

bool QlmReconnectManager::getReconnectObject(QlmReconnectInfo& _info)
{
    TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_DEBUG, "");
    std::lock_guard<std::mutex> lock(mMutexForReconnectInfo);
    if (mReconnectInfo.mAction == RECACT_MAX) {
        TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_DEBUG,
                 "mReconnectInfo is not available now! Return!");
        return false;
    }
    _info = mReconnectInfo;
    mUtil.logReconnectInfo(_info);
    return true;
}

unsigned int QlmReconnectManager::getReconnectInfo(RECONNECT_INFO_e _type)
{
    std::lock_guard<std::mutex> lock(mMutexForReconnectInfo);
    unsigned int value = 0;
    switch (_type) {
    case RECINFO_ACTION:
        value = mReconnectInfo.mAction;
        break;
    case RECINFO_ITER_COUNT:
        value = mReconnectInfo.mItCount;
        break;
    case RECINFO_LAST_TRIED_POSITION:
        value = mReconnectInfo.mLastPosition;
        break;
    case RECINFO_PRESET_DEVICE_ID:
        value = deviceIdAsNumber(mReconnectInfo.mPresetDeviceId);
        break;
    case RECINFO_PRESET_TECHNOLOGY:
        value = mReconnectInfo.mPresetTechnology;
        break;
    case RECINFO_DEVICE_ID:
        value = deviceIdAsNumber(mReconnectInfo.mDeviceId);
        break;
    case RECINFO_TECHNOLOGY:
        value = mReconnectInfo.mTechnology;
        break;
    case RECINFO_TECHNOLOGY_MINOR:
        value = mReconnectInfo.mTechnologyMinor;
        break;
    case RECINFO_STOP_CONDITION:
        value = mReconnectInfo.mMeetStopCondition ? 1U : 0U;
        break;
    case RECINFO_RESULT:
        value = mReconnectInfo.mResult ? 1U : 0U;
        break;
    case RECINFO_SUSPENDED:
        value = mReconnectInfo.mSuspended ? 1U : 0U;
        break;
    default:
        TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_ERROR, kErr, "Unexpected _type !");
        break;
    }
    TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_DEBUG, "_type:", static_cast<unsigned int>(_type),
             getReconnectInfoName(_type), ", value:", value);
    return value;
}

void QlmReconnectManager::setReconnectInfo(RECONNECT_INFO_e _type, unsigned int _value)
{
    setReconnectInfo_l(mReconnectInfo, _type, _value);
}

void QlmReconnectManager::setReconnectInfo_l(QlmReconnectInfo& _info, RECONNECT_INFO_e _type, unsigned int _value)
{
    TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_DEBUG, "_type:", static_cast<unsigned int>(_type),
             getReconnectInfoName(_type), ", _value:", _value);
    std::lock_guard<std::mutex> lock(mMutexForReconnectInfo);
    switch (_type) {
    case RECINFO_ACTION:
        _info.mAction = static_cast<RECONNECT_ACTION_e>(_value);
        break;
    case RECINFO_ITER_COUNT:
        _info.mItCount = _value;
        break;
    case RECINFO_LAST_TRIED_POSITION:
        _info.mLastPosition = _value;
        break;
    case RECINFO_DEVICE_ID:
        _info.mDeviceId = (_value == 0) ? std::string() : std::to_string(_value);
        break;
    case RECINFO_TECHNOLOGY:
        _info.mTechnology = static_cast<TECHNOLOGY_e>(_value);
        break;
    case RECINFO_TECHNOLOGY_MINOR:
        _info.mTechnologyMinor = static_cast<TECHNOLOGY_e>(_value);
        break;
    case RECINFO_FORCED_FINISH:
        _info.mForcedFinish = (_value != 0);
        break;
    case RECINFO_STOP_CONDITION:
        _info.mMeetStopCondition = (_value != 0);
        break;
    case RECINFO_RESULT:
        _info.mResult = (_value != 0);
        break;
    case RECINFO_SUSPENDED:
        _info.mSuspended = (_value != 0);
        break;
    default:
        TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_ERROR, kErr, "Unexpected _type !");
        break;
    }
}

void QlmReconnectManager::setPreparedState(bool _state)
{
    if (_state) {
        mEventLoop.setPreparedState(true);
        return;
    }
    // Told to stop, the thread ends its pass at once: no wait of the pass begins any more, and
    // the one in progress ends now.
    ReconnectWaitTime::stopWaits();
    mEventLoop.setPreparedState(false);
    endWaitsInProgress();
}

void QlmReconnectManager::endWaitsInProgress()
{
    {
        std::shared_lock<std::shared_mutex> lock(mMutexForPublished);
        if (smPublished != nullptr) {
            for (pthread_cond_t* cond : smPublished->waitConditions()) {
                smPublished->mUtil.wakeup(cond, &smPublished->mMutexForWait, &smPublished->markOf(cond));
            }
            smPublished->mUtil.wakeUpOnReconnectSuspend(M_MAX);
        }
    }
    ReconnectorWakeUps::callStopWaits();
}

bool QlmReconnectManager::getPreparedState(std::string _caller)
{
    return mEventLoop.getPreparedState(_caller);
}
