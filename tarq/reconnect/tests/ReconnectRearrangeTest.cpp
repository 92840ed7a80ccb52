// Reconnections that meet each other, across both threads with the real reconnect handler on
// the policy side: what is parked, what runs first, and where the interrupted one goes on.
#include "tarq/reconnect/tests/ReconnectScenario.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/plumex/LogCapture.h"
#include "tarq/devices/lists/QlmKnownDeviceList.h"
#include "tarq/runtime/event/EventApp.h"
#include "tarq/runtime/event/EventReconnect.h"
#include "tarq/runtime/event/QlmUtilEvent.h"
#include "tarq/util/QlmUtil.h"
#include "testsupport/IsolatedCases.h"
#include "testsupport/LogMatchers.h"
#include "testsupport/WaitFor.h"

namespace reconnecttest {
namespace {

// The user interface's answers arrive on the communicator thread; nobody runs it here.
class CommunicatorQueue {
public:
    CommunicatorQueue() : mHandler(new QlmEventHandler([](QlmEvent*) { return EVT_DONE_OK; }))
    {
        QlmUtilEvent().setEnvForEventTransfer(THREAD_COMMUNICATOR, mHandler);
    }
    ~CommunicatorQueue() { QlmUtilEvent().clearEnvForEventTransfer(THREAD_COMMUNICATOR); }
    size_t suspendAnswers() const
    {
        size_t count = 0;
        for (QlmEvent* event : mHandler->mEventQueue.get()) {
            count += dynamic_cast<EventAppRequestDoneToApp*>(event) != nullptr ? 1 : 0;
        }
        return count;
    }

private:
    QlmEventHandler* mHandler;
};

class ReconnectRearrange : public ::testing::Test {
protected:
    ReconnectRearrange()
    {
        // An event that must wait for the reconnection in progress comes back after a short
        // pause instead of a second.
        ::setenv("TARQ_EVENT_RETRY_PAUSE_MS", "50", 1);
        useScriptedReconnectors();
        reportAllClientsReady();
        setKnownDevices({knownDevice("1", {{TECH_ANDROIDAUTO_WIRED, kLastConnectedSupported}}),
                         knownDevice("2", {{TECH_ANDROIDAUTO_WIRED, kLastConnectedSupported}}),
                         knownDevice("3", {{TECH_HFP, SESSION_STATE_SUPPORTED}})});
    }
    ~ReconnectRearrange() override { ::unsetenv("TARQ_EVENT_RETRY_PAUSE_MS"); }
    // Waits until the full reconnection has ended for good.
    void waitForTheEnd()
    {
        ASSERT_TRUE(zorv::test::waitFor(
            [this] {
                const std::vector<QlmReconnectInfo> reports = mPolicy.waitForReports(0);
                return !reports.empty() && reports.back().mAction == RECACT_START &&
                       reports.back().mMeetStopCondition && !QlmUtil().getReconnectStartSignal();
            },
            std::chrono::seconds(60)));
    }

    CommunicatorQueue mCommunicator;
    PolicyStandIn mPolicy{PolicyStandIn::Mode::ReconnectHandler};
    ReconnectThread mReconnect;
};

// Its cases need a process of their own: the known-device list is a singleton of the process, made on first use and never
// reset, and each case must meet it as a new process has it.
ZORV_ISOLATED_CASES("ReconnectRearrange.*");

TEST_F(ReconnectRearrange, ALinkLossDuringAFullReconnectionRunsFirstThenTheFullOneGoesOnBehindItsPosition)
{
    PolicyStandIn::Answer linkLoss;
    // Answered once the suspend that the link loss causes has stopped the full reconnection.
    linkLoss.answerWhen = [] { return !QlmUtil().getReconnectStartSignal(); };
    linkLoss.effect = [this](const ConnectRequest&) {
        QlmKnownDeviceList::getInstance()->overwriteDisconnectReason("3", TECH_HFP, 2, nullptr);
        mPolicy.post(std::make_unique<EventActionToReconnector>(
            action(RECACT_START_BT_LINKLOSS, RECTYPE_REPEAT)));
    };
    mPolicy.script(linkLoss);
    PolicyStandIn::Answer reconnected;
    reconnected.result = VOSKRES_SUCCESS;
    reconnected.effect = [](const ConnectRequest&) {
        QlmKnownDeviceList::getInstance()->overwriteDisconnectReason("3", TECH_HFP, 0, nullptr);
    };
    mPolicy.script(reconnected);

    mPolicy.post(std::make_unique<EventActionToReconnector>(action(RECACT_START, RECTYPE_ALL)));
    waitForTheEnd();

    const std::vector<ConnectRequest> requests = mPolicy.requests();
    ASSERT_GE(requests.size(), 3u);
    EXPECT_EQ(requests[0].deviceId, "1");
    EXPECT_EQ(requests[1].deviceId, "3"); // the link loss ran in between
    EXPECT_EQ(requests[1].technology, TECH_A2DP_AVRCP);
    EXPECT_EQ(requests[2].deviceId, "2"); // the full one went on behind position 1
    const std::vector<QlmReconnectInfo> reports = mPolicy.waitForReports(0);
    ASSERT_GE(reports.size(), 3u);
    EXPECT_TRUE(reports[0].mSuspended);
    EXPECT_EQ(reports[1].mAction, RECACT_START_BT_LINKLOSS);
    EXPECT_TRUE(reports[1].mMeetStopCondition);
    EXPECT_EQ(reports[2].mItCount, 2u);
    EXPECT_FALSE(QlmUtil().getReconnectStartSignal());
}

TEST_F(ReconnectRearrange, UserInterfaceSuspendParksTheReconnectionUntilItsResume)
{
    PolicyStandIn::Answer suspendByUser;
    suspendByUser.answerWhen = [] { return !QlmUtil().getReconnectStartSignal(); };
    suspendByUser.effect = [this](const ConnectRequest&) {
        mPolicy.post(std::make_unique<EventReconnectSuspend>(ReconnectSuspension::Suspend().ByHmi()));
    };
    mPolicy.script(suspendByUser);
    plumex::LogCapture capture;
    mPolicy.post(std::make_unique<EventActionToReconnector>(action(RECACT_START, RECTYPE_ALL)));
    ASSERT_TRUE(zorv::test::eventuallyMatches([&] { return mCommunicator.suspendAnswers(); }, ::testing::Eq(1)));
    ASSERT_TRUE(zorv::test::waitFor(
        [&] { return capture.contains(" Enqueue this to mSuspendedEventQueue"); }));
    EXPECT_EQ(mPolicy.requests().size(), 1u);

    mPolicy.post(std::make_unique<EventReconnectSuspend>(ReconnectSuspension::Resume().ByHmi()));
    waitForTheEnd();
    EXPECT_EQ(mCommunicator.suspendAnswers(), 2u);
    const std::vector<ConnectRequest> requests = mPolicy.requests();
    ASSERT_GE(requests.size(), 2u);
    EXPECT_EQ(requests[1].deviceId, "2");
}

} // namespace
} // namespace reconnecttest
