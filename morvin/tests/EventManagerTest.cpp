// Tests of the engine's event loop.

#include "morvin/impl/EventManager.h"
#include "morvin/tests/ManualClock.h"
#include "morvin/tests/RecordingLoop.h"
#include "testsupport/LogMatchers.h"
#include "testsupport/WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

namespace morvin::test {
namespace {

constexpr unsigned kN1 = 0x1000001, kN2 = 0x1000002, kN3 = 0x1000003, kP1 = 0x1000011, kP2 = 0x1000012;

struct Post {
    unsigned eventId;
    bool priority;
};

struct PacingCase {
    const char* name;
    std::vector<Post> atOnce;       // posted before the loop runs
    std::vector<Seen> dispatched;   // id, parameter, cycle
};

class EventLoop : public ::testing::Test {
protected:
    ManualClockScope mClock;
};

TEST_F(EventLoop, DispatchesOneNormalEventPerCycleAndEveryPriorityEventAfterIt)
{
    const std::vector<PacingCase> cases = {
        {"two normal and one priority", {{kN1, false}, {kN2, false}, {kP1, true}},
         {{kN1, 0, 1}, {kP1, 0, 1}, {kN2, 0, 2}}},
        {"priority only", {{kP1, true}, {kP2, true}}, {{kP1, 0, 1}, {kP2, 0, 1}}},
        {"normal only", {{kN1, false}, {kN2, false}, {kN3, false}}, {{kN1, 0, 1}, {kN2, 0, 2}, {kN3, 0, 3}}},
        {"priority behind normal ones", {{kN1, false}, {kP1, true}, {kN2, false}, {kP2, true}},
         {{kN1, 0, 1}, {kP1, 0, 1}, {kP2, 0, 1}, {kN2, 0, 2}}},
    };
    for (const PacingCase& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        ManualClockScope freshClock;  // loop threads of earlier cases may have had the same ids
        RecordingSink sink(&freshClock.clock());
        TestEventManager manager(&sink, [&](TestEventManager& self) {
            for (const Post& post : testCase.atOnce) {
                CEvent* event = new CEvent(post.eventId, 0, false);
                post.priority ? self.postPriorityEvent(*event) : self.postEvent(*event);
            }
        });
        manager.Initialize();
        ASSERT_TRUE(zorv::test::eventuallyMatches([&] { return sink.seen().size(); },
                                                  ::testing::Eq(testCase.dispatched.size())));
        manager.Release();
        EXPECT_EQ(sink.seen(), testCase.dispatched);
    }
}

TEST_F(EventLoop, PriorityEventPostedByAHandlerRunsInTheSameCycle)
{
    RecordingSink sink(&mClock.clock());
    sink.onEvent = [](CEvent& event) {
        if (event.getEventId() == kN1) {
            CEventManager::post(kP1, 7, false, true);
        }
    };
    TestEventManager manager(&sink, [](TestEventManager& self) {
        self.postEvent(*new CEvent(kN1, 0, false));
        self.postEvent(*new CEvent(kN2, 0, false));
    });
    manager.Initialize();
    ASSERT_TRUE(zorv::test::eventuallyMatches([&] { return sink.seen().size(); }, ::testing::Eq(3)));
    EXPECT_EQ(sink.seen(), (std::vector<Seen>{{kN1, 0, 1}, {kP1, 7, 1}, {kN2, 0, 2}}));
}

TEST_F(EventLoop, EventsOfAGroupWithoutSinkAreDropped)
{
    RecordingSink sink;
    TestEventManager manager(&sink, [](TestEventManager& self) {
        self.postEvent(*new CEvent(0x2000001, 0, true));
        self.postEvent(*new CEvent(kN1, 0, false));
    });
    manager.Initialize();
    ASSERT_TRUE(zorv::test::eventuallyMatches([&] { return sink.seen().size(); }, ::testing::Eq(1)));
    EXPECT_EQ(sink.ids(), std::vector<unsigned>{kN1});
}

// Records the ids it is told about, on the completion thread, and what the sink had seen then.
class RecordingListener : public IEventListenerIF {
public:
    explicit RecordingListener(RecordingSink* sink = nullptr) : mSink(sink) {}
    void notify(unsigned eventId) override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mNotified.push_back(eventId);
        mHandledBefore.push_back(mSink != nullptr ? mSink->seen().size() : 0);
    }
    std::vector<unsigned> notified()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mNotified;
    }
    std::vector<std::size_t> handledBefore()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mHandledBefore;
    }

private:
    RecordingSink* mSink;
    // Guards the records below: the completion thread appends, the test's thread reads; a leaf.
    std::mutex mMutex;
    std::vector<unsigned> mNotified;
    std::vector<std::size_t> mHandledBefore;
};

TEST_F(EventLoop, CompletionIsReportedOnceAfterTheHandlerAndOnlyToTheFirstListener)
{
    RecordingSink sink;
    RecordingListener first(&sink);
    RecordingListener second;
    RecordingListener other;
    TestEventManager manager(&sink, [&](TestEventManager& self) {
        self.registerEventListener(kN1, &first);
        self.registerEventListener(kN1, &second);  // the id has a listener: ignored
        self.registerEventListener(kN2, &other);
        self.registerEventListener(kN3, nullptr);
        self.postEvent(*new CEvent(kN1, 0, true));
        self.postEvent(*new CEvent(kN2, 0, false));  // no completion flag: never reported
        self.postEvent(*new CEvent(kN3, 0, true));   // no listener: dropped
        self.postEvent(*new CEvent(kN1, 0, true));
    });
    manager.Initialize();
    ASSERT_TRUE(zorv::test::eventuallyMatches([&] { return first.notified().size(); }, ::testing::Eq(2)));
    manager.Release();
    EXPECT_EQ(sink.ids(), (std::vector<unsigned>{kN1, kN2, kN3, kN1}));
    EXPECT_EQ(first.notified(), (std::vector<unsigned>{kN1, kN1}));
    EXPECT_GE(first.handledBefore()[0], 1U);  // the handler had run
    EXPECT_EQ(first.handledBefore()[1], 4U);
    EXPECT_TRUE(second.notified().empty());
    EXPECT_TRUE(other.notified().empty());
}

TEST_F(EventLoop, UnregisteredListenerIsNotCalled)
{
    RecordingSink sink;
    RecordingListener listener;
    TestEventManager manager(&sink, [&](TestEventManager& self) {
        self.registerEventListener(kN1, &listener);
        self.unregisterEventListener(kN1);
        self.registerEventListener(kN2, &listener);
        self.postEvent(*new CEvent(kN1, 0, true));
        self.postEvent(*new CEvent(kN2, 0, true));
    });
    manager.Initialize();
    ASSERT_TRUE(zorv::test::eventuallyMatches([&] { return listener.notified().size(); }, ::testing::Eq(1)));
    manager.Release();
    EXPECT_EQ(listener.notified(), std::vector<unsigned>{kN2});
}

TEST_F(EventLoop, EachTimerPostsItsEventOnceWhenItFires)
{
    RecordingSink sink;
    TestEventManager manager(&sink);
    manager.Initialize();
    manager.startTimer(100000, kN1);
    manager.startTimer(100000, kN1);
    manager.startTimer(1000000, kN2);
    EXPECT_EQ(mClock.clock().timerDelays(), (std::vector<unsigned>{100000, 100000, 1000000}));
    EXPECT_TRUE(sink.seen().empty());
    mClock.clock().fireTimers();
    ASSERT_TRUE(zorv::test::eventuallyMatches([&] { return sink.seen().size(); }, ::testing::Eq(3)));
    EXPECT_EQ(sink.ids(), (std::vector<unsigned>{kN1, kN1, kN2}));
}

TEST_F(EventLoop, ReleaseEndsTheLoopsDropsQueuedEventsAndLaterTimersPostNothing)
{
    RecordingSink sink;
    std::atomic<int> handled{0};
    sink.onEvent = [&](CEvent&) { ++handled; };
    TestEventManager manager(&sink);
    manager.Initialize();
    manager.startTimer(1000000, kN1);
    manager.Release();
    EXPECT_EQ(CEventManager::getEventManager(), &manager);  // the manager stays, stopped
    // Posts are refused (and the events freed) while the stop holds.
    manager.postEvent(*new CEvent(kN2, 0, false));
    manager.postPriorityEvent(*new CEvent(kP1, 0, false));
    manager.startTimer(5000, kN3);
    mClock.clock().fireTimers();
    EXPECT_EQ(mClock.clock().timerDelays(), std::vector<unsigned>{1000000});
    EXPECT_EQ(handled.load(), 0);
    EXPECT_TRUE(sink.seen().empty());
}

TEST_F(EventLoop, ReleaseFromAHandlerFreesTheQueuedEvents)
{
    // The leak check of the sanitizer build sees any queued event that stays.
    RecordingSink sink;
    TestEventManager* running = nullptr;
    sink.onEvent = [&](CEvent&) { running->Release(); };
    TestEventManager manager(&sink, [](TestEventManager& self) {
        for (int i = 0; i < 5; ++i) {
            self.postEvent(*new CEvent(kN1, 0, false));
            self.postPriorityEvent(*new CEvent(kP1, 0, false));
        }
    });
    running = &manager;
    manager.Initialize();
    ASSERT_TRUE(zorv::test::eventuallyMatches([&] { return sink.seen().size(); }, ::testing::Eq(1)));
    manager.postEvent(*new CEvent(kN1, 0, false));
    EXPECT_EQ(sink.seen().size(), 1U);
}

TEST_F(EventLoop, WithoutARunningManagerProducersPostNothing)
{
    {
        RecordingSink sink;
        TestEventManager manager(&sink);
        manager.Initialize();
    }
    EXPECT_EQ(CEventManager::getEventManager(), nullptr);
    EXPECT_FALSE(CEventManager::post(kN1, 0, false));
    CEventSender sender;
    sender.postEvent(*new CEvent(kN1, 0, false));  // freed, not queued
    sender.startTimer(1000, kN1);
    EXPECT_EQ(mClock.clock().pendingTimers(), 0U);
}

} // namespace
} // namespace morvin::test
