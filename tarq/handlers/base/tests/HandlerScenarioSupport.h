#pragma once
// Support of the handler base's scenario tests.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

#include "common/Technology.h"
#include "common/VoskResult.h"
#include "tarq/handlers/base/QlmHandler.h"
#include "tarq/harness/ScenarioHarness.h"
#include "tarq/util/QlmUtil.h"

namespace handlertest {

// The session state of a technology the phone supports.
constexpr uint8_t kSupported = SESSION_STATE_SUPPORTED;

// The recorded events of one message number.
inline std::vector<tarq::harness::OutgoingEvent> ofMessage(const std::vector<tarq::harness::OutgoingEvent>& events,
                                                           int message)
{
    std::vector<tarq::harness::OutgoingEvent> matching;
    for (const auto& event : events) {
        if (event.message == message) {
            matching.push_back(event);
        }
    }
    return matching;
}

// Runs a call as the IPC frame or D-Bus thread makes it into the stub: on a thread of its
// own, without the known-device-list lock. A call that never returns (a thread that locks
// itself out) fails the test and ends the test process instead of hanging it.
template <typename Call>
auto callFromAnotherThread(Call call) -> decltype(call())
{
    using Result = decltype(call());
    auto task = std::make_shared<std::packaged_task<Result()>>(std::move(call));
    std::future<Result> result = task->get_future();
    std::thread([task] { (*task)(); }).detach();
    if (result.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
        std::fprintf(stderr, "The call did not return: its thread is stuck.\n");
        std::fflush(stderr);
        std::_Exit(EXIT_FAILURE);
    }
    return result.get();
}

// One request completion as the application's request-done callback receives it.
struct Completion {
    VOSK_RESULT_e result;
    std::string deviceId;
    TECHNOLOGY_e technology;
};

// The harness with a handler to drive and the application's completions recorded: the
// application slot of the request-done callbacks is taken by a recorder, so a scenario sees
// which request each time-out or answer completed.
class HandlerScenario {
public:
    HandlerScenario()
    {
        mHandler.setCallbackOnRequestDone(REQ_DONE_CB_TO_APP, [this](VOSK_RESULT_e result, QlmReqInfo& info) {
            std::lock_guard<std::mutex> lock(mMutex);
            mCompletions.push_back(Completion{result, info.mDeviceId, info.mTechnology});
            info.mAppReq = APPREQ_TECHNOLOGY_START;
            return CB_DONE_OK;
        });
    }

    // Runs handler operations as "PolicyMgr" runs an event: under the known-device-list lock.
    template <typename Body>
    auto inEvent(Body body)
    {
        mHarness.drain();
        std::lock_guard<std::mutex> lock(QlmUtil::mMutexForKnownDeviceList);
        return body(mHandler);
    }

    std::vector<Completion> completions()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mCompletions;
    }

    tarq::harness::ScenarioHarness mHarness;
    QlmHandler mHandler;

private:
    std::mutex mMutex;
    std::vector<Completion> mCompletions;
};

} // namespace handlertest
