#pragma once
// The decision core of the daemon.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/Technology.h"
#include "common/VoskResult.h"
#include "tarq/handlers/base/tests/HandlerScenarioSupport.h"
#include "tarq/handlers/core/QlmHandlerCoreEngine.h"
#include "tarq/harness/ScenarioHarness.h"
#include "tarq/runtime/event/EventCore.h"
#include "tarq/util/QlmUtil.h"

namespace coreenginetest {

using handlertest::Completion;
using handlertest::ofMessage;

// Session states of the scenario tables.
constexpr uint8_t kSupported = SESSION_STATE_SUPPORTED;
constexpr uint8_t kConnected = SESSION_STATE_SUPPORTED | SESSION_STATE_CONNECTED | SESSION_STATE_LAST_CONNECTED;

// The decision core of the daemon (real "PolicyMgr" with the procedure and its core-engine
// handler) with the application's completions recorded. Core reports are posted as the stub
// posts them; `inEvent` runs a core-engine operation as "PolicyMgr" runs an event.
class CoreEngineScenario {
public:
    CoreEngineScenario()
    {
        mEngine = std::make_unique<QlmHandlerCoreEngine>();
        mEngine->setCallbackOnRequestDone(REQ_DONE_CB_TO_APP, [this](VOSK_RESULT_e result, QlmReqInfo& info) {
            std::lock_guard<std::mutex> lock(mMutex);
            mCompletions.push_back(Completion{result, info.mDeviceId, info.mTechnology});
            info.mAppReq = APPREQ_TECHNOLOGY_START;
            return CB_DONE_OK;
        });
    }

    // A core's report through informFromCore, handled by the procedure on "PolicyMgr".
    bool report(CORE_INFO_e info, VOSK_REQUEST_e request, int result, const std::string& deviceId,
                TECHNOLOGY_e technology, const std::string& info1 = "", const std::string& info2 = "",
                bool flag = false)
    {
        return mHarness.post(std::make_unique<EventInformFromCore>(info, request, result, deviceId, technology, info1,
                                                                   info2, flag)) &&
               mHarness.drain();
    }

    template <typename Body>
    auto inEvent(Body body)
    {
        mHarness.drain();
        std::lock_guard<std::mutex> lock(QlmUtil::mMutexForKnownDeviceList);
        return body(*mEngine);
    }

    std::vector<Completion> completions()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mCompletions;
    }

    tarq::harness::ScenarioHarness mHarness;
    std::unique_ptr<QlmHandlerCoreEngine> mEngine;

private:
    std::mutex mMutex;
    std::vector<Completion> mCompletions;
};

} // namespace coreenginetest
