// The user's answer to a permission pop-up that the daemon asked for before it was killed,
// end to end: the daemon runs as a program of its own on a private bus, the projection service
// and the Bluetooth application are played over jorn. The user interface asks the projection
// service for CarPlay; the daemon's phone-manager adaptor asks for the location permission and
// is killed; the daemon is started again, as its unit does, and the projection service hands it
// the user's grants, which it took from the user interface meanwhile. The new daemon knows no
// connect that waits for them: it makes none, so the projection service, which has answered the
// user's request as failed since its daemon went, gets no answer that no request waits for.
#include "common/FrameEnums.h"
#include "common/IpcPeerId.h"
#include "common/VynPackets.h"
#include "libmesquite/include/BtWifiPackets.h"
#include "tarq/frame/tests/DaemonRoadsFixture.h"
#include "tarq/frame/tests/PeerPackets.h"
#include "tarq/frame/tests/ProjectionRequests.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/IsolatedCases.h"
#include "testsupport/WaitFor.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

namespace {

using tarq::test::connectRequest;
using tarq::test::grant;
using tarq::test::nextConnectionRecord;
using tarq::test::nextFromDaemon;
using tarq::test::peerPacket;

constexpr auto kLimit = zorv::test::kEventLimit;

class PermissionAfterRestartRoadsTest : public tarq::test::DaemonRoadsFixture {
protected:
    void SetUp() override
    {
        DaemonRoadsFixture::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        answerDaemonStart();
    }

    // The Bluetooth application's answers to a daemon that starts: its address, the radio on,
    // no phone paired.
    void answerDaemonStart()
    {
        ASSERT_TRUE(bluetooth.send(IPC_PEER_QLM,
                                   peerPacket(qlm::BT_RESPONSE_GET_HEAD_ADDRESS, "\x66\x55\x44\x33\x22\x11", 6)));
        ASSERT_TRUE(bluetooth.send(IPC_PEER_QLM, peerPacket(qlm::BT_SWITCH_STATE, "\x02\x00\x00\x00\x02", 5)));
        ASSERT_TRUE(
            bluetooth.send(IPC_PEER_QLM, peerPacket(qlm::BT_TRUST_DEVICE, qlm::Indicate_Update_BT_Trust_Device{})));
    }
};

// Each case starts the daemon on this process's data directory and shared-memory names.
ZORV_ISOLATED_CASES("PermissionAfterRestartRoadsTest.*");

TEST_F(PermissionAfterRestartRoadsTest, GrantsForAConnectOfAKilledDaemonMakeNoConnectInTheNewOne)
{
    ASSERT_TRUE(projection.send(IPC_PEER_QLM, connectRequest("1", qlm::E_CONNECTION_SERVICETYPE_CP)));
    ASSERT_TRUE(nextFromDaemon(projection, qlm::E_APPLY_PERMISSION, kLimit)) << tarq->output();

    tarq->sendSignal(SIGKILL);
    ASSERT_TRUE(tarq->waitForExit());
    tarq = std::make_unique<zorv::test::ChildProcess>(TARQ_PROGRAM, std::vector<std::string>{}, environment);
    ASSERT_TRUE(nextFromDaemon(bluetooth, qlm::eSERVICE_REQUEST_GET_HEAD_ADDRESS, kLimit)) << tarq->output();
    ASSERT_NO_FATAL_FAILURE(answerDaemonStart());

    ASSERT_TRUE(projection.send(IPC_PEER_QLM, grant(qlm::E_PERM_SERVICE_CARPLAY, qlm::E_PERM_TYPE_LOCATION)));
    ASSERT_TRUE(projection.send(IPC_PEER_QLM, grant(qlm::E_PERM_SERVICE_CARPLAY, qlm::E_PERM_TYPE_MICROPHONE)));
    EXPECT_TRUE(tarq->waitForLine("without a connect waiting for it: no connect made", kLimit)) << tarq->output();

    // The next request of the user is the first the new daemon answers: a hands-free connect of
    // a phone it does not know, refused.
    ASSERT_TRUE(projection.send(IPC_PEER_QLM, connectRequest("7", qlm::E_CONNECTION_SERVICETYPE_HFP)));
    const auto answer = nextConnectionRecord(projection);
    ASSERT_TRUE(answer) << tarq->output();
    EXPECT_STREQ(answer->mDeviceId, "7") << "errorCode " << static_cast<int>(answer->mErrorCode) << tarq->output();
}

} // namespace
