// Checks the service's start and stop and the threads it runs.
#include "qorvant/vorsk/src/UBegin.h"

#include "common/IpcPeerId.h"
#include "libmesquite/include/UsbMessages.h"
#include "platform/plumex/LogCapture.h"
#include "qorvant/vorsk/tests/FrameFixture.h"
#include "qorvant/vorsk/tests/VorskTest.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/IsolatedCases.h"
#include "testsupport/WaitFor.h"
#include "testsupport/LogMatchers.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fstream>
#include <set>

namespace qlm::usb::test {
namespace {

// Names of this process's threads.
std::multiset<std::string> threadNames()
{
    std::multiset<std::string> names;
    DIR* tasks = ::opendir("/proc/self/task");
    if (tasks == nullptr) {
        return names;
    }
    while (const dirent* entry = ::readdir(tasks)) {
        if (entry->d_name[0] == '.') {
            continue;
        }
        std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
        std::string name;
        std::getline(comm, name);
        names.insert(name);
    }
    ::closedir(tasks);
    return names;
}

// Waits for a packet with these exact bytes; other packets are passed over.
bool receives(jorn::test::Peer& peer, const std::string& bytes)
{
    while (auto packet = peer.next()) {
        if (packet->bytes == bytes) {
            return true;
        }
    }
    return false;
}

class StartTest : public VorskTest {};

// Its cases need a process of their own: the service's start opens the process's IPC hub (IPC
// id 12, once per process) and the peers' fixed IPC ids.
ZORV_ISOLATED_CASES("StartTest.*");

TEST_F(StartTest, ServiceStartsItsThreeFramesScansAndStopsThemAgain)
{
    UClock::Set(std::make_shared<FakeClock>());
    HubAccess hub;
    std::set<std::uint32_t> notices;
    {
        plumex::LogCapture log;
        auto service = std::make_unique<UBegin>();
        EXPECT_THAT(log, zorv::test::Logged("vorsk start"));
        EXPECT_THAT(log, zorv::test::Logged("vorsk ready"));

        // The event frame's scan goes through the message frame to the daemon's queue.
        while (notices.size() < 2) {
            const std::optional<std::string> message = hub.next(QlmMessage::INDEX_TARQ);
            ASSERT_TRUE(message);
            notices.insert(recordFrom<UMsgPort>(*message).header.msgId);
        }
        // Each frame names its thread on its first call.
        for (const char* name : {"qlm_uframe", "qlm_uevent", "qlm_umonitor"}) {
            EXPECT_TRUE(zorv::test::eventuallyMatches([name] { return threadNames().count(name); }, ::testing::Eq(1)))
                << name;
        }
        service.reset();
    }
    EXPECT_EQ(notices, (std::set<std::uint32_t>{MSGID_USB_SCAN_PREPARED, MSGID_USB_SCAN_FINISHED}));
    const std::multiset<std::string> names = threadNames();
    for (const char* name : {"qlm_uframe", "qlm_uevent", "qlm_umonitor"}) {
        EXPECT_EQ(names.count(name), 0u) << name;
    }
    UClock::Set(nullptr);
}

TEST_F(StartTest, VorskdServesThePeersOnTheDaemonsIpcId)
{
    jorn::test::Peer diag(IPC_PEER_DIAG);
    jorn::test::Peer testIface(IPC_PEER_TESTIFACE);
    zorv::test::ChildProcess vorskd(VORSKD, {}, {"MESQUITE_TEST_INTERFACE=1"});
    ASSERT_TRUE(vorskd.waitForLine("vorsk ready")) << vorskd.output();

    // Start-up reports of the event frame.
    EXPECT_TRUE(receives(diag, bytesOf({0x01, 0x60, 0x22, 0x24, 0x7C, 0x00}))) << vorskd.output();
    // The hub self-test, without the head unit's hub, fails.
    ASSERT_TRUE(diag.send(IPC_PEER_QLM, bytesOf({0x83, 0x60, 0x31, 0x80, 0xAA, 0x03})));
    EXPECT_TRUE(receives(diag, bytesOf({0x01, 0x60, 0x31, 0x80, 0xAA, 0x02}))) << vorskd.output();
    // Nothing is mounted on test port 1.
    ASSERT_TRUE(testIface.send(IPC_PEER_QLM, bytesOf({0x02, 0x31, 0x02, 0x08, 0x00})));
    std::string notFound = bytesOf({0x82, 0x31, 0x01, 0x00});
    notFound.resize(36, '\0');
    EXPECT_TRUE(receives(testIface, notFound)) << vorskd.output();

    // IPC id 12 is taken: neither the daemon nor a second vorskd can have it now.
    EXPECT_FALSE(jorn::test::Peer(IPC_PEER_QLM).isOpen());
    // A second one cannot open its endpoint: it ends with a failure and never reports ready.
    zorv::test::ChildProcess second(VORSKD);
    const auto status = second.waitForExit();
    ASSERT_TRUE(status.has_value()) << second.output();
    EXPECT_TRUE(status->exited && status->code == 1) << second.output();
    EXPECT_EQ(second.countLines("IPC id 12 is not open"), 1u) << second.output();
    EXPECT_EQ(second.countLines("vorsk ready"), 0u) << second.output();
    EXPECT_TRUE(vorskd.running());
}

} // namespace
} // namespace qlm::usb::test
