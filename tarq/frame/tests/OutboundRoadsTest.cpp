// The daemon's outbound roads to its IPC peers, end to end: the daemon runs as a program of its
// own on a private bus and the peers are played over jorn by the test.
#include "common/VynPackets.h"
#include "libmesquite/include/BtWifiPackets.h"
#include "tarq/frame/tests/DaemonRoadsFixture.h"
#include "tarq/frame/tests/PeerPackets.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using tarq::test::nextFromDaemon;
using tarq::test::peerPacket;

using OutboundRoadsTest = tarq::test::DaemonRoadsFixture;

TEST_F(OutboundRoadsTest, TheResultOfARemovalComesBackToTheProjectionService)
{
    // The daemon knows no such device: it answers the removal with a failure.
    qlm::QlmBraxDeviceRemoval removal {};
    std::strcpy(removal.mDeviceId, "0009");
    ASSERT_TRUE(projection.send(12, peerPacket(qlm::E_DEVICE_REMOVAL, removal)));

    const auto answer = nextFromDaemon(projection, qlm::E_DEVICE_REMOVAL);
    ASSERT_TRUE(answer) << tarq->output();
    ASSERT_EQ(answer->size(), sizeof(qlm::VynPacket<qlm::QlmBraxDeviceRemoval>));
    qlm::VynPacket<qlm::QlmBraxDeviceRemoval> reply;
    std::memcpy(&reply, answer->data(), sizeof(reply));
    EXPECT_STREQ(reply.payload.mDeviceId, "0009");
    EXPECT_NE(reply.payload.mErrorCode, 255) << "a removal of an unknown device is no success";
}

TEST_F(OutboundRoadsTest, AFactoryResetReachesTheBluetoothServiceAndItsResultComesBack)
{
    const uint8_t requested = 2;
    ASSERT_TRUE(projection.send(12, peerPacket(qlm::E_FACTORY_RESET, requested)));

    const auto reset = nextFromDaemon(bluetooth, qlm::FACTORY_RESET);
    ASSERT_TRUE(reset) << tarq->output();
    EXPECT_EQ(reset->size(), 4u);

    const qlm::BtResultPayload done {0};
    ASSERT_TRUE(bluetooth.send(12, peerPacket(qlm::BT_FACTORY_SETTING, done)));
    const auto answer = nextFromDaemon(projection, qlm::E_FACTORY_RESET);
    ASSERT_TRUE(answer) << tarq->output();
    ASSERT_EQ(answer->size(), 5u);
    EXPECT_EQ(static_cast<uint8_t>((*answer)[4]), 3u);
}

} // namespace
