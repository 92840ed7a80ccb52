// Tests the dispatch of queued records to their queue type's handler.

#include "vynd/common/Queue.h"
#include "testsupport/LogMatchers.h"
#include "vynd/core/EventDispatch.h"

#include "platform/plumex/LogCapture.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace vyn::core {
namespace {

// These tests pass records through a CQueue into runEventLoop on the test's own thread, then
// compare what the handlers stored with what was queued. The handler table is shared by the whole
// process and the recorders capture the fixture, so the destructor must empty the table before the
// fixture goes away. Log lines are captured beside the handled records, which tells a silent drop
// from a logged one.
struct Handled {
    int32_t type;
    int32_t subtype;
    std::string payload;
    eTechnology technology;
};

// Records what each queue type's handler receives; leaves the table empty again.
class EventDispatchTest : public ::testing::Test {
protected:
    ~EventDispatchTest() override
    {
        for (int32_t type = 0; type < kQueueTypeCount; ++type) {
            setQueueHandler(type, nullptr);
        }
    }

    void installRecorders()
    {
        for (int32_t type = 0; type < kQueueTypeCount; ++type) {
            setQueueHandler(type, [this, type](int32_t subtype, const char* payload, const eTechnology& technology) {
                // The payload is read up to its first zero byte, so each record queued for a
                // recorder must include its terminator in the length.
                mHandled.push_back({type, subtype, std::string(payload), technology});
            });
        }
    }

    // Dispatches what the queue holds, in order.
    void drain(CQueue& queue)
    {
        // The count test ends the loop on an empty queue before QueueGet is called; no other
        // thread could add a record here.
        runEventLoop([&queue](QueueMsg& msg) { return queue.QueueCount(0) > 0 && queue.QueueGet(0, msg); });
    }

    std::vector<Handled> mHandled;
    plumex::LogCapture mLog;
};

TEST_F(EventDispatchTest, EachQueueTypeReachesItsHandlerAndOtherTypesAreDroppedSilently)
{
    installRecorders();
    struct Case {
        int32_t type;
        int32_t subtype;
        const char* payload;
        eTechnology technology;
        bool handled;
    };
    // Types 5 and -1 lie just outside the table's 0 to 4. They are queued like the others, so it
    // is the dispatch that drops them.
    const Case cases[] = {
        {0, 3, "hmi", technologyNone, true},
        {1, 0, "owner", appleCarPlay, true},
        {2, 17, "phone", technologyNone, true},
        {3, 1, "route", androidAuto, true},
        {4, 2, "task", huaweiHiCar, true},
        {5, 0, "five", technologyNone, false},
        {-1, 0, "minus", technologyNone, false},
    };
    CQueue queue;
    for (const Case& c : cases) {
        // One more than the text for its terminator: "hmi" is queued as 4 bytes.
        const int32_t length = static_cast<int32_t>(std::string(c.payload).size() + 1);
        ASSERT_TRUE(queue.QueueAdd(0, c.type, c.subtype, c.payload, length, c.technology));
    }
    drain(queue);

    // Advances only for handled cases, so the comparison also proves the order: seven records
    // queued, five expected in mHandled.
    std::size_t next = 0;
    for (const Case& c : cases) {
        if (!c.handled) {
            continue;
        }
        ASSERT_LT(next, mHandled.size());
        EXPECT_EQ(mHandled[next].type, c.type);
        EXPECT_EQ(mHandled[next].subtype, c.subtype);
        EXPECT_EQ(mHandled[next].payload, c.payload);
        EXPECT_EQ(mHandled[next].technology, c.technology);
        ++next;
    }
    EXPECT_EQ(mHandled.size(), next);
    EXPECT_TRUE(mLog.texts().empty());
}

TEST_F(EventDispatchTest, OnlyTheLaterOfTwoUpsertedRecordsIsHandled)
{
    installRecorders();
    CQueue queue;
    queue.QueueUpsert(0, 2, 7, "first", 6);
    queue.QueueAdd(0, 2, 8, "other", 6);
    // Supersedes the first record of type 2, subtype 7 and queues behind "other", so "other" is
    // handled first.
    queue.QueueUpsert(0, 2, 7, "second", 7);
    drain(queue);

    ASSERT_EQ(mHandled.size(), 2U);
    EXPECT_EQ(mHandled[0].payload, "other");
    EXPECT_EQ(mHandled[1].payload, "second");
}

TEST_F(EventDispatchTest, ATypeWithoutHandlerIsDroppedWithOneLogLine)
{
    // No recorders are installed: type 3 is valid but its slot is empty, which is logged, unlike
    // an unknown type.
    CQueue queue;
    queue.QueueAdd(0, 3, 4, "x", 2);
    drain(queue);

    ASSERT_THAT(mLog, zorv::test::LoggedTimes("[VYN][Manager]", 1U));
    EXPECT_THAT(mLog, zorv::test::Logged("no handler for queue type 3, subtype 4 dropped"));
}

TEST_F(EventDispatchTest, AThrowingHandlerLosesOnlyItsRecord)
{
    installRecorders();
    // Replaces only type 1's recorder. Subtype 0 throws a std::exception and subtype 1 an int, so
    // both log texts are reached; "b" and "d" show that the loop goes on after each.
    setQueueHandler(1, [](int32_t subtype, const char*, const eTechnology&) {
        if (subtype == 0) {
            throw std::runtime_error("owner unknown");
        }
        throw 42;
    });
    CQueue queue;
    queue.QueueAdd(0, 1, 0, "a", 2);
    queue.QueueAdd(0, 0, 5, "b", 2);
    queue.QueueAdd(0, 1, 1, "c", 2);
    queue.QueueAdd(0, 4, 6, "d", 2);
    drain(queue);

    ASSERT_EQ(mHandled.size(), 2U);
    EXPECT_EQ(mHandled[0].payload, "b");
    EXPECT_EQ(mHandled[1].payload, "d");
    EXPECT_THAT(mLog, zorv::test::LoggedTimes("[VYN][Manager] Exception occurred - owner unknown", 1U));
    EXPECT_EQ(mLog.levelOf("[VYN][Manager] Exception occurred - owner unknown"), 160);
    EXPECT_THAT(mLog, zorv::test::LoggedTimes("[VYN][Manager] Unknown exception occurred", 1U));
}

TEST_F(EventDispatchTest, HandlersAreRefusedForTypesOutsideTheTable)
{
    const auto handler = [](int32_t, const char*, const eTechnology&) {};
    EXPECT_FALSE(setQueueHandler(5, handler));
    EXPECT_FALSE(setQueueHandler(-1, handler));
    EXPECT_TRUE(setQueueHandler(4, handler));
}

TEST_F(EventDispatchTest, TheLoopEndsWhenTakingFails)
{
    installRecorders();
    int takes = 0;
    runEventLoop([&takes](QueueMsg& msg) {
        ++takes;
        // Takes 1 and 2 deliver a record and take 3 fails, hence three takes but two handled
        // records.
        if (takes > 2) {
            return false;
        }
        msg = QueueMsg(0, takes, "r", 2, technologyNone);
        return true;
    });
    EXPECT_EQ(takes, 3);
    EXPECT_EQ(mHandled.size(), 2U);
}

} // namespace
} // namespace vyn::core
