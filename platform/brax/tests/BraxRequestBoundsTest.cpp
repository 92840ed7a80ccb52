// Every request on a connection, the first or a later one, arrives whole within its bound or its
// connection is closed; idle kept connections hold no request thread; the connections are
// bounded, and the one longest without a completed request goes first.

#include "platform/brax/tests/RawConnection.h"
#include "platform/brax/tests/TestServer.h"

#include "platform/plumex/LogCapture.h"
#include "testsupport/LogMatchers.h"

#include <gtest/gtest.h>

#include <Poco/Net/StreamSocket.h>

#include <algorithm>
#include <memory>
#include <thread>

using namespace brax_test;

namespace {

std::string putHead(const std::string& extra, std::size_t length)
{
    return "PUT /shop/items/x HTTP/1.1\r\nHost: test\r\n" + extra + "Content-Length: " + std::to_string(length) +
           "\r\n\r\n";
}

} // namespace

// A client that sends its request a byte at a time goes on the gate's bound, wherever its
// request is slow: the next request's head, the body it was told to go on with, the rest of a
// body beyond what the gate looks at, on the connection's first request or a later one. Nothing
// of the cut requests runs, and fresh requests are answered meanwhile.
TEST(BraxRequestBounds, ARequestSentSlowlyIsClosedAtItsBoundWhicheverRequestItIs)
{
    struct Case {
        const char* name;
        bool later;           // a whole GET is answered on the connection first
        std::string atOnce;   // sent at once before the dribble
        std::string dribbled;  // then one byte at a time, over and over
    };
    // More than a socket's first read takes.
    const std::string window(64 * 1024, ' ');
    const std::string slowHead = "GET /shop/items/ HTTP/1.1\r\nHost: test\r\nX-Pad: ";
    const std::string chunkedLookingWhole =
        "PUT /shop/items/x HTTP/1.1\r\nHost: test\r\nTransfer-Encoding: chunked\r\n\r\n5\r\n\r\n0\r\n\r\n";
    const Case cases[] = {
        {"first head", false, "", slowHead},
        {"later head", true, "", slowHead},
        {"first body after the go-on", false, putHead("Expect: 100-continue\r\n", 1000000), " "},
        {"later body after the go-on", true, putHead("Expect: 100-continue\r\n", 1000000), " "},
        {"first body beyond the window", false, putHead("", 1000000) + window, " "},
        {"later body beyond the window", true, putHead("", 1000000) + window, " "},
        // The bytes of the last chunk inside a chunk's data: the gate sees the request end there,
        // the request thread reads on.
        {"first chunked body that looks whole", false, chunkedLookingWhole + "1;", "x"},
        {"later chunked body that looks whole", true, chunkedLookingWhole + "1;", "x"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        plumex::LogCapture log;
        TestServer server({"-brax-server.requestTimeout=300", "-brax-server.maxThreads=2",
                           "-brax-server.keepAliveTimeout=3600000"});
        std::vector<std::unique_ptr<RawConnection>> slow;
        for (int i = 0; i < 3; ++i) {
            slow.push_back(std::make_unique<RawConnection>(server));
            if (test.later) {
                ASSERT_EQ(slow.back()->get(kItems), 200);
            }
            slow.back()->send(test.atOnce);
        }
        const int hooksBefore = server.resource.hookCalls;
        std::vector<bool> open(slow.size(), true);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(kBoundsPatience.totalSeconds());
        for (int round = 0; std::count(open.begin(), open.end(), true) > 0; ++round) {
            ASSERT_LT(std::chrono::steady_clock::now(), until) << "still open";
            for (std::size_t i = 0; i < slow.size(); ++i) {
                open[i] = open[i] && slow[i]->dribble(test.dribbled);
            }
            if (round == 1) {
                EXPECT_EQ(RawConnection(server).get(kItems), 200);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        EXPECT_THAT(log, zorv::test::Logged("not whole within 300 ms, connection closed"));
        EXPECT_EQ(server.resource.hookCalls, hooksBefore + 1);  // the fresh GET's
    }
}

// A request that comes a byte at a time is answered once it is whole, whatever part of it the
// gate saw last: on a connection's first request or a later one, with a body or without.
TEST(BraxRequestBounds, ARequestSentInPiecesIsAnsweredOnceWholeWhicheverRequestItIs)
{
    struct Case {
        const char* name;
        bool later;  // a whole GET is answered on the connection first
        std::string request;
        int status;
    };
    const std::string get = "GET /shop/items/ HTTP/1.1\r\nHost: test\r\n\r\n";
    const std::string body = R"({"color":"red","size":3})";
    const std::string post = "POST /shop/items/ HTTP/1.1\r\nHost: test\r\nContent-Length: " +
                             std::to_string(body.size()) + "\r\n\r\n" + body;
    const Case cases[] = {
        {"first GET", false, get, 200},
        {"later GET", true, get, 200},
        {"first POST", false, post, 201},
        {"later POST", true, post, 201},
    };
    TestServer server({"-brax-server.requestTimeout=3600000", "-brax-server.keepAliveTimeout=3600000",
                       "-brax-server.maxThreads=2"});
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        RawConnection connection(server);
        if (test.later) {
            ASSERT_EQ(connection.get(kItems), 200);
        }
        connection.sendByteByByte(test.request);
        EXPECT_EQ(connection.readAnswer(), test.status);
        EXPECT_EQ(connection.get(kItems), 200);  // and the connection is kept
    }
}

// Far more connections than request threads send half of their first request, keep idle after
// an answer, or send half of their next request: they hold no request thread, and fresh
// requests are answered while every one of them is still open, long before any bound could
// have closed them.
TEST(BraxRequestBounds, SlowAndIdleConnectionsHoldNoRequestThread)
{
    TestServer test({"-brax-server.requestTimeout=3600000", "-brax-server.keepAliveTimeout=3600000",
                     "-brax-server.maxThreads=2"});
    std::vector<std::unique_ptr<RawConnection>> waiting;
    for (int i = 0; i < 60; ++i) {
        waiting.push_back(std::make_unique<RawConnection>(test));
        if (i % 3 == 0) {
            waiting.back()->send("PUT /shop/items/x HTTP/1.1\r\nHost: test\r\nContent-Length: 40\r\n\r\n{\"na");
            continue;
        }
        ASSERT_EQ(waiting.back()->get(kItems), 200);
        if (i % 3 == 2) {
            waiting.back()->send("GET /shop/items/ HTTP/1.1\r\nHo");
        }
    }
    for (int i = 0; i < 5; ++i) {
        RawConnection fresh(test);
        EXPECT_EQ(fresh.get(kItems), 200);
        EXPECT_EQ(fresh.get(kItems), 200);
    }
    std::size_t open = 0;
    for (auto& connection : waiting) {
        open += connection->closed() ? 0 : 1;
    }
    EXPECT_EQ(open, waiting.size());
}

// A request held in its hook leaves the gate to another thread: with a single request thread, a
// connection that sends half a request meanwhile is still closed at its bound, and a whole
// request sent meanwhile is answered once the held one is.
TEST(BraxRequestBounds, ARequestHeldInItsHookLeavesTheGateGoingOn)
{
    plumex::LogCapture log;
    const std::chrono::seconds patience(kBoundsPatience.totalSeconds());
    TestServer test({"-brax-server.requestTimeout=300", "-brax-server.maxThreads=1",
                     "-brax-server.keepAliveTimeout=3600000"},
                    static_cast<long>(kBoundsPatience.totalMilliseconds()));
    const std::string lamp = test.resource.create("Lamp", "red")->getURI();
    test.resource.lock.writeLock();
    RawConnection held(test);
    held.send("GET " + lamp + " HTTP/1.1\r\nHost: test\r\n\r\n");
    ASSERT_TRUE(zorv::test::waitFor([&] { return test.resource.hookCalls == 1; }, patience));
    RawConnection slow(test);
    slow.send("GET /shop/items/ HTTP/1.1\r\nHo");
    RawConnection next(test);
    next.send("GET /nothing/items/ HTTP/1.1\r\nHost: test\r\n\r\n");
    EXPECT_TRUE(zorv::test::waitFor([&] { return slow.closed(); }, patience));
    test.resource.lock.writeUnlock();
    EXPECT_EQ(held.readAnswer(), 200);
    EXPECT_EQ(next.readAnswer(), 404);
    EXPECT_THAT(log, zorv::test::Logged("not whole within 300 ms, connection closed"));
}

// A kept connection is served again and again; once it stays idle for its keep-alive time it is
// closed, without a warning.
TEST(BraxRequestBounds, AKeptConnectionIdleForItsKeepAliveTimeIsClosed)
{
    plumex::LogCapture log;
    TestServer test({"-brax-server.keepAliveTimeout=100"});
    RawConnection kept(test);
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(kept.get(kItems), 200);
    }
    EXPECT_TRUE(zorv::test::waitFor([&] { return kept.closed(); }, std::chrono::seconds(kBoundsPatience.totalSeconds())));
    EXPECT_THAT(log, ::testing::Not(zorv::test::Logged("not whole within")));
}

// Beyond the bound of connections, the one that has held its place the longest without a
// completed request makes room for the newcomer, whether it has sent part of a request or
// nothing; a connection answered since stays, however early it came.
TEST(BraxRequestBounds, BeyondTheBoundOfConnectionsTheOneLongestWithoutACompletedRequestGoes)
{
    plumex::LogCapture log;
    TestServer test({"-brax-server.maxConnections=8", "-brax-server.requestTimeout=3600000",
                     "-brax-server.keepAliveTimeout=3600000"});
    RawConnection answered(test);
    std::vector<std::unique_ptr<RawConnection>> waiting;
    waiting.push_back(std::make_unique<RawConnection>(test));
    waiting.back()->send("GET /shop/items/ HTTP/1.1\r\nHo");
    for (int i = 1; i < 6; ++i) {
        waiting.push_back(std::make_unique<RawConnection>(test));
    }
    ASSERT_EQ(answered.get(kItems), 200);
    // The eighth connection; each one beyond makes room.
    std::vector<std::unique_ptr<RawConnection>> newcomers;
    newcomers.push_back(std::make_unique<RawConnection>(test));
    ASSERT_EQ(newcomers.back()->get(kItems), 200);
    for (std::size_t gone = 0; gone < 3; ++gone) {
        newcomers.push_back(std::make_unique<RawConnection>(test));
        EXPECT_EQ(newcomers.back()->get(kItems), 200);
        EXPECT_TRUE(zorv::test::waitFor([&] { return waiting[gone]->closed(); })) << gone;
        EXPECT_FALSE(waiting[gone + 1]->closed()) << gone;
        EXPECT_FALSE(answered.closed()) << gone;
    }
    EXPECT_THAT(log, zorv::test::Logged("connections at their bound"));
    EXPECT_EQ(answered.get(kItems), 200);
}

// Newcomers that come together beyond the bound, each with its whole request, all get their
// answer: the tricklers make room for them, and none of them makes room for another before its
// request was read, whether accepted in the same look or in an earlier one with its request
// waiting unread; those for whom nobody can make room yet wait. The newcomers keep their
// connections after the answer, so that the tricklers, the longest without a completed request,
// are always the first to go (a lingering newcomer, done with, would go before them).
TEST(BraxRequestBounds, NewcomersBeyondTheBoundMakeNoRoomForEachOther)
{
    TestServer test({"-brax-server.maxConnections=4", "-brax-server.requestTimeout=3600000",
                     "-brax-server.keepAliveTimeout=3600000"});
    std::vector<std::unique_ptr<RawConnection>> trickling;
    for (int i = 0; i < 2; ++i) {
        trickling.push_back(std::make_unique<RawConnection>(test));
        trickling.back()->send("GET /shop/items/ HTTP/1.1\r\nHo");
    }
    // Answered in turn: the tricklers are in before the newcomers come.
    ASSERT_EQ(RawConnection(test).get(kItems), 200);
    std::vector<std::unique_ptr<RawConnection>> newcomers;
    for (int i = 0; i < 8; ++i) {
        newcomers.push_back(std::make_unique<RawConnection>(test));
        newcomers.back()->send("GET " + kItems + " HTTP/1.1\r\nHost: test\r\n\r\n");
    }
    for (std::size_t i = 0; i < newcomers.size(); ++i) {
        EXPECT_EQ(newcomers[i]->readAnswer(), 200) << i;
    }
    EXPECT_TRUE(zorv::test::waitFor([&] { return trickling[0]->closed() && trickling[1]->closed(); }));
}

// Clients that wait with their body (for the go-on that they never use, or halfway through a
// large body) hold no request thread: with two threads, fresh requests are answered while all
// of them are still open.
TEST(BraxRequestBounds, BodiesInWaitHoldNoRequestThread)
{
    TestServer test({"-brax-server.requestTimeout=3600000", "-brax-server.maxThreads=2"});
    std::vector<std::unique_ptr<RawConnection>> waiting;
    for (int i = 0; i < 4; ++i) {
        waiting.push_back(std::make_unique<RawConnection>(test));
        waiting.back()->send(putHead("Expect: 100-continue\r\n", 1000));
        waiting.push_back(std::make_unique<RawConnection>(test));
        waiting.back()->send(putHead("", 1000000) + std::string(70 * 1024, ' '));
    }
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(RawConnection(test).get(kItems), 200);
    }
    for (auto& connection : waiting) {
        EXPECT_FALSE(connection->closed());
    }
    EXPECT_EQ(test.resource.hookCalls.load(), 3);
}

// A client that pipelines requests and reads none of the answers holds no request thread: once
// an answer is not taken within the bound its connection is closed, and fresh requests are
// answered all the while by the one thread.
TEST(BraxRequestBounds, AnAnswerNotTakenWithinTheBoundClosesItsConnection)
{
    plumex::LogCapture log;
    TestServer test({"-brax-server.requestTimeout=300", "-brax-server.maxThreads=1",
                     "-brax-server.keepAliveTimeout=3600000"});
    for (int i = 0; i < 50; ++i) {
        test.resource.create("Lamp " + std::to_string(i), std::string(64, 'r'));
    }
    auto reader = std::make_shared<RawConnection>(test, 4096);
    std::string pipelined;
    for (int i = 0; i < 2000; ++i) {
        pipelined += "GET /shop/items/ HTTP/1.1\r\nHost: test\r\n\r\n";
    }
    // Sent beside the test: the server reads the requests only as it answers them.
    std::thread sender([reader, pipelined] { reader->sendAll(pipelined); });
    EXPECT_EQ(RawConnection(test).get(kItems), 200);
    EXPECT_TRUE(zorv::test::waitFor([&] { return log.contains("not taken within 300 ms, connection closed"); },
                                    std::chrono::seconds(kBoundsPatience.totalSeconds())));
    EXPECT_EQ(RawConnection(test).get(kItems), 200);
    sender.join();
}
