// Tests of QlmEventHandler: runs the events of one event-loop thread, one at a time, on that thread.
#include "testsupport/LogMatchers.h"
#include "tarq/runtime/event/QlmEventHandler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/plumex/LogCapture.h"
#include "tarq/runtime/event/QlmEvent.h"
#include "tarq/runtime/event/tests/TestEvent.h"
#include "platform/plumex/TraceLevels.h"
#include "tarq/runtime/event/tests/MarkerLevels.h"
#include "testsupport/ScopedSetting.h"
#include "testsupport/ThreadState.h"
#include "testsupport/WaitFor.h"

namespace {

using eventtest::gDestroyed;
using eventtest::TestEvent;

// A handler whose worker records the id (message number) of every event it
// runs and answers the verdict that the test chose for that id (OK unless
// chosen). A test may also give an id an action to do inside the worker.
class EventHandlerTest : public ::testing::Test {
protected:
    // Retried events come back after a short pause instead of a second.
    void SetUp() override {
        // The counter is shared by the tests of this process, so each starts it again from zero; a
        // count left by an earlier test would spoil the exact comparisons below.
        gDestroyed = 0;
        ::setenv("TARQ_EVENT_RETRY_PAUSE_MS", "50", 1);
    }
    // The environment belongs to the whole process, so the short pause is taken back before
    // another test runs.
    void TearDown() override { ::unsetenv("TARQ_EVENT_RETRY_PAUSE_MS"); }

    // Runs on the thread that called run(). The lock covers only the recording and the lookup: the
    // action is copied out and called after the lock is released, so an action that uses ran() or
    // onEvent() does not lock the non-recursive mutex a second time.
    EVT_DONE_TYPE_e work(QlmEvent* event) {
        const int id = event->getMessage();
        std::function<EVT_DONE_TYPE_e()> action;
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mRan.push_back(id);
            const auto found = mActions.find(id);
            if (found != mActions.end()) {
                action = found->second;
            }
        }
        // For an id without an entry the function stays empty and tests false, which gives the
        // default verdict.
        return action ? action() : EVT_DONE_OK;
    }

    // Replaces an earlier action of the same id, so a test can change the answer between two
    // passes, for example from suspend to OK before it resumes a parked event.
    void onEvent(int id, std::function<EVT_DONE_TYPE_e()> action) {
        std::lock_guard<std::mutex> lock(mMutex);
        mActions[id] = std::move(action);
    }

    void answer(int id, EVT_DONE_TYPE_e verdict) {
        onEvent(id, [verdict] { return verdict; });
    }

    // Hands out a copy made under the lock, so that a test can poll it from another thread while
    // the worker is still appending.
    std::vector<int> ran() {
        std::lock_guard<std::mutex> lock(mMutex);
        return mRan;
    }

    // The event belongs to the handler from here on: it is deleted after its last run, or with the
    // handler if it is still queued then.
    void post(int id, bool emergency = false) { mHandler.addEventToQueue(new TestEvent(id), emergency); }

    // A wake-up that comes before the thread waits is lost, so keep waking
    // until it has ended.
    void joinWhileWaking(std::thread& thread) {
        std::atomic<bool> joined{false};
        std::thread waker([&] {
            while (!joined) {
                mHandler.wakeup();
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
        thread.join();
        // Set only after the thread has ended, so the wake-ups cannot stop too early, and before
        // the waker is joined, because its loop ends on this flag alone.
        joined = true;
        waker.join();
    }

    std::mutex mMutex;
    std::vector<int> mRan;
    std::map<int, std::function<EVT_DONE_TYPE_e()>> mActions;
    // Declared last and therefore destroyed first: the worker captures this and uses the mutex and
    // the containers above, which must outlive the handler.
    QlmEventHandler mHandler{[this](QlmEvent* event) { return work(event); }};
};

// Each queue keeps its own order, so 90 and 91 overtake 1 and 2 but not each other. Nothing asks
// for another try, so all four events are deleted within the pass.
TEST_F(EventHandlerTest, EmergencyEventsRunBeforeNormalOnes) {
    post(1);
    post(2);
    post(90, true);
    post(91, true);
    mHandler.run();
    EXPECT_EQ(ran(), (std::vector<int>{90, 91, 1, 2}));
    EXPECT_EQ(gDestroyed, 4);
    EXPECT_TRUE(mHandler.mEventQueue.empty());
    EXPECT_TRUE(mHandler.mEmergencyEventQueue.empty());
}

// The pass has to look at the emergency queue again between two normal events; draining the normal
// queue first would give 1, 2, 90. The post comes from inside a worker, so the handler must not
// hold a lock there that posting needs.
TEST_F(EventHandlerTest, EmergencyPostedWhileAWorkerRunsComesBeforeTheNextNormalEvent) {
    onEvent(1, [this] {
        post(90, true);
        return EVT_DONE_OK;
    });
    post(1);
    post(2);
    mHandler.run();
    EXPECT_EQ(ran(), (std::vector<int>{1, 90, 2}));
}

// Retry and suspend keep a normal event alive, but have no such effect on an emergency one: it is
// deleted after its single run and enters neither the retry nor the suspended queue.
TEST_F(EventHandlerTest, EmergencyEventRunsOnceWhateverItsVerdict) {
    for (EVT_DONE_TYPE_e verdict : {EVT_DONE_OK, EVT_DONE_NOT_OK, EVT_DONE_INVALID, EVT_DONE_RETRY, EVT_DONE_SUSPEND}) {
        gDestroyed = 0;
        answer(90, verdict);
        post(90, true);
        mHandler.run();
        EXPECT_EQ(gDestroyed, 1) << verdict;
        EXPECT_TRUE(mHandler.mRetryEventQueue.empty()) << verdict;
        EXPECT_TRUE(mHandler.mSuspendedEventQueue.empty()) << verdict;
    }
    // Five verdicts give five runs; had the retry verdict been honoured, there would be a sixth.
    EXPECT_EQ(ran().size(), 5u);
}

TEST_F(EventHandlerTest, EveryVerdictButRetryAndSuspendFinishesTheEvent) {
    // Verdicts are held as int so that the bare numbers 3 and 6 can be tried next to the named
    // ones. Retry is left out because a fixed retry answer would bring the event back within the
    // same run() again and again.
    const struct {
        int verdict;
        bool deleted;
    } cases[] = {{EVT_DONE_OK, true}, {EVT_DONE_NOT_OK, true}, {EVT_DONE_INVALID, true},
                 {3, true},           {6, true},               {EVT_DONE_SUSPEND, false}};
    for (const auto& c : cases) {
        gDestroyed = 0;
        answer(1, static_cast<EVT_DONE_TYPE_e>(c.verdict));
        post(1);
        mHandler.run();
        EXPECT_EQ(gDestroyed, c.deleted ? 1 : 0) << c.verdict;
        EXPECT_TRUE(mHandler.mEventQueue.empty()) << c.verdict;
    }
    // The one event that was not deleted is parked here, and goes when the fixture's handler is
    // destroyed.
    EXPECT_EQ(mHandler.mSuspendedEventQueue.size(), 1u);
}

// In the first round 1 and 2 ask for another try and 3 finishes; after the pause 1 and 2 return in
// that order. That makes five runs but three deletions, since an event asking for a retry must
// stay alive.
TEST_F(EventHandlerTest, RetriedEventsComeBackInTheOrderTheyWereAnswered) {
    int runsOf1 = 0;
    int runsOf2 = 0;
    // The counter becomes 1 on the first run, which answers retry, and 2 on the second, which
    // answers OK. A plain int is enough because run() calls the worker on the test's own thread.
    onEvent(1, [&runsOf1] { return ++runsOf1 == 1 ? EVT_DONE_RETRY : EVT_DONE_OK; });
    onEvent(2, [&runsOf2] { return ++runsOf2 == 1 ? EVT_DONE_RETRY : EVT_DONE_OK; });
    post(1);
    post(2);
    post(3);
    mHandler.run();
    EXPECT_EQ(ran(), (std::vector<int>{1, 2, 3, 1, 2}));
    EXPECT_EQ(gDestroyed, 3);
    EXPECT_TRUE(mHandler.mRetryEventQueue.empty());
}

// Runs 1 and 2 are below 3 and ask for another try, run 3 answers OK. All three happen inside one
// run() call, which therefore outlasts the pauses between them.
TEST_F(EventHandlerTest, AnEventRetriedAgainAndAgainRunsUntilItsWorkerGivesUp) {
    int runs = 0;
    onEvent(1, [&runs] { return ++runs < 3 ? EVT_DONE_RETRY : EVT_DONE_OK; });
    post(1);
    mHandler.run();
    EXPECT_EQ(ran(), (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(gDestroyed, 1);
}

// During the pause before a retry, a timer expiry (emergency) is served at
// once, and a normal event that it posts runs before the retried one.
TEST_F(EventHandlerTest, EmergencyDuringTheRetryPauseRunsAtOnceAndRetryQueuesBehindNewEvents) {
    plumex::LogCapture capture;
    std::atomic<bool> emergencyRan{false};
    // Starts at -1 so that an emergency event that never ran cannot be mistaken for one that saw
    // an empty retry queue.
    std::atomic<int> retrySizeSeenByEmergency{-1};
    onEvent(1, [&emergencyRan] { return emergencyRan ? EVT_DONE_OK : EVT_DONE_RETRY; });
    onEvent(90, [&] {
        retrySizeSeenByEmergency = static_cast<int>(mHandler.mRetryEventQueue.size());
        post(3);
        emergencyRan = true;
        return EVT_DONE_OK;
    });
    post(1);
    post(2);

    // The log line is the signal that the normal events have run and one is waiting for its retry;
    // an earlier post of 90 could be served before the pause and prove nothing. Rewording that
    // line in the handler therefore breaks this synchronisation too.
    std::thread poster([&] {
        EXPECT_THAT(capture, zorv::test::EventuallyLogged("execute_l() is true."));
        post(90, true);
    });
    mHandler.run();
    poster.join();

    const std::vector<int> order = ran();
    // If the poster is slower than the pause, event 1 gets extra tries in between, as in 1, 2, 1,
    // 90, 3, 1. So only the first two and the last three entries are compared, and the length has
    // just a lower bound.
    ASSERT_GE(order.size(), 5u);
    EXPECT_EQ(order[0], 1);
    EXPECT_EQ(order[1], 2);
    EXPECT_EQ((std::vector<int>(order.end() - 3, order.end())), (std::vector<int>{90, 3, 1}));
    EXPECT_EQ(retrySizeSeenByEmergency, 1) << "the expiry waited for the end of the pause";
}

// A pass that served only emergency events returns without taking up the retry queue. The second
// pass also has a normal event: 2 runs first, and the waiting 1 follows in the same pass.
TEST_F(EventHandlerTest, PassEndsAfterEmergencyEventsEvenWhileRetriesWait) {
    {
        // The retry queue is filled directly here, without a worker's verdict, so the test takes
        // the queues' shared mutex itself.
        std::lock_guard<std::mutex> lock(QlmEventQueue::mMutexForReconnectEvent);
        mHandler.mRetryEventQueue.push_back(new TestEvent(1));
    }
    post(90, true);
    mHandler.run();
    EXPECT_EQ(ran(), (std::vector<int>{90}));
    EXPECT_EQ(mHandler.mRetryEventQueue.size(), 1u);

    post(2);
    mHandler.run();
    EXPECT_EQ(ran(), (std::vector<int>{90, 2, 1}));
    EXPECT_TRUE(mHandler.mRetryEventQueue.empty());
}

// The reconnect handler parks events and resumes them by moving them into
// the retry queue from inside a worker.
TEST_F(EventHandlerTest, SuspendedEventRunsAgainOnlyWhenResumed) {
    answer(1, EVT_DONE_SUSPEND);
    post(1);
    post(2);
    mHandler.run();
    EXPECT_EQ(ran(), (std::vector<int>{1, 2}));
    ASSERT_EQ(mHandler.mSuspendedEventQueue.size(), 1u);

    // Must change before the event is resumed, or its second run would park it again.
    answer(1, EVT_DONE_OK);
    onEvent(3, [this] {
        // Locked inside a worker, so the handler must not hold this non-recursive mutex while it
        // runs one.
        std::lock_guard<std::mutex> lock(QlmEventQueue::mMutexForReconnectEvent);
        for (QlmEvent* parked : mHandler.mSuspendedEventQueue.get()) {
            mHandler.mRetryEventQueue.push_back(parked);
        }
        // Clearing drops the pointers without deleting the events. Without it the same event would
        // stand in two queues and could be deleted twice.
        mHandler.mSuspendedEventQueue.clear();
        return EVT_DONE_OK;
    });
    post(3);
    mHandler.run();
    EXPECT_EQ(ran(), (std::vector<int>{1, 2, 3, 1}));
    EXPECT_EQ(gDestroyed, 3);
}

// One row of the throwing test: raise always throws, and logged is a part of the text that the
// handler must write for that exception.
struct ThrowCase {
    const char* name;
    bool emergency;
    std::function<void()> raise;
    const char* logged;
};

// An exception costs only the event whose worker threw: it is deleted without another try, and
// event 2 behind it still runs. Hence two runs and two deletions per row, whether the first event
// was normal or emergency.
TEST_F(EventHandlerTest, WorkerThatThrowsLosesItsEventOnceAndTheOthersStillRun) {
    const ThrowCase cases[] = {
        {"std exception, normal", false, [] { throw std::runtime_error("bad payload"); }, "bad payload"},
        {"other exception, normal", false, [] { throw 42; }, "Unknown exception occurred!"},
        {"std exception, emergency", true, [] { throw std::runtime_error("bad timer"); }, "bad timer"},
        {"other exception, emergency", true, [] { throw 42; }, "Unknown exception occurred!"},
    };
    for (const ThrowCase& c : cases) {
        plumex::LogCapture capture;
        gDestroyed = 0;
        // Needs no lock, as no other thread uses the fixture in this test.
        mRan.clear();
        onEvent(1, [&c]() -> EVT_DONE_TYPE_e {
            c.raise();
            return EVT_DONE_OK;
        });
        post(1, c.emergency);
        post(2);
        mHandler.run();
        EXPECT_EQ(ran(), (std::vector<int>{1, 2})) << c.name;
        EXPECT_EQ(gDestroyed, 2) << c.name;
        EXPECT_THAT(capture, zorv::test::Logged(c.logged)) << c.name;
        EXPECT_TRUE(mHandler.mEventQueue.empty()) << c.name;
    }
}

// Posting accepts a null pointer; it is found only when it reaches the front of its queue during
// the pass. There it is popped with an error line, so the worker never receives it and the event
// behind it still runs.
TEST_F(EventHandlerTest, NullEventsAreDroppedWithAnError) {
    plumex::LogCapture capture;
    mHandler.addEventToQueue(nullptr, false);
    mHandler.addEventToQueue(nullptr, true);
    post(2);
    mHandler.run();
    EXPECT_EQ(ran(), (std::vector<int>{2}));
    EXPECT_THAT(capture, zorv::test::Logged("@@@ ERR. mEventQueue.front() is nullptr!"));
    EXPECT_THAT(capture, zorv::test::Logged("@@@ ERR. mEmergencyEventQueue.front() is nullptr!"));
    EXPECT_TRUE(mHandler.mEventQueue.empty());
}

// One pass through every path of the handler, then its lines: exact texts
// and levels.
TEST_F(EventHandlerTest, LinesOfAPassHaveTheirTextsAndLevels) {
    plumex::LogCapture capture;
    int runsOf1 = 0;
    onEvent(1, [&runsOf1] { return ++runsOf1 == 1 ? EVT_DONE_RETRY : EVT_DONE_OK; });
    answer(2, EVT_DONE_SUSPEND);
    post(1);
    post(2);
    mHandler.addEventToQueue(nullptr, false);
    mHandler.addEventToQueue(nullptr, true);
    post(90, true);
    mHandler.run();
    // Checked first, because the sizes in the lines below fit only this course: null and 90 from
    // the emergency queue, then 1 (retry), 2 (suspend) and the null event, and 1 again after the
    // pause.
    ASSERT_EQ(ran(), (std::vector<int>{90, 1, 2, 1}));

    // Posting logs the sizes before it adds the event: the last post, 90, finds 1, 2 and null in
    // the normal queue (3) and null in the emergency queue (1). The null emergency event is at the
    // front of two when it is popped, while the normal one is the last left, so its line says 1.
    const struct {
        const char* text;
        int level;
    } cases[] = {
        {"[EHDR][addEventToQueue] mEventQueue.size():0, mEmergencyEventQueue.size():0, "
         "mRetryEventQueue.size():0, mSuspendedEventQueue.size():0",
         plumex::kTraceDebug},
        {"[EHDR][addEventToQueue] mEventQueue.size():3, mEmergencyEventQueue.size():1, "
         "mRetryEventQueue.size():0, mSuspendedEventQueue.size():0",
         plumex::kTraceDebug},
        {"[EHDR][executeEmergencyQueue_l] mEmergencyEventQueue.size():2", plumex::kTraceDebug},
        {"[EHDR][executeEmergencyQueue_l] @@@ ERR. mEmergencyEventQueue.front() is nullptr! Pop this and try "
         "next! Before pop, mEmergencyEventQueue.size():2",
         plumex::kTraceError},
        {"[EHDR][getRunnable_l] ", plumex::kTraceDebug},
        {"[EHDR][execute_l] mRetryEventQueue.push_back(pEvent)", plumex::kTraceDebug},
        {"[EHDR][execute_l] mSuspendedEventQueue.push_back(pEvent)", plumex::kTraceDebug},
        {"[EHDR][execute_l] @@@ ERR. mEventQueue.front() is nullptr! Pop this and try next! Before pop, "
         "mEventQueue.size():1",
         plumex::kTraceError},
        {"[EHDR][run] execute_l() is true. mRetryEventQueue.size():1", plumex::kTraceDebug},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(capture.levelOf(c.text), c.level) << c.text;
    }
    // Covers the lines not listed above as well: whatever else the pass logged must carry the
    // level that its marker announces.
    EXPECT_EQ(eventtest::linesWithWrongLevel(capture), std::vector<std::string>{});
}

// After stop() events can still be posted, but run() leaves them queued. The stop surfaces as an
// exception that run() catches and logs itself, so the caller sees a normal return; the events are
// deleted later with the handler.
TEST_F(EventHandlerTest, StoppedHandlerRunsNothingAndKeepsItsEventsQueued) {
    plumex::LogCapture capture;
    mHandler.stop();
    post(1);
    post(90, true);
    mHandler.run();
    EXPECT_TRUE(ran().empty());
    EXPECT_THAT(capture, zorv::test::Logged("[EHDR][run] @@@ ERR. Exception occurred! ex.what():StopEvtHdlr!"));
    EXPECT_EQ(capture.levelOf("StopEvtHdlr!"), plumex::kTraceError);
    EXPECT_EQ(mHandler.mEventQueue.size(), 1u);
    EXPECT_EQ(mHandler.mEmergencyEventQueue.size(), 1u);
    EXPECT_EQ(gDestroyed, 0);
}

TEST_F(EventHandlerTest, StopDuringTheRetryPauseEndsThePassAndKeepsTheRetriedEvent) {
    plumex::LogCapture capture;
    // The answer never changes, so the event keeps the pass alive and only the stop can end it.
    answer(1, EVT_DONE_RETRY);
    post(1);
    std::thread stopper([&] {
        EXPECT_THAT(capture, zorv::test::EventuallyLogged("execute_l() is true."));
        mHandler.stop();
    });
    mHandler.run();
    stopper.join();
    EXPECT_EQ(ran(), (std::vector<int>{1}));
    EXPECT_THAT(capture, zorv::test::Logged("StopEvtHdlr!"));
    // The sum accepts either queue, since the test does not fix whether the event still waits for
    // its retry or is already back among the normal events when the stop takes effect.
    EXPECT_EQ(mHandler.mEventQueue.size() + mHandler.mRetryEventQueue.size(), 1u);
    EXPECT_EQ(gDestroyed, 0);
}

// Both calls log the requested mode, but only the second is reported as a duplicate, at info
// level: a repeated stop is no error.
TEST_F(EventHandlerTest, SecondStopChangesNothing) {
    plumex::LogCapture capture;
    mHandler.stop();
    mHandler.stop();
    EXPECT_THAT(capture, zorv::test::LoggedTimes("[EHDR][setRunnable_l] Duplicated! Return!", 1u));
    EXPECT_THAT(capture, zorv::test::LoggedTimes("[EHDR][setRunnable_l] _mode:0", 2u));
    EXPECT_EQ(capture.levelOf("[EHDR][stop] "), plumex::kTraceDebug);
    EXPECT_EQ(capture.levelOf("Duplicated! Return!"), plumex::kTraceInfo);
}

// The owner's loop clears its prepared flag, then stops the handler; a
// stop that comes before the owner reaches its wait must still end the loop.
TEST_F(EventHandlerTest, StopBeforeTheOwnerWaitsIsNotLost) {
    std::atomic<bool> prepared{true};
    std::atomic<bool> pastCheck{false};
    std::atomic<bool> stopped{false};
    std::atomic<bool> loopEnded{false};
    std::thread owner([&] {
        while (prepared) {
            // Held between its check of the flag and its wait until the
            // stop has been signalled.
            pastCheck = true;
            // Without this hold the owner could already be asleep when the stop comes, and the
            // dangerous order, stop first and wait second, would not be tested.
            while (!stopped) {
                std::this_thread::yield();
            }
            if (!mHandler.waitForNextEvent()) {
                mHandler.run();
            }
        }
        loopEnded = true;
    });
    EXPECT_TRUE(zorv::test::waitFor([&] { return pastCheck.load(); }));
    // The order matters: the flag is cleared first so that the loop can end, then the stop is
    // signalled, and only then is the owner let go to its wait.
    prepared = false;
    mHandler.stop();
    stopped = true;
    // Recorded before the join, because the wake-ups given there would end the loop even if the
    // stop had been lost. The join is still done that way so that a failing test does not hang.
    const bool endedByItself = zorv::test::waitFor([&] { return loopEnded.load(); });
    joinWhileWaking(owner);
    EXPECT_TRUE(endedByItself) << "the owner slept through the stop";
    EXPECT_TRUE(ran().empty());
}

// False means that an event is queued and run() should be called; true means that the wait ended
// with nothing to run. The owner loops in these tests rely on this meaning.
TEST_F(EventHandlerTest, WaitForNextEventAnswersAtOnceWhenWorkIsQueued) {
    for (bool emergency : {false, true}) {
        post(1, emergency);
        EXPECT_FALSE(mHandler.waitForNextEvent()) << emergency;
        mHandler.run();
    }
    // Retried or suspended events alone do not keep the thread awake.
    answer(2, EVT_DONE_SUSPEND);
    post(2);
    mHandler.run();
    // Starts false, so the last check holds only if the wait really returned true. Event 2 is
    // parked by then, which leaves both the normal and the emergency queue empty.
    std::atomic<bool> waited{false};
    std::thread waiter([&] { waited = mHandler.waitForNextEvent(); });
    joinWhileWaking(waiter);
    EXPECT_TRUE(waited);
}

TEST_F(EventHandlerTest, PostFromAnotherThreadWakesTheOwnerLoop) {
    std::atomic<bool> stopLoop{false};
    std::thread owner([&] {
        while (!stopLoop) {
            if (!mHandler.waitForNextEvent()) {
                mHandler.run();
            }
        }
    });
    for (int id = 1; id <= 50; ++id) {
        post(id);
    }
    // The loop is told to stop only after all 50 events have run; otherwise it could end with some
    // of them still queued.
    EXPECT_TRUE(zorv::test::eventuallyMatches([&] { return ran().size(); }, ::testing::Eq(50)));
    stopLoop = true;
    // The owner may be asleep in its wait when the flag is set and looks at the flag only after
    // that wait returns, so it needs wake-ups to end.
    joinWhileWaking(owner);
    std::vector<int> expected;
    for (int id = 1; id <= 50; ++id) {
        expected.push_back(id);
    }
    EXPECT_EQ(ran(), expected);
}

// The post that the owner sleeps through is the one that comes once it has gone to sleep.
TEST_F(EventHandlerTest, PostToAnOwnerAsleepInItsWaitWakesIt) {
    for (bool emergency : {false, true}) {
        zorv::test::NotedThreadId ownerId;
        // Starts true, the opposite of the expected answer, so the check below cannot pass on the
        // initial value.
        std::atomic<bool> waited{true};
        std::atomic<bool> returned{false};
        std::thread owner([&] {
            ownerId.note();
            waited = mHandler.waitForNextEvent();
            returned = true;
        });
        ASSERT_TRUE(zorv::test::waitFor([&] { return zorv::test::threadAsleep(ownerId.get()); }));
        post(1, emergency);
        EXPECT_TRUE(zorv::test::waitFor([&] { return returned.load(); }, std::chrono::seconds(30)))
            << "the owner slept through the post; emergency " << emergency;
        joinWhileWaking(owner);
        EXPECT_FALSE(waited) << "the owner found no event; emergency " << emergency;
        // Runs the event here, after the owner has ended, so that the second round begins with
        // empty queues and its owner really falls asleep.
        mHandler.run();
    }
    EXPECT_EQ(ran(), (std::vector<int>{1, 1}));
}

// Normal events posted from another thread during the pause wake the
// thread, but neither end the pause early nor let the retried event jump
// ahead of them. The retried event keeps asking for another try until they
// have run, so a slow poster only adds pauses.
TEST_F(EventHandlerTest, NormalPostDuringTheRetryPauseRunsFirstAndTheFullPauseIsKept) {
    plumex::LogCapture capture;
    std::mutex timesMutex;
    std::vector<std::chrono::steady_clock::time_point> runsOf1;
    std::atomic<bool> postedRan{false};
    onEvent(1, [&] {
        std::lock_guard<std::mutex> lock(timesMutex);
        runsOf1.push_back(std::chrono::steady_clock::now());
        // Event 1 asks for another try until 3 has run, so the pass cannot end before both posted
        // events are served.
        return postedRan ? EVT_DONE_OK : EVT_DONE_RETRY;
    });
    onEvent(3, [&] {
        postedRan = true;
        return EVT_DONE_OK;
    });
    post(1);
    std::thread poster([&] {
        EXPECT_THAT(capture, zorv::test::EventuallyLogged("execute_l() is true."));
        post(2);
        post(3);
    });
    mHandler.run();
    poster.join();

    const std::vector<int> order = ran();
    // The shortest course is 1, 2, 3, 1. Any extra tries of event 1 stand before the last three
    // entries, which is why the end of the list is compared.
    ASSERT_GE(order.size(), 4u);
    EXPECT_EQ(order.front(), 1);
    EXPECT_EQ((std::vector<int>(order.end() - 3, order.end())), (std::vector<int>{2, 3, 1}));
    std::lock_guard<std::mutex> lock(timesMutex);
    ASSERT_GE(runsOf1.size(), 2u);
    // Each pair of neighbouring tries must be at least a full pause apart, including a pair
    // between which events 2 and 3 were posted and run.
    for (std::size_t i = 1; i < runsOf1.size(); ++i) {
        EXPECT_GE(runsOf1[i] - runsOf1[i - 1], QlmEventHandler::retryPause()) << "try " << i;
    }
    EXPECT_EQ(gDestroyed, 3);
}

// The pause holds back only the retried event: a normal event posted during it
// runs at once, not at the pause's end, as a request waiting for a reconnection
// must not stall the reconnection's own steps. retryNow() then ends the pause,
// and the retried event runs again without waiting it out.
TEST_F(EventHandlerTest, NormalPostRunsAtOnceDuringThePauseAndRetryNowEndsIt) {
    // With a pause of 60 seconds the outcomes are far apart: a posted event served within 10
    // seconds cannot have waited for the pause's end, and a pass shorter than 30 seconds must have
    // been ended by retryNow().
    const zorv::test::ScopedSetting longPause("TARQ_EVENT_RETRY_PAUSE_MS", "60000");
    plumex::LogCapture capture;
    std::atomic<int> triesOf1{0};
    onEvent(1, [&triesOf1] { return ++triesOf1 == 1 ? EVT_DONE_RETRY : EVT_DONE_OK; });
    post(1);
    std::atomic<bool> postedRanDuringThePause{false};
    std::thread poster([&] {
        EXPECT_THAT(capture, zorv::test::EventuallyLogged("execute_l() is true."));
        post(2);
        postedRanDuringThePause = zorv::test::waitFor([this] {
            const std::vector<int> order = ran();
            return order.size() == 2 && order[1] == 2;
        }, std::chrono::seconds(10));
        // Called even if the wait above timed out, so a failing test does not sit out the whole
        // minute.
        mHandler.retryNow();
    });
    const auto started = std::chrono::steady_clock::now();
    mHandler.run();
    const auto took = std::chrono::steady_clock::now() - started;
    poster.join();

    EXPECT_TRUE(postedRanDuringThePause) << "the posted event waited for the pause's end";
    EXPECT_EQ(ran(), (std::vector<int>{1, 2, 1}));
    EXPECT_LT(took, std::chrono::seconds(30)) << "retryNow() did not end the pause";
    EXPECT_EQ(gDestroyed, 2);
}

// A retryNow() given while nothing waits for another try does not cut short the
// pause of an event retried later.
TEST_F(EventHandlerTest, RetryNowWithNothingRetriedLeavesTheNextPauseWhole) {
    mHandler.retryNow();
    post(3);
    mHandler.run();
    std::mutex timesMutex;
    std::vector<std::chrono::steady_clock::time_point> runsOf1;
    onEvent(1, [&] {
        std::lock_guard<std::mutex> lock(timesMutex);
        runsOf1.push_back(std::chrono::steady_clock::now());
        return runsOf1.size() == 1 ? EVT_DONE_RETRY : EVT_DONE_OK;
    });
    post(1);
    mHandler.run();
    EXPECT_EQ(ran(), (std::vector<int>{3, 1, 1}));
    std::lock_guard<std::mutex> lock(timesMutex);
    ASSERT_EQ(runsOf1.size(), 2u);
    EXPECT_GE(runsOf1[1] - runsOf1[0], QlmEventHandler::retryPause());
}

// One event in each of the four queues, so a queue forgotten by the handler's destructor would
// show as a count below 4.
TEST(EventHandlerLifetime, EventsStillQueuedAreDeletedWithTheHandler) {
    gDestroyed = 0;
    {
        QlmEventHandler handler([](QlmEvent*) { return EVT_DONE_OK; });
        handler.addEventToQueue(new TestEvent(1), false);
        handler.addEventToQueue(new TestEvent(2), true);
        // Declared after the handler, so the lock is released before the handler's destructor
        // runs.
        std::lock_guard<std::mutex> lock(QlmEventQueue::mMutexForReconnectEvent);
        handler.mRetryEventQueue.push_back(new TestEvent(3));
        handler.mSuspendedEventQueue.push_back(new TestEvent(4));
    }
    EXPECT_EQ(gDestroyed, 4);
}

// The queue does not own its events: erase, pop_front and clear drop pointers only, so whoever
// removes one must delete the event or pass it on. The events live on the stack here. Erasing
// index 1 leaves first and third, and popping the front leaves third.
TEST(EventQueue, DroppingPointersLeavesTheEventsAlive) {
    gDestroyed = 0;
    TestEvent first(1);
    TestEvent second(2);
    TestEvent third(3);
    QlmEventQueue queue;
    queue.push_back(&first);
    queue.push_back(&second);
    queue.push_back(&third);
    queue.erase(queue.begin() + 1);
    EXPECT_EQ(queue.size(), 2u);
    EXPECT_EQ(queue.front(), &first);
    queue.pop_front();
    EXPECT_EQ(queue.front(), &third);
    queue.clear();
    EXPECT_TRUE(queue.empty());
    EXPECT_EQ(gDestroyed, 0);
}

}  // namespace
