// WebSocket connections count against the server's connections, an idle one without a
// subscription goes, a message not whole in time closes its connection, and all connections'
// buffers and subscriptions share one total, the one holding the most going first.

#include "platform/brax/tests/RawConnection.h"
#include "platform/brax/tests/TestServer.h"

#include "platform/brax/core/BraxException.h"
#include "platform/plumex/LogCapture.h"
#include "testsupport/LogMatchers.h"
#include "testsupport/WaitFor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace brax_test;

namespace {

// A masked client frame (the key is all zero: the payload goes as it is) announcing `announced`
// payload bytes, of which `payload` is sent.
std::string clientFrame(const std::string& payload, std::size_t announced, bool fin = true, int opcode = 0x1)
{
    std::string frame(1, static_cast<char>((fin ? 0x80 : 0x00) | opcode));
    if (announced < 126) {
        frame += static_cast<char>(0x80 | announced);
    } else if (announced <= 0xFFFF) {
        frame += static_cast<char>(0x80 | 126);
        frame += static_cast<char>(announced >> 8);
        frame += static_cast<char>(announced & 0xFF);
    } else {
        frame += static_cast<char>(0x80 | 127);
        for (int shift = 56; shift >= 0; shift -= 8) {
            frame += static_cast<char>((static_cast<std::uint64_t>(announced) >> shift) & 0xFF);
        }
    }
    frame += std::string(4, '\0');
    return frame + payload;
}

// A WebSocket client on a plain socket, handshaken.
std::unique_ptr<RawConnection> handshaken(const TestServer& test)
{
    auto connection = std::make_unique<RawConnection>(test);
    connection->send("GET / HTTP/1.1\r\nHost: test\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                     "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");
    EXPECT_EQ(connection->readAnswer(), 101);
    return connection;
}

} // namespace

// WebSocket connections count against the bound of connections: beyond it the one longest
// without a whole message makes room for a REST newcomer.
TEST(BraxWebSocketBounds, WebSocketConnectionsCountAgainstTheBoundOfConnections)
{
    plumex::LogCapture log;
    TestServer test({"-brax-server.maxConnections=4", "-brax-server.keepAliveTimeout=3600000"});
    std::vector<std::unique_ptr<RawConnection>> sockets;
    for (int i = 0; i < 4; ++i) {
        sockets.push_back(handshaken(test));
    }
    EXPECT_EQ(RawConnection(test).get(kItems), 200);
    EXPECT_TRUE(sockets[0]->readsToItsEnd());
    EXPECT_THAT(log, zorv::test::Logged("connections at their bound"));
    EXPECT_FALSE(sockets[1]->closed());
}

// A WebSocket connection without a subscription that sends nothing for the idle time is
// closed; one with a subscription stays however long it is silent.
TEST(BraxWebSocketBounds, AnIdleWebSocketWithoutASubscriptionIsClosed)
{
    TestServer test({"-brax-server.keepAliveTimeout=100"});
    const Item* lamp = test.resource.create("Lamp", "red");
    Subscriber subscribed(test);
    ASSERT_TRUE(subscribed.subscribe(lamp->getURI()));
    ASSERT_EQ(subscribed.recorder.waitFor(2).size(), 2u);
    auto idle = handshaken(test);
    EXPECT_TRUE(idle->readsToItsEnd());
    test.resource.recolor(lamp->getId(), "green");
    EXPECT_EQ(subscribed.recorder.waitFor(3).size(), 3u);
}

// A message not whole within the request bound from its first byte closes its connection, in
// a frame or between fragments.
TEST(BraxWebSocketBounds, AMessageNotWholeInTimeClosesItsConnection)
{
    plumex::LogCapture log;
    TestServer test({"-brax-server.requestTimeout=100"});
    auto inFrame = handshaken(test);
    inFrame->send(clientFrame("{\"type\"", 1000));
    auto betweenFragments = handshaken(test);
    betweenFragments->send(clientFrame("{\"type\"", 7, false));
    EXPECT_TRUE(inFrame->readsToItsEnd());
    EXPECT_TRUE(betweenFragments->readsToItsEnd());
    EXPECT_THAT(log, zorv::test::Logged("not whole within 100 ms, connection closed"));
    EXPECT_EQ(RawConnection(test).get(kItems), 200);
}

// Beyond the total of all connections' buffers, the one holding the most is closed first; the
// others, and fresh requests, are served on.
TEST(BraxWebSocketBounds, BeyondTheTotalOfBuffersTheConnectionHoldingTheMostGoes)
{
    plumex::LogCapture log;
    TestServer test({"-brax-server.maxBuffered=100000", "-brax-server.requestTimeout=3600000"});
    auto small = handshaken(test);
    small->send(clientFrame(std::string(20000, ' '), 500000));
    auto large = handshaken(test);
    large->send(clientFrame(std::string(50000, ' '), 500000));
    ASSERT_EQ(RawConnection(test).get(kItems), 200);  // after both were read
    auto third = handshaken(test);
    third->send(clientFrame(std::string(40000, ' '), 500000));
    EXPECT_TRUE(large->readsToItsEnd());
    EXPECT_THAT(log, zorv::test::Logged("buffers of all connections"));
    EXPECT_FALSE(small->closed());
    EXPECT_FALSE(third->closed());
    EXPECT_EQ(RawConnection(test).get(kItems), 200);
}

// A client whose connection the server closes while it sends on it: the client's reader closes
// the connection only once the send in flight is done (under ThreadSanitizer, a close beside the
// send was seen about once in ten runs of a single such closing; here there are thirty).
TEST(BraxWebSocketBounds, AClientClosesItsLostConnectionOnlyOnceItsSendInFlightIsDone)
{
    plumex::LogCapture log;
    TestServer test({"-brax-server.maxBuffered=400000"});
    const std::string search(4000, 's');
    for (int round = 0; round < 30; ++round) {
        Subscriber heavy(test);
        try {
            for (int i = 0; i < 100 && heavy.subscribe(kItems + "?$search=" + search + std::to_string(i)); ++i) {
            }
        } catch (const kelp::WsClientException&) {
            // Closed while it subscribed.
        }
        ASSERT_TRUE(zorv::test::waitFor([&] {
            const auto received = heavy.recorder.received();
            return std::any_of(received.begin(), received.end(),
                               [](const Recorder::Received& message) { return message.handler == "fail"; });
        })) << "round " << round << ": " << heavy.recorder.received().size() << " messages, none of the loss";
    }
    EXPECT_EQ(RawConnection(test).get(kItems), 200);
}

// What a connection's subscriptions hold counts against the total of buffers as its buffers
// do: a connection that subscribes on and on goes once the total is reached, and the others
// are served on.
TEST(BraxWebSocketBounds, WhatSubscriptionsHoldCountsAgainstTheTotalOfBuffers)
{
    plumex::LogCapture log;
    TestServer test({"-brax-server.maxBuffered=400000"});
    const Item* lamp = test.resource.create("Lamp", "red");
    Subscriber light(test);
    ASSERT_TRUE(light.subscribe(lamp->getURI()));
    ASSERT_EQ(light.recorder.waitFor(2).size(), 2u);

    // Each holds a few times its 4,000-byte search: the total holds a hundred of them only
    // without counting them. Their lists are empty: nothing is delivered but the answers.
    Subscriber heavy(test);
    const std::string search(4000, 's');
    try {
        for (int i = 0; i < 100 && heavy.subscribe(kItems + "?$search=" + search + std::to_string(i)); ++i) {
        }
    } catch (const kelp::WsClientException&) {
        // Closed while it subscribed.
    }
    EXPECT_TRUE(zorv::test::waitFor([&] {
        const auto received = heavy.recorder.received();
        return std::any_of(received.begin(), received.end(), [](const Recorder::Received& message) {
            return message.handler == "fail" && message.body->optValue<int>("errCode", 0) == 503;
        });
    })) << heavy.recorder.received().size() << " messages, none of the connection's loss";
    EXPECT_THAT(log, zorv::test::Logged("buffers of all connections"));

    test.resource.recolor(lamp->getId(), "green");
    EXPECT_EQ(light.recorder.waitFor(3).size(), 3u);
    EXPECT_EQ(RawConnection(test).get(kItems), 200);
    // What the closed connection's subscriptions held is free again.
    Subscriber next(test);
    EXPECT_TRUE(next.subscribe(kItems + "?$search=" + search));
    const auto answered = next.recorder.waitFor(1);
    ASSERT_EQ(answered.size(), 1u);
    EXPECT_EQ(answered[0].handler, "success");
}
