// The user removes a paired phone while the Bluetooth application does not answer, end to end:
// the daemon runs as a program of its own on a private bus with a short wait for the Bluetooth
// application (TARQ_BT_WAIT_MS), the application is played over jorn and the user is a D-Bus
// client of the daemon. The removal is answered with the time-out, and later requests are
// served instead of being refused as duplicates or retried until they are given up.
#include "common/ClientType.h"
#include "common/IpcPeerId.h"
#include "common/DeviceEnums.h"
#include "common/Technology.h"
#include "common/VoskRequest.h"
#include "libmesquite/include/BtWifiPackets.h"
#include "tarq/communicator/tests/BusClient.h"
#include "tarq/communicator/tests/InterfaceClient.h"
#include "tarq/communicator/tests/NoticeConfirmer.h"
#include "tarq/frame/tests/DaemonRoadsFixture.h"
#include "tarq/frame/tests/ListedDevice.h"
#include "tarq/frame/tests/PairedAndroidPhone.h"
#include "tarq/frame/tests/PeerPackets.h"
#include "testsupport/IsolatedCases.h"
#include "testsupport/WaitFor.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace {

using tarq::test::nextFromDaemon;
using tarq::test::peerPacket;

constexpr auto kAnswerLimit = zorv::test::kEventLimit;
const char* const kSilentlyRemovedAddress = "22:33:44:55:66:88";  // the paired Android phone
constexpr int kTimeoutResult = 316;
const char* const kDaemonBusName = "com.zorv.qlm_communicator";

class SilentBluetoothRoadsTest : public tarq::test::DaemonRoadsFixture {
protected:
    void SetUp() override
    {
        environment.push_back("TARQ_BT_WAIT_MS=300");
        DaemonRoadsFixture::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(bluetooth.send(IPC_PEER_QLM, peerPacket(qlm::BT_RESPONSE_GET_HEAD_ADDRESS, "\x66\x55\x44\x33\x22\x11", 6)));
        ASSERT_TRUE(bluetooth.send(IPC_PEER_QLM, peerPacket(qlm::BT_SWITCH_STATE, "\x02\x00\x00\x00\x02", 5)));
        ASSERT_TRUE(bluetooth.send(IPC_PEER_QLM, peerPacket(qlm::BT_TRUST_DEVICE, tarq::test::pairedAndroidPhone())));
        std::optional<DEVICE> phone;
        ASSERT_TRUE(zorv::test::waitFor(
            [&] {
                return (phone = tarq::test::listedDevice(DLIST_KNOWN, ATTR_BT_MAC, kSilentlyRemovedAddress, "SilentBluetooth"))
                    .has_value();
            },
            kAnswerLimit))
            << tarq->output();
        phoneId = phone->mAttribute[ATTR_UNIQUE_ID];
        // The daemon lists its stored phones before it takes its bus name: the user calls once
        // the name is owned, when its methods are there.
        tarq::test::BusClient onlooker(bus.address());
        ASSERT_TRUE(zorv::test::waitFor([&] { return onlooker.nameHasOwner(kDaemonBusName); }, kAnswerLimit))
            << tarq->output();
        user = std::make_unique<tarq::test::InterfaceClient>(bus.address());
        ASSERT_TRUE(user->registerMe(CLIENT_APP, "user")) << tarq->output();
        confirmer = std::make_unique<tarq::test::NoticeConfirmer>(*user, "user");
    }

    bool ask(APP_REQUEST_e action, TECHNOLOGY_e technology) { return user->actionFromApp(action, phoneId, technology); }
    // How many answers of that request with that result the user got.
    std::size_t answers(APP_REQUEST_e action, int result, TECHNOLOGY_e technology) const
    {
        return user->appRequestsDone(action, result, phoneId, technology);
    }

    std::string phoneId;
    std::unique_ptr<tarq::test::InterfaceClient> user;
    // The user's application confirms each list notice; it goes before the user.
    std::unique_ptr<tarq::test::NoticeConfirmer> confirmer;
};

// Each case starts the daemon on this process's data directory and shared-memory names.
ZORV_ISOLATED_CASES("SilentBluetoothRoadsTest.*");

TEST_F(SilentBluetoothRoadsTest, ARemovalTheApplicationLeavesUnansweredTimesOutAndLaterRequestsAreServed)
{
    // Asked twice, each removal reaches the application and is answered with the time-out; the
    // phone stays known.
    for (std::size_t removal = 1; removal <= 2; ++removal) {
        ASSERT_TRUE(ask(APPREQ_DEVICE_DELETE, TECH_MAX)) << tarq->output();
        EXPECT_TRUE(nextFromDaemon(bluetooth, qlm::REMOVE_DEVICE, kAnswerLimit)) << tarq->output();
        EXPECT_TRUE(zorv::test::waitFor([&] { return answers(APPREQ_DEVICE_DELETE, kTimeoutResult, TECH_MAX) == removal; },
                                        kAnswerLimit))
            << tarq->output();
    }
    EXPECT_TRUE(tarq::test::listedDevice(DLIST_KNOWN, ATTR_BT_MAC, kSilentlyRemovedAddress, "SilentBluetooth").has_value());

    // The phone's hands-free connect goes to the application at once.
    ASSERT_TRUE(ask(APPREQ_TECHNOLOGY_START, TECH_HFP)) << tarq->output();
    EXPECT_TRUE(nextFromDaemon(bluetooth, qlm::CONNECTSERVICE, kAnswerLimit)) << tarq->output();
    EXPECT_TRUE(zorv::test::waitFor([&] { return answers(APPREQ_TECHNOLOGY_START, kTimeoutResult, TECH_HFP) == 1; },
                                    kAnswerLimit))
        << tarq->output();
}

} // namespace
