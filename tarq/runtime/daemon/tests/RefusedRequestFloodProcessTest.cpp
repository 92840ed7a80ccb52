// The running daemon under a flood of application requests that it refuses (a connect without a
// device id), driven from outside as a misbehaving application would: every request is answered,
// the refusals leave the known list as it was, and the next request of a well-behaved application
// is served.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/ClientType.h"
#include "tarq/communicator/tests/InterfaceClient.h"
#include "tarq/communicator/tests/PublishedKnownList.h"
#include "tarq/runtime/daemon/tests/ProjectionPeerPackets.h"
#include "tarq/storage/DevShmMetaInfo.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/IsolatedCases.h"
#include "testsupport/LogMatchers.h"
#include "testsupport/NotifySocketListener.h"
#include "testsupport/PrivateDbus.h"
#include "testsupport/TestIsolation.h"

namespace {

using tarq::test::InterfaceClient;
using zorv::test::ChildProcess;

constexpr unsigned kStart = 0;          // APPREQ_TECHNOLOGY_START
constexpr unsigned kNoTechnology = 30;  // TECH_MAX
constexpr unsigned kCarPlayWired = 5;   // TECH_CARPLAY_WIRED
constexpr int kInvalidDeviceId = 301;   // VOSKRES_INVALID_DEVICE_ID
constexpr std::size_t kFlood = 300;
constexpr const char* kBootOnLine = "[SetSystemStartUp] systemStartUp: 0 > 1";
constexpr const char* kReconnectionOverLine = "AutomaticReconnect Status:ACTIVE > INACTIVE";

using tarq::test::PublishedKnownList;

std::size_t countSignals(const InterfaceClient& client, const std::string& name)
{
    std::size_t count = 0;
    for (const tarq::test::ReceivedSignal& received : client.signals()) {
        count += received.name == name ? 1 : 0;
    }
    return count;
}

// The answers the client received to a start of that phone and technology, whatever the result.
std::size_t startsAnswered(const InterfaceClient& client, const std::string& deviceId, unsigned technology)
{
    const std::string tail = "', uint32 " + std::to_string(technology) + ")";
    std::size_t count = 0;
    for (const tarq::test::ReceivedSignal& received : client.signals()) {
        count += received.name == "appRequestDone" && received.body.rfind("(uint32 0, uint32 ", 0) == 0 &&
                         received.body.find(", '" + deviceId + tail) != std::string::npos
                     ? 1
                     : 0;
    }
    return count;
}

// The daemon at the default log level on a private bus, with the projection service played by
// a peer on its IPC id, and an application client registered once the daemon is up.
class RefusedRequestFloodProcessTest : public ::testing::Test {
protected:
    // Starts the daemon and the peer. The boot reconnection that the USB scan's end begins waits
    // for the peer's permission record, which the case sends when it wants the reconnection over:
    // it never ends by its time.
    void startDaemon()
    {
        mTarq = std::make_unique<ChildProcess>(
            TARQ_PROGRAM, std::vector<std::string>{},
            std::vector<std::string>{"PLUMEX_LOG_LEVEL=", "TARQ_PERMISSION_WAIT_MS=3600000"});
        ASSERT_TRUE(mNotify.waitFor("READY=1")) << mTarq->output();
        mPeer = std::make_unique<ChildProcess>(JORN_LISTEN_PROGRAM, std::vector<std::string>{"--send", "40"},
                                               std::vector<std::string>{}, zorv::test::ChildInput::FromTest);
        ASSERT_TRUE(mPeer->waitForLine("sending the lines of standard input")) << mPeer->output();
        mApp = std::make_unique<InterfaceClient>(mBus.address());
        ASSERT_TRUE(mApp->registerMe(CLIENT_APP, "flood-app"));
        // The registration's list notice, answered, so that no later notice waits for it.
        ASSERT_TRUE(mApp->waitForSignal("noticeToApp")) << mTarq->output();
        std::string error;
        mApp->call("informFromApp", g_variant_new("(uss)", 0u, "flood-app", ""), &error);
        ASSERT_EQ(error, "");
    }

    void endBootReconnection()
    {
        ASSERT_TRUE(mPeer->writeInput("12 " + tarq::test::firstPermissionRecord() + "\n"));
        ASSERT_TRUE(mTarq->waitForLine(kReconnectionOverLine)) << mTarq->output();
    }

    void flood()
    {
        for (std::size_t i = 0; i < kFlood; ++i) {
            ASSERT_TRUE(mApp->actionFromApp(kStart, "", kNoTechnology)) << "request " << i;
        }
    }

    ::testing::AssertionResult floodAnswered()
    {
        return zorv::test::eventuallyMatches(
            [&] { return mApp->appRequestsDone(kStart, kInvalidDeviceId, "", kNoTechnology); }, ::testing::Eq(kFlood));
    }

    // A start of a phone the daemon does not know, as the projection service's user asks it:
    // whatever its result, it must come.
    void expectTheNextRequestServed()
    {
        ASSERT_TRUE(mApp->actionFromApp(kStart, "0001", kCarPlayWired));
        EXPECT_TRUE(zorv::test::eventuallyMatches([&] { return startsAnswered(*mApp, "0001", kCarPlayWired); },
                                                  ::testing::Eq(1u)))
            << mTarq->output();
    }

    zorv::test::PrivateDbus mBus;
    zorv::test::NotifySocketListener mNotify;
    std::unique_ptr<ChildProcess> mTarq;
    std::unique_ptr<ChildProcess> mPeer;
    std::unique_ptr<InterfaceClient> mApp;
};

// Each case starts a daemon on this process's data directory and shared-memory names, which an
// earlier case's daemon leaves filled.
ZORV_ISOLATED_CASES("RefusedRequestFloodProcessTest.*");

// Once the daemon runs as usual, each refusal is answered, and none writes the known list or
// notifies the applications: nothing of the list changed.
TEST_F(RefusedRequestFloodProcessTest, AFloodOfRefusedRequestsIsAnsweredWithoutTouchingTheKnownList)
{
    ASSERT_NO_FATAL_FAILURE(startDaemon());
    ASSERT_NO_FATAL_FAILURE(endBootReconnection());
    PublishedKnownList known;
    ASSERT_TRUE(known.mapped());
    const uint32_t before = known.sequence();
    const std::size_t noticesBefore = countSignals(*mApp, "noticeToApp");

    ASSERT_NO_FATAL_FAILURE(flood());
    ASSERT_TRUE(floodAnswered()) << mTarq->output();
    EXPECT_EQ(known.sequence(), before) << "a refusal wrote the known list";
    EXPECT_EQ(countSignals(*mApp, "noticeToApp"), noticesBefore) << "a refusal noticed the applications";
    ASSERT_NO_FATAL_FAILURE(expectTheNextRequestServed());
}

// While the boot reconnection runs, requests that can wait for it are held until it ends; a
// refusal waits for nothing and is answered at once. After the reconnection the next request is
// served.
TEST_F(RefusedRequestFloodProcessTest, AFloodDuringTheBootReconnectionIsAnsweredAtOnceAndTheNextRequestIsServed)
{
    ASSERT_NO_FATAL_FAILURE(startDaemon());
    ASSERT_TRUE(mTarq->waitForLine(kBootOnLine)) << mTarq->output();

    ASSERT_NO_FATAL_FAILURE(flood());
    ASSERT_TRUE(floodAnswered()) << mTarq->output();
    EXPECT_EQ(mTarq->countLines(kReconnectionOverLine), 0u) << "the refusals waited for the reconnection";

    ASSERT_NO_FATAL_FAILURE(endBootReconnection());
    ASSERT_NO_FATAL_FAILURE(expectTheNextRequestServed());
}

} // namespace
