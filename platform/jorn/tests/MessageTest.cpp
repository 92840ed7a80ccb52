// Checks the in-process queue: each event's own bytes, however its node and buffer were used
// before; the limits; order across threads.
#include "platform/jorn/Message.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

namespace {

std::string text(const frame::Message::Item& item)
{
    return std::string(item.bytes.data(), item.length);
}

const std::atomic<bool> kGoOn{false};

bool takeNow(frame::Message& queue, frame::Message::Item& item)
{
    return queue.take(item, kGoOn, std::chrono::steady_clock::now());
}

// Events of every size after one another, each taken into the same item: a shorter event after
// a longer one (its node and buffer those of the longer) holds its own bytes and the zero byte
// behind them, and no more.
TEST(JornMessage, EachEventHoldsItsOwnBytesWhateverBufferItIsGiven)
{
    frame::Message queue;
    frame::Message::Item item;
    const std::string sizes[] = {std::string(3000, 'a'), "bc", "", std::string(5000, 'd'), "e", std::string(40, 'f')};
    for (int round = 0; round < 3; ++round) {
        unsigned long type = 0;
        for (const std::string& bytes : sizes) {
            ASSERT_TRUE(queue.push(++type, static_cast<unsigned int>(bytes.size()), bytes.data()));
        }
        type = 0;
        for (const std::string& bytes : sizes) {
            ASSERT_TRUE(takeNow(queue, item));
            EXPECT_EQ(item.type, ++type);
            EXPECT_EQ(text(item), bytes);
            ASSERT_EQ(item.bytes.size(), bytes.size() + 1);
            EXPECT_EQ(item.bytes.back(), '\0');
        }
        EXPECT_FALSE(takeNow(queue, item));
        EXPECT_EQ(queue.size(), 0u);
    }
    // A null pointer is refused unless there are no bytes.
    EXPECT_FALSE(queue.push(1, 4, nullptr));
    EXPECT_TRUE(queue.push(1, 0, nullptr));
    ASSERT_TRUE(takeNow(queue, item));
    EXPECT_EQ(item.length, 0u);
    EXPECT_EQ(item.bytes, std::vector<char>{'\0'});
}

TEST(JornMessage, LimitsHoldForEventsOnReusedNodes)
{
    frame::Message queue;
    frame::Message::Item item;
    // Nodes and buffers of earlier events wait for reuse.
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(queue.push(1, 10, "0123456789"));
    }
    while (takeNow(queue, item)) {
    }
    queue.setLimit(2, 15);
    EXPECT_TRUE(queue.push(1, 10, "0123456789"));
    EXPECT_FALSE(queue.push(2, 6, "abcdef")) << "beyond the bytes limit";
    EXPECT_TRUE(queue.push(3, 5, "abcde"));
    EXPECT_FALSE(queue.push(4, 0, "")) << "beyond the events limit";
    EXPECT_EQ(queue.size(), 2u);
    ASSERT_TRUE(takeNow(queue, item));
    EXPECT_EQ(text(item), "0123456789");
    EXPECT_TRUE(queue.push(5, 10, "9876543210"));
    ASSERT_TRUE(takeNow(queue, item));
    EXPECT_EQ(text(item), "abcde");
    ASSERT_TRUE(takeNow(queue, item));
    EXPECT_EQ(item.type, 5u);
    EXPECT_EQ(text(item), "9876543210");
}

// Two pushers and one reader pass the nodes and buffers round: every event arrives whole, each
// pusher's in its order.
// An event pushed without a wake is queued at once and in order with the others: a reader that
// looks takes it, and one asleep takes it once woken.
TEST(JornMessage, AnEventPushedWithoutAWakeIsQueuedAndTakenOnceTheReaderIsWoken)
{
    frame::Message queue;
    ASSERT_TRUE(queue.push(1, 1, "a"));
    ASSERT_TRUE(queue.pushWithoutWake(2, 1, "b"));
    EXPECT_EQ(queue.size(), 2u);
    frame::Message::Item item;
    ASSERT_TRUE(takeNow(queue, item));
    EXPECT_EQ(text(item), "a");
    ASSERT_TRUE(takeNow(queue, item));
    EXPECT_EQ(text(item), "b");
    EXPECT_FALSE(queue.pushWithoutWake(3, 1, nullptr));
    queue.setLimit(1, 100);
    ASSERT_TRUE(queue.pushWithoutWake(3, 1, "c"));
    EXPECT_FALSE(queue.pushWithoutWake(4, 1, "d")) << "beyond the limit";
    ASSERT_TRUE(takeNow(queue, item));

    std::atomic<bool> took{false};
    const std::atomic<bool> stop{false};
    std::string got;
    std::thread reader([&] {
        frame::Message::Item asleep;
        if (queue.take(asleep, stop)) {
            got = text(asleep);
            took = true;
        }
    });
    ASSERT_TRUE(queue.pushWithoutWake(5, 1, "e"));
    queue.wakeReader();
    reader.join();
    EXPECT_TRUE(took);
    EXPECT_EQ(got, "e");
}

TEST(JornMessage, EventsOfTwoPushersArriveWholeAndInOrderWhileTheReaderTakes)
{
    constexpr unsigned long kEach = 5000;
    frame::Message queue;
    const auto pushAll = [&](unsigned long pusher) {
        for (unsigned long i = 0; i < kEach; ++i) {
            const std::string bytes = std::to_string(pusher) + ":" + std::to_string(i) + std::string(i % 300, 'x');
            while (!queue.push(pusher, static_cast<unsigned int>(bytes.size()), bytes.data())) {
            }
        }
    };
    queue.setLimit(64, 1 << 20);
    std::thread first(pushAll, 1);
    std::thread second(pushAll, 2);
    // Every event is taken, whatever it holds, so that the pushers always finish.
    unsigned long next[3] = {0, 0, 0};
    unsigned long wrong = 0;
    const std::atomic<bool> stop{false};
    frame::Message::Item item;
    for (unsigned long taken = 0; taken < 2 * kEach && queue.take(item, stop); ++taken) {
        if (item.type != 1 && item.type != 2) {
            ++wrong;
            continue;
        }
        const unsigned long i = next[item.type]++;
        const bool whole = text(item) == std::to_string(item.type) + ":" + std::to_string(i) + std::string(i % 300, 'x') &&
                           item.bytes.size() == item.length + 1u && item.bytes.back() == '\0';
        wrong += whole ? 0 : 1;
    }
    first.join();
    second.join();
    EXPECT_EQ(wrong, 0u);
    EXPECT_EQ(next[1], kEach);
    EXPECT_EQ(next[2], kEach);
}

} // namespace
