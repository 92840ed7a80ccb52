// The server's loop reads each request whole by its framing (RFC 9112) before a handler sees
// it: malformed framing is refused and closes the connection, a request without a length or
// chunked encoding has no body, and the go-on of a head that waits for it comes from the loop.

#include "platform/brax/server/HttpAnswer.h"
#include "platform/brax/server/HttpRequestReader.h"
#include "platform/brax/tests/RawConnection.h"
#include "platform/brax/tests/TestServer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace brax_test;
using kelp::detail::HttpRequestReader;

namespace {

const std::string kPutHead = "PUT /shop/items/x HTTP/1.1\r\nHost: test\r\n";

struct FramingCase {
    const char* name;
    std::string request;
    int status;  // 0: whole, and taken as `body`
    std::string body = "";
};

// Each malformed framing and the status it gets; the well-formed ones with the body they carry.
std::vector<FramingCase> framingCases()
{
    const std::string chunked = kPutHead + "Transfer-Encoding: chunked\r\n\r\n";
    return {
        {"chunk size zz", chunked + "zz\r\nab\r\n0\r\n\r\n", 400},
        {"chunk size -2", chunked + "-2\r\nab\r\n0\r\n\r\n", 400},
        {"chunk size 2^63", chunked + "8000000000000000\r\nab\r\n0\r\n\r\n", 400},
        {"chunk size 2^64-1", chunked + "ffffffffffffffff\r\nab\r\n0\r\n\r\n", 400},
        {"chunk size of 20 hex digits", chunked + "00000000000000000002\r\nab\r\n0\r\n\r\n", 400},
        {"chunk size empty", chunked + "\r\nab\r\n0\r\n\r\n", 400},
        {"chunk without its line end", chunked + "2\r\nabc\r\n0\r\n\r\n", 400},
        {"Content-Length 2^64", kPutHead + "Content-Length: 18446744073709551616\r\n\r\n", 400},
        {"Content-Length -5", kPutHead + "Content-Length: -5\r\n\r\n", 400},
        {"Content-Length no number", kPutHead + "Content-Length: 1x\r\n\r\n", 400},
        {"two different lengths", kPutHead + "Content-Length: 2\r\nContent-Length: 3\r\n\r\n{}", 400},
        {"length and chunked", kPutHead + "Content-Length: 2\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", 400},
        {"gzip, chunked", kPutHead + "Transfer-Encoding: gzip, chunked\r\n\r\n0\r\n\r\n", 501},
        {"chunked not last", kPutHead + "Transfer-Encoding: chunked, gzip\r\n\r\n", 400},
        {"no HTTP version", "PUT /shop/items/x\r\nHost: test\r\n\r\n", 400},
        {"folded header", kPutHead + "X-A: 1\r\n  2\r\n\r\n", 400},
        {"chunked body", chunked + "2;ext=1\r\n{}\r\n0\r\nX-Trailer: 1\r\n\r\n", 0, "{}"},
        {"length", kPutHead + "Content-Length: 2\r\n\r\n{}", 0, "{}"},
        {"neither length nor chunked: no body", kPutHead + "\r\n", 0, ""},
    };
}

} // namespace

TEST(BraxFraming, TheReaderTakesWellFormedBodiesAndRefusesMalformedFraming)
{
    for (const FramingCase& test : framingCases()) {
        SCOPED_TRACE(test.name);
        // Whole at once, and a byte at a time: the same outcome.
        for (const bool byteByByte : {false, true}) {
            HttpRequestReader reader({64 * 1024, 1024});
            std::string buffer;
            HttpRequestReader::Result result = HttpRequestReader::Result::NEED_MORE;
            for (std::size_t sent = 0; sent < test.request.size() && result == HttpRequestReader::Result::NEED_MORE;) {
                const std::size_t step = byteByByte ? 1 : test.request.size();
                buffer.append(test.request, sent, step);
                sent += step;
                result = reader.read(buffer);
            }
            if (test.status == 0) {
                ASSERT_EQ(result, HttpRequestReader::Result::WHOLE) << byteByByte;
                EXPECT_EQ(reader.take().body, test.body);
                EXPECT_TRUE(buffer.empty());
            } else {
                ASSERT_EQ(result, HttpRequestReader::Result::REFUSED) << byteByByte;
                EXPECT_EQ(reader.refusal().status, test.status) << reader.refusal().reason;
            }
        }
    }
}

// From outside: each malformed request gets its status and its connection closed, and no hook
// runs.
TEST(BraxFraming, MalformedFramingIsRefusedAndClosesTheConnection)
{
    TestServer test;
    test.resource.create("Lamp", "red");
    for (const FramingCase& refused : framingCases()) {
        if (refused.status == 0) {
            continue;
        }
        SCOPED_TRACE(refused.name);
        RawConnection connection(test);
        connection.send(refused.request);
        EXPECT_EQ(connection.readAnswer(), refused.status);
        EXPECT_TRUE(connection.readsToItsEnd());
    }
    EXPECT_EQ(test.resource.hookCalls.load(), 0);
    EXPECT_EQ(RawConnection(test).get(kItems), 200);
}

// A PUT with neither a length nor chunked encoding has no body: it is answered at once (here
// refused by the hook for its missing body) and the connection is kept.
TEST(BraxFraming, ARequestWithoutLengthOrChunkedHasNoBody)
{
    TestServer test({"-brax-server.requestTimeout=3600000"});
    const std::string lamp = test.resource.create("Lamp", "red")->getURI();
    RawConnection connection(test);
    connection.send("PUT " + lamp + " HTTP/1.1\r\nHost: test\r\n\r\n");
    EXPECT_NE(connection.readAnswer(), 0);
    EXPECT_EQ(test.resource.hookCalls.load(), 1);
    EXPECT_EQ(connection.get(kItems), 200);
}

// The go-on comes from the loop as soon as the head is in, before any thread is involved: with
// the only request thread held, a client that waits for it still gets it, then sends its body.
TEST(BraxFraming, TheGoOnComesFromTheLoopWhileEveryRequestThreadIsBusy)
{
    TestServer test({"-brax-server.maxThreads=1"}, 20000);
    const std::string lamp = test.resource.create("Lamp", "red")->getURI();
    test.resource.lock.writeLock();
    RawConnection held(test);
    held.send("GET " + lamp + " HTTP/1.1\r\nHost: test\r\n\r\n");
    ASSERT_TRUE(zorv::test::waitFor([&] { return test.resource.hookCalls == 1; }));
    const std::string body = R"({"color":"blue"})";
    RawConnection waiting(test);
    waiting.send("PUT " + lamp + " HTTP/1.1\r\nHost: test\r\nExpect: 100-continue\r\nContent-Length: " +
                 std::to_string(body.size()) + "\r\n\r\n");
    EXPECT_EQ(waiting.readAnswer(), 100);
    waiting.send(body);
    test.resource.lock.writeUnlock();
    EXPECT_EQ(held.readAnswer(), 200);
    EXPECT_EQ(waiting.readAnswer(), 200);
    EXPECT_EQ(test.resource.items.begin()->second->color, "blue");
}

namespace {

// The answer's head, up to and with its blank line, and what follows it.
std::pair<std::string, std::string> splitAtHeadEnd(const std::string& bytes)
{
    const std::size_t end = bytes.find("\r\n\r\n");
    if (end == std::string::npos) {
        return {bytes, ""};
    }
    return {bytes.substr(0, end + 4), bytes.substr(end + 4)};
}

} // namespace

// A HEAD is answered without a body, whatever its status, so that a strict client reads the
// next answer on the connection from its first byte; the head still tells the length.
TEST(BraxFraming, AnAnswerToAHeadCarriesNoBody)
{
    TestServer test({"-brax-server.requestTimeout=3600000"});
    const std::string lamp = test.resource.create("Lamp", "red")->getURI();
    for (const std::string& uri : {kItems, lamp, kItems + "nosuchid", std::string("/nosuchservice/")}) {
        SCOPED_TRACE(uri);
        RawConnection connection(test);
        connection.send("HEAD " + uri + " HTTP/1.1\r\nHost: test\r\n\r\nGET " + lamp +
                        " HTTP/1.1\r\nHost: test\r\n\r\n");
        const auto [head, rest] = splitAtHeadEnd(connection.receiveUntil(2));
        EXPECT_EQ(head.rfind("HTTP/1.1 4", 0), 0u) << head;
        EXPECT_NE(head.find("Content-Length: "), std::string::npos) << head;
        EXPECT_EQ(rest.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << rest;
    }
    // A refused HEAD: its answer too ends at its head, and the connection with it.
    RawConnection refused(test);
    refused.send("HEAD " + kItems + " HTTP/1.1\r\nHost: test\r\nContent-Length: -5\r\n\r\n");
    const auto [head, rest] = splitAtHeadEnd(refused.receiveUntil(0));
    EXPECT_EQ(head.rfind("HTTP/1.1 400", 0), 0u) << head;
    EXPECT_EQ(rest, "");
}

// Answers of the statuses that never have a body (RFC 9110): none is written, nor a length
// where one must not be.
TEST(BraxFraming, AnswersOfTheStatusesWithoutABodyCarryNone)
{
    struct Case {
        int status;
        bool length;  // a Content-Length header is written
    };
    for (const Case& test : {Case{101, false}, Case{204, false}, Case{304, false}, Case{200, true}, Case{404, true}}) {
        SCOPED_TRACE(test.status);
        const kelp::detail::HttpAnswer answer{test.status, "application/json", "", "{\"a\":1}", ""};
        const auto [head, rest] = splitAtHeadEnd(kelp::detail::answerBytes(answer, true, "GET"));
        EXPECT_EQ(head.find("Content-Length: ") != std::string::npos, test.length) << head;
        EXPECT_EQ(rest, test.length ? "{\"a\":1}" : "");
        EXPECT_EQ(splitAtHeadEnd(kelp::detail::answerBytes(answer, true, "HEAD")).second, "");
    }
}
