// The catch ladders: which rung takes which exception, the text each logs, and what none takes.
#include "vynd/common/CaughtFailure.h"
#include "vynd/common/ServerFailure.h"

#include "platform/brax/core/BraxException.h"
#include "platform/plumex/LogCapture.h"
#include "testsupport/LogMatchers.h"

#include <Poco/Exception.h>
#include <Poco/Net/NetException.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

namespace vyn {
namespace {

// Logs what `fail` throws with `ladder`; true when the ladder passed it on.
bool passedOn(const std::function<void()>& fail, const FailureLadder& ladder)
{
    // Two nested blocks are needed: logCaught must run while the exception is being handled, and
    // an exception it passes on leaves the inner handler, where only an enclosing try can catch
    // it. False also results when fail throws nothing.
    try {
        try {
            fail();
        } catch (...) {
            logCaught(ladder);
        }
    } catch (...) {
        return true;
    }
    return false;
}

// The order matters, as the first matching rung wins. A NetException is also a Poco::Exception,
// which is also a std::exception, so the narrower types stand above the wider ones; with
// std::exception at the top, the Poco rungs would never be reached.
const FailureLadder kLadder{
    failureOf<kelp::BraxClientException>("brax client : %s"),
    failureOfWhat<kelp::BraxException>("brax what : %s"),
    failureOf<Poco::Net::NetException>("net : %s"),
    failureOf<Poco::Exception>("poco : %s"),
    failureOf<std::exception>("standard : %s"),
    anyFailure("unknown %s"),
};

TEST(CaughtFailure, TheFirstRungThatTakesTheExceptionLogsItsLine)
{
    // The line is the whole text expected in the log, prefix included, so it shows both which rung
    // took the exception and how its text was read.
    struct Case {
        const char* name;
        std::function<void()> fail;
        std::string line;
    };
    // For a Poco exception the display text joins its name and message, as in "Net Exception:
    // down", while what() gives the name alone. The thrown 42 has no text, so the %s of its rung
    // is expected to stay in the line unformatted.
    const Case cases[] = {
        {"the client exception of the service library", [] { throw kelp::BraxClientException("no client"); },
         "brax client : " + kelp::BraxClientException("no client").displayText()},
        {"another of its exceptions, with its what()", [] { throw kelp::BraxNotFoundException("gone"); },
         std::string("brax what : ") + kelp::BraxNotFoundException("gone").what()},
        {"a network exception", [] { throw Poco::Net::NetException("down"); }, "net : Net Exception: down"},
        {"a JSON and network library exception by its base", [] { throw Poco::NullPointerException("null"); },
         "poco : Null pointer: null"},
        {"a standard exception", [] { throw std::runtime_error("boom"); }, "standard : boom"},
        {"anything else, its line as it stands", [] { throw 42; }, "unknown %s"},
    };
    for (const Case& c : cases) {
        // A new capture for each case, so that the count of one covers this exception alone.
        plumex::LogCapture log;
        EXPECT_FALSE(passedOn(c.fail, kLadder)) << c.name;
        EXPECT_THAT(log, zorv::test::LoggedTimes(c.line, 1)) << c.name;
    }
}

TEST(CaughtFailure, AnExceptionThatNoRungTakesIsPassedOnUnlogged)
{
    plumex::LogCapture log;
    const FailureLadder standardOnly{failureOf<std::exception>("standard : %s")};
    // The int matches no rung and must come out again, while the logic_error is taken through its
    // base class. The single line counted below belongs to the logic_error.
    EXPECT_TRUE(passedOn([] { throw 42; }, standardOnly));
    EXPECT_FALSE(passedOn([] { throw std::logic_error("taken"); }, standardOnly));
    EXPECT_THAT(log, zorv::test::LoggedTimes("standard : ", 1));
}

TEST(ServerFailure, StandardExceptionsAndAnythingElseWithTheServerTexts)
{
    plumex::LogCapture log;
    try {
        throw std::runtime_error("bad surface");
    } catch (...) {
        // Called without arguments to test the default texts. The server text ends in a space
        // after its %s, hence the trailing space in the line expected below.
        logCaughtServerFailure();
    }
    try {
        throw 7;
    } catch (...) {
        // Both texts are replaced here, but an int is no standard exception, so only the second
        // one is expected in the log.
        logCaughtServerFailure("[VYN][PCM][exception] : %s \n", "[VYN][PCM] Unknow excpetion occur!");
    }
    EXPECT_THAT(log, zorv::test::Logged("[VYN][Server][exception] : bad surface "));
    EXPECT_THAT(log, zorv::test::Logged("[VYN][PCM] Unknow excpetion occur!"));
}

} // namespace
} // namespace vyn
