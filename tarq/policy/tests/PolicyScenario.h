#pragma once

// The policy thread for scenario tests: the real policy manager with its procedure, controller
// and handlers, built on the test thread. Its loop does not run; pump() runs what was posted
// to the thread through the policy manager's worker, one event at a time as the loop would,
// without the loop's one-second pause before retries: events answered "retry" are handed
// back to the test.
#include "tarq/procedure/tests/ProcedureTestSupport.h"
#include "tarq/policy/QlmPolicyManager.h"
#include "tarq/procedure/tests/RecordingThread.h"

#include <memory>
#include <vector>

#include "tarq/runtime/monitor/tests/ProcessThreads.h"
#include "testsupport/WaitFor.h"

namespace tarq::test {

class PolicyScenario {
public:
    PolicyScenario() : mManager(std::make_unique<QlmPolicyManager>(nullptr)) {}
    ~PolicyScenario()
    {
        for (QlmEvent* event : mRetried) {
            delete event;
        }
        mManager.reset();
        zorv::test::waitFor([] { return !hasOwnThreadNamed("ReconnectMgr"); });
    }

    PolicyScenario(const PolicyScenario&) = delete;
    PolicyScenario& operator=(const PolicyScenario&) = delete;

    // Posts an event to the policy thread as another thread would.
    void post(QlmEvent* _event) { QlmUtilEvent().pushAndNotify(THREAD_POLICY_MANAGER, _event); }

    // Runs every queued event, and those that running them posts, until the queues are empty.
    // Answers the events of the messages given that ran, in order, with their verdicts.
    std::vector<std::pair<int, EVT_DONE_TYPE_e>> pump()
    {
        std::vector<std::pair<int, EVT_DONE_TYPE_e>> ran;
        QlmEventHandler* handler = QlmPolicyManager::getEventHandler();
        for (int guard = 0; guard < 1000; ++guard) {
            std::unique_ptr<QlmEvent> event = takeQueuedEvent(handler);
            if (event == nullptr) {
                break;
            }
            const EVT_DONE_TYPE_e verdict = mManager->worker(event.get());
            ran.emplace_back(event->getMessage(), verdict);
            if (verdict == EVT_DONE_RETRY) {
                mRetried.push_back(event.release());
            }
        }
        return ran;
    }

    // Puts the events answered "retry" back into the queue, as the loop does after its pause.
    void requeueRetried()
    {
        for (QlmEvent* event : mRetried) {
            post(event);
        }
        mRetried.clear();
    }

    QlmPolicyManager& manager() { return *mManager; }
    QlmProcedure& procedure() { return *QlmProcedure::getInstance(nullptr); }

private:
    std::unique_ptr<QlmPolicyManager> mManager;
    std::vector<QlmEvent*> mRetried;
};

} // namespace tarq::test
