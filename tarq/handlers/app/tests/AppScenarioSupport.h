#pragma once
// Support of the application handler's scenario tests.

#include <mutex>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tarq/devices/lists/QlmDiscoverdDeviceList.h"
#include "tarq/devices/lists/QlmKnownDeviceList.h"
#include "tarq/handlers/app/QlmHandlerApp.h"
#include "tarq/handlers/base/tests/HandlerScenarioSupport.h"
#include "tarq/handlers/list/QlmHandlerList.h"

namespace apptest {

using tarq::harness::DeviceSpec;
using tarq::harness::makeDevice;

// The session requests of the scenario tables.
constexpr int kConnect = VOSK_REQ_SESSION_CONNECT;
constexpr int kDisconnect = VOSK_REQ_SESSION_DISCONNECT;

// Bluetooth addresses of the scenario phones: phone "n" has "AA:BB:CC:DD:EE:0n".
inline std::string macOf(const std::string& deviceId)
{
    return "AA:BB:CC:DD:EE:0" + deviceId;
}

constexpr uint8_t kSupported = SESSION_STATE_SUPPORTED;
constexpr uint8_t kConnected = SESSION_STATE_SUPPORTED | SESSION_STATE_CONNECTED;

// A phone with its Bluetooth address and, over USB port 1, serial "SER<id>".
inline DeviceSpec phone(const std::string& id, std::vector<std::pair<TECHNOLOGY_e, uint8_t>> states)
{
    return DeviceSpec{id, macOf(id), "SER" + id, 1, std::move(states)};
}

// What one outgoing event says, as a scenario table writes it.
struct Sent {
    int message;
    int technology;
    int request;

    bool operator==(const Sent& other) const
    {
        return message == other.message && technology == other.technology && request == other.request;
    }
};

inline void PrintTo(const Sent& sent, std::ostream* os)
{
    *os << "{" << sent.message << ", tech " << sent.technology << ", req " << sent.request << "}";
}

// A list notice to the applications.
inline Sent listNotice()
{
    return Sent{QLM_COMM_MSG_NOTICE_TO_APP, -1, -1};
}

// A running timer: its message and duration.
struct Timer {
    int message;
    int ms;

    bool operator==(const Timer& other) const { return message == other.message && ms == other.ms; }
};

inline void PrintTo(const Timer& timer, std::ostream* os)
{
    *os << "{" << timer.message << ", " << timer.ms << " ms}";
}

// The harness with the application handler driven directly: the application's slot of the
// request-done callbacks is taken by a recorder, so a scenario sees what each step completed.
class AppScenario {
public:
    AppScenario()
    {
        mApp.setCallbackOnRequestDone(REQ_DONE_CB_TO_APP, [this](VOSK_RESULT_e result, QlmReqInfo& info) {
            std::lock_guard<std::mutex> lock(mMutex);
            mCompletions.push_back(handlertest::Completion{result, info.mDeviceId, info.mTechnology});
            info.mAppReq = APPREQ_TECHNOLOGY_START;
            return CB_DONE_OK;
        });
        mHarness.setClientsReady(PREPAREDITEM_CARPLAY, PREPAREDITEM_APP_CARPLAY);
    }

    // Runs handler operations as "PolicyMgr" runs an event: under the known-device-list lock.
    template <typename Body>
    auto inEvent(Body body)
    {
        mHarness.drain();
        std::lock_guard<std::mutex> lock(QlmUtil::mMutexForKnownDeviceList);
        return body(static_cast<QlmHandler&>(mApp));
    }

    std::vector<handlertest::Completion> completions()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mCompletions;
    }

    // Adds known phones; the events their storing sends are dropped.
    void known(const std::vector<DeviceSpec>& devices)
    {
        for (const DeviceSpec& device : devices) {
            mHarness.addKnownDevice(makeDevice(device));
        }
        mHarness.drain();
        mHarness.outgoing().take();
    }

    void discovered(const std::vector<DeviceSpec>& devices)
    {
        std::lock_guard<std::mutex> lock(QlmUtil::mMutexForKnownDeviceList);
        for (const DeviceSpec& device : devices) {
            QlmDiscoverdDeviceList::getInstance()->add(makeDevice(device));
        }
    }

    // Runs application-handler operations as "PolicyMgr" runs an event.
    template <typename Body>
    auto app(Body body)
    {
        return inEvent([&](QlmHandler&) { return body(mApp); });
    }

    // Everything sent since the last call, once the policy side is idle.
    std::vector<Sent> sent()
    {
        mHarness.drain();
        std::vector<Sent> projected;
        for (const auto& event : mHarness.outgoing().take()) {
            if (event.message == QLM_COMM_MSG_NOTICE_TO_APP) {
                projected.push_back(listNotice());
            } else {
                projected.push_back(Sent{event.message, event.technology, event.request});
            }
        }
        return projected;
    }

    std::vector<Timer> timers()
    {
        std::vector<Timer> running;
        for (const auto& armed : mHarness.armedTimers()) {
            running.push_back(Timer{armed.message, armed.ms});
        }
        return running;
    }

    std::vector<VOSK_RESULT_e> results()
    {
        std::vector<VOSK_RESULT_e> answered;
        for (const auto& completion : completions()) {
            answered.push_back(completion.result);
        }
        return answered;
    }

    bool inKnown(const std::string& deviceId)
    {
        return inEvent([&](QlmHandler&) { return QlmKnownDeviceList::getInstance()->findDevice(deviceId); });
    }

    bool inDiscovered(const std::string& deviceId)
    {
        return inEvent([&](QlmHandler&) { return QlmDiscoverdDeviceList::getInstance()->findDevice(deviceId); });
    }

    tarq::harness::ScenarioHarness mHarness;
    QlmHandlerApp mApp;
    QlmHandlerList mLists;

private:
    std::mutex mMutex;
    std::vector<handlertest::Completion> mCompletions;
};

} // namespace apptest
