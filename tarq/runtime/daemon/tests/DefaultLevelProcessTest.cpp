// The daemon at the default log level, driven from outside as an operator sees it: a first start
// on an empty data folder, requests over D-Bus and IPC, a peer that floods it, and a clean stop.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tarq/runtime/daemon/tests/ProjectionPeerPackets.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/LogMatchers.h"
#include "testsupport/NotifySocketListener.h"
#include "testsupport/PrivateDbus.h"
#include "testsupport/TempDir.h"
#include "testsupport/TestIsolation.h"

namespace {

using tarq::test::firstPermissionRecord;
using tarq::test::packetHex;
using zorv::test::ChildProcess;

constexpr const char* kDestination = "com.zorv.qlm_communicator";
constexpr const char* kObjectPath = "/com/zorv/qlm_communicator";
// Lines in a window of requests that are not theirs: a state change the first request makes
// ("AutomaticReconnect Status FromHmi:INACTIVE > ACTIVE") and the USB service's start-up
// reports to the diagnosis ("not_support:1", "status:1", "result:1"), which a loaded machine
// may write late. Before, each request wrote some twenty lines.
constexpr std::size_t kOtherLines = 4;
// The boot-on, once the USB scan is done, and the end of the boot reconnection that follows it.
constexpr const char* kStartedLine = "[SetSystemStartUp] systemStartUp: 0 > 1";
constexpr const char* kBootReconnectionEndLine = "AutomaticReconnect Status:ACTIVE > INACTIVE";

bool isOperatorFault(const std::string& line)
{
    return line.find(" ERROR [") != std::string::npos || line.find(" WARN  [") != std::string::npos ||
           line.find(" FATAL [") != std::string::npos;
}

std::vector<std::string> faultLines(const std::vector<std::string>& lines)
{
    std::vector<std::string> faults;
    std::copy_if(lines.begin(), lines.end(), std::back_inserter(faults), isOperatorFault);
    return faults;
}

std::string joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\n";
    }
    return text;
}

// The daemon at the default level on a data folder of the case's own (a first start each time),
// on a private bus, with the projection service played by a peer on its IPC id.
class DefaultLevelProcessTest : public ::testing::Test {
protected:
    // Starts the daemon and waits for the end of its boot reconnection.
    void startDaemon()
    {
        mTarq = std::make_unique<ChildProcess>(TARQ_PROGRAM, std::vector<std::string>{},
                                               std::vector<std::string>{"PLUMEX_LOG_LEVEL=", "TARQ_DATA_DIR=" + mData.path() + "/"});
        ASSERT_TRUE(mNotify.waitFor("READY=1")) << mTarq->output();
        mPeer = std::make_unique<ChildProcess>(JORN_LISTEN_PROGRAM, std::vector<std::string>{"--send", "40"},
                                               std::vector<std::string>{}, zorv::test::ChildInput::FromTest);
        ASSERT_TRUE(mPeer->waitForLine("sending the lines of standard input")) << mPeer->output();
        ASSERT_TRUE(sendFromPeer({firstPermissionRecord()}));
        ASSERT_TRUE(mTarq->waitForLine(kStartedLine)) << mTarq->output();
        ASSERT_TRUE(mTarq->waitForLine(kBootReconnectionEndLine)) << mTarq->output();
    }

    bool sendFromPeer(const std::vector<std::string>& packets)
    {
        std::string input;
        for (const std::string& packet : packets) {
            input += "12 " + packet + "\n";
        }
        return mPeer->writeInput(input);
    }

    // A D-Bus call of the daemon from a connection of its own, as an application makes it.
    void call(const std::string& method, const std::vector<std::string>& arguments)
    {
        std::vector<std::string> args{"call", "--system", "--dest", kDestination, "--object-path", kObjectPath,
                                      "--method", std::string(kDestination) + "." + method};
        args.insert(args.end(), arguments.begin(), arguments.end());
        ChildProcess gdbus("/usr/bin/gdbus", args);
        const auto status = gdbus.waitForExit();
        ASSERT_TRUE(status.has_value() && status->exited && status->code == 0) << gdbus.output();
    }

    // Stops the daemon as the system does and answers its lines from the first that holds
    // `from` on.
    std::vector<std::string> stopAndTakeLinesFrom(const std::string& from)
    {
        mTarq->sendSignal(SIGTERM);
        const auto status = mTarq->waitForExit();
        EXPECT_TRUE(status.has_value() && status->exited && status->code == 0) << mTarq->output();
        const std::vector<std::string> lines = mTarq->lines();
        auto first = std::find_if(lines.begin(), lines.end(),
                                  [&](const std::string& line) { return line.find(from) != std::string::npos; });
        return {first, lines.end()};
    }

    zorv::test::PrivateDbus mBus;
    zorv::test::NotifySocketListener mNotify;
    zorv::test::TempDir mData;
    std::unique_ptr<ChildProcess> mTarq;
    std::unique_ptr<ChildProcess> mPeer;
};

TEST_F(DefaultLevelProcessTest, AFirstStartAndACleanStopWriteNoWarningOrError)
{
    ASSERT_NO_FATAL_FAILURE(startDaemon());
    const std::vector<std::string> lines = stopAndTakeLinesFrom("");
    EXPECT_EQ(faultLines(lines), std::vector<std::string>{}) << joined(lines);
    EXPECT_EQ(mTarq->countLines("TARQ received SIGTERM !!!"), 1u);
    // The bus knows every group the daemon's policy names.
    EXPECT_EQ(mBus.output().find("Unknown group"), std::string::npos) << mBus.output();
}

TEST_F(DefaultLevelProcessTest, AClientRequestAndItsAnswerMakeOneLineEach)
{
    ASSERT_NO_FATAL_FAILURE(startDaemon());
    ASSERT_NO_FATAL_FAILURE(call("registerMe", {"100", "level-app"}));
    // Fewer requests than the log lets through of one kind in its window.
    constexpr std::size_t kRequests = 6;
    for (std::size_t i = 0; i < kRequests; ++i) {
        ASSERT_NO_FATAL_FAILURE(call("actionFromApp", {"0", "DEVICE_ID", "5", ""}));
    }
    ASSERT_TRUE(zorv::test::eventuallyMatches(
        [&] { return mTarq->countLines("[STUB][sendAppRequestDoneToApp] clientName:Client_APP, appRequest:0"); },
        ::testing::Ge(kRequests)))
        << mTarq->output();
    const std::vector<std::string> lines = stopAndTakeLinesFrom("[STUB][actionFromApp]");
    const auto stop = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find("TARQ received SIGTERM") != std::string::npos;
    });
    const std::vector<std::string> requests(lines.begin(), stop);
    EXPECT_EQ(mTarq->countLines("[STUB][actionFromApp]"), kRequests);
    EXPECT_LE(requests.size(), 2 * kRequests + kOtherLines) << joined(requests);
    EXPECT_EQ(faultLines(requests), std::vector<std::string>{}) << joined(requests);
}

TEST_F(DefaultLevelProcessTest, APeersRequestAndItsAnswerMakeOneLineEachAndAFloodIsHeldBack)
{
    ASSERT_NO_FATAL_FAILURE(startDaemon());
    // The projection service asks the reconnection to resume again and again, then floods the
    // daemon with packets of an id nothing serves.
    constexpr std::size_t kRequests = 5;
    ASSERT_TRUE(sendFromPeer(std::vector<std::string>(kRequests, packetHex(1016, "0001"))));
    ASSERT_TRUE(zorv::test::eventuallyMatches(
        [&] { return mTarq->countLines("[STUB][sendAppRequestDoneToApp] clientName:Client_APP, appRequest:7"); },
        ::testing::Ge(kRequests)))
        << mTarq->output();

    constexpr std::size_t kFlood = 300;
    std::vector<std::string> packets(kFlood, packetHex(0xffff, std::string(64, '0')));
    // A request after the flood marks its end: the daemon reads a peer's packets in order.
    packets.push_back(packetHex(1016, "0001"));
    ASSERT_TRUE(sendFromPeer(packets));
    ASSERT_TRUE(zorv::test::eventuallyMatches([&] { return mTarq->countLines("[STUB][doReconnectSuspend]"); },
                                              ::testing::Ge(kRequests + 1)))
        << mTarq->output();

    const std::vector<std::string> lines = stopAndTakeLinesFrom("[STUB][doReconnectSuspend]");
    const auto flood = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find("interfaceid:65535") != std::string::npos;
    });
    const std::vector<std::string> requests(lines.begin(), flood);
    EXPECT_LE(requests.size(), 2 * kRequests + kOtherLines) << joined(requests);
    EXPECT_EQ(faultLines(requests), std::vector<std::string>{}) << joined(requests);
    // Of the packets nobody serves, a few lines; the rest are counted, and the stop, which
    // comes before their window is over, writes how many with the time they came over.
    std::vector<std::string> written;
    std::vector<std::string> counts;
    for (const std::string& line : mTarq->lines()) {
        if (line.find("interfaceid:65535") != std::string::npos) {
            (line.find(" more over ") != std::string::npos ? counts : written).push_back(line);
        }
    }
    EXPECT_LE(written.size(), 10u) << joined(written);
    EXPECT_GE(written.size(), 1u) << mTarq->output();
    ASSERT_EQ(counts.size(), 1u) << mTarq->output();
    const std::size_t more = counts[0].find(" more over ");
    const std::size_t open = counts[0].rfind(" (", more);
    ASSERT_NE(open, std::string::npos) << counts[0];
    EXPECT_EQ(std::stoul(counts[0].substr(open + 2, more - open - 2)) + written.size(), kFlood) << counts[0];
    EXPECT_NE(counts[0].find(" s, the last "), std::string::npos) << counts[0];
    const auto stop = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find("TARQ received SIGTERM") != std::string::npos;
    });
    EXPECT_NE(std::find(stop, lines.end(), counts[0]), lines.end()) << "the count came before the stop";
}

} // namespace
