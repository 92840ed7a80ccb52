// Tests of QlmUtilEvent: the one way to hand an event to another daemon thread.
#include "testsupport/LogMatchers.h"
#include "tarq/runtime/event/QlmUtilEvent.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/plumex/LogCapture.h"
#include "tarq/runtime/event/EventReconnect.h"
#include "tarq/runtime/event/QlmEventHandler.h"
#include "tarq/runtime/event/tests/TestEvent.h"
#include "platform/plumex/TraceLevels.h"
#include "tarq/runtime/event/tests/MarkerLevels.h"

namespace {

using eventtest::gDestroyed;
using eventtest::TestEvent;

// Worker for handlers that serve these tests mainly as queues to look into; most of the tests
// never call run().
EVT_DONE_TYPE_e noWork(QlmEvent*) { return EVT_DONE_OK; }

// Every test process starts with empty targets; each test withdraws what it
// registered.
class UtilEventTest : public ::testing::Test {
protected:
    void SetUp() override { gDestroyed = 0; }
    // Withdrawing a target deletes its handler together with the events still queued in it. For a
    // slot that is already empty the call just returns false, so the loop may go over all three
    // threads whatever the test registered.
    void TearDown() override {
        for (TARQ_THREAD_t thread : {THREAD_COMMUNICATOR, THREAD_POLICY_MANAGER, THREAD_RECONNECT_MANAGER}) {
            mUtilEvent.clearEnvForEventTransfer(thread);
        }
    }

    // The returned pointer is for looking only: once registered, the handler is deleted by the
    // withdrawal of its thread, and the pointer must not be used after that.
    QlmEventHandler* registerTarget(TARQ_THREAD_t thread) {
        auto* handler = new QlmEventHandler(noWork);
        EXPECT_TRUE(mUtilEvent.setEnvForEventTransfer(thread, handler));
        return handler;
    }

    QlmUtilEvent mUtilEvent;
};

// No handler runs here, so the events stay where they were put and the sizes show the routing. An
// emergency post goes to the same handler as a normal one, but into its other queue.
TEST_F(UtilEventTest, PostReachesTheQueueOfItsThreadOnly) {
    QlmEventHandler* communicator = registerTarget(THREAD_COMMUNICATOR);
    QlmEventHandler* policy = registerTarget(THREAD_POLICY_MANAGER);
    QlmEventHandler* reconnect = registerTarget(THREAD_RECONNECT_MANAGER);

    EXPECT_TRUE(mUtilEvent.pushAndNotify(THREAD_POLICY_MANAGER, new TestEvent(1)));
    EXPECT_TRUE(mUtilEvent.pushAndNotify(THREAD_POLICY_MANAGER, new TestEvent(2), QlmUtilEvent::Delivery::Emergency));
    EXPECT_TRUE(mUtilEvent.pushAndNotify(THREAD_RECONNECT_MANAGER, new TestEvent(3)));

    EXPECT_TRUE(communicator->mEventQueue.empty());
    EXPECT_EQ(policy->mEventQueue.size(), 1u);
    EXPECT_EQ(policy->mEmergencyEventQueue.size(), 1u);
    EXPECT_EQ(reconnect->mEventQueue.size(), 1u);
    EXPECT_EQ(reconnect->mEventQueue.front()->getMessage(), 3);
}

TEST_F(UtilEventTest, PostWithoutTargetFailsAndLeavesTheEventWithTheCaller) {
    plumex::LogCapture capture;
    // Lives on the stack on purpose: a failed post through the raw-pointer overload must leave the
    // event alone, and deleting it would be an error in itself.
    TestEvent event(1);
    EXPECT_FALSE(mUtilEvent.pushAndNotify(THREAD_POLICY_MANAGER, &event));
    EXPECT_THAT(capture, zorv::test::Logged("[UTIL][pushAndNotify] @@@ WARN. *eventHandler is nullptr! Return!"));
    EXPECT_EQ(gDestroyed, 0);
}

// The owning overload is for senders that keep nothing of their event, like
// the thread monitor's alive probes: a probe that cannot be posted is freed.
TEST_F(UtilEventTest, OwningPostDeletesAnEventThatCouldNotBeQueued) {
    // The two posts fail for different reasons, an empty slot and a thread outside the table, and
    // each must free its event. The last argument chooses emergency delivery.
    EXPECT_FALSE(mUtilEvent.pushAndNotify(THREAD_COMMUNICATOR, std::make_unique<TestEvent>(1), false));
    EXPECT_FALSE(mUtilEvent.pushAndNotify(THREAD_MAX, std::make_unique<TestEvent>(2), false));
    EXPECT_EQ(gDestroyed, 2);

    QlmEventHandler* communicator = registerTarget(THREAD_COMMUNICATOR);
    EXPECT_TRUE(mUtilEvent.pushAndNotify(THREAD_COMMUNICATOR, std::make_unique<TestEvent>(3), true));
    // Still 2: a post that succeeds hands the third event to the queue, where it lives on.
    EXPECT_EQ(gDestroyed, 2);
    EXPECT_EQ(communicator->mEmergencyEventQueue.size(), 1u);
}

TEST_F(UtilEventTest, ThreadOutsideTheTableIsRefused) {
    plumex::LogCapture capture;
    TestEvent event(1);
    EXPECT_FALSE(mUtilEvent.pushAndNotify(THREAD_MAX, &event));
    EXPECT_THAT(capture, zorv::test::Logged("[UTIL][pushAndNotify] _target:3(THREAD.MAX), _emergency:0, _notifyOnly:0"));
    EXPECT_THAT(capture, zorv::test::Logged("@@@ ERR. Unexpected target!"));
    EXPECT_THAT(capture, zorv::test::Logged("@@@ ERR. getTargetInfo_l() failed! Return!"));

    // Drops the lines of the first refusal, so that the next checks can match only what follows. A
    // number without a name, such as 7, is logged without the name in brackets.
    capture.clear();
    EXPECT_FALSE(mUtilEvent.pushAndNotify(static_cast<TARQ_THREAD_t>(7), &event));
    EXPECT_THAT(capture, zorv::test::Logged("[UTIL][pushAndNotify] _target:7, _emergency:0"));
    // The pointer is not a handler, only something other than null: the refusal then comes from
    // the thread check and not from the null check, and has to come before the pointer is used.
    EXPECT_FALSE(mUtilEvent.setEnvForEventTransfer(THREAD_MAX, reinterpret_cast<QlmEventHandler*>(&event)));
    EXPECT_THAT(capture, zorv::test::Logged("@@@ ERR. Unexpected _sendTo!"));
    EXPECT_FALSE(mUtilEvent.clearEnvForEventTransfer(THREAD_MAX));
}

TEST_F(UtilEventTest, NullHandlerAndNullEventAreRefused) {
    plumex::LogCapture capture;
    EXPECT_FALSE(mUtilEvent.setEnvForEventTransfer(THREAD_COMMUNICATOR, nullptr));
    EXPECT_THAT(capture, zorv::test::Logged("@@@ ERR. (_handler == nullptr) is true! Return!"));

    // A target is needed for the second half, as a post without one is refused before its event is
    // looked at.
    registerTarget(THREAD_COMMUNICATOR);
    EXPECT_FALSE(mUtilEvent.pushAndNotify(THREAD_COMMUNICATOR, nullptr));
    EXPECT_THAT(capture, zorv::test::Logged("@@@ ERR. (_event == nullptr) is true! Return!"));
    EXPECT_THAT(capture, zorv::test::Logged("@@@ ERR. push_l() failed! Return!"));
}

// Each owner registers once; a second registration takes over the slot but
// leaves the first handler to whoever holds it.
TEST_F(UtilEventTest, SecondRegistrationReplacesTheTargetWithoutDeletingTheFirst) {
    // Held by the test and not by the table, because a replaced handler is not deleted by the
    // later withdrawal.
    auto first = std::make_unique<QlmEventHandler>(noWork);
    ASSERT_TRUE(mUtilEvent.setEnvForEventTransfer(THREAD_COMMUNICATOR, first.get()));
    QlmEventHandler* second = registerTarget(THREAD_COMMUNICATOR);
    EXPECT_TRUE(mUtilEvent.pushAndNotify(THREAD_COMMUNICATOR, new TestEvent(1)));
    EXPECT_EQ(second->mEventQueue.size(), 1u);
    EXPECT_TRUE(first->mEventQueue.empty());
    // Deletes the second handler and the event queued in it, which makes the count 1. The first
    // handler's own event adds the second deletion once it has run.
    EXPECT_TRUE(mUtilEvent.clearEnvForEventTransfer(THREAD_COMMUNICATOR));
    EXPECT_EQ(gDestroyed, 1);
    // Still alive: usable, and freed by its holder.
    first->addEventToQueue(new TestEvent(2), false);
    first->run();
    EXPECT_EQ(gDestroyed, 2);
}

// This mode only answers whether the thread has a target, false before the registration and true
// after it. A null event is accepted here, unlike in a post that queues.
TEST_F(UtilEventTest, NotifyOnlyQueuesNothing) {
    EXPECT_FALSE(mUtilEvent.pushAndNotify(THREAD_POLICY_MANAGER, nullptr, QlmUtilEvent::Delivery::TargetCheckOnly));
    QlmEventHandler* policy = registerTarget(THREAD_POLICY_MANAGER);
    EXPECT_TRUE(mUtilEvent.pushAndNotify(THREAD_POLICY_MANAGER, nullptr, QlmUtilEvent::Delivery::TargetCheckOnly));
    EXPECT_TRUE(policy->mEventQueue.empty());
    EXPECT_TRUE(policy->mEmergencyEventQueue.empty());
}

TEST_F(UtilEventTest, ClearingDeletesTheTargetOnceAndLaterPostsFail) {
    plumex::LogCapture capture;
    QlmEventHandler* policy = registerTarget(THREAD_POLICY_MANAGER);
    policy->addEventToQueue(new TestEvent(1), false);
    // Deletes the handler and the event inside it, so policy must not be used from here on. The
    // second withdrawal finds an empty slot, returns false and deletes nothing more.
    EXPECT_TRUE(mUtilEvent.clearEnvForEventTransfer(THREAD_POLICY_MANAGER));
    EXPECT_EQ(gDestroyed, 1);
    EXPECT_THAT(capture, zorv::test::Logged("mEvtHdlrCommunicator:0, mEvtHdlrPolicyManager:0, mEvtHdlrReconnectManager:0, mEvtHdlrVorsk:0"));
    EXPECT_FALSE(mUtilEvent.clearEnvForEventTransfer(THREAD_POLICY_MANAGER));
    EXPECT_THAT(capture, zorv::test::Logged("[UTIL][clearEnvForEventTransfer] @@@ WARN. *eventHandler is nullptr! Return!"));
    TestEvent event(2);
    EXPECT_FALSE(mUtilEvent.pushAndNotify(THREAD_POLICY_MANAGER, &event));
}

// Registration, posts (good and failing) and withdrawal, then their lines:
// exact texts and levels.
TEST_F(UtilEventTest, LinesHaveTheirTextsAndLevels) {
    plumex::LogCapture capture;
    {
        QlmUtilEvent utilEvent;
        auto* handler = new QlmEventHandler(noWork);
        // The log shows the handler's address as a decimal number. The text is built now, as the
        // handler is deleted by the withdrawal before the lines are compared.
        const std::string address = std::to_string(reinterpret_cast<unsigned long>(handler));
        EXPECT_TRUE(utilEvent.setEnvForEventTransfer(THREAD_RECONNECT_MANAGER, handler));
        EXPECT_TRUE(utilEvent.pushAndNotify(THREAD_RECONNECT_MANAGER, new TestEvent(7, MSG_GRP_GENERAL),
                                            QlmUtilEvent::Delivery::Emergency));
        // A check of a thread without a target, made to get the warning line and the form of the
        // line with _notifyOnly:1.
        EXPECT_FALSE(utilEvent.pushAndNotify(THREAD_COMMUNICATOR, nullptr, QlmUtilEvent::Delivery::TargetCheckOnly));
        EXPECT_TRUE(utilEvent.clearEnvForEventTransfer(THREAD_RECONNECT_MANAGER));

        const struct {
            std::string text;
            int level;
        } cases[] = {
            {"[UTIL][QlmUtilEvent] constructor", plumex::kTraceDebug},
            {"[UTIL][setEnvForEventTransfer] _target:2(THREAD_RECONNECT_MANAGER), _handler:" + address,
             plumex::kTraceDebug},
            {"[UTIL][setEnvForEventTransfer] case TARQTHREAD_RECONNECTMANAGER:", plumex::kTraceDebug},
            {"[UTIL][pushAndNotify] _target:2(THREAD_RECONNECT_MANAGER), _emergency:1, _notifyOnly:0",
             plumex::kTraceDebug},
            {"[UTIL][getTargetInfo_l] _target:2(THREAD_RECONNECT_MANAGER)", plumex::kTraceDebug},
            {"[UTIL][push_l] _event.mMsgGrp:0, _event.mMsg:7", plumex::kTraceDebug},
            {"[UTIL][pushAndNotify] _target:0(THREAD_COMMUNICATOR), _emergency:0, _notifyOnly:1",
             plumex::kTraceDebug},
            {"[UTIL][pushAndNotify] @@@ WARN. *eventHandler is nullptr! Return!", plumex::kTraceWarning},
            {"[UTIL][clearEnvForEventTransfer] _target:2(THREAD_RECONNECT_MANAGER)", plumex::kTraceDebug},
            {"[UTIL][clearEnvForEventTransfer] mEvtHdlrCommunicator:0, mEvtHdlrPolicyManager:0, "
             "mEvtHdlrReconnectManager:0, mEvtHdlrVorsk:0",
             plumex::kTraceDebug},
        };
        for (const auto& c : cases) {
            EXPECT_EQ(capture.levelOf(c.text), c.level) << c.text;
        }
    }
    EXPECT_EQ(capture.levelOf("[UTIL][~QlmUtilEvent] destructor"), plumex::kTraceDebug);
    EXPECT_EQ(gDestroyed, 1);

    // Three more failing calls follow just for their log lines, so that the comparison of markers
    // and levels also covers the error paths. The event stays on the stack because the refused
    // post does not take it.
    TestEvent event(1);
    mUtilEvent.pushAndNotify(THREAD_MAX, &event);
    mUtilEvent.setEnvForEventTransfer(THREAD_MAX, nullptr);
    mUtilEvent.checkRemovedDeviceOnSuspendedEventQueue("A");
    EXPECT_EQ(eventtest::linesWithWrongLevel(capture), std::vector<std::string>{});
}

TEST_F(UtilEventTest, ConcurrentSendersLoseNoEvent) {
    QlmEventHandler* reconnect = registerTarget(THREAD_RECONNECT_MANAGER);
    constexpr int kSenders = 4;
    constexpr int kEach = 100;
    std::vector<std::thread> senders;
    for (int s = 0; s < kSenders; ++s) {
        senders.emplace_back([this, s] {
            for (int i = 0; i < kEach; ++i) {
                // Every tenth event is an emergency, so both queues are filled by several threads
                // at once: 40 of the 400 events go to one and 360 to the other. Only the sum is
                // checked, as a lost event would lower it in either case.
                const auto delivery = i % 10 == 0 ? QlmUtilEvent::Delivery::Emergency : QlmUtilEvent::Delivery::Normal;
                EXPECT_TRUE(mUtilEvent.pushAndNotify(THREAD_RECONNECT_MANAGER, new TestEvent(s * kEach + i), delivery));
            }
        });
    }
    for (std::thread& sender : senders) {
        sender.join();
    }
    EXPECT_EQ(reconnect->mEventQueue.size() + reconnect->mEmergencyEventQueue.size(),
              static_cast<uint32_t>(kSenders * kEach));
}

// Builds an event as it would stand in the suspended queue. The default message is the kind that
// the removal looks for; passing the one-shot message gives an event that it must pass over.
std::unique_ptr<EventActionToReconnector> parkedAction(RECONNECT_ACTION_e action, const std::string& deviceId,
                                                       int message = REC_MSG_ACTION_TO_RECONNECTOR) {
    QlmReconnectInfo info(action);
    info.mDeviceId = deviceId;
    return std::make_unique<EventActionToReconnector>(info, message);
}

// Parks the events as the reconnect handler does.
void park(QlmEventHandler* handler, const std::vector<QlmEvent*>& events) {
    std::lock_guard<std::mutex> lock(QlmEventQueue::mMutexForReconnectEvent);
    for (QlmEvent* event : events) {
        handler->mSuspendedEventQueue.push_back(event);
    }
}

// An event goes only if message, device and action all match. Of the five, 0 and 4 are erased; 1
// stays for its one-shot message, 2 for its device B, and 3 because RECACT_START is not one of the
// two start actions concerned. The last match stands at the end of the queue, so erasing while
// iterating is tested there too.
TEST_F(UtilEventTest, RemovedDeviceLosesOnlyItsParkedStartActions) {
    plumex::LogCapture capture;
    QlmEventHandler* policy = registerTarget(THREAD_POLICY_MANAGER);
    std::vector<QlmEvent*> parked = {
        parkedAction(RECACT_START_LAST_CONNECTED, "A").release(),
        parkedAction(RECACT_START_LAST_CONNECTED, "A", REC_MSG_ACTION_TO_RECONNECTOR_ONCE).release(),
        parkedAction(RECACT_START_WL_DISCON, "B").release(),
        parkedAction(RECACT_START, "A").release(),
        parkedAction(RECACT_START_WL_DISCON, "A").release(),
    };
    park(policy, parked);
    mUtilEvent.checkRemovedDeviceOnSuspendedEventQueue("A");

    const std::deque<QlmEvent*> left = policy->mSuspendedEventQueue.get();
    // Compares addresses only. The events at 0 and 4 have been taken out of the queue, so their
    // pointers must not be followed.
    EXPECT_EQ(left, (std::deque<QlmEvent*>{parked[1], parked[2], parked[3]}));
    EXPECT_THAT(capture, zorv::test::Logged("removedEventCount:2"));
    EXPECT_THAT(capture, zorv::test::LoggedTimes("Found! Erase this!", 2u));
    EXPECT_THAT(capture, zorv::test::Logged("(*it)->getMessage() is not ACTION_TO_RECONNECTOR! Continue!"));
    EXPECT_THAT(capture, zorv::test::Logged("(deviceId != _removedId) is true. Continue. Extracted deviceId is : B"));
}

// Two early ends: a missing policy manager is logged as an error, an empty suspended queue just as
// a return.
TEST_F(UtilEventTest, RemovedDeviceCheckWithoutPolicyManagerOrParkedEvents) {
    plumex::LogCapture capture;
    mUtilEvent.checkRemovedDeviceOnSuspendedEventQueue("A");
    EXPECT_THAT(capture, zorv::test::Logged("@@@ ERR. eventHandler is nullptr! Return!"));
    registerTarget(THREAD_POLICY_MANAGER);
    mUtilEvent.checkRemovedDeviceOnSuspendedEventQueue("A");
    EXPECT_THAT(capture, zorv::test::Logged("mSuspendedEventQueue is empty! Return!"));
}

// A worker may post to its own thread; the event runs in the same pass of
// the owner's loop.
TEST_F(UtilEventTest, WorkerPostingToItsOwnThreadRunsTheEventInTheSamePass) {
    std::mutex mutex;
    std::vector<int> ran;
    auto* handler = new QlmEventHandler([&](QlmEvent* event) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            ran.push_back(event->getMessage());
        }
        // Event 1 posts 2, event 2 posts 3, and event 3 posts nothing, so the chain ends. The post
        // happens while the worker runs, so neither the handler nor the utility may hold a lock at
        // that point which posting takes.
        if (event->getMessage() < 3) {
            EXPECT_TRUE(mUtilEvent.pushAndNotify(THREAD_POLICY_MANAGER, new TestEvent(event->getMessage() + 1)));
        }
        return EVT_DONE_OK;
    });
    ASSERT_TRUE(mUtilEvent.setEnvForEventTransfer(THREAD_POLICY_MANAGER, handler));
    ASSERT_TRUE(mUtilEvent.pushAndNotify(THREAD_POLICY_MANAGER, new TestEvent(1)));
    // The wait returns at once because event 1 is already queued; the single run() after it must
    // also serve the two events posted meanwhile.
    ASSERT_FALSE(handler->waitForNextEvent());
    handler->run();
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(gDestroyed, 3);
}

// Senders racing with the withdrawal of the target: every event is either
// queued (and then deleted with the handler) or handed back to its sender,
// never lost and never freed twice.
TEST_F(UtilEventTest, PostsRacingWithTheWithdrawalOfTheTargetLoseNoEvent) {
    constexpr int kSenders = 3;
    constexpr int kEach = 200;
    registerTarget(THREAD_RECONNECT_MANAGER);
    std::atomic<int> refused{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> senders;
    for (int s = 0; s < kSenders; ++s) {
        senders.emplace_back([&, s] {
            // Holds the senders until all have been started, so that their posts overlap with the
            // withdrawal instead of being over before it.
            while (!go) {
                std::this_thread::yield();
            }
            for (int i = 0; i < kEach; ++i) {
                // The owning overload frees a refused event at once, and an accepted one is freed
                // with the handler. Every event is thus deleted exactly once on either path, and
                // every seventh one takes the emergency queue.
                if (!mUtilEvent.pushAndNotify(THREAD_RECONNECT_MANAGER, std::make_unique<TestEvent>(s * kEach + i),
                                              i % 7 == 0)) {
                    ++refused;
                }
            }
        });
    }
    go = true;
    EXPECT_TRUE(mUtilEvent.clearEnvForEventTransfer(THREAD_RECONNECT_MANAGER));
    for (std::thread& sender : senders) {
        sender.join();
    }
    // Read after all senders have ended. It must be exactly 3 * 200 = 600, however the race went:
    // fewer means a leaked event, more a double deletion.
    EXPECT_EQ(gDestroyed, kSenders * kEach);
    EXPECT_FALSE(mUtilEvent.pushAndNotify(THREAD_RECONNECT_MANAGER, std::make_unique<TestEvent>(0), false));
}

// The removal case with one event of each kind, in this order: a start
// action of the removed device, its one-shot action, a start action of
// another device and another action of the removed device.
TEST_F(UtilEventTest, RemovedDeviceCheckWritesOneLinePerKindOfParkedEvent) {
    plumex::LogCapture capture;
    QlmEventHandler* policy = registerTarget(THREAD_POLICY_MANAGER);
    std::vector<QlmEvent*> parked = {
        parkedAction(RECACT_START_LAST_CONNECTED, "A").release(),
        parkedAction(RECACT_START_LAST_CONNECTED, "A", REC_MSG_ACTION_TO_RECONNECTOR_ONCE).release(),
        parkedAction(RECACT_START_WL_DISCON, "B").release(),
        parkedAction(RECACT_START, "A").release(),
    };
    park(policy, parked);
    // Drops the lines written by the registration, because the whole capture is compared below.
    capture.clear();
    mUtilEvent.checkRemovedDeviceOnSuspendedEventQueue("A");

    EXPECT_EQ(policy->mSuspendedEventQueue.get(), (std::deque<QlmEvent*>{parked[1], parked[2], parked[3]}));
    const std::string prefix = "[UTIL][checkRemovedDeviceOnSuspendedEventQueue] ";
    // The full list in its order, so one more or one fewer line in the function fails the test.
    // Four events are parked and one is removed; the fourth, kept for its action, writes no line
    // of its own.
    EXPECT_EQ(capture.texts(), (std::vector<std::string>{
                                   prefix + "_removedId:A",
                                   prefix + "mSuspendedEventQueue.size():4",
                                   prefix + "Found! Erase this!",
                                   prefix + "@@@ WARN. (*it)->getMessage() is not ACTION_TO_RECONNECTOR! Continue!",
                                   prefix + "(deviceId != _removedId) is true. Continue. Extracted deviceId is : B",
                                   prefix + "removedEventCount:1",
                               }));
}

}  // namespace
