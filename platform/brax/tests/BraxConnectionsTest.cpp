// WebSocket connections hold no request thread, and a subscriber that reads nothing delays no
// other subscriber.

#include "platform/brax/tests/TestServer.h"

#include "platform/plumex/LogCapture.h"
#include "platform/plumex/TraceLevels.h"

#include <gtest/gtest.h>

#include <Poco/Buffer.h>
#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/Net/StreamSocket.h>
#include <Poco/Net/WebSocket.h>

#include <fstream>
#include <memory>

using namespace brax_test;
using Poco::Net::WebSocket;

namespace {

const Poco::Timespan kPatience(20, 0);
// Megabytes of JSON are written and read: a sanitizer build on a loaded machine takes its time.
constexpr std::chrono::seconds kVolumePatience(120);

// A subscriber on a plain Poco WebSocket: it reads only when the test asks it to.
class RawSubscriber {
public:
    struct Frame {
        int opcode = 0;
        std::string payload;
    };

    // `receiveBuffer` > 0 fixes the socket's receive buffer (the kernel then does not grow it).
    explicit RawSubscriber(const TestServer& test, int receiveBuffer = 0)
    {
        const Poco::Net::SocketAddress address(test.server.getHost(), test.server.getPort());
        Poco::Net::StreamSocket socket(address.family());
        if (receiveBuffer > 0) {
            socket.setReceiveBufferSize(receiveBuffer);
        }
        socket.connect(address, kPatience);
        mSession = std::make_unique<Poco::Net::HTTPClientSession>(socket);
        mSession->setTimeout(kPatience);
        Poco::Net::HTTPRequest request(Poco::Net::HTTPRequest::HTTP_GET, "/", Poco::Net::HTTPMessage::HTTP_1_1);
        request.setHost(test.server.getHost(), test.server.getPort());
        Poco::Net::HTTPResponse response;
        mSocket = std::make_unique<WebSocket>(*mSession, request, response);
        mSocket->setReceiveTimeout(kPatience);
    }

    // Subscribes and reads the answer and the first delivery.
    void subscribe(const std::string& uri)
    {
        const std::string message = R"({"type":"subscribe","uri":")" + uri + R"("})";
        mSocket->sendFrame(message.data(), static_cast<int>(message.size()));
        ASSERT_EQ(json(receive())->getValue<std::string>("status"), "ok");
        ASSERT_EQ(json(receive())->getValue<std::string>("type"), "data");
    }

    // A larger receive buffer, so that reading the backlog does not go a few kilobytes at a time.
    void readFreely() { mSocket->setReceiveBufferSize(4 * 1024 * 1024); }

    Frame receive()
    {
        Poco::Buffer<char> buffer(0);
        int flags = 0;
        mSocket->receiveFrame(buffer, flags);
        return {flags & WebSocket::FRAME_OP_BITMASK, std::string(buffer.begin(), buffer.size())};
    }

    static Poco::JSON::Object::Ptr json(const Frame& frame) { return kelp::detail::parseJSONObject(frame.payload, "frame"); }

private:
    std::unique_ptr<Poco::Net::HTTPClientSession> mSession;
    std::unique_ptr<WebSocket> mSocket;
};

// The color of the n-th change: its number first, then enough to make each message large.
std::string colorOf(int change)
{
    constexpr std::size_t kMessageSize = 24 * 1024;
    const std::string number = "c" + std::to_string(change) + ":";
    return number + std::string(kMessageSize, static_cast<char>('a' + change % 26));
}

// The number of the change whose state a data message holds. A publication delivers the
// element as it is when the publication runs, so a message may show a later change.
int changeOf(const Poco::JSON::Object::Ptr& message)
{
    const std::string color = message->getObject("data")->getValue<std::string>("color");
    return std::stoi(color.substr(1, color.find(':') - 1));
}

// More than the kernel keeps in flight for one connection: the largest send buffer it grows
// to, with room to spare, so that a peer that reads nothing makes the server's socket full.
std::size_t moreThanInFlight()
{
    std::size_t low = 0;
    std::size_t initial = 0;
    std::size_t largest = 4 * 1024 * 1024;
    std::ifstream("/proc/sys/net/ipv4/tcp_wmem") >> low >> initial >> largest;
    return largest + 1024 * 1024;
}

int changesFor(std::size_t bytes)
{
    return static_cast<int>(bytes / colorOf(0).size()) + 1;
}

// A server whose lamp has two subscribers: one that reads only when the test says so, with a
// small receive buffer, and one that reads everything at once.
struct SlowAndFast {
    explicit SlowAndFast(std::size_t maxSendQueue)
        : test({"-brax-server.maxSendQueue=" + std::to_string(maxSendQueue)}),
          lamp(test.resource.create("Lamp", "red")),
          slow(test, 4096),
          fast(test)
    {
    }

    void subscribe()
    {
        ASSERT_NO_FATAL_FAILURE(slow.subscribe(lamp->getURI()));
        ASSERT_TRUE(fast.subscribe(lamp->getURI()));
        ASSERT_EQ(fast.recorder.waitFor(2).size(), 2u);
    }

    // More changes of the lamp than the kernel keeps in flight; answers their number.
    int changeBeyondInFlight()
    {
        const int changes = changesFor(moreThanInFlight());
        for (int change = 1; change <= changes; ++change) {
            test.resource.recolor(lamp->getId(), colorOf(change));
        }
        return changes;
    }

    TestServer test;
    const Item* lamp;
    RawSubscriber slow;
    Subscriber fast;
};

} // namespace

TEST(BraxConnections, HundredsOfSubscribersAndRestCallsAreServedTogether)
{
    TestServer test;  // 32 request threads
    const Item* lamp = test.resource.create("Lamp", "red");
    constexpr int kSubscribers = 200;
    std::vector<std::unique_ptr<RawSubscriber>> subscribers;
    for (int i = 0; i < kSubscribers; ++i) {
        subscribers.push_back(std::make_unique<RawSubscriber>(test));
        ASSERT_NO_FATAL_FAILURE(subscribers.back()->subscribe(lamp->getURI())) << "subscriber " << i;
        if (i % 50 == 49) {
            ASSERT_EQ(test.call("GET", lamp->getURI()).status, 200) << "with " << i + 1 << " subscribers";
        }
    }
    ASSERT_EQ(test.call("PUT", lamp->getURI(), R"({"color":"green"})").status, 200);
    for (auto& subscriber : subscribers) {
        EXPECT_EQ(RawSubscriber::json(subscriber->receive())->getObject("data")->getValue<std::string>("color"),
                  "green");
    }
}

TEST(BraxConnections, ASubscriberThatReadsNothingDelaysNoOther)
{
    SlowAndFast server(2 * moreThanInFlight());
    ASSERT_NO_FATAL_FAILURE(server.subscribe());
    const int changes = server.changeBeyondInFlight();
    RawSubscriber& slow = server.slow;

    // Every change reaches the reader while the other has read none of them.
    const auto received = server.fast.recorder.waitFor(2 + changes, kVolumePatience);
    ASSERT_EQ(received.size(), static_cast<std::size_t>(2 + changes));
    EXPECT_EQ(changeOf(received.back().body), changes);

    // The one that read nothing lost nothing: its messages waited in its own queue.
    slow.readFreely();
    int last = 0;
    for (int message = 1; message <= changes; ++message) {
        const RawSubscriber::Frame frame = slow.receive();
        ASSERT_EQ(frame.opcode, WebSocket::FRAME_OP_TEXT) << "message " << message;
        const int change = changeOf(RawSubscriber::json(frame));
        EXPECT_GE(change, last);
        last = change;
    }
    EXPECT_EQ(last, changes);
}

TEST(BraxConnections, ASubscriberWhoseQueueOverflowsIsClosedWithAStatus)
{
    SlowAndFast server(256 * 1024);
    ASSERT_NO_FATAL_FAILURE(server.subscribe());
    plumex::LogCapture log;
    const int changes = server.changeBeyondInFlight();
    RawSubscriber& slow = server.slow;
    ASSERT_TRUE(zorv::test::waitFor([&] { return log.contains("send queue is full"); }, kVolumePatience));
    EXPECT_EQ(log.levelOf("send queue is full"), plumex::kTraceWarning);

    // What was in flight comes in order, then the close frame with its status.
    slow.readFreely();
    RawSubscriber::Frame frame = slow.receive();
    int messages = 0;
    for (int last = 0; frame.opcode == WebSocket::FRAME_OP_TEXT; frame = slow.receive(), ++messages) {
        const int change = changeOf(RawSubscriber::json(frame));
        ASSERT_GE(change, last);
        last = change;
    }
    ASSERT_EQ(frame.opcode, WebSocket::FRAME_OP_CLOSE);
    ASSERT_GE(frame.payload.size(), 2u);
    EXPECT_EQ((static_cast<unsigned char>(frame.payload[0]) << 8) | static_cast<unsigned char>(frame.payload[1]),
              WebSocket::WS_POLICY_VIOLATION);
    EXPECT_LT(messages, changes);

    const auto received = server.fast.recorder.waitFor(2 + changes, kVolumePatience);
    ASSERT_EQ(received.size(), static_cast<std::size_t>(2 + changes));
    EXPECT_EQ(server.test.call("GET", server.lamp->getURI()).status, 200);
}

namespace {

// A client that sends the first half of a request and then waits.
class HalfRequest {
public:
    explicit HalfRequest(const TestServer& test)
        : mSocket(Poco::Net::SocketAddress(test.server.getHost(), test.server.getPort()).family())
    {
        mSocket.connect(Poco::Net::SocketAddress(test.server.getHost(), test.server.getPort()), kPatience);
        const std::string half = "PUT /shop/items/x HTTP/1.1\r\nHost: test\r\nContent-Length: 40\r\n\r\n{\"na";
        mSocket.sendBytes(half.data(), static_cast<int>(half.size()));
    }

    // Whether the server has closed the connection (without waiting when `wait` is zero).
    bool closed(Poco::Timespan wait = 0)
    {
        if (!mSocket.poll(wait, Poco::Net::Socket::SELECT_READ)) {
            return false;
        }
        char byte = 0;
        try {
            return mSocket.receiveBytes(&byte, 1) == 0;
        } catch (const Poco::Exception&) {
            return true;
        }
    }

private:
    Poco::Net::StreamSocket mSocket;
};

} // namespace

// A request that has not arrived whole within the bound has its connection closed; the server
// goes on answering.
TEST(BraxConnections, ARequestNotWholeWithinItsBoundIsClosed)
{
    plumex::LogCapture log;
    TestServer test({"-brax-server.requestTimeout=50"});
    HalfRequest slow(test);
    EXPECT_TRUE(slow.closed(kPatience));
    EXPECT_TRUE(zorv::test::waitFor([&] { return log.contains("not whole within 50 ms, connection closed"); }));
    EXPECT_EQ(test.call("GET", kItems).status, 200);
}
