// Tests the event queue: order, payload limits, the bound's drops and upserts.

#include "vynd/common/Queue.h"

#include "platform/plumex/LogCapture.h"
#include "testsupport/LogMatchers.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace vyn {
namespace {

// Takes every queued record, oldest first.
std::vector<QueueMsg> drain(CQueue& queue)
{
    // Relies on the test being the sole consumer: QueueGet blocks on an empty queue, so the count
    // must still hold when the record is taken.
    std::vector<QueueMsg> taken;
    while (queue.QueueCount(0) > 0) {
        QueueMsg msg;
        EXPECT_TRUE(queue.QueueGet(0, msg));
        taken.push_back(msg);
    }
    return taken;
}

TEST(QueueMsgTest, DefaultsAndPayloadLimits)
{
    QueueMsg empty;
    EXPECT_EQ(empty.type, -1);
    EXPECT_EQ(empty.subtype, -1);
    EXPECT_EQ(empty.technology, technologyNone);
    EXPECT_EQ(empty.len, 0);
    EXPECT_FALSE(empty.flag);

    // One payload length with the length the record should report and whether the refusal is
    // logged.
    struct Case {
        int32_t length;
        int32_t queuedLength;
        bool logged;
    };
    // One byte more than a record holds, so the 4097 case passes a length that its source buffer
    // really has.
    const std::vector<char> bytes(kQueuePayloadSize + 1, 'x');
    // The cases sit on both sides of each limit: 0 and 4096 are accepted, -1 and 4097 are refused
    // with a log line and leave len at 0.
    for (const Case& c : {Case{0, 0, false}, Case{1, 1, false}, Case{4096, 4096, false}, Case{4097, 0, true},
                          Case{-1, 0, true}}) {
        plumex::LogCapture log;
        QueueMsg msg(1, 2, bytes.data(), c.length, appleCarPlay);
        EXPECT_EQ(msg.len, c.queuedLength) << c.length;
        EXPECT_EQ(log.contains("[VYN][Queue] ERROR: data larger than buffer size"), c.logged) << c.length;
        // The payload buffer starts zeroed and a refused length copies nothing, so the first byte
        // is 0 unless something was queued. The technology is kept even when the payload is
        // refused.
        EXPECT_EQ(msg.data[0], c.queuedLength > 0 ? 'x' : 0) << c.length;
        EXPECT_EQ(msg.technology, appleCarPlay);
    }
}

TEST(QueueTest, RecordsComeOutInAppendOrderWithTheirFields)
{
    CQueue queue;
    const int32_t one = 1;
    const int32_t three = 3;
    // The three adds use the three overloads: with a technology, without one, and with a
    // ready-made record. The second must come out with technologyNone.
    ASSERT_TRUE(queue.QueueAdd(0, 1, 0, "a", one, appleCarPlay));
    ASSERT_TRUE(queue.QueueAdd(0, 3, 2, "bcd", three));
    QueueMsg whole(4, 5, "e", 1, huaweiHiCar);
    ASSERT_TRUE(queue.QueueAdd(0, whole));

    const auto taken = drain(queue);
    ASSERT_EQ(taken.size(), 3u);
    EXPECT_EQ(taken[0].type, 1);
    EXPECT_EQ(taken[0].technology, appleCarPlay);
    // Built from data and len, since the payload is copied without a terminating zero of its own.
    EXPECT_EQ(std::string(taken[0].data, taken[0].len), "a");
    EXPECT_EQ(taken[1].type, 3);
    EXPECT_EQ(taken[1].subtype, 2);
    EXPECT_EQ(taken[1].technology, technologyNone);
    EXPECT_EQ(std::string(taken[1].data, taken[1].len), "bcd");
    EXPECT_EQ(taken[2].technology, huaweiHiCar);
}

TEST(QueueTest, AnOversizedPayloadIsQueuedWithoutIt)
{
    CQueue queue;
    const std::vector<char> bytes(kQueuePayloadSize + 1, 'x');
    const int32_t length = static_cast<int32_t>(bytes.size());
    plumex::LogCapture log;
    // The add still succeeds: only the payload is dropped, and the handler receives a record of
    // the right type and subtype with len 0.
    ASSERT_TRUE(queue.QueueAdd(0, 1, 1, bytes.data(), length));
    EXPECT_THAT(log, zorv::test::Logged("[VYN][Queue] ERROR: data larger than buffer size"));
    QueueMsg msg;
    ASSERT_TRUE(queue.QueueGet(0, msg));
    EXPECT_EQ(msg.len, 0);
    EXPECT_EQ(msg.data[0], 0);
}

TEST(QueueTest, AFullQueueDropsTheOldestWithALogLine)
{
    CQueue queue;
    // The subtype serves as a sequence number: 0 to 99 fill the queue exactly to its bound, before
    // the log capture starts.
    for (int32_t i = 0; i < 100; ++i) {
        const int32_t length = sizeof(i);
        ASSERT_TRUE(queue.QueueAdd(0, 1, i, &i, length));
    }
    plumex::LogCapture log;
    const int32_t length = 0;
    // The 101st record pushes out subtype 0, so 1 to 100 remain. A null payload of length 0 is
    // valid and logs nothing, which leaves the busy line as the only one expected.
    ASSERT_TRUE(queue.QueueAdd(0, 1, 100, nullptr, length));
    EXPECT_THAT(log, zorv::test::LoggedTimes("[VYN][Common] Queue was busy", 1u));
    const auto taken = drain(queue);
    ASSERT_EQ(taken.size(), 100u);
    EXPECT_EQ(taken.front().subtype, 1);
    EXPECT_EQ(taken.back().subtype, 100);
}

TEST(QueueTest, UpsertSupersedesEarlierRecordsOfTheSameTypeAndSubtype)
{
    CQueue queue;
    const int32_t length = 1;
    // Of the five records, three share 2/7. The other two differ from it in one field each, 2/6 in
    // the subtype and 3/7 in the type, and so must stay unmarked.
    ASSERT_TRUE(queue.QueueUpsert(0, 2, 7, "1", length));
    ASSERT_TRUE(queue.QueueAdd(0, 2, 6, "x", length, appleCarPlay));
    ASSERT_TRUE(queue.QueueUpsert(0, 2, 7, "2", length));
    ASSERT_TRUE(queue.QueueAdd(0, 3, 7, "y", length));
    ASSERT_TRUE(queue.QueueUpsert(0, 2, 7, "3", length));

    const auto taken = drain(queue);
    struct Expected {
        int32_t type;
        int32_t subtype;
        char payload;
        bool superseded;
    };
    // Superseded records keep their place and their payload while there is room; only the flag
    // tells them apart. The third upsert marks "1" again and "2" for the first time, and the
    // newest, "3", stays unmarked.
    const std::vector<Expected> expected{
        {2, 7, '1', true}, {2, 6, 'x', false}, {2, 7, '2', true}, {3, 7, 'y', false}, {2, 7, '3', false}};
    ASSERT_EQ(taken.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(taken[i].type, expected[i].type) << i;
        EXPECT_EQ(taken[i].subtype, expected[i].subtype) << i;
        EXPECT_EQ(taken[i].data[0], expected[i].payload) << i;
        EXPECT_EQ(taken[i].flag, expected[i].superseded) << i;
    }
}

// A full queue makes room for an upsert too: the records it superseded go first, so a stream of
// upserts never grows the queue and never costs another record.
TEST(QueueTest, UpsertOnAFullQueueDropsSupersededRecordsFirst)
{
    CQueue queue;
    const int32_t length = 0;
    // 99 plain records and one upsert reach the bound of 100 with nothing superseded yet.
    for (int32_t i = 0; i < 99; ++i) {
        ASSERT_TRUE(queue.QueueAdd(0, 1, i, nullptr, length));
    }
    ASSERT_TRUE(queue.QueueUpsert(0, 2, 7, nullptr, length));
    ASSERT_EQ(queue.QueueCount(0), 100);

    plumex::LogCapture log;
    // This upsert marks the earlier 2/7 and then drops it to make room, so the 99 plain records
    // all survive and no busy line appears.
    ASSERT_TRUE(queue.QueueUpsert(0, 2, 7, nullptr, length));
    EXPECT_EQ(queue.QueueCount(0), 100);
    EXPECT_THAT(log, ::testing::Not(zorv::test::Logged("[VYN][Common] Queue was busy")));

    // Nothing superseded left: the oldest record goes, with the busy line.
    ASSERT_TRUE(queue.QueueUpsert(0, 2, 8, nullptr, length));
    EXPECT_EQ(queue.QueueCount(0), 100);
    EXPECT_THAT(log, zorv::test::LoggedTimes("[VYN][Common] Queue was busy", 1u));

    const auto taken = drain(queue);
    // Only subtype 0 was lost, to the last upsert. Subtypes 1 to 98 fill the places 0 to 97, the
    // newer 2/7 follows at 98, unmarked, and 2/8 comes last at 99.
    EXPECT_EQ(taken.front().subtype, 1);
    EXPECT_EQ(taken[98].subtype, 7);
    EXPECT_FALSE(taken[98].flag);
    EXPECT_EQ(taken[99].subtype, 8);
}

TEST(QueueTest, AQueueNumberOtherThanZeroIsRefused)
{
    CQueue queue;
    const int32_t length = 1;
    for (int number : {1, -1, 7}) {
        plumex::LogCapture log;
        EXPECT_FALSE(queue.QueueAdd(number, 1, 1, "a", length));
        EXPECT_FALSE(queue.QueueAdd(number, QueueMsg()));
        EXPECT_FALSE(queue.QueueUpsert(number, 1, 1, "a", length));
        QueueMsg msg;
        // The number is checked before the wait, so a wrong one returns at once even though the
        // queue is empty; otherwise the test would hang here.
        EXPECT_FALSE(queue.QueueGet(number, msg));
        EXPECT_EQ(queue.QueueCount(number), 0);
        EXPECT_THAT(log, zorv::test::Logged("[VYN][Queue] ERROR: no queue"));
    }
    // None of the refused adds may have landed in the real queue.
    EXPECT_EQ(queue.QueueCount(0), 0);
}

TEST(QueueTest, QueueCheckEmptiesTheQueue)
{
    CQueue queue;
    const int32_t length = 0;
    ASSERT_TRUE(queue.QueueAdd(0, 1, 1, nullptr, length));
    ASSERT_TRUE(queue.QueueAdd(0, 1, 2, nullptr, length));
    queue.QueueCheck();
    EXPECT_EQ(queue.QueueCount(0), 0);
}

TEST(QueueTest, GetWaitsForTheNextRecord)
{
    CQueue queue;
    QueueMsg taken;
    // The consumer may reach QueueGet before or after the add below. In the first order it waits
    // and is woken, in the second it finds the record at once; the test must pass in both.
    std::thread consumer([&] { EXPECT_TRUE(queue.QueueGet(0, taken)); });
    const int32_t length = 2;
    ASSERT_TRUE(queue.QueueAdd(0, 3, 4, "ok", length));
    // The join must come before taken is read, as the consumer's thread writes it.
    consumer.join();
    EXPECT_EQ(taken.type, 3);
    EXPECT_EQ(std::string(taken.data, taken.len), "ok");
}

TEST(QueueTest, TheProcessQueueIsOneObject)
{
    // Each thread writes its own slot, so the two need no lock, and the slots are read only after
    // both joins. The null start makes a slot that was never filled fail the first check.
    CQueue* seen[2] = {};
    std::thread first([&] { seen[0] = QUEUE(); });
    std::thread second([&] { seen[1] = QUEUE(); });
    first.join();
    second.join();
    EXPECT_NE(seen[0], nullptr);
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_EQ(seen[0], QUEUE());
}

} // namespace
} // namespace vyn
