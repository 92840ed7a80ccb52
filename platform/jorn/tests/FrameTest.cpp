#include "platform/jorn/Frame.h"
#include "platform/jorn/testing/JornPeer.h"
#include "platform/plumex/LogCapture.h"
#include "platform/plumex/TraceLevels.h"
#include "testsupport/WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using jorn::test::Peer;
using zorv::test::waitFor;

struct Call {
    unsigned long source;
    unsigned int length;
    bool hasData;
    std::string bytes;
    bool zeroAfter;  // the byte after the data is 0
    std::chrono::steady_clock::time_point at;
    std::chrono::steady_clock::time_point returned;  // (nearly) when the call returned
};

// A frame that records every call of its handler.
class RecordingFrame : public frame::Frame {
public:
    using frame::Frame::Frame;
    ~RecordingFrame() override { join(); }

    void event_handler(unsigned long source, unsigned int length, char* data) override
    {
        Call call{source, length, data != nullptr, "", false, std::chrono::steady_clock::now(), {}};
        if (data != nullptr) {
            call.bytes.assign(data, length);
            call.zeroAfter = data[length] == '\0';
        }
        std::lock_guard<std::mutex> lock(mMutex);
        mCalls.push_back(call);
        mCalls.back().returned = std::chrono::steady_clock::now();
    }

    std::vector<Call> calls() const
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mCalls;
    }

    std::size_t count() const
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mCalls.size();
    }

private:
    mutable std::mutex mMutex;
    std::vector<Call> mCalls;
};

std::string numbered(int number)
{
    return "packet " + std::to_string(number);
}

} // namespace

TEST(JornFrame, AnEndpointGetsThePacketsSentBeforeItRanInArrivalOrder)
{
    RecordingFrame endpoint(400, nullptr);
    ASSERT_NE(endpoint.getInterface(), nullptr);
    Peer sender(401);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(sender.send(400, numbered(i)));
    }
    ASSERT_TRUE(sender.send(400, ""));
    ASSERT_TRUE(waitFor([&] { return endpoint.getInterface()->received().size() == 4; }));
    EXPECT_EQ(endpoint.count(), 0u);

    ASSERT_TRUE(endpoint.run());
    ASSERT_TRUE(waitFor([&] { return endpoint.count() == 4; }));
    const auto calls = endpoint.calls();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(calls[i].source, 401u);
        EXPECT_EQ(calls[i].bytes, numbered(i));
        EXPECT_EQ(calls[i].length, numbered(i).size());
        EXPECT_TRUE(calls[i].zeroAfter);
    }
    // An empty packet still comes with data, unlike a call without an item.
    EXPECT_EQ(calls[3].length, 0u);
    EXPECT_TRUE(calls[3].hasData);
}

TEST(JornFrame, ABlockingFrameHandlesEachQueuedItemOnceInPushOrder)
{
    frame::Message queue;
    std::shared_ptr<jorn::Interface> none;
    RecordingFrame worker(none, frame::BLOCKING, &queue);

    char buffer[16];
    for (int i = 0; i < 100; ++i) {
        std::snprintf(buffer, sizeof buffer, "item %d", i);
        ASSERT_TRUE(queue.push(static_cast<unsigned long>(1000 + i), static_cast<unsigned int>(std::strlen(buffer)),
                               buffer));
    }
    // The queue holds copies: the buffer is reused before anything is read.
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_FALSE(queue.push(1, 3, nullptr));
    ASSERT_TRUE(worker.run());
    ASSERT_TRUE(waitFor([&] { return worker.count() == 100; }));
    ASSERT_TRUE(queue.push(7, 0, nullptr));
    ASSERT_TRUE(waitFor([&] { return worker.count() == 101; }));
    worker.join();

    const auto calls = worker.calls();
    ASSERT_EQ(calls.size(), 101u);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(calls[i].source, static_cast<unsigned long>(1000 + i));
        EXPECT_EQ(calls[i].bytes, "item " + std::to_string(i));
    }
    EXPECT_EQ(calls[100].source, 7u);
    EXPECT_TRUE(calls[100].hasData);
    EXPECT_EQ(calls[100].length, 0u);
}

TEST(JornFrame, ANonBlockingFrameIsCalledWithAndWithoutItemsWithoutSpinning)
{
    frame::Message queue;
    std::shared_ptr<jorn::Interface> none;
    RecordingFrame worker(none, frame::NONBLOCKING, &queue);
    ASSERT_TRUE(worker.run());
    ASSERT_TRUE(waitFor([&] { return worker.count() >= 3; }));
    ASSERT_TRUE(queue.push(5, 4, "item"));
    // Calls without an item go on after the item.
    ASSERT_TRUE(waitFor([&] {
        const auto calls = worker.calls();
        for (std::size_t i = 0; i + 2 < calls.size(); ++i) {
            if (calls[i].hasData) {
                return true;
            }
        }
        return false;
    }));
    worker.join();

    const auto calls = worker.calls();
    int items = 0;
    std::chrono::steady_clock::time_point lastIdle{};
    for (const Call& call : calls) {
        if (call.hasData) {
            ++items;
            EXPECT_EQ(call.source, 5u);
            EXPECT_EQ(call.bytes, "item");
            continue;
        }
        EXPECT_EQ(call.source, 0u);
        EXPECT_EQ(call.length, 0u);
        // The handler returns at once; the frame paces the calls that bring nothing.
        if (lastIdle != std::chrono::steady_clock::time_point{}) {
            EXPECT_GE(call.at - lastIdle, frame::kIdlePace);
        }
        lastIdle = call.returned;
    }
    EXPECT_EQ(items, 1);
}

TEST(JornFrame, ANonBlockingFrameWithoutAQueueIsCalledToo)
{
    std::shared_ptr<jorn::Interface> none;
    RecordingFrame worker(none, frame::NONBLOCKING, nullptr);
    ASSERT_TRUE(worker.run());
    EXPECT_TRUE(waitFor([&] { return worker.count() >= 2; }));
    worker.join();
    for (const Call& call : worker.calls()) {
        EXPECT_FALSE(call.hasData);
    }
}

TEST(JornFrame, JoinDuringTrafficStopsTheThreadAndLosesNoPacket)
{
    RecordingFrame endpoint(410, nullptr);
    ASSERT_TRUE(endpoint.run());
    std::atomic<bool> sending{true};
    std::atomic<int> sent{0};
    std::thread sender([&] {
        Peer peer(411);
        // A steady stream, so that traffic goes on before, during and after the join.
        while (sending) {
            if (peer.send(410, std::to_string(sent.load()))) {
                ++sent;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
    });

    ASSERT_TRUE(waitFor([&] { return endpoint.count() >= 50; }));
    endpoint.join();
    const std::size_t handledAtJoin = endpoint.count();
    const int sentAtJoin = sent;
    // Traffic goes on; nothing more is handled while the frame is stopped.
    ASSERT_TRUE(waitFor([&] { return sent >= sentAtJoin + 100; }));
    EXPECT_EQ(endpoint.count(), handledAtJoin);

    ASSERT_TRUE(endpoint.run());
    sending = false;
    sender.join();
    ASSERT_TRUE(waitFor([&] { return endpoint.count() == static_cast<std::size_t>(sent.load()); }));
    endpoint.join();
    const auto calls = endpoint.calls();
    for (std::size_t i = 0; i < calls.size(); ++i) {
        ASSERT_EQ(calls[i].bytes, std::to_string(i));
    }
}

TEST(JornFrame, PushGoesToTheNamedQueueOfThePushListOnly)
{
    frame::Message usb;
    frame::Message ta;
    frame::Message tarq;
    std::shared_ptr<jorn::Interface> none;
    // Names that share their first bytes are told apart by the whole name.
    RecordingFrame pusher(none, frame::BLOCKING, nullptr,
                          {frame::QueueInfo("USB", &usb), frame::QueueInfo("TA", &ta),
                           frame::QueueInfo("TARQ", &tarq)});
    plumex::LogCapture log;
    EXPECT_TRUE(pusher.push("TARQ", 12, 8, "12345678"));
    EXPECT_FALSE(pusher.push("APP", 12, 8, "12345678"));
    EXPECT_FALSE(pusher.push("T", 12, 8, "12345678"));
    EXPECT_FALSE(pusher.push("TARQS", 12, 8, "12345678"));
    EXPECT_FALSE(pusher.push("", 12, 8, "12345678"));
    EXPECT_FALSE(pusher.push(nullptr, 12, 8, "12345678"));
    EXPECT_EQ(usb.size(), 0u);
    EXPECT_EQ(ta.size(), 0u);
    EXPECT_EQ(tarq.size(), 1u);
    EXPECT_EQ(log.levelOf("has no queue \"APP\" to push to"), plumex::kTraceWarning);

    std::atomic<bool> stop{false};
    frame::Message::Item item;
    ASSERT_TRUE(tarq.take(item, stop));
    EXPECT_EQ(item.type, 12u);
    EXPECT_EQ(std::string(item.bytes.data(), item.length), "12345678");
}

TEST(JornFrame, AFrameOnAQueueSendsFromTheIdOfTheEndpointItIsBuiltOn)
{
    Peer first(420);
    Peer second(421);
    RecordingFrame endpoint(12, nullptr);
    ASSERT_NE(endpoint.getInterface(), nullptr);
    frame::Message queue;
    RecordingFrame worker(endpoint.getInterface(), frame::BLOCKING, &queue);

    ASSERT_TRUE(worker.send(420, 3, "one"));
    std::vector<unsigned short> both{420, 421};
    ASSERT_TRUE(worker.send(&both, 4, "both"));
    EXPECT_FALSE(worker.send(nullptr, 4, "none"));

    for (const char* expected : {"one", "both"}) {
        const auto packet = first.next();
        ASSERT_TRUE(packet.has_value());
        EXPECT_EQ(packet->source, 12);
        EXPECT_EQ(packet->bytes, expected);
    }
    const auto packet = second.next();
    ASSERT_TRUE(packet.has_value());
    EXPECT_EQ(packet->source, 12);
    EXPECT_EQ(packet->bytes, "both");

    // Only the endpoint receives the packets sent to its id, its own among them.
    ASSERT_TRUE(worker.run());
    ASSERT_TRUE(endpoint.run());
    ASSERT_TRUE(first.send(12, "to the endpoint"));
    ASSERT_TRUE(worker.send(12, 4, "self"));
    ASSERT_TRUE(waitFor([&] { return endpoint.count() == 2; }));
    EXPECT_EQ(endpoint.calls()[0].source, 420u);
    EXPECT_EQ(endpoint.calls()[1].source, 12u);
    EXPECT_EQ(endpoint.calls()[1].bytes, "self");
    EXPECT_EQ(worker.count(), 0u);
}

TEST(JornFrame, AnEndpointWhoseIdIsOpenElsewhereNeitherRunsNorSends)
{
    Peer owner(430);
    Peer receiver(431);
    plumex::LogCapture log;
    RecordingFrame second(430, nullptr);
    EXPECT_EQ(second.getInterface(), nullptr);
    EXPECT_EQ(log.levelOf("IPC id 430 is already open"), plumex::kTraceError);
    EXPECT_FALSE(second.run());
    EXPECT_FALSE(second.send(431, 1, "x"));
    second.join();
}

TEST(JornFrame, RunStartsOneThreadAtATime)
{
    frame::Message queue;
    std::shared_ptr<jorn::Interface> none;
    RecordingFrame worker(none, frame::BLOCKING, &queue);
    ASSERT_TRUE(worker.run());
    EXPECT_FALSE(worker.run());
    worker.join();
    worker.join();
    ASSERT_TRUE(queue.push(1, 1, "a"));
    ASSERT_TRUE(worker.run());
    EXPECT_TRUE(waitFor([&] { return worker.count() == 1; }));

    RecordingFrame nothingToRead(none, frame::BLOCKING, nullptr);
    EXPECT_FALSE(nothingToRead.run());
}

TEST(JornFrame, AHandlerThatJoinsItsOwnFrameStopsItAndTheFrameRunsAgainLater)
{
    // Stops its own frame when it meets the item "stop".
    class SelfStoppingFrame : public RecordingFrame {
    public:
        using RecordingFrame::RecordingFrame;
        void event_handler(unsigned long source, unsigned int length, char* data) override
        {
            RecordingFrame::event_handler(source, length, data);
            if (std::string(data, length) == "stop") {
                join();
                stopAsked = true;
            }
        }
        std::atomic<bool> stopAsked{false};
    };
    frame::Message queue;
    std::shared_ptr<jorn::Interface> none;
    SelfStoppingFrame worker(none, frame::BLOCKING, &queue);
    for (const char* item : {"a", "stop", "b"}) {
        ASSERT_TRUE(queue.push(1, static_cast<unsigned int>(std::strlen(item)), item));
    }
    ASSERT_TRUE(worker.run());
    ASSERT_TRUE(waitFor([&] { return worker.stopAsked.load(); }));
    EXPECT_EQ(worker.count(), 2u);

    ASSERT_TRUE(worker.run());
    ASSERT_TRUE(waitFor([&] { return worker.count() == 3; }));
    worker.join();
    EXPECT_EQ(worker.calls()[2].bytes, "b");
}
