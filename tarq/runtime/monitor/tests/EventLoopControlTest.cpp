// Tests of EventLoopControl.
#include "testsupport/LogMatchers.h"
#include "tarq/runtime/monitor/EventLoopControl.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <thread>

#include "platform/plumex/LogCapture.h"
#include "tarq/runtime/event/EventGeneral.h"
#include "tarq/runtime/event/QlmUtilEvent.h"
#include "tarq/util/PreparedStateSignal.h"
#include "testsupport/WaitFor.h"

namespace {

DltContext TEST_CONTEXT;

class EventLoopControlTest : public ::testing::Test {
protected:
    EventLoopControlTest()
        : mControl({&TEST_CONTEXT, "[TEST]", "TestOwner", "getPreparedState() is false! TestOwner exit!",
                    DLT_LOG_ERROR})
    {
    }

    // Registers the handler for the policy-manager thread, as an owner's constructor does.
    void registerHandler(QlmEventHandler::Worker worker)
    {
        ASSERT_TRUE(mUtilEvent.setEnvForEventTransfer(THREAD_POLICY_MANAGER, mControl.getEventHandler(worker)));
    }

    EventLoopControl mControl;
    QlmUtilEvent mUtilEvent;
    plumex::LogCapture mCapture;
};

TEST_F(EventLoopControlTest, LoopRunsPostedEventsUntilTheFlagIsCleared)
{
    std::atomic<int> ran{0};
    registerHandler([&](QlmEvent*) {
        ++ran;
        return EVT_DONE_OK;
    });
    mControl.setPreparedState(true);
    std::thread loop([&] { mControl.runLoop("loop_l"); });

    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(mUtilEvent.pushAndNotify(THREAD_POLICY_MANAGER, std::make_unique<EventAliveThread>(), false));
    }
    EXPECT_TRUE(zorv::test::eventuallyMatches([&] { return ran.load(); }, ::testing::Eq(3)));
    mControl.setPreparedState(false);
    loop.join();

    EXPECT_THAT(mCapture, zorv::test::Logged("[TEST][loop_l] @@@ ERR. getPreparedState() is false! TestOwner exit!"));
    EXPECT_THAT(mCapture, zorv::test::Logged("[TEST][getPreparedState] smPrepared:0, caller:TestOwner"));
    EXPECT_TRUE(mControl.withdrawEventHandler(mUtilEvent, THREAD_POLICY_MANAGER));
}

TEST_F(EventLoopControlTest, LoopDoesNotStartWhileNotPrepared)
{
    registerHandler([](QlmEvent*) { return EVT_DONE_OK; });
    mControl.runLoop("loop_l");
    EXPECT_THAT(mCapture, zorv::test::Logged("getPreparedState() is false! TestOwner exit!"));
    EXPECT_TRUE(mControl.withdrawEventHandler(mUtilEvent, THREAD_POLICY_MANAGER));
}

TEST_F(EventLoopControlTest, WorkerThatThrowsDoesNotEndTheLoop)
{
    std::atomic<int> ran{0};
    registerHandler([&](QlmEvent*) -> EVT_DONE_TYPE_e {
        if (++ran == 1) {
            throw std::runtime_error("worker broke");
        }
        return EVT_DONE_OK;
    });
    mControl.setPreparedState(true);
    std::thread loop([&] { mControl.runLoop("loop_l"); });

    EXPECT_TRUE(mUtilEvent.pushAndNotify(THREAD_POLICY_MANAGER, std::make_unique<EventAliveThread>(), false));
    EXPECT_THAT(mCapture, zorv::test::EventuallyLogged("worker broke"));
    EXPECT_TRUE(mUtilEvent.pushAndNotify(THREAD_POLICY_MANAGER, std::make_unique<EventAliveThread>(), false));
    EXPECT_TRUE(zorv::test::eventuallyMatches([&] { return ran.load(); }, ::testing::Eq(2)));

    mControl.setPreparedState(false);
    loop.join();
    EXPECT_TRUE(mControl.withdrawEventHandler(mUtilEvent, THREAD_POLICY_MANAGER));
}

TEST_F(EventLoopControlTest, RepeatedStateIsLoggedAndClearingStopsTheHandler)
{
    registerHandler([](QlmEvent*) { return EVT_DONE_OK; });
    mControl.setPreparedState(true);
    mControl.setPreparedState(true);
    EXPECT_THAT(mCapture, zorv::test::LoggedTimes("(smPrepared == _state) is true. Trying duplicated setting !", 1U));
    EXPECT_TRUE(mControl.getPreparedState("test"));

    mControl.setPreparedState(false);
    mControl.setPreparedState(false);
    EXPECT_THAT(mCapture, zorv::test::LoggedTimes("(smPrepared == _state) is true. Trying duplicated setting !", 2U));
    EXPECT_THAT(mCapture, zorv::test::LoggedTimes("[EHDR][stop]", 2U));
    EXPECT_FALSE(mControl.getPreparedState("test"));
    EXPECT_TRUE(mControl.withdrawEventHandler(mUtilEvent, THREAD_POLICY_MANAGER));
}

// An owner that finishes its start after a stop (SIGTERM during start-up) must not bring the
// flag back: its loop would find the stopped handler's events and spin on them.
TEST_F(EventLoopControlTest, FlagStaysClearedOnceTheHandlerWasStoppedUntilANewHandlerIsMade)
{
    registerHandler([](QlmEvent*) { return EVT_DONE_OK; });
    mControl.setPreparedState(false);
    mControl.setPreparedState(true);
    EXPECT_FALSE(mControl.getPreparedState("test"));
    EXPECT_THAT(mCapture, zorv::test::Logged("[TEST][setPreparedState] @@@ WARN. The event handler has been stopped. "
                                  "The state stays false!"));
    EXPECT_TRUE(mUtilEvent.pushAndNotify(THREAD_POLICY_MANAGER, std::make_unique<EventAliveThread>(), false));
    mControl.runLoop("loop_l");
    EXPECT_THAT(mCapture, zorv::test::Logged("getPreparedState() is false! TestOwner exit!"));
    EXPECT_TRUE(mControl.withdrawEventHandler(mUtilEvent, THREAD_POLICY_MANAGER));

    // The owner's next handler starts afresh.
    registerHandler([](QlmEvent*) { return EVT_DONE_OK; });
    mControl.setPreparedState(true);
    EXPECT_TRUE(mControl.getPreparedState("test"));
    mControl.setPreparedState(false);
    EXPECT_TRUE(mControl.withdrawEventHandler(mUtilEvent, THREAD_POLICY_MANAGER));
}

// The flag may be cleared at any moment of the loop, also between its check of the flag and
// its wait for the next event: the loop must end every time.
TEST(EventLoopControlStopTest, ClearingTheFlagEndsTheLoopWhereverItIs)
{
    plumex::LogCapture capture;
    for (int round = 0; round < 300; ++round) {
        EventLoopControl control(
            {&TEST_CONTEXT, "[TEST]", "TestOwner", "getPreparedState() is false! TestOwner exit!", DLT_LOG_ERROR});
        QlmUtilEvent utilEvent;
        ASSERT_TRUE(utilEvent.setEnvForEventTransfer(THREAD_POLICY_MANAGER,
                                                     control.getEventHandler([](QlmEvent*) { return EVT_DONE_OK; })));
        control.setPreparedState(true);
        std::atomic<bool> ended{false};
        std::thread loop([&] {
            control.runLoop("loop_l");
            ended = true;
        });
        // A busy spin of varying length puts the stop at different points of the loop; a yield
        // would hand the processor to the other programs of a loaded machine for a time slice.
        for (volatile int spin = 0; spin < (round % 50) * 200; spin = spin + 1) {
        }
        control.setPreparedState(false);

        // Polled every millisecond: the loop ends within one, and the case has many rounds.
        const bool endedByItself =
            zorv::test::waitFor([&] { return ended.load(); }, zorv::test::kEventLimit, std::chrono::milliseconds(1));
        EXPECT_TRUE(endedByItself) << "round " << round;
        if (!endedByItself) {
            // Wake the stuck loop so that the test can go on.
            utilEvent.pushAndNotify(THREAD_POLICY_MANAGER, std::make_unique<EventAliveThread>(), false);
        }
        loop.join();
        EXPECT_TRUE(control.withdrawEventHandler(utilEvent, THREAD_POLICY_MANAGER));
        capture.clear();
    }
}

TEST_F(EventLoopControlTest, HandlerThatWasNeverRegisteredIsFreedOnWithdrawal)
{
    // Freed here, as the leak checker of the sanitizer build confirms.
    mControl.getEventHandler([](QlmEvent*) { return EVT_DONE_OK; });
    EXPECT_FALSE(mControl.withdrawEventHandler(mUtilEvent, THREAD_POLICY_MANAGER));
    mControl.setPreparedState(false);
}

// A readiness poll learns of every real change of the flag, not of a repeated setting.
TEST_F(EventLoopControlTest, EveryChangeOfTheFlagIsAnnouncedToReadinessPolls)
{
    const PreparedStateSignal::Count before = PreparedStateSignal::changes();
    mControl.setPreparedState(true);
    EXPECT_EQ(PreparedStateSignal::changes(), before + 1);
    mControl.setPreparedState(true);
    EXPECT_EQ(PreparedStateSignal::changes(), before + 1);
    mControl.setPreparedState(false);
    EXPECT_EQ(PreparedStateSignal::changes(), before + 2);
}

} // namespace
