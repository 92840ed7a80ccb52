// The daemon at the level a head unit runs it at, and what a clean stop leaves for its clients.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "tarq/runtime/monitor/tests/ProcessThreads.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/NotifySocketListener.h"
#include "testsupport/PrivateDbus.h"
#include "testsupport/TempDir.h"
#include "testsupport/TestIsolation.h"
#include "testsupport/WaitFor.h"

namespace {

using namespace std::chrono_literals;
using zorv::test::ChildProcess;

// Voluntary context switches of the daemon's thread monitor: each alive probe wakes it.
unsigned long monitorWakeUps(pid_t pid)
{
    for (const tarq::test::ThreadEntry& thread : tarq::test::processThreads(pid)) {
        if (thread.name != "ThreadMonitor") {
            continue;
        }
        std::ifstream status(thread.directory + "/status");
        std::string line;
        const std::string field = "voluntary_ctxt_switches:";
        while (std::getline(status, line)) {
            if (line.rfind(field, 0) == 0) {
                return std::stoul(line.substr(field.size()));
            }
        }
    }
    return 0;
}

// Inode of an object in the shared-memory file system, 0 when it is not there.
ino_t sharedObjectInode(const std::string& file)
{
    struct stat info {};
    return ::stat(("/dev/shm/" + file).c_str(), &info) == 0 ? info.st_ino : 0;
}

// The daemon at the default log level (nothing asked for), with an empty data directory, its
// USB service looking at empty folders, a short alive-probe period and short start-up pauses.
// The folder of the platform's persistent settings blocks exists, as on a head unit.
class TarqRestTest : public ::testing::Test {
protected:
    TarqRestTest()
    {
        std::ofstream(zorv::test::isolatedSettings().bootKpiFile) << "";
        ::mkdir(zorv::test::isolatedSettings().ssmPersistDir.c_str(), 0700);
    }

    std::unique_ptr<ChildProcess> start()
    {
        const std::vector<std::string> environment = {
            "PLUMEX_LOG_LEVEL=",
            // Short enough for the probes to be counted quickly, long enough that a thread
            // of a daemon sharing a busy machine with other tests answers each in time.
            "TARQ_ALIVE_PROBE_PERIOD_MS=500",
            // The USB service's scan and the boot reconnection's wait for the permissions, which
            // ends the start-up, come after short pauses instead of seconds.
            "VORSK_OPEN_RETRY_MS=20",
            "TARQ_PERMISSION_WAIT_MS=200",
            "VORSK_SYS_ROOT=" + mUsbRoot.file("sys"),
            "VORSK_DEV_ROOT=" + mUsbRoot.file("dev") + "/",
            "VORSK_MOUNT_ROOT=" + mUsbRoot.file("mnt") + "/",
        };
        return std::make_unique<ChildProcess>(TARQ_PROGRAM, std::vector<std::string>{}, environment);
    }

    void stop(ChildProcess& tarq)
    {
        tarq.sendSignal(SIGTERM);
        const auto status = tarq.waitForExit(30s);
        ASSERT_TRUE(status.has_value()) << tarq.output();
        EXPECT_TRUE(status->exited && status->code == 0) << tarq.output();
    }

    zorv::test::PrivateDbus mBus;
    zorv::test::NotifySocketListener mNotify;
    zorv::test::TempDir mUsbRoot;
};

// A first start is no failure: the missing database and its tables, the empty device lists and
// the boot reconnection without devices are written as progress, not as errors (the wait for
// the projection service's permissions, which nobody plays here, ends in a warning).
// Once started, the alive probes of the thread monitor go by without a line: at the default
// level the idle daemon writes nothing.
TEST_F(TarqRestTest, AFirstStartWritesNoErrorAndTheIdleDaemonNoLine)
{
    auto tarq = start();
    ASSERT_TRUE(mNotify.waitFor("READY=1")) << tarq->output();
    // The boot reconnection ends the start-up; it waits for the permissions first.
    ASSERT_TRUE(tarq->waitForLine("AutomaticReconnect Status:ACTIVE > INACTIVE", 60s)) << tarq->output();
    // Lines of the start-up still on their way from other threads come within a probe.
    const unsigned long settled = monitorWakeUps(tarq->pid());
    ASSERT_TRUE(zorv::test::waitFor([&] { return monitorWakeUps(tarq->pid()) >= settled + 2; }, 30s));

    const size_t linesAtRest = tarq->lines().size();
    const unsigned long wakeUps = monitorWakeUps(tarq->pid());
    ASSERT_TRUE(zorv::test::waitFor([&] { return monitorWakeUps(tarq->pid()) >= wakeUps + 6; }, 30s));
    EXPECT_EQ(tarq->lines().size(), linesAtRest) << tarq->output();

    EXPECT_EQ(tarq->countLines("@@@ ERR."), 0U) << tarq->output();
    EXPECT_EQ(tarq->countLines(" ERROR "), 0U) << tarq->output();
    stop(*tarq);
}

// Clients map the discovered-device objects once and keep them: a clean stop leaves them, and
// the restarted daemon takes up the very same objects (their sequence counters with them), so
// that a running client reads its lists.
TEST_F(TarqRestTest, ACleanStopLeavesTheObjectsThatClientsKeepForTheNextStart)
{
    const zorv::test::IsolatedSettings& settings = zorv::test::isolatedSettings();
    const std::vector<std::string> files = {settings.discoveredShm.substr(1), settings.discoveredMetaShm.substr(1)};
    auto first = start();
    ASSERT_TRUE(mNotify.waitFor("READY=1")) << first->output();
    std::vector<ino_t> before;
    for (const std::string& file : files) {
        before.push_back(sharedObjectInode(file));
        EXPECT_NE(before.back(), 0U) << file;
    }
    stop(*first);
    for (size_t i = 0; i < files.size(); ++i) {
        EXPECT_EQ(sharedObjectInode(files[i]), before[i]) << files[i];
    }

    auto second = start();
    ASSERT_TRUE(zorv::test::waitFor([&] { return mNotify.count("READY=1") == 2; }, 30s)) << second->output();
    for (size_t i = 0; i < files.size(); ++i) {
        EXPECT_EQ(sharedObjectInode(files[i]), before[i]) << files[i];
    }
    stop(*second);
}

} // namespace
