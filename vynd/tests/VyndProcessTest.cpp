// Process tests of vynd: readiness, markers, thread names, packet routing and start-up failures.

#include "platform/jorn/testing/JornPeer.h"
#include "tarq/runtime/monitor/tests/ProcessThreads.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/FreePort.h"
#include "testsupport/NotifySocketListener.h"
#include "testsupport/TestIsolation.h"
#include "testsupport/WaitFor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// The fixed ports of the service's two servers, moved to free ones: processes of parallel tests
// never meet on them. The registry's port is moved too, to one where nothing answers.
std::string movedServerPorts()
{
    return "BRAX_PORT_MAP=49531=" + std::to_string(zorv::test::freeLoopbackPort()) +
           ",49533=" + std::to_string(zorv::test::freeLoopbackPort()) +
           ",80=" + std::to_string(zorv::test::freeLoopbackPort());
}

using namespace std::chrono_literals;
using zorv::test::ChildProcess;
using zorv::test::NotifySocketListener;

// Linux keeps 15 characters of a thread's name.
const std::string kManagerThread = std::string("vynManagerThread").substr(0, 15);
constexpr const char* kJornThread = "vynJornThread";

std::string contentOf(const std::string& path)
{
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A packet: the little-endian id, then `payloadBytes` bytes of 0x01.
std::string packetOf(int32_t id, std::size_t payloadBytes)
{
    std::string bytes(4 + payloadBytes, '\x01');
    std::memcpy(bytes.data(), &id, 4);
    return bytes;
}

std::string hexOf(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char byte : bytes) {
        hex += digits[byte >> 4];
        hex += digits[byte & 0x0f];
    }
    return hex;
}

// Runs a program to its end; true when it ended with status 0.
bool runTool(const std::vector<std::string>& args)
{
    ChildProcess tool(JORN_SEND_PROGRAM, args);
    const auto status = tool.waitForExit(30s);
    return status.has_value() && status->exited && status->code == 0;
}

// One `vynd` for the whole fixture, in the test process's own IPC id space, with an existing
// boot-marker file and its notifications going to a listener of the fixture.
class VyndProcessTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        sMarkerFile = new std::string(zorv::test::isolatedSettings().baseDir + "/vynd_kpi_values");
        std::ofstream(*sMarkerFile) << "";
        sNotify = new NotifySocketListener();
        sVynd = new ChildProcess(VYND_PROGRAM, {}, {movedServerPorts(), "VYND_BOOT_KPI_FILE=" + *sMarkerFile});
        sReady = sNotify->waitFor("READY=1", 60s);
        if (sReady) {
            sThreadsAtReady = new std::multiset<std::string>(tarq::test::threadNames(sVynd->pid()));
        }
    }

    static void TearDownTestSuite()
    {
        delete sVynd;
        delete sNotify;
        delete sThreadsAtReady;
        delete sMarkerFile;
    }

    void SetUp() override { ASSERT_TRUE(sReady) << sVynd->output(); }

    // Waits for a line that some peer's packet causes after everything sent before it: the
    // service handles packets in arrival order.
    static void waitForPacketsHandled()
    {
        const std::size_t before = sVynd->countLines("[VYN][Jorn] event_handler error ");
        ASSERT_TRUE(runTool({"--as", "51", "40", "09000000"}));
        ASSERT_TRUE(zorv::test::waitFor(
            [&] { return sVynd->countLines("[VYN][Jorn] event_handler error ") > before; }, 30s))
            << sVynd->output();
    }

    static inline std::string* sMarkerFile = nullptr;
    static inline NotifySocketListener* sNotify = nullptr;
    static inline ChildProcess* sVynd = nullptr;
    static inline bool sReady = false;
    static inline std::multiset<std::string>* sThreadsAtReady = nullptr;
};

TEST_F(VyndProcessTest, ReportsReadyOnceThenFeedsTheWatchdog)
{
    ASSERT_TRUE(zorv::test::waitFor([] { return sNotify->count("WATCHDOG=1") >= 3; }, 60s));
    const auto messages = sNotify->messages();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.front(), "READY=1");
    EXPECT_EQ(sNotify->count("READY=1"), 1U);
    EXPECT_TRUE(sVynd->running());
}

TEST_F(VyndProcessTest, WritesTheStartAndReadyMarkers)
{
    EXPECT_EQ(contentOf(*sMarkerFile), "[Startup] vynd start\n[Startup] vynd ready\n");
    EXPECT_EQ(sVynd->countLines("[VYN][Manager] main start version "), 1U);
}

// The first packet of a service's life: the fixture's service has had the packets of the cases
// before this one (whose work starts threads that carry their starter's name), so the case
// starts a service of its own, in an IPC id space of its own.
TEST_F(VyndProcessTest, NamesTheManagerThreadAndTheIpcThreadOnItsFirstPacket)
{
    const std::string markerFile = zorv::test::isolatedSettings().baseDir + "/first_packet_kpi_values";
    const std::string idSpace = "JORN_NS=" + zorv::test::isolatedSettings().jornNamespace + "-first-packet";
    NotifySocketListener notify;
    ChildProcess vynd(VYND_PROGRAM, {}, {movedServerPorts(), "VYND_BOOT_KPI_FILE=" + markerFile, idSpace});
    ASSERT_TRUE(notify.waitFor("READY=1", 60s)) << vynd.output();
    const std::multiset<std::string> atReady = tarq::test::threadNames(vynd.pid());

    // The manager thread names itself as it starts, which may be just after the ready notice.
    EXPECT_LE(atReady.count(kManagerThread), 1U);
    EXPECT_TRUE(zorv::test::waitFor(
        [&] { return tarq::test::threadNames(vynd.pid()).count(kManagerThread) == 1U; }));
    EXPECT_EQ(atReady.count(kJornThread), 0U);

    // Its first packet; the line the packet causes says it has been handled.
    ChildProcess tool(JORN_SEND_PROGRAM, {"--as", "51", "40", "09000000"}, {idSpace});
    const auto sent = tool.waitForExit(30s);
    ASSERT_TRUE(sent.has_value() && sent->exited && sent->code == 0) << tool.output();
    ASSERT_TRUE(zorv::test::waitFor([&] { return vynd.countLines("[VYN][Jorn] event_handler error ") > 0; }, 30s))
        << vynd.output();
    const auto names = tarq::test::threadNames(vynd.pid());
    EXPECT_EQ(names.count(kManagerThread), 1U);
    EXPECT_EQ(names.count(kJornThread), 1U);
}

TEST_F(VyndProcessTest, RoutesPacketsBySender)
{
    ASSERT_TRUE(runTool({"--as", "51", "40", "09000000"}));
    ASSERT_TRUE(sVynd->waitForLine("[VYN][Jorn] event_handler error ", 30s)) << sVynd->output();

    ASSERT_TRUE(runTool({"--as", "8", "40", "02000000"}));
    ASSERT_TRUE(sVynd->waitForLine("[VYN][Jorn][Pnto] unknown interface:2", 30s)) << sVynd->output();
}

TEST_F(VyndProcessTest, ShortAndCutPacketsFromEveryPeerLeaveTheServiceRunning)
{
    struct Sender {
        unsigned short id;
        int32_t recordId;  // a record the sender sends, cut to one byte
    };
    const Sender senders[] = {{2, 7}, {8, 1}, {9, 7}, {12, 1003}, {1013, 7}, {1020, 7}};
    const std::size_t before = sVynd->countLines("has no id, dropped");
    for (const Sender& sender : senders) {
        jorn::test::Peer peer(sender.id);
        ASSERT_TRUE(peer.isOpen()) << sender.id;
        for (std::size_t length = 0; length < 4; ++length) {
            ASSERT_TRUE(peer.send(40, std::string(length, '\x07')));
        }
        ASSERT_TRUE(peer.send(40, packetOf(sender.recordId, 1)));
    }
    jorn::test::Peer daemon(12);
    ASSERT_TRUE(daemon.send(40, packetOf(1004, 5)));
    ASSERT_TRUE(daemon.send(40, packetOf(1024, 0)));
    jorn::test::Peer mirrorLink(24);
    ASSERT_TRUE(mirrorLink.send(40, ""));

    waitForPacketsHandled();
    EXPECT_EQ(sVynd->countLines("has no id, dropped") - before, 4 * std::size(senders));
    EXPECT_TRUE(sVynd->running());
}

TEST_F(VyndProcessTest, AKnownDeviceListOfTwelveLogsTenDevices)
{
    std::string list = packetOf(1003, 1691);
    list[4] = 12;
    ChildProcess daemon(JORN_LISTEN_PROGRAM, {"--send", "12"}, {}, zorv::test::ChildInput::FromTest);
    // The listener has its id open once it takes input; a refused id ends it.
    ASSERT_TRUE(daemon.writeInput("40 " + hexOf(list) + "\n"));

    ASSERT_TRUE(sVynd->waitForLine("[VYN][Jorn][Pnto] dev9 name:", 30s)) << sVynd->output();
    waitForPacketsHandled();
    EXPECT_EQ(sVynd->countLines("[VYN][Jorn][Pnto] dev"), 10U);
}

TEST_F(VyndProcessTest, ASecondServiceInTheSameIdSpaceEndsWithoutReadiness)
{
    NotifySocketListener secondNotify;
    // A marker file of its own: the fixture's file is the fixture's service's, whose markers
    // another case checks.
    const std::string secondMarkerFile = zorv::test::isolatedSettings().baseDir + "/second_kpi_values";
    ChildProcess second(VYND_PROGRAM, {}, {movedServerPorts(), "VYND_BOOT_KPI_FILE=" + secondMarkerFile});
    const auto status = second.waitForExit(60s);

    ASSERT_TRUE(status.has_value()) << second.output();
    EXPECT_TRUE(status->exited);
    EXPECT_NE(status->code, 0);
    EXPECT_EQ(secondNotify.count("READY=1"), 0U);
    EXPECT_EQ(second.countLines("[VYN][Manager] IPC id 40 cannot be opened"), 1U) << second.output();
    EXPECT_TRUE(sVynd->running());
}

// Where vynd is built with its throw tracer, an exception thrown at start-up first logs the
// program's frames on its way, then goes on as thrown: start-up catches it and ends with a
// failure, not with an abort.
TEST_F(VyndProcessTest, AStartUpExceptionIsTracedAndThenCaughtAsThrown)
{
#if !VYND_THROW_TRACER_BUILT
    GTEST_SKIP() << "this build of vynd has no throw tracer";
#endif
    const std::string noMarkerFile = zorv::test::isolatedSettings().baseDir + "/traced_kpi_values";
    ChildProcess second(VYND_PROGRAM, {}, {movedServerPorts(), "VYND_BOOT_KPI_FILE=" + noMarkerFile, "PLUMEX_LOG_LEVEL=verbose"});
    const auto status = second.waitForExit(60s);

    ASSERT_TRUE(status.has_value()) << second.output();
    EXPECT_TRUE(status->exited) << second.output();
    EXPECT_EQ(status->code, 1);
    const std::vector<std::string> lines = second.lines();
    const auto caught = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find("[VYN][Manager] IPC id 40 cannot be opened") != std::string::npos;
    });
    ASSERT_NE(caught, lines.end()) << second.output();
    const auto traced = std::find_if(lines.begin(), caught, [](const std::string& line) {
        return line.find("[VYN][1] ") != std::string::npos && line.find("vynd") != std::string::npos;
    });
    EXPECT_NE(traced, caught) << "no frame of the program logged before the catch\n" << second.output();
    EXPECT_TRUE(sVynd->running());
}

// A manager thread that ends leaves no service that only looks alive: the process stops with a
// failure instead of feeding the watchdog on. The thread is ended through its record limit:
// the service's own first record (its questions to its peers, which are not there) and one
// from CarPlay.
TEST(VyndManagerEndTest, AManagerThreadThatEndsStopsTheProcessWithAFailure)
{
    const std::string ownIdSpace = zorv::test::isolatedSettings().jornNamespace + "-manager-end";
    const std::string noMarkerFile = zorv::test::isolatedSettings().baseDir + "/manager_end_kpi_values";
    NotifySocketListener notify;
    ChildProcess vynd(VYND_PROGRAM, {},
                      {movedServerPorts(), "VYND_BOOT_KPI_FILE=" + noMarkerFile, "JORN_NS=" + ownIdSpace, "VYND_MANAGER_RECORD_LIMIT=2"});
    ASSERT_TRUE(notify.waitFor("WATCHDOG=1", 60s)) << vynd.output();
    EXPECT_TRUE(vynd.running());

    // One record from CarPlay: the manager thread takes it and ends.
    ChildProcess carPlay(JORN_SEND_PROGRAM, {"--as", "9", "40", hexOf(packetOf(7, 3))}, {"JORN_NS=" + ownIdSpace});
    const auto sent = carPlay.waitForExit(30s);
    ASSERT_TRUE(sent.has_value() && sent->exited && sent->code == 0) << carPlay.output();

    const auto status = vynd.waitForExit(60s);
    ASSERT_TRUE(status.has_value()) << vynd.output();
    EXPECT_TRUE(status->exited);
    EXPECT_EQ(status->code, 1);
    EXPECT_EQ(vynd.countLines("[VYN][Manager] manager thread ended"), 1U) << vynd.output();
    EXPECT_EQ(vynd.countLines("[VYN][Manager] vynd stops: the manager thread ended"), 1U) << vynd.output();
}

// Without the marker file the service starts all the same, and no file is made.
TEST(VyndWithoutMarkerFileTest, StartsAndWritesNoMarker)
{
    const std::string markerFile = zorv::test::isolatedSettings().baseDir + "/absent_kpi_values";
    const std::string ownIdSpace = zorv::test::isolatedSettings().jornNamespace + "-absent";
    NotifySocketListener notify;
    ChildProcess vynd(VYND_PROGRAM, {}, {movedServerPorts(), "VYND_BOOT_KPI_FILE=" + markerFile, "JORN_NS=" + ownIdSpace});

    ASSERT_TRUE(notify.waitFor("READY=1", 60s)) << vynd.output();
    EXPECT_FALSE(std::ifstream(markerFile).good());
}

} // namespace
