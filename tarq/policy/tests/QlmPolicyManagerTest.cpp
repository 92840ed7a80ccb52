// Tests of QlmPolicyManager: owner of the "PolicyMgr" thread.
#include "testsupport/LogMatchers.h"
#include "tarq/policy/QlmPolicyManager.h"
// Before the system headers: <climits> defines NAME_MAX, which the device record names.
#include "tarq/reconnect/QlmReconnectManager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "platform/plumex/LogCapture.h"
#include "tarq/runtime/monitor/tests/ProcessThreads.h"
#include "tarq/runtime/monitor/tests/ThreadStartFailure.h"
#include "tarq/runtime/event/EventGeneral.h"
#include "tarq/runtime/event/EventMisc.h"
#include "tarq/runtime/event/QlmUtilEvent.h"
#include "testsupport/WaitFor.h"

namespace {

// The policy manager on a thread of its own, as the daemon's entry runs it: constructed
// there, then its loop; deleted when the loop ends. The destructor of the fixture waits until
// the reconnect thread that it started has ended too.
class PolicyThread {
public:
    // Returns once the manager's constructor has finished on the new thread, so a test can look at
    // the prepared states without waiting. A timeout marks the test as failed but does not stop
    // it.
    PolicyThread()
    {
        mThread = std::thread([this] {
            auto manager = std::make_unique<QlmPolicyManager>(nullptr);
            mConstructed = true;
            mRunResult = manager->run();
            // The manager is destroyed before mEnded is set, so ended() also means that its
            // destructor has run.
            manager.reset();
            mEnded = true;
        });
        EXPECT_TRUE(zorv::test::waitFor([this] { return mConstructed.load(); }));
    }
    // The flag has to be cleared before the join, because run() goes on until then and the join
    // would never return. The reconnect thread is not joined here, so its end is seen by its name
    // disappearing. Without that wait the next test could still find the old thread.
    ~PolicyThread()
    {
        QlmPolicyManager::setPreparedState(false);
        mThread.join();
        EXPECT_TRUE(zorv::test::waitFor([] { return !tarq::test::hasOwnThreadNamed("ReconnectMgr"); }));
    }
    bool ended() const { return mEnded; }
    // Meaningful once ended() is true, since the result is stored before that flag.
    bool runResult() const { return mRunResult; }

private:
    std::atomic<bool> mConstructed{false};
    std::atomic<bool> mEnded{false};
    // Starts as true so that a false seen by a test can only come from run().
    std::atomic<bool> mRunResult{true};
    std::thread mThread;
};

TEST(QlmPolicyManagerTest, StartsTheReconnectThreadAndReportsPreparedAfterIt)
{
    // Declared before the thread so that the lines written during start-up are captured too.
    plumex::LogCapture capture;
    PolicyThread thread;

    EXPECT_TRUE(QlmPolicyManager::getPreparedState("test"));
    EXPECT_TRUE(QlmReconnectManager::getPreparedState("test"));
    EXPECT_TRUE(tarq::test::hasOwnThreadNamed("ReconnectMgr"));
    EXPECT_NE(gReconnectManager.load(), nullptr);
    EXPECT_THAT(capture, zorv::test::Logged("_thread:1(THREAD_POLICY_MANAGER) _threadId:"));
    EXPECT_THAT(capture, zorv::test::Logged("_thread:2(THREAD_RECONNECT_MANAGER) _threadId:"));
}

TEST(QlmPolicyManagerTest, AnswersTheAliveProbe)
{
    plumex::LogCapture capture;
    PolicyThread thread;
    QlmUtilEvent utilEvent;

    EXPECT_TRUE(utilEvent.pushAndNotify(THREAD_POLICY_MANAGER, std::make_unique<EventAliveThread>(), false));

    // The push only queues the event; the line is written later on the policy thread, so it has to
    // be waited for.
    EXPECT_TRUE(zorv::test::waitFor(
        [&] { return capture.contains("[TH_M][sendAliveThread] _thread:1(THREAD_POLICY_MANAGER)"); }));
}

TEST(QlmPolicyManagerTest, EventsTheThreadDoesNotServeAreDroppedWithAnError)
{
    plumex::LogCapture capture;
    PolicyThread thread;
    QlmUtilEvent utilEvent;

    EXPECT_TRUE(utilEvent.pushAndNotify(THREAD_POLICY_MANAGER, std::make_unique<EventOpModeToPolicyManager>(0), false));
    EXPECT_TRUE(utilEvent.pushAndNotify(THREAD_POLICY_MANAGER, std::make_unique<EventReRegisterDBusService>(), false));

    // This line belongs to the event pushed second. The check after it does not wait, and so
    // relies on events being handled in the order they were pushed.
    EXPECT_THAT(capture, zorv::test::EventuallyLogged("Unexpected message. message:2"));
    // The operation mode is set only by the USB service's scan notice, never by message 1200.
    EXPECT_THAT(capture.texts(), ::testing::Contains("[PM][handleMsgGrpMisc_l] @@@ ERR. Unexpected message"));
}

TEST(QlmPolicyManagerTest, ClearingThePreparedFlagEndsTheLoopAndStopsTheReconnectThread)
{
    plumex::LogCapture capture;
    {
        // The inner scope ends the fixture before the log is checked. Its destructor waits for the
        // reconnect thread to go, so that thread's exit line is there by then.
        PolicyThread thread;
        QlmPolicyManager::setPreparedState(false);
        EXPECT_TRUE(zorv::test::waitFor([&] { return thread.ended(); }));
        EXPECT_FALSE(thread.runResult());
        // The pointer is polled because the reconnect thread may still be shutting down when the
        // policy thread has ended.
        EXPECT_TRUE(zorv::test::eventuallyMatches([] { return gReconnectManager.load(); }, ::testing::Eq(nullptr)));
    }
    EXPECT_THAT(capture, zorv::test::Logged("getPreparedState() is false! QlmPolicyManager exit!"));
    EXPECT_THAT(capture, zorv::test::Logged("getPreparedState() is false! QlmReconnectManager Exit!"));
    QlmUtilEvent utilEvent;
    // Once a thread has stopped, a push to it must be refused and not left in a queue that nobody
    // reads.
    EXPECT_FALSE(utilEvent.pushAndNotify(THREAD_POLICY_MANAGER, std::make_unique<EventAliveThread>(), false));
    EXPECT_FALSE(utilEvent.pushAndNotify(THREAD_RECONNECT_MANAGER, std::make_unique<EventAliveThread>(), false));
}

TEST(QlmPolicyManagerTest, RepeatedPreparedStateIsOnlyLoggedButFalseStillStops)
{
    // Here the thread comes before the capture, so start-up lines cannot disturb the exact counts
    // below.
    PolicyThread thread;
    plumex::LogCapture capture;

    QlmPolicyManager::setPreparedState(true);
    EXPECT_THAT(capture, zorv::test::LoggedTimes("(smPrepared == _state) is true. Trying duplicated setting !", 1U));
    EXPECT_TRUE(QlmPolicyManager::getPreparedState("test"));

    // The first call changes true to false and adds no duplicate line; the second repeats false
    // and raises the count from 1 to 2. The fixture's destructor clears the flag once more, but
    // after the count is checked.
    QlmPolicyManager::setPreparedState(false);
    QlmPolicyManager::setPreparedState(false);
    EXPECT_THAT(capture, zorv::test::LoggedTimes("(smPrepared == _state) is true. Trying duplicated setting !", 2U));
    EXPECT_TRUE(zorv::test::waitFor([&] { return thread.ended(); }));
}

// A reconnect thread that cannot be started leaves the policy manager not prepared; the
// "PolicyMgr" thread goes on to its loop, which ends at once.
TEST(QlmPolicyManagerTest, ReconnectThreadThatCannotBeStartedLeavesItNotPrepared)
{
    plumex::LogCapture capture;
    std::atomic<bool> runResult{true};
    std::thread policyThread([&] {
        std::unique_ptr<QlmPolicyManager> manager;
        {
            // The failure covers just the manager's construction. The policy thread itself is
            // already running by then, so the reconnect thread is the one that cannot start.
            tarq::test::ThreadStartFailure failure;
            manager = std::make_unique<QlmPolicyManager>(nullptr);
        }
        runResult = manager->run();
    });
    // Nothing clears the prepared flag here, so this join returns only if run() ends by itself.
    policyThread.join();

    EXPECT_THAT(capture, zorv::test::Logged("[PM][prepareReconnectManager_l] @@@ ERR. std::system_error execption occur! "));
    EXPECT_THAT(capture, zorv::test::Logged("[PM][QlmPolicyManager] @@@ ERR. prepareReconnectManager_l() failed! Return!"));
    EXPECT_THAT(capture, zorv::test::Logged("getPreparedState() is false! QlmPolicyManager exit!"));
    EXPECT_FALSE(QlmPolicyManager::getPreparedState("test"));
    EXPECT_FALSE(runResult.load());
    EXPECT_FALSE(tarq::test::hasOwnThreadNamed("ReconnectMgr"));
}

} // namespace
