// The peers' packets whose handling asks the decision core a question at once on the IPC
// frame's thread (the telephony slots of a Bluetooth incoming connection, a data confirmation,
// the Android Auto reset of a power return): the daemon answers the packet, goes on serving its
// IPC peers and keeps answering its thread monitor. The daemon runs as a program of its own,
// its peers are played over jorn.
#include "common/VynPackets.h"
#include "libmesquite/include/BtWifiPackets.h"
#include "libmesquite/include/ServiceTypes.h"
#include "libmesquite/include/VehiclePackets.h"
#include "platform/jorn/testing/JornPeer.h"
#include "tarq/frame/tests/DaemonRoadsFixture.h"
#include "tarq/frame/tests/PeerPackets.h"
#include "testsupport/WaitFor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>

namespace {

using namespace std::chrono_literals;
using jorn::test::Peer;
using tarq::test::nextFromDaemon;
using tarq::test::peerPacket;

// More probe rounds than the thread monitor lets a silent thread miss before it ends the daemon.
constexpr std::size_t kProbeRoundsBeyondTheLimit = 9;

class DaemonLivenessRoadsTest : public tarq::test::DaemonRoadsFixture {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(power.isOpen());
        // Short probe rounds, so that a stuck thread would end the daemon within the test. Its
        // start-up, until each thread first answers, is allowed the seventy seconds the daemon
        // has in a car: a loaded machine may take longer than seven short rounds to start it.
        environment.push_back("TARQ_ALIVE_PROBE_PERIOD_MS=100");
        environment.push_back("TARQ_ALIVE_START_UP_MS=70000");
        DaemonRoadsFixture::SetUp();
    }

    // The daemon still serves its IPC peers: a Bluetooth switch report goes through the frame
    // to "PolicyMgr", and the thread monitor's rounds pass with every thread answering.
    void expectServing()
    {
        qlm::BtSwitchStatePayload state{};
        state.status = qlm::eBT_SWITCH_ON;
        state.flags = 0x02;
        ASSERT_TRUE(bluetooth.send(12, peerPacket(qlm::BT_SWITCH_STATE, state)));
        EXPECT_TRUE(tarq->waitForLine("case QLM_COMM_MSG_INFORM_MEDIUM_OPMODE:", 30s)) << tarq->output();

        const std::size_t rounds = tarq->countLines("checkAliveThread_l");
        EXPECT_TRUE(zorv::test::waitFor(
            [&] { return tarq->countLines("checkAliveThread_l") >= rounds + kProbeRoundsBeyondTheLimit; }, 60s))
            << tarq->output();
        EXPECT_TRUE(tarq->running()) << tarq->output();
        EXPECT_EQ(tarq->countLines("Thread has stuck"), 0u) << tarq->output();
    }

    std::string powerState(uint8_t mmiState)
    {
        const uint8_t bytes[qlm::power::kPowerStateLength] = {
            qlm::power::kCommand, qlm::power::kSubCommand, qlm::power::kKindPowerState, 0, 0, mmiState, 0};
        return std::string(reinterpret_cast<const char*>(bytes), sizeof(bytes));
    }

    Peer power{63};
};

TEST_F(DaemonLivenessRoadsTest, BluetoothIncomingConnectionIsAnsweredAndTheDaemonServesOn)
{
    qlm::BtIncomingLimitPayload incoming{};
    const uint8_t address[6] = {0x01, 0xEE, 0xDD, 0xCC, 0xBB, 0xAA};
    std::memcpy(incoming.address, address, sizeof(address));
    std::strcpy(incoming.name, "Phone");
    incoming.isConnect = 0;
    ASSERT_TRUE(bluetooth.send(12, peerPacket(qlm::BT_INCOMING_LIMIT_EXCEED, incoming)));

    const auto decision = nextFromDaemon(bluetooth, qlm::BT_RESPONSE_INCOMING_LIMIT_EXCEED);
    ASSERT_TRUE(decision) << tarq->output();
    ASSERT_EQ(decision->size(), sizeof(qlm::IncomingLimitDecisionPacket));
    qlm::IncomingLimitDecisionPacket answer{};
    std::memcpy(&answer, decision->data(), sizeof(answer));
    EXPECT_EQ(std::memcmp(answer.address, address, sizeof(address)), 0);
    EXPECT_EQ(answer.decision, 0) << "no telephony slot is taken";
    EXPECT_TRUE(tarq->waitForLine("[ADRX] checkBTMax()", 30s)) << tarq->output();
    expectServing();
}

TEST_F(DaemonLivenessRoadsTest, DataConfirmationIsAnsweredAndTheDaemonServesOn)
{
    qlm::QlmBraxAcceptTransferData transfer{};
    std::strcpy(transfer.mDeviceId, "0001");
    transfer.mServiceType = qlm::E_CONNECTION_SERVICETYPE_AA;
    transfer.mAccepted = 1;
    ASSERT_TRUE(projection.send(12, peerPacket(qlm::E_ACCEPT_TRANSFER_DATA, transfer)));

    const auto reply = nextFromDaemon(projection, qlm::E_ACCEPT_TRANSFER_DATA);
    ASSERT_TRUE(reply) << tarq->output();
    ASSERT_EQ(reply->size(), sizeof(qlm::VynPacket<qlm::QlmBraxAcceptTransferData>));
    qlm::VynPacket<qlm::QlmBraxAcceptTransferData> answer;
    std::memcpy(&answer, reply->data(), sizeof(answer));
    EXPECT_STREQ(answer.payload.mDeviceId, "0001");
    EXPECT_TRUE(tarq->waitForLine("[ADRX] setDataConfirmation()", 30s)) << tarq->output();
    EXPECT_TRUE(tarq->waitForLine("find device failed!", 30s)) << "the handler answered: no list holds 0001\n"
                                                               << tarq->output();
    expectServing();
}

TEST_F(DaemonLivenessRoadsTest, PowerOffAndOnIsCarriedOutAndTheDaemonServesOn)
{
    // Once the system has started (the USB device service's first scan is done), standby and
    // then on again: the power return resets Android Auto's marks and wakes the daemon.
    ASSERT_TRUE(tarq->waitForLine("systemStartUp: 0 > 1", 60s)) << tarq->output();
    ASSERT_TRUE(power.send(12, powerState(3)));
    EXPECT_TRUE(tarq->waitForLine("[ADRX] sendBusSleepState(). isSleepOn: 1", 30s)) << tarq->output();
    ASSERT_TRUE(power.send(12, powerState(9)));
    EXPECT_TRUE(tarq->waitForLine("[ADRX] sendBusSleepState(). isSleepOn: 0", 30s)) << tarq->output();
    EXPECT_TRUE(tarq->waitForLine("onInitTempNotAvailableOfAA", 30s)) << tarq->output();
    expectServing();
}

} // namespace
