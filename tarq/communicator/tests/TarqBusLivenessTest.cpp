// Client calls over D-Bus whose handling takes the known-device-list lock, on the bus's worker
// thread (a core's device-id query) or on "PolicyMgr" (the replacement of a device, the
// Bluetooth slot question, the wireless CarPlay capability, the bus going to sleep and waking
// up, a data confirmation): the daemon answers each call, handles it, goes on serving its
// clients and keeps answering its thread monitor. The daemon runs as a program of its own on
// a private system bus.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "tarq/communicator/tests/BusClient.h"
#include "tarq/communicator/tests/InterfaceClient.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/PrivateDbus.h"
#include "testsupport/TestIsolation.h"
#include "testsupport/WaitFor.h"

namespace {

using namespace std::chrono_literals;
using tarq::test::BusClient;
using tarq::test::InterfaceClient;
using zorv::test::ChildProcess;

constexpr const char* kBusName = "com.zorv.qlm_communicator";
// More probe rounds than the thread monitor lets a silent thread miss before it ends the daemon.
constexpr std::size_t kProbeRoundsBeyondTheLimit = 9;
// Handled on "PolicyMgr" after everything posted there before it.
constexpr const char* kMediumReportHandled = "case QLM_COMM_MSG_INFORM_MEDIUM_OPMODE:";

struct BusCall {
    const char* name;
    const char* method;
    GVariant* (*arguments)();
    const char* reply;    // as GVariant prints it
    const char* handled;  // the daemon's line that shows the call was handled
};

const BusCall kCalls[] = {
    {"wireless CarPlay device-id query", "actionFromCore",
     [] { return g_variant_new("(uusbs)", 201u, 1u, "support_wireless", FALSE, "AA:BB:CC:DD:EE:FF"); },
     "('', @a(ssyuuss) [])", "case COREREQ_GET_DEVID:"},
    {"wired CarPlay device-id query", "actionFromCore",
     [] { return g_variant_new("(uusbs)", 201u, 1u, "", FALSE, "AA:BB:CC:DD:EE:FF"); }, "('', @a(ssyuuss) [])",
     "case COREREQ_GET_DEVID:"},
    {"start that replaces another device", "actionFromApp",
     [] { return g_variant_new("(usus)", 0u, "0001", 0u, "0002"); }, "(true,)",
     "case QLM_COMM_MSG_ACTION_FROM_APP:"},
    {"Bluetooth slot question", "actionFromApp", [] { return g_variant_new("(usus)", 8u, "0001", 0u, ""); },
     "(true,)", "case QLM_COMM_MSG_ACTION_FROM_APP:"},
    {"wireless CarPlay capability", "informFromCore",
     [] {
         return g_variant_new("(uuususbs)", 5u, 13u, 0u, "AA:BB:CC:DD:EE:FF", 4u, "in", FALSE, "10.0.0.3");
     },
     "()", "case QLM_COMM_MSG_INFORM_FROM_CORE:"},
    {"bus going to sleep", "sendControlMode", [] { return g_variant_new("(uuu)", 0x4A01u, 0x103FFu, 6u); }, "()",
     "KLS off !! => clear All reconnect."},
    {"bus waking up", "sendControlMode", [] { return g_variant_new("(uuu)", 0x2500u, 0x18001u, 7u); }, "()",
     "_mode:9472, _technology:98305"},
    {"data confirmation", "informFromApp", [] { return g_variant_new("(uss)", 0u, "app", ""); }, "()",
     "appInfo:0, clientName:app"},
};

// A data folder of the daemon's own in memory-backed files, removed with its contents when the
// object goes. On disk each write of the daemon's database waits for the disk to sync, and on a
// busy machine one such write outlasts the short probe rounds below (the policy manager then
// counts as stuck) or the daemon's bound on its threads' start.
class MemoryDataDir {
public:
    MemoryDataDir()
    {
        std::string pattern = "/dev/shm/tarq-liveness-data.XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed for " + pattern);
        }
        mPath = pattern + "/";
    }
    ~MemoryDataDir()
    {
        std::error_code ignored;
        std::filesystem::remove_all(mPath, ignored);
    }
    MemoryDataDir(const MemoryDataDir&) = delete;
    MemoryDataDir& operator=(const MemoryDataDir&) = delete;

    const std::string& path() const { return mPath; }

private:
    std::string mPath;
};

// The daemon on a private system bus with short probe rounds, so that a stuck thread would end
// it within the test; its start-up, until each thread first answers, is allowed the seventy
// seconds it has in a car. One daemon for the table.
class TarqBusLivenessTest : public ::testing::Test {
protected:
    TarqBusLivenessTest()
    {
        std::ofstream(zorv::test::isolatedSettings().bootKpiFile) << "";
        mTarq = std::make_unique<ChildProcess>(
            TARQ_PROGRAM, std::vector<std::string>{},
            std::vector<std::string>{"PLUMEX_LOG_LEVEL=debug", "TARQ_ALIVE_PROBE_PERIOD_MS=100",
                                     "TARQ_ALIVE_START_UP_MS=70000", "TARQ_DATA_DIR=" + mData.path()});
        BusClient bus(mBus.address());
        EXPECT_TRUE(zorv::test::waitFor([&] { return bus.nameHasOwner(kBusName); })) << mTarq->output();
    }

    // The daemon still serves its clients: a medium report goes through to "PolicyMgr" after
    // what came before it, and the thread monitor's rounds pass with every thread answering.
    void expectServing(InterfaceClient& client)
    {
        const std::size_t handled = mTarq->countLines(kMediumReportHandled);
        std::string error;
        client.call("informMediumOpMode", g_variant_new("(uuuu)", 0u, 1u, 1u, 0u), &error);
        EXPECT_EQ(error, "");
        EXPECT_TRUE(zorv::test::waitFor([&] { return mTarq->countLines(kMediumReportHandled) > handled; }, 30s));

        const std::size_t rounds = mTarq->countLines("checkAliveThread_l");
        EXPECT_TRUE(zorv::test::waitFor(
            [&] { return mTarq->countLines("checkAliveThread_l") >= rounds + kProbeRoundsBeyondTheLimit; }, 60s));
        EXPECT_TRUE(mTarq->running());
        EXPECT_EQ(mTarq->countLines("Thread has stuck"), 0u);
    }

    zorv::test::PrivateDbus mBus;
    MemoryDataDir mData;
    std::unique_ptr<ChildProcess> mTarq;
};

TEST_F(TarqBusLivenessTest, CallsThatTakeTheDeviceListLockAreAnsweredAndTheDaemonServesOn)
{
    InterfaceClient app(mBus.address());
    ASSERT_TRUE(app.registerMe(100, "app"));
    InterfaceClient core(mBus.address());
    ASSERT_TRUE(core.registerMe(201, "core"));

    for (const BusCall& call : kCalls) {
        SCOPED_TRACE(call.name);
        InterfaceClient& caller = std::string(call.method).find("Core") != std::string::npos ? core : app;
        const std::size_t handled = mTarq->countLines(call.handled);
        std::string error;
        EXPECT_EQ(caller.call(call.method, call.arguments(), &error), call.reply);
        EXPECT_EQ(error, "");
        EXPECT_TRUE(zorv::test::waitFor([&] { return mTarq->countLines(call.handled) > handled; }, 30s));
        expectServing(app);
    }
}

} // namespace
