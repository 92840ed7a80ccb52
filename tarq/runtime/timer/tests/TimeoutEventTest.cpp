// Tests of TimeoutEvent.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/plumex/LogCapture.h"
#include "tarq/runtime/event/EventTimer.h"
#include "tarq/runtime/event/QlmEventHandler.h"
#include "tarq/runtime/event/QlmUtilEvent.h"
#include "tarq/runtime/timer/QlmTimer.h"
#include "testsupport/LogMatchers.h"

namespace {

// A request timer's whole path: the expiry reaches its handler on the
// signal thread, the handler erases its timer and posts the timeout to the
// policy manager as an emergency event, which that thread runs at once, even
// while it pauses before a retried event.
QlmTimer* gTimeoutTimer = nullptr;
timer_t gTimeoutTimerId = nullptr;

void timeOutCallback(int) {
    gTimeoutTimer->erase(gTimeoutTimerId, true);
    QlmUtilEvent utilEvent;
    utilEvent.pushAndNotify(THREAD_POLICY_MANAGER,
                            std::make_unique<EventTimeoutToPolicyManager>(QLM_COMM_MSG_TIMEOUT_SESSION), true);
}

class Request : public QlmEvent {
public:
    Request() : QlmEvent(MSG_GRP_APP, 100) {}
};

TEST(TimeoutEvent, ExpiryDuringTheRetryPauseRunsAtOnceAsAnEmergency) {
    plumex::LogCapture capture;
    QlmTimer timer;
    gTimeoutTimer = &timer;
    QlmUtilEvent utilEvent;

    std::mutex mutex;
    std::vector<std::pair<int, int>> ran;  // group, message
    uint32_t retriesWaitingAtTimeout = 0;
    std::atomic<bool> timedOut{false};
    QlmEventHandler* handler = nullptr;
    handler = new QlmEventHandler([&](QlmEvent* event) {
        std::lock_guard<std::mutex> lock(mutex);
        ran.emplace_back(event->getMessageGroup(), event->getMessage());
        if (event->getMessageGroup() == MSG_GRP_TIMER) {
            retriesWaitingAtTimeout = handler->mRetryEventQueue.size();
            timedOut = true;
            // Its verdict does not matter: an emergency event runs once.
            return EVT_DONE_RETRY;
        }
        return timedOut ? EVT_DONE_OK : EVT_DONE_RETRY;
    });
    ASSERT_TRUE(utilEvent.setEnvForEventTransfer(THREAD_POLICY_MANAGER, handler));
    ASSERT_TRUE(utilEvent.pushAndNotify(THREAD_POLICY_MANAGER, std::make_unique<Request>(), false));

    std::thread starter([&] {
        EXPECT_THAT(capture, zorv::test::EventuallyLogged("execute_l() is true."));
        EXPECT_TRUE(timer.start(timeOutCallback, 0, &gTimeoutTimerId, 35, "setCoreTimer"));
    });
    handler->run();
    starter.join();

    {
        std::lock_guard<std::mutex> lock(mutex);
        ASSERT_GE(ran.size(), 3u);
        EXPECT_EQ(ran.front(), std::make_pair(static_cast<int>(MSG_GRP_APP), 100));
        EXPECT_EQ(ran[ran.size() - 2], std::make_pair(static_cast<int>(MSG_GRP_TIMER), 1000));
        EXPECT_EQ(ran.back(), std::make_pair(static_cast<int>(MSG_GRP_APP), 100));
        EXPECT_EQ(retriesWaitingAtTimeout, 1u) << "the timeout waited for the end of the pause";
    }
    EXPECT_EQ(gTimeoutTimerId, nullptr);
    EXPECT_TRUE(handler->mRetryEventQueue.empty());
    EXPECT_TRUE(handler->mEmergencyEventQueue.empty());
    EXPECT_TRUE(utilEvent.clearEnvForEventTransfer(THREAD_POLICY_MANAGER));
}

}  // namespace
