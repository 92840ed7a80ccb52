// The daemon's decision core in one test process.
#include "tarq/harness/ScenarioHarness.h"

#include <chrono>
#include <mutex>

#include "common/DeviceText.h"
#include "tarq/devices/lists/QlmDiscoverdDeviceList.h"
#include "tarq/devices/lists/QlmKnownDeviceList.h"
#include "tarq/handlers/list/QlmHandlerList.h"
#include "tarq/handlers/switch/QlmHandlerSwitch.h"
#include "tarq/policy/QlmPolicyManager.h"
#include "tarq/runtime/event/EventReconnect.h"
#include "tarq/runtime/event/QlmEvent.h"
#include "tarq/runtime/event/QlmEventHandler.h"
#include "tarq/runtime/event/QlmUtilEvent.h"
#include "tarq/runtime/monitor/tests/ProcessThreads.h"
#include "tarq/util/QlmUtil.h"

namespace tarq::harness {

namespace {

constexpr auto kIdlePoll = std::chrono::milliseconds(2);
// Consecutive idle polls that count as idle: an event moving between the threads is never
// missed by this many looks.
constexpr int kIdlePollsInARow = 5;
constexpr auto kDrainLimit = std::chrono::seconds(10);

bool policyIdle()
{
    QlmEventHandler* handler = QlmPolicyManager::getEventHandler();
    if (handler == nullptr) {
        return false;
    }
    // An event answered "retry" runs again after a pause: the scenario is not settled before.
    if (!handler->mEventQueue.empty() || !handler->mEmergencyEventQueue.empty() ||
        !handler->mRetryEventQueue.empty()) {
        return false;
    }
    std::unique_lock<std::mutex> lock(QlmUtil::mMutexForKnownDeviceList, std::try_to_lock);
    return lock.owns_lock();
}

} // namespace

DEVICE makeDevice(const DeviceSpec& spec)
{
    DEVICE device{};
    setAttributeText(device, ATTR_UNIQUE_ID, spec.deviceId);
    setAttributeText(device, ATTR_BT_MAC, spec.btMac);
    setAttributeText(device, ATTR_SERIAL, spec.usbSerial);
    if (spec.usbPort != 0) {
        setAttributeText(device, ATTR_PORT_NUM, std::to_string(spec.usbPort));
    }
    for (const auto& state : spec.sessionStates) {
        device.mSessionState[state.first] = state.second;
    }
    return device;
}

ScenarioHarness::ScenarioHarness()
{
    RequestTimers::getInstance().eraseAll();
    QlmPolicyManager::setEventTap([this](QlmEvent& event, EVT_DONE_TYPE_e verdict) {
        auto* reconnectAction = dynamic_cast<EventActionToReconnector*>(&event);
        if (reconnectAction == nullptr || verdict == EVT_DONE_RETRY) {
            return;
        }
        QlmReconnectInfo info;
        reconnectAction->getReconnectInfo(info);
        OutgoingEvent action;
        action.group = event.getMessageGroup();
        action.message = event.getMessage();
        action.deviceId = info.mDeviceId;
        action.technology = info.mTechnology;
        action.request = info.mAction;
        std::lock_guard<std::mutex> lock(mReconnectActionsMutex);
        mReconnectActions.push_back(action);
    });
    mPolicyThread = std::thread([this] {
        auto manager = std::make_unique<QlmPolicyManager>(nullptr);
        mPolicyConstructed = true;
        manager->run();
    });
    while (!mPolicyConstructed || !QlmPolicyManager::getPreparedState("ScenarioHarness")) {
        std::this_thread::sleep_for(kIdlePoll);
    }
}

ScenarioHarness::~ScenarioHarness()
{
    RequestTimers::getInstance().eraseAll();
    QlmPolicyManager::setPreparedState(false);
    mPolicyThread.join();
    // The policy manager's end stops its reconnect thread, which then ends on its own (it is
    // detached). Its handler is the one the next scenario's reconnect manager would otherwise
    // find still there, stopped, and never report prepared.
    const auto deadline = std::chrono::steady_clock::now() + kDrainLimit;
    while (tarq::test::hasOwnThreadNamed("ReconnectMgr") && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(kIdlePoll);
    }
    QlmPolicyManager::setEventTap(nullptr);
    // The lists are the process's singletons and outlive the scenario; a scenario's phones and
    // pending requests are its own, so the next scenario, in whatever order it runs, starts from
    // an empty known and discovered list and no request pending, as a daemon on an empty data
    // directory does.
    std::lock_guard<std::mutex> lock(QlmUtil::mMutexForKnownDeviceList);
    QlmKnownDeviceList::getInstance()->clear();
    QlmDiscoverdDeviceList::getInstance()->clear();
    QlmHandlerList::clearAllLists();
    QlmHandlerSwitch::getInstance()->clearParams();
}

std::vector<OutgoingEvent> ScenarioHarness::reconnectActions() const
{
    std::lock_guard<std::mutex> lock(mReconnectActionsMutex);
    return mReconnectActions;
}

bool ScenarioHarness::post(std::unique_ptr<QlmEvent> event)
{
    QlmUtilEvent utilEvent;
    return utilEvent.pushAndNotify(THREAD_POLICY_MANAGER, std::move(event), false);
}

bool ScenarioHarness::drain()
{
    const auto deadline = std::chrono::steady_clock::now() + kDrainLimit;
    int idlePolls = 0;
    while (idlePolls < kIdlePollsInARow) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        idlePolls = policyIdle() && mRecorder.idle() ? idlePolls + 1 : 0;
        std::this_thread::sleep_for(kIdlePoll);
    }
    return true;
}

std::vector<RequestTimers::Armed> ScenarioHarness::armedTimers() const
{
    return RequestTimers::getInstance().armed();
}

RequestTimers::Key ScenarioHarness::armedTimer(int message) const
{
    for (const RequestTimers::Armed& armed : armedTimers()) {
        if (armed.message == message) {
            return armed.key;
        }
    }
    return 0;
}

bool ScenarioHarness::fireTimer(RequestTimers::Key key)
{
    const bool fired = RequestTimers::getInstance().fire(key);
    drain();
    return fired;
}

void ScenarioHarness::addKnownDevice(const DEVICE& device)
{
    std::lock_guard<std::mutex> lock(QlmUtil::mMutexForKnownDeviceList);
    QlmKnownDeviceList::getInstance()->add(device);
}

uint8_t ScenarioHarness::knownSessionState(const std::string& deviceId, TECHNOLOGY_e technology)
{
    std::lock_guard<std::mutex> lock(QlmUtil::mMutexForKnownDeviceList);
    return QlmKnownDeviceList::getInstance()->getSessionState(deviceId, technology);
}

bool ScenarioHarness::inKnownList(const std::string& deviceId)
{
    std::lock_guard<std::mutex> lock(QlmUtil::mMutexForKnownDeviceList);
    return QlmKnownDeviceList::getInstance()->findDevice(deviceId);
}

void ScenarioHarness::setClientsReady(PREPARED_ITEM_t core, PREPARED_ITEM_t app)
{
    QlmUtil util;
    util.setReconnectPreConditionComponent(core);
    util.setReconnectPreConditionComponentOnApp(app);
}

} // namespace tarq::harness
