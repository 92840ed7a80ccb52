// Tests of TarqProcess.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <iterator>
#include <string>
#include <vector>

#include "tarq/communicator/tests/BusClient.h"
#include "tarq/runtime/monitor/tests/ProcessThreads.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/FreePort.h"
#include "testsupport/IsolatedCases.h"
#include "testsupport/NotifySocketListener.h"
#include "testsupport/PrivateDbus.h"
#include "testsupport/TempDir.h"
#include "testsupport/TestIsolation.h"
#include "testsupport/LogMatchers.h"
#include "testsupport/WaitFor.h"

namespace {

using tarq::test::BusClient;
using zorv::test::ChildProcess;

constexpr const char* kBusName = "com.zorv.qlm_communicator";

// How threadSignalMasks names the main thread (the task whose id is the process id), which
// bears the program's name.
constexpr const char* kMainThread = "<main>";

// Threads that a sanitizer adds to every program and that keep the program's name: the
// ThreadSanitizer run-time's own thread. gcc names that build __SANITIZE_THREAD__, clang 14
// only __has_feature(thread_sanitizer).
#if defined(__SANITIZE_THREAD__)
#define ZORV_TEST_THREAD_SANITIZER
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ZORV_TEST_THREAD_SANITIZER
#endif
#endif
#ifdef ZORV_TEST_THREAD_SANITIZER
constexpr size_t kSanitizerThreads = 1;
#else
constexpr size_t kSanitizerThreads = 0;
#endif

// A signal mask line of /proc/<pid>/task/<tid>/status ("SigBlk:", "SigCgt:", ...) of every
// thread, with the thread's name.
std::vector<std::pair<std::string, unsigned long long>> threadSignalMasks(pid_t pid, const std::string& field)
{
    const std::string mainTask = "/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid);
    std::vector<std::pair<std::string, unsigned long long>> masks;
    for (const tarq::test::ThreadEntry& thread : tarq::test::processThreads(pid)) {
        std::ifstream status(thread.directory + "/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind(field, 0) == 0) {
                masks.emplace_back(thread.directory == mainTask ? kMainThread : thread.name,
                                   std::stoull(line.substr(field.size()), nullptr, 16));
            }
        }
    }
    return masks;
}

bool hasSignal(unsigned long long mask, int signal)
{
    return (mask & (1ULL << (signal - 1))) != 0;
}

std::string fileContent(const std::string& path)
{
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The daemon on a private system bus, with a systemd notification listener, its own data
// directory and an existing boot-marker file. The thread monitor probes every 300 ms so that
// its verdicts come in seconds. Detail lines are written too: some steps are seen only by them.
class TarqProcessTest : public ::testing::Test {
protected:
    TarqProcessTest() { std::ofstream(zorv::test::isolatedSettings().bootKpiFile) << ""; }

    std::unique_ptr<ChildProcess> start(const char* program, std::vector<std::string> environment = {},
                                        const std::string& probePeriodMs = "300")
    {
        environment.push_back("TARQ_ALIVE_PROBE_PERIOD_MS=" + probePeriodMs);
        environment.push_back("PLUMEX_LOG_LEVEL=debug");
        return std::make_unique<ChildProcess>(program, std::vector<std::string>{}, environment);
    }

    // Starts the program and waits until it ends by itself with the given status.
    std::unique_ptr<ChildProcess> runToExit(const char* program, int expectedStatus)
    {
        auto process = start(program);
        const auto status = process->waitForExit();
        EXPECT_TRUE(status.has_value()) << process->output();
        if (status.has_value()) {
            EXPECT_TRUE(status->exited) << process->output();
            EXPECT_EQ(status->code, expectedStatus) << process->output();
        }
        return process;
    }

    zorv::test::PrivateDbus mBus;
    zorv::test::NotifySocketListener mNotify;
};

// Its cases need a process of their own: each starts the daemon on this process's data
// directory, boot-marker file and shared-memory names, which an earlier case's daemon leaves
// filled; a case meets them as a first start does.
ZORV_ISOLATED_CASES("TarqProcessTest.*");

TEST_F(TarqProcessTest, StartsItsThreadsOwnsTheBusNameAndReportsReadyOnce)
{
    // A probe period that leaves a loaded machine ample time to answer each probe.
    auto tarq = start(TARQ_PROGRAM, {}, "500");
    ASSERT_TRUE(mNotify.waitFor("READY=1")) << tarq->output();

    BusClient client(mBus.address());
    EXPECT_TRUE(client.nameHasOwner(kBusName));
    const auto names = tarq::test::threadNames(tarq->pid());
    for (const char* name : {"PolicyMgr", "ReconnectMgr", "ThreadMonitor", "gMainLoop"}) {
        EXPECT_EQ(names.count(name), 1U) << name;
    }
    // The frames' threads, among them those of the USB device service and the phone-manager
    // adaptor, whose libraries the daemon loads itself; each names itself once it runs.
    for (const char* name : {"qlm_uevent", "qlm_umonitor", "qlm_app"}) {
        EXPECT_TRUE(zorv::test::eventuallyMatches(
            [&tarq, name] { return tarq::test::threadNames(tarq->pid()).count(name); }, ::testing::Eq(1)))
            << name;
    }
    EXPECT_EQ(fileContent(zorv::test::isolatedSettings().bootKpiFile), "[Startup] TARQ start\n[Startup] TARQ ready\n");

    // Several monitor cycles later the daemon still runs, no thread was taken for stuck and
    // readiness was not reported again. (A probe answered late on a loaded machine draws a
    // warning; how fast threads run is not what this test checks.)
    ASSERT_TRUE(tarq->waitForLine("D-Bus service name is registered.")) << tarq->output();
    for (int cycle = 0; cycle < 5; ++cycle) {
        const size_t checks = tarq->countLines("[TH_M][checkAliveThread_l]");
        ASSERT_TRUE(zorv::test::eventuallyMatches([&] { return tarq->countLines("[TH_M][checkAliveThread_l]"); },
                                                  ::testing::Gt(checks)));
    }
    EXPECT_TRUE(tarq->running());
    EXPECT_EQ(tarq->countLines("Thread has stuck"), 0U);
    EXPECT_EQ(mNotify.count("READY=1"), 1U);
}

TEST_F(TarqProcessTest, OwnsTheBusNameGivenInItsSetting)
{
    const std::string name = "com.zorv.test.qlm_communicator";
    auto tarq = start(TARQ_PROGRAM, {"TARQ_DBUS_NAME=" + name});
    ASSERT_TRUE(mNotify.waitFor("READY=1")) << tarq->output();

    BusClient client(mBus.address());
    EXPECT_TRUE(client.nameHasOwner(name));
    EXPECT_FALSE(client.nameHasOwner(kBusName));
}

TEST_F(TarqProcessTest, SigtermIsBlockedInEveryThreadAndHasNoAsynchronousHandler)
{
    auto tarq = start(TARQ_PROGRAM);
    ASSERT_TRUE(mNotify.waitFor("READY=1")) << tarq->output();

    // The daemon's own threads all block it; only the signal-receiving thread takes it, from
    // inside sigwaitinfo, which unblocks it while it waits. A thread names itself once it runs:
    // one just started may bear the program's name for a moment, so the threads are looked at
    // once none of the daemon's is left with it.
    const auto withProgramName = [](const std::vector<std::pair<std::string, unsigned long long>>& masks) {
        return static_cast<size_t>(std::count_if(masks.begin(), masks.end(),
                                                 [](const auto& entry) { return entry.first == "tarq"; }));
    };
    std::vector<std::pair<std::string, unsigned long long>> blocked;
    EXPECT_TRUE(zorv::test::waitFor([&] {
        blocked = threadSignalMasks(tarq->pid(), "SigBlk:");
        return withProgramName(blocked) == kSanitizerThreads;
    }));
    for (const char* name : {kMainThread, "PolicyMgr", "ReconnectMgr", "ThreadMonitor", "gMainLoop"}) {
        size_t seen = 0;
        for (const auto& [thread, mask] : blocked) {
            if (thread == name) {
                ++seen;
                EXPECT_TRUE(hasSignal(mask, SIGTERM)) << name;
            }
        }
        EXPECT_EQ(seen, 1U) << name;
    }
    // No thread of the daemon is left with the program's name.
    EXPECT_EQ(withProgramName(blocked), kSanitizerThreads);
    for (const auto& [thread, mask] : threadSignalMasks(tarq->pid(), "SigCgt:")) {
        EXPECT_FALSE(hasSignal(mask, SIGTERM)) << thread;
    }
}

TEST_F(TarqProcessTest, SigtermEndsTheProcessWithStatusZero)
{
    auto tarq = start(TARQ_PROGRAM);
    ASSERT_TRUE(mNotify.waitFor("READY=1")) << tarq->output();

    tarq->sendSignal(SIGTERM);
    const auto status = tarq->waitForExit();

    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(status->exited);
    EXPECT_EQ(status->code, 0) << tarq->output();
    EXPECT_EQ(tarq->countLines("TARQ received SIGTERM !!!"), 1U);
}

TEST_F(TarqProcessTest, SigtermDuringStartUpStillEndsWithStatusZero)
{
    auto tarq = start(TARQ_PROGRAM);
    ASSERT_TRUE(tarq->waitForLine("[ENTRY][createModuleWithThread_l]")) << tarq->output();

    tarq->sendSignal(SIGTERM);
    const auto status = tarq->waitForExit();

    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(status->exited) << tarq->output();
    EXPECT_EQ(status->code, 0) << tarq->output();
}

// SIGTERM at any step of start-up, once its handling is in place, ends the daemon with status
// 0, whatever its threads are doing at that moment.
class SigtermAtStartUpStepTest : public TarqProcessTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(SigtermAtStartUpStepTest, EndsWithStatusZero)
{
    // The probe period leaves the main thread's start-up (which also starts the IPC frames and
    // the USB device service) well within seven probes on a loaded machine.
    auto tarq = start(TARQ_PROGRAM);
    ASSERT_TRUE(tarq->waitForLine(GetParam())) << tarq->output();

    tarq->sendSignal(SIGTERM);
    const auto status = tarq->waitForExit();

    ASSERT_TRUE(status.has_value()) << tarq->output();
    EXPECT_TRUE(status->exited) << tarq->output();
    EXPECT_EQ(status->code, 0) << tarq->output();
}

INSTANTIATE_TEST_SUITE_P(Steps, SigtermAtStartUpStepTest,
                         ::testing::Values("[STUB][QlmCommunicatorStubImpl] constructor",
                                           "[PM][QlmPolicyManager] constructor",
                                           "[RE_MGR][QlmReconnectManager] constructor",
                                           "[ENTRY][qlm_thread_agent_monitor_main_l]",
                                           "[COMM][registerDBusService_l]", "[COMM][run_l]",
                                           "[COMM][onDbusNameAcquired_l]", "[TH_M][checkAliveThread_l]"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return "Step" + std::to_string(info.index);
                         });

TEST_F(TarqProcessTest, StalledMainLoopEndsTheProcessWithStatusOneAfterSevenMissedProbes)
{
    auto tarq = runToExit(TARQ_STALLING_PROGRAM, 1);

    for (int count = 1; count <= 6; ++count) {
        EXPECT_EQ(tarq->countLines("@@@ WARN. Thread is going to stuck. Thread no:0(THREAD_COMMUNICATOR) Count : " +
                                   std::to_string(count)),
                  1U)
            << count;
    }
    EXPECT_EQ(tarq->countLines("@@@ ERR. Thread has stuck. Thread no:0(THREAD_COMMUNICATOR)"), 1U);
    EXPECT_EQ(tarq->countLines("Thread no:1(THREAD_POLICY_MANAGER)"), 0U);
    EXPECT_EQ(tarq->countLines("Thread no:2(THREAD_RECONNECT_MANAGER)"), 0U);
}

TEST_F(TarqProcessTest, CommunicatorLoopThatEndsWithoutSigtermIsAFailure)
{
    auto tarq = runToExit(TARQ_ENDING_LOOP_PROGRAM, 1);

    EXPECT_EQ(tarq->countLines("The TARQ exit. Exception Happened !!!"), 1U);
}

// The end of the policy manager's loop alone does not end the process: its thread stops
// answering, and so does the reconnect manager's, whose loop the policy manager stops as it ends.
// The thread monitor ends the daemon with status 1, naming the one of the two that missed the
// most probes, the policy manager where they missed as many (it is checked first). Which one
// that is depends on the machine: on a busy one the reconnect manager may have been late with
// one answer more before the end.
TEST_F(TarqProcessTest, EndedPolicyManagerLoopIsEndedByTheMonitorWithStatusOne)
{
    auto tarq = runToExit(TARQ_ENDING_POLICY_LOOP_PROGRAM, 1);

    EXPECT_EQ(tarq->countLines("getPreparedState() is false! QlmPolicyManager exit!"), 1U);
    EXPECT_EQ(tarq->countLines("qlm_thread_policy_manager_main_l() [E]"), 1U);
    EXPECT_EQ(tarq->countLines("getPreparedState() is false! QlmReconnectManager Exit!"), 1U);
    EXPECT_EQ(tarq->countLines("@@@ ERR. Thread has stuck. Thread no:"), 1U) << tarq->output();
    EXPECT_EQ(tarq->countLines("@@@ ERR. Thread has stuck. Thread no:1(THREAD_POLICY_MANAGER)") +
                  tarq->countLines("@@@ ERR. Thread has stuck. Thread no:2(THREAD_RECONNECT_MANAGER)"),
              1U)
        << tarq->output();
    // A slow start-up may draw a warning about the main thread, never its end.
    EXPECT_EQ(tarq->countLines("Thread has stuck. Thread no:0(THREAD_COMMUNICATOR)"), 0U);
}

TEST_F(TarqProcessTest, ReadyWaitsUntilTheBusNameCanBeOwned)
{
    BusClient rival(mBus.address());
    ASSERT_TRUE(rival.requestName(kBusName));
    auto tarq = start(TARQ_PROGRAM);

    // The daemon has asked for the name and been refused, and the monitor has seen it unowned.
    ASSERT_TRUE(tarq->waitForLine("DBus name lost")) << tarq->output();
    ASSERT_TRUE(tarq->waitForLine("D-Bus service name is not registered. Wait count : 2")) << tarq->output();
    EXPECT_EQ(mNotify.count("READY=1"), 0U);
    // The daemon gives up its queued request once it is told the name is taken; until the bus
    // has seen that, a release would hand the name to the queued request instead.
    ASSERT_TRUE(zorv::test::eventuallyMatches([&] { return rival.queuedOwnerCount(kBusName); }, ::testing::Eq(1)))
        << tarq->output();

    // The monitor's re-registration takes the name once it is free.
    rival.releaseName(kBusName);
    ASSERT_TRUE(mNotify.waitFor("READY=1")) << tarq->output();
    EXPECT_TRUE(rival.nameHasOwner(kBusName));
    EXPECT_GE(tarq->countLines("TARQ should re-register D-Bus service name"), 1U);
    EXPECT_TRUE(tarq->running());
}

TEST_F(TarqProcessTest, SecondSigtermRightAfterTheFirstIsHandledOnlyOnce)
{
    auto tarq = start(TARQ_PROGRAM);
    ASSERT_TRUE(mNotify.waitFor("READY=1")) << tarq->output();

    tarq->sendSignal(SIGTERM);
    tarq->sendSignal(SIGTERM);
    const auto status = tarq->waitForExit();

    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(status->exited) << tarq->output();
    EXPECT_EQ(status->code, 0) << tarq->output();
    EXPECT_EQ(tarq->countLines("TARQ received SIGTERM !!!"), 1U);
    EXPECT_LE(tarq->countLines("TARQ received SIGTERM (duplicated) !!!"), 1U);
}

TEST_F(TarqProcessTest, BootMarkersAreNotWrittenWhenTheirFileDoesNotExist)
{
    const std::string markerFile = zorv::test::isolatedSettings().bootKpiFile;
    std::filesystem::remove(markerFile);
    auto tarq = start(TARQ_PROGRAM);
    ASSERT_TRUE(mNotify.waitFor("READY=1")) << tarq->output();

    EXPECT_FALSE(std::filesystem::exists(markerFile));
    EXPECT_TRUE(tarq->running());
}

// The daemon and the projection service write the same marker file at their starts: every
// marker of both is there afterwards, each a line, each program's in its own order.
TEST_F(TarqProcessTest, BothProgramsMarkersAreKeptInTheSharedFile)
{
    const std::string markerFile = zorv::test::isolatedSettings().bootKpiFile;
    auto tarq = start(TARQ_PROGRAM);
    auto vynd = std::make_unique<ChildProcess>(
        VYND_PROGRAM, std::vector<std::string>{},
        std::vector<std::string>{"VYND_BOOT_KPI_FILE=" + markerFile,
                                 "BRAX_PORT_MAP=49531=" + std::to_string(zorv::test::freeLoopbackPort()) +
                                     ",49533=" + std::to_string(zorv::test::freeLoopbackPort()) +
                                     ",80=" + std::to_string(zorv::test::freeLoopbackPort())});
    ASSERT_TRUE(zorv::test::eventuallyMatches([&] { return mNotify.count("READY=1"); }, ::testing::Eq(2)))
        << tarq->output() << vynd->output();
    ASSERT_TRUE(zorv::test::waitFor([&] {
        return vynd->countLines("[VYN][Manager] vynd ready") == 1 && tarq->running();
    }));

    std::istringstream lines(fileContent(markerFile));
    std::vector<std::string> tarqMarkers;
    std::vector<std::string> vyndMarkers;
    for (std::string line; std::getline(lines, line);) {
        (line.find("TARQ") != std::string::npos ? tarqMarkers : vyndMarkers).push_back(line);
    }
    EXPECT_EQ(tarqMarkers, (std::vector<std::string>{"[Startup] TARQ start", "[Startup] TARQ ready"}))
        << fileContent(markerFile);
    EXPECT_EQ(vyndMarkers, (std::vector<std::string>{"[Startup] vynd start", "[Startup] vynd ready"}))
        << fileContent(markerFile);
}

// A data directory that cannot be made is reported with the error number, and start-up goes
// on until the IPC frame side needs the device lists published there: without them the daemon
// ends with a failure status instead of running with a frame side that cannot read its lists.
// Causes: a plain file where a parent should be, a name longer than the system allows.
class UnmakeableDataDirectoryTest : public TarqProcessTest, public ::testing::WithParamInterface<bool> {};

TEST_P(UnmakeableDataDirectoryTest, IsReportedAndTheDaemonEndsWithoutItsDeviceListStorage)
{
    zorv::test::TempDir base;
    std::string dataDir;
    if (GetParam()) {
        std::ofstream(base.path() + "/data") << "not a directory";
        dataDir = base.path() + "/data/zorv/qlm/";
    } else {
        dataDir = base.path() + "/" + std::string(256, 'q') + "/";
    }
    auto tarq = start(TARQ_PROGRAM, {"TARQ_DATA_DIR=" + dataDir});
    const auto status = tarq->waitForExit();
    ASSERT_TRUE(status.has_value()) << tarq->output();
    EXPECT_TRUE(status->exited) << tarq->output();
    EXPECT_EQ(status->code, 1) << tarq->output();

    EXPECT_EQ(tarq->countLines("Let's make QLM_PATH directory now"), 1U);
    EXPECT_EQ(tarq->countLines("@@@ ERR. makeTargetDirectories Error! errno:"), 1U) << tarq->output();
    EXPECT_EQ(tarq->countLines("makeTargetDirectories Error! errno:0"), 0U) << tarq->output();
    EXPECT_EQ(tarq->countLines("@@@ ERR. mpShm->initialize() failed!"), 1U) << tarq->output();
}

INSTANTIATE_TEST_SUITE_P(Causes, UnmakeableDataDirectoryTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("PlainFileAsParent") : std::string("NameTooLong");
                         });

// The data directory is created when missing, with its missing parents, and left alone when
// it exists.
class DataDirectoryTest : public TarqProcessTest, public ::testing::WithParamInterface<bool> {};

TEST_P(DataDirectoryTest, IsCreatedOnlyWhenMissing)
{
    const bool exists = GetParam();
    zorv::test::TempDir base;
    const std::string dataDir = base.path() + "/data/zorv/qlm/";
    if (exists) {
        std::filesystem::create_directories(dataDir);
    }
    auto tarq = start(TARQ_PROGRAM, {"TARQ_DATA_DIR=" + dataDir});
    ASSERT_TRUE(mNotify.waitFor("READY=1")) << tarq->output();

    EXPECT_TRUE(std::filesystem::is_directory(dataDir));
    EXPECT_EQ(tarq->countLines("Let's make QLM_PATH directory now"), exists ? 0U : 1U);
    EXPECT_EQ(tarq->countLines("makeTargetDirectories Error!"), 0U);
}

INSTANTIATE_TEST_SUITE_P(Both, DataDirectoryTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("Existing") : std::string("Missing");
                         });

} // namespace
