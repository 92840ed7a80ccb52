// Tests of the message-handler thread and its message box.

#include "libtundra/Sources/UTILS/SharedContext.h"
#include "libtundra/Sources/UTILS/iAP2MsgHandler.h"

#include "platform/plumex/LogCapture.h"
#include "testsupport/WaitFor.h"
#include "testsupport/LogMatchers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Records what the handlers saw; a gate can hold the handler thread inside a handler.
struct Journal {
    // Guards the journal for changed: the handler thread records, the test's thread waits and reads.
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<uint32_t> seen;
    bool gateOpen = true;
    bool insideGate = false;

    void add(uint32_t value)
    {
        std::lock_guard<std::mutex> lock(mutex);
        seen.push_back(value);
        changed.notify_all();
    }
    std::vector<uint32_t> values()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return seen;
    }
};

constexpr unsigned kRecord = 1;
constexpr unsigned kGate = 2;
constexpr unsigned kWrite = 3;

class MsgHandler : public ::testing::Test {
protected:
    void SetUp() override
    {
        handler.registerEventTable(kRecord, "record", iAP2MsgDelegate::create([this](iAP2MsgData* data) {
                                       journal.add(data->evtData1);
                                   }));
        handler.registerEventTable(kRecord, "second record", iAP2MsgDelegate::create([this](iAP2MsgData*) {
                                       journal.add(9999);
                                   }));
        handler.registerEventTable(kGate, "gate", iAP2MsgDelegate::create([this](iAP2MsgData*) {
                                       std::unique_lock<std::mutex> lock(journal.mutex);
                                       journal.insideGate = true;
                                       journal.changed.notify_all();
                                       journal.changed.wait(lock, [this] { return journal.gateOpen; });
                                   }));
        handler.registerEventTable(kWrite, "write", iAP2MsgDelegate::create([](iAP2MsgData* data) {
                                       *static_cast<int*>(data->evtPtr1) = static_cast<int>(data->evtData1);
                                   }));
        ASSERT_EQ(handler.start(), iAP2Thread::kDone);
    }

    void holdGate()
    {
        {
            std::lock_guard<std::mutex> lock(journal.mutex);
            journal.gateOpen = false;
        }
        ASSERT_EQ(handler.sendMsgV(kGate), 0);
        std::unique_lock<std::mutex> lock(journal.mutex);
        journal.changed.wait(lock, [this] { return journal.insideGate; });
    }
    void openGate()
    {
        std::lock_guard<std::mutex> lock(journal.mutex);
        journal.gateOpen = true;
        journal.changed.notify_all();
    }

    Journal journal;
    plumex::LogCapture capture;
    iAP2MsgHandler handler;
};

TEST_F(MsgHandler, AsynchronousRecordsInOrderToTheFirstTableOnly)
{
    for (uint32_t i = 1; i <= 5; ++i) {
        ASSERT_EQ(handler.sendMsgD(kRecord, i), 0);
    }
    ASSERT_TRUE(zorv::test::eventuallyMatches([&] { return journal.values().size(); }, ::testing::Ge(5)));
    EXPECT_EQ(journal.values(), (std::vector<uint32_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(handler.sendMsg(nullptr), iAP2MsgHandler::kRejected);
    EXPECT_THAT(capture, zorv::test::Logged("sendMsg: reject, inIAP2Data is NULL"));
}

TEST_F(MsgHandler, FullQueueDropsTheOldest)
{
    holdGate();
    for (uint32_t i = 1; i <= iAP2MsgHandler::kBoxCapacity + 1; ++i) {
        ASSERT_EQ(handler.sendMsgD(kRecord, i), 0);
    }
    EXPECT_THAT(capture, zorv::test::Logged("sendMessage: queue full, max_size_100, delete oldest"));
    openGate();
    ASSERT_TRUE(zorv::test::eventuallyMatches([&] { return journal.values().size(); },
                                              ::testing::Ge(iAP2MsgHandler::kBoxCapacity)));
    const auto values = journal.values();
    ASSERT_EQ(values.size(), iAP2MsgHandler::kBoxCapacity);
    EXPECT_EQ(values.front(), 2u);
    EXPECT_EQ(values.back(), iAP2MsgHandler::kBoxCapacity + 1);
}

TEST_F(MsgHandler, SynchronousSendSeesTheHandlersWrite)
{
    int value = 0;
    ASSERT_EQ(handler.sendMsgSyncDP(kWrite, 42, &value), 0);
    EXPECT_EQ(value, 42);
}

TEST_F(MsgHandler, SynchronousSendWithoutTableIsReleasedWithAnError)
{
    EXPECT_EQ(handler.sendMsgSyncV(77), iAP2MsgHandler::kRejected);
    EXPECT_THAT(capture, zorv::test::Logged("exeMsgSync: unknown event 77"));
    EXPECT_THAT(capture, zorv::test::Logged("sendMsgSyncV error!!"));
}

TEST_F(MsgHandler, ConcurrentSynchronousSendersEachGetTheirOwnCompletion)
{
    constexpr int kSenders = 4;
    int values[kSenders] = {};
    std::vector<std::thread> senders;
    for (int i = 0; i < kSenders; ++i) {
        senders.emplace_back([&, i] {
            for (int round = 1; round <= 20; ++round) {
                ASSERT_EQ(handler.sendMsgSyncDP(kWrite, static_cast<unsigned>(i * 100 + round), &values[i]), 0);
                ASSERT_EQ(values[i], i * 100 + round);
            }
        });
    }
    for (std::thread& sender : senders) {
        sender.join();
    }
}

TEST_F(MsgHandler, ExitRecordEndsTheLoop)
{
    ASSERT_EQ(handler.sendMsgV(EVT_LINKLOOP_EXIT), 0);
    ASSERT_TRUE(zorv::test::waitFor([&] { return handler.getStopVal(); }));
    EXPECT_THAT(capture, zorv::test::Logged("run: exit loop by EVT_LINKLOOP_EXIT"));
}

TEST(MsgHandlerLifecycle, DestroyingAHandlerNeverStartedDoesNotBlock)
{
    std::atomic<int> deleted{0};
    struct Counted : iAP2MsgDelegate::Callable {
        explicit Counted(std::atomic<int>& c) : counter(c) {}
        ~Counted() override { ++counter; }
        void operator()(iAP2MsgData*) override {}
        std::atomic<int>& counter;
    };
    {
        iAP2MsgHandler handler;
        handler.registerEventTable(1, "one", new iAP2MsgDelegate(new Counted(deleted)));
        handler.registerEventTable(EventTable(2, "two", new iAP2MsgDelegate(new Counted(deleted))));
    }
    EXPECT_EQ(deleted.load(), 2);
}

TEST(MsgBoxLock, LockHeldPastItsDeadlineAbortsTheProcess)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A holder that ended without letting go.
    const auto lockAbandoned = [] {
        // The lock under test: taken by a thread that ends without letting go.
        pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
        std::thread([&] { pthread_mutex_lock(&mutex); }).join();
        iAP2LockWithinDeadline(&mutex, "test", 0);
    };
    EXPECT_EXIT(lockAbandoned(), testing::KilledBySignal(SIGABRT), "pthread_mutex_timedlock timeout");
}

TEST(SharedContext, OneInstance)
{
    EXPECT_EQ(IAP2::SharedContext::getInstance(), IAP2::SharedContext::getInstance());
    EXPECT_EQ(IAP2::SharedContext::getInstance()->mFlag, 0);
}

} // namespace
