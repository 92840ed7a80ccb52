// The reconnect scenario tests' stand-ins for the policy manager and the daemon's other threads.
#include "tarq/reconnect/tests/ReconnectScenario.h"

#include <gtest/gtest.h>

#include <chrono>

#include "common/DeviceText.h"
#include "tarq/devices/lists/QlmKnownDeviceList.h"
#include "tarq/handlers/reconnect/ReconnectorWakeUps.h"
#include "tarq/reconnect/QlmReconnectorFactory.h"
#include "tarq/runtime/event/EventReconnect.h"
#include "tarq/runtime/event/QlmUtilEvent.h"
#include "tarq/util/QlmUtil.h"
#include "testsupport/WaitFor.h"

namespace reconnecttest {

// Runs a policy-side event loop and a real reconnect manager on their own threads, so that a test
// drives reconnections through events. A posted action makes the manager call a scripted
// reconnector, whose connect request arrives in onEvent(); that answers from the script by calling
// ReconnectorWakeUps::callRequestDone() with the request's sequence number. End reports come back
// the same way and wake waitForReports(). Script, requests and reports are shared with the test
// thread under mMutex, while the process-wide known-device list has its own mutex, which onEvent()
// takes first.
PolicyStandIn::PolicyStandIn(Mode _mode)
    : mHandler(new QlmEventHandler([this](QlmEvent* _event) { return onEvent(_event); }))
{
    QlmUtilEvent utilEvent;
    EXPECT_TRUE(utilEvent.setEnvForEventTransfer(THREAD_POLICY_MANAGER, mHandler));
    if (_mode == Mode::ReconnectHandler) {
        mReconnectHandler = std::make_unique<QlmHandlerReconnect>(mHandler);
    }
    // Started only after mReconnectHandler is set, because onEvent() reads that pointer without a
    // lock.
    mThread = std::thread([this] {
        while (mRunning) {
            if (!mHandler->waitForNextEvent()) {
                mHandler->run();
            }
        }
    });
}

PolicyStandIn::~PolicyStandIn()
{
    // Cleared before stop(), so that the loop finds it false when its wait ends; in the other
    // order the thread could go back to waiting and the join would hang.
    mRunning = false;
    mHandler->stop();
    mThread.join();
    // Only the policy thread adds to them, and it has ended.
    for (std::thread& answer : mLateAnswers) {
        // Destroying a std::thread that is still joinable terminates the process, so an answer
        // still waiting for its condition is waited for here.
        answer.join();
    }
    mReconnectHandler.reset();
    QlmUtilEvent().clearEnvForEventTransfer(THREAD_POLICY_MANAGER);
}

void PolicyStandIn::post(std::unique_ptr<QlmEvent> _event)
{
    EXPECT_TRUE(QlmUtilEvent().pushAndNotify(THREAD_POLICY_MANAGER, std::move(_event), false));
}

// Answers are used up first in, first out, one per connect request. Script an answer before
// posting the action that needs it, or the request meets an empty script and fails at once.
void PolicyStandIn::script(Answer _answer)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mScript.push_back(std::move(_answer));
}

std::vector<QlmReconnectInfo> PolicyStandIn::waitForReports(size_t _count)
{
    std::unique_lock<std::mutex> lock(mMutex);
    // After 30 seconds the reports so far are returned even if there are too few, so callers check
    // the size. A count of 0 never waits and gives a snapshot.
    mCond.wait_for(lock, std::chrono::seconds(30), [&] { return mReports.size() >= _count; });
    return mReports;
}

// Counts the reports before posting, so that a quick report can't be mistaken for an older one.
// With two reports present it waits for three and returns reports[2]; on a time-out it returns a
// default record.
QlmReconnectInfo PolicyStandIn::runPass(const QlmReconnectInfo& _record)
{
    size_t before = 0;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        before = mReports.size();
    }
    postAction(_record);
    const std::vector<QlmReconnectInfo> reports = waitForReports(before + 1);
    EXPECT_EQ(reports.size(), before + 1);
    return reports.size() > before ? reports[before] : QlmReconnectInfo();
}

std::vector<ConnectRequest> PolicyStandIn::requests()
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mRequests;
}

// The list mutex is held for the whole event, mMutex only for short sections and not while an
// effect runs. An effect may therefore call post(), script() or requests(), but not
// setKnownDevices() or disconnectReason(), which would lock the list mutex a second time on this
// thread.
EVT_DONE_TYPE_e PolicyStandIn::onEvent(QlmEvent* _event)
{
    // The policy manager runs every event inside the known-list lock.
    std::lock_guard<std::mutex> listLock(QlmUtil::mMutexForKnownDeviceList);
    if (auto* done = dynamic_cast<EventReconnectDoneFromReconnector*>(_event)) {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mReports.push_back(done->getReconnectInfo());
            mCond.notify_all();
        }
        // The waiters have already been notified, so a test may see the report before the handler
        // has dealt with it.
        if (mReconnectHandler) {
            mReconnectHandler->handleReconnectDone(done->getReconnectInfo());
        }
        return EVT_DONE_OK;
    }
    // Without a handler, action and suspend events drop through to the failed cast below and are
    // simply done.
    if (mReconnectHandler) {
        if (auto* actionEvent = dynamic_cast<EventActionToReconnector*>(_event)) {
            QlmReconnectInfo info;
            actionEvent->getReconnectInfo(info);
            return mReconnectHandler->handleActionToReconnector(info);
        }
        if (auto* suspend = dynamic_cast<EventReconnectSuspend*>(_event)) {
            return mReconnectHandler->handleReconnectSuspend(suspend->getSuspension());
        }
    }
    auto* connect = dynamic_cast<EventActionFromReconnector*>(_event);
    if (connect == nullptr) {
        return EVT_DONE_OK;
    }
    ConnectRequest request;
    int technology = 0;
    bool skip = false;
    connect->getActionFromReconnector(request.request, request.deviceId, technology, skip);
    request.technology = static_cast<TECHNOLOGY_e>(technology);
    request.sequence = connect->getSequence();
    Answer answer;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mRequests.push_back(request);
        // With no script left, the default Answer stays: an immediate VOSKRES_FAIL.
        if (!mScript.empty()) {
            answer = std::move(mScript.front());
            mScript.pop_front();
        }
    }
    if (answer.effect) {
        answer.effect(request);
    }
    // Returning without waiting releases the list mutex and lets this thread run the very event,
    // such as a suspend, that makes the condition true. The lambda copies answer and request
    // because both are locals. This path ignores staleFirst and answered, and it still answers if
    // the condition never holds in time, after a failed expectation.
    if (answer.answerWhen) {
        mLateAnswers.emplace_back([answer, request] {
            EXPECT_TRUE(zorv::test::waitFor(answer.answerWhen));
            ReconnectorWakeUps::callRequestDone(answer.result, request.sequence);
        });
        return EVT_DONE_OK;
    }
    if (answer.staleFirst) {
        // For request 5 this answers number 4 with success, whatever the real result is.
        ReconnectorWakeUps::callRequestDone(VOSKRES_SUCCESS, request.sequence - 1);
    }
    if (answer.answered) {
        ReconnectorWakeUps::callRequestDone(answer.result, request.sequence);
    }
    return EVT_DONE_OK;
}

ReconnectThread::ReconnectThread()
{
    mThread = std::thread([this] {
        mManager = std::make_unique<QlmReconnectManager>();
        mConstructed = true;
        mManager->run();
        mManager.reset();
    });
    // A test can't post its first action before the manager exists, unless this wait fails.
    EXPECT_TRUE(zorv::test::waitFor([this] { return mConstructed.load(); }));
}

ReconnectThread::~ReconnectThread()
{
    QlmReconnectManager::setPreparedState(false);
    mThread.join();
}

std::mutex ScriptedReconnector::smMutex;
// Static because results are gathered across reconnector instances; nothing here clears it, so
// results add up for the life of the process.
std::vector<VOSK_RESULT_e> ScriptedReconnector::smResults;

VOSK_RESULT_e ScriptedReconnector::record(VOSK_RESULT_e _result)
{
    std::lock_guard<std::mutex> lock(smMutex);
    smResults.push_back(_result);
    return _result;
}

std::vector<VOSK_RESULT_e> ScriptedReconnector::results()
{
    std::lock_guard<std::mutex> lock(smMutex);
    return smResults;
}

bool ScriptedReconnector::execute(std::string _deviceId, TECHNOLOGY_e _technology, const ProjectionAttempt& _attempt)
{
    // connect() takes no device id, so the member is set before the call.
    mDeviceId = _deviceId;
    return record(connect(_technology, _attempt.fromApp)) == VOSKRES_SUCCESS;
}

bool ScriptedReconnector::execute(std::string _deviceId, TECHNOLOGY_e _technology, const BluetoothAttempt&)
{
    mDeviceId = _deviceId;
    const TECHNOLOGY_e technology = (_technology == TECH_HFP) ? TECH_HFP : TECH_A2DP_AVRCP;
    return record(connect(technology, false)) == VOSKRES_SUCCESS;
}

// Asks for TECH_A2DP_AVRCP even when hands-free was the service lost, which is why a test that
// marks TECH_HFP on device "3" expects an A2DP/AVRCP request.
bool ScriptedReconnector::executeLinkLoss(std::string _deviceId)
{
    mDeviceId = _deviceId;
    return record(connect(TECH_A2DP_AVRCP, false)) == VOSKRES_SUCCESS;
}

void useScriptedReconnectors()
{
    QlmReconnectorFactory::setMaker(
        [](ReconnectorKind, QLM_MSG_REC_e _msg) -> QlmReconnector* { return new ScriptedReconnector(_msg); });
}

DEVICE knownDevice(const std::string& _id, std::initializer_list<std::pair<TECHNOLOGY_e, uint8_t>> _states,
                   const std::string& _macBT)
{
    // Value-initialised, so a technology that isn't listed keeps a session state of 0.
    DEVICE device{};
    setAttributeText(device, ATTR_UNIQUE_ID, _id);
    if (!_macBT.empty()) {
        setAttributeText(device, ATTR_BT_MAC, _macBT);
    }
    for (const auto& state : _states) {
        device.mSessionState[state.first] = state.second;
    }
    return device;
}

void setKnownDevices(const std::vector<DEVICE>& _devices)
{
    std::lock_guard<std::mutex> lock(QlmUtil::mMutexForKnownDeviceList);
    QlmKnownDeviceList* list = QlmKnownDeviceList::getInstance();
    list->mDevices.assign(_devices.begin(), _devices.end());
}

// Overwrites the whole byte, so flags to be kept must be passed again. An unknown id changes
// nothing and raises no error.
void setSessionState_l(const std::string& _id, TECHNOLOGY_e _technology, uint8_t _state)
{
    for (DEVICE& device : QlmKnownDeviceList::getInstance()->mDevices) {
        if (getAttributeText(device, ATTR_UNIQUE_ID) == _id) {
            device.mSessionState[_technology] = _state;
        }
    }
}

uint8_t disconnectReason(const std::string& _id, TECHNOLOGY_e _technology)
{
    std::lock_guard<std::mutex> lock(QlmUtil::mMutexForKnownDeviceList);
    return QlmKnownDeviceList::getInstance()->getDisconnectReason(_id, _technology);
}

void reportAllClientsReady()
{
    // Core and application clients are registered separately, and an attempt needs both for its
    // technology; the USB scan counts among the core items.
    QlmUtil util;
    for (PREPARED_ITEM_t item : {PREPAREDITEM_USB, PREPAREDITEM_ANDROIDAUTO, PREPAREDITEM_CARPLAY,
                                 PREPAREDITEM_MIRRORLINK, PREPAREDITEM_CARLIFE, PREPAREDITEM_HICAR}) {
        util.setReconnectPreConditionComponent(item);
    }
    for (PREPARED_ITEM_t item : {PREPAREDITEM_APP_ANDROIDAUTO, PREPAREDITEM_APP_CARPLAY, PREPAREDITEM_APP_MIRRORLINK,
                                 PREPAREDITEM_APP_CARLIFE, PREPAREDITEM_APP_HICAR}) {
        util.setReconnectPreConditionComponentOnApp(item);
    }
}

QlmReconnectInfo action(RECONNECT_ACTION_e _action, RECONNECT_TYPE_e _type, const std::string& _deviceId,
                        TECHNOLOGY_e _technology)
{
    QlmReconnectInfo info(_action);
    info.mType = _type;
    info.mDeviceId = _deviceId;
    info.mTechnology = _technology;
    return info;
}

void postAction(const QlmReconnectInfo& _info)
{
    // The range test relies on the order of the enumeration: a one-device action added outside
    // these two bounds would travel as the general message. Unlike PolicyStandIn::post(), this
    // goes straight to the reconnect manager's thread, past the policy side.
    const int message = (_info.mAction >= RECACT_START_ONE && _info.mAction <= RECACT_START_ONE_BY_SPP)
                            ? REC_MSG_ACTION_TO_RECONNECTOR_ONCE
                            : REC_MSG_ACTION_TO_RECONNECTOR;
    QlmUtilEvent utilEvent;
    EXPECT_TRUE(utilEvent.pushAndNotify(THREAD_RECONNECT_MANAGER,
                                        std::make_unique<EventActionToReconnector>(_info, message), false));
}

} // namespace reconnecttest
