// Phones paired while the daemon's store refuses every write (its disk full; played here by a
// connection that holds the database's write lock), end to end: the daemon runs as a program of
// its own, the Bluetooth application is played over jorn, and the daemon is killed and started
// again. What it announced is stored once the store takes writes again; a kill before that
// loses it, and the next start says so.
#include "common/DeviceEnums.h"
#include "common/IpcPeerId.h"
#include "libmesquite/include/BtWifiPackets.h"
#include "tarq/frame/tests/DaemonRoadsFixture.h"
#include "tarq/frame/tests/ListedDevice.h"
#include "tarq/frame/tests/PairedAndroidPhone.h"
#include "tarq/frame/tests/PeerPackets.h"
#include "tarq/runtime/config/QlmConfig.h"
#include "tarq/store/tests/RefusingStore.h"
#include "testsupport/IsolatedCases.h"
#include "testsupport/WaitFor.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <memory>
#include <string>

namespace {

using tarq::test::nextFromDaemon;
using tarq::test::peerPacket;

constexpr auto kStoreLimit = zorv::test::kEventLimit;
const char* const kFirstPhone = "22:33:44:55:66:88";
const char* const kSecondPhone = "22:33:44:55:66:99";

// The application's paired-device list: the Android phone, and with `second` a phone paired
// after it.
qlm::Indicate_Update_BT_Trust_Device pairedPhones(bool second)
{
    qlm::Indicate_Update_BT_Trust_Device list = tarq::test::pairedAndroidPhone();
    if (second) {
        list.count = 2;
        list.devices[1] = list.devices[0];
        list.devices[1].address[0] = 0x99;
        std::memcpy(reinterpret_cast<uint8_t*>(&list.devices[1]) + 14, "Second ", 7);
    }
    return list;
}

bool listed(const char* address)
{
    return tarq::test::listedDevice(DLIST_KNOWN, ATTR_BT_MAC, address, "RefusedStoreRoads").has_value();
}

class RefusedStoreRoadsTest : public tarq::test::DaemonRoadsFixture {
protected:
    void SetUp() override
    {
        environment.push_back("TARQ_DB_BUSY_TIMEOUT_MS=50");
        environment.push_back("TARQ_STORE_RETRY_MS=200");
        DaemonRoadsFixture::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        answerStart();
        ASSERT_TRUE(bluetooth.send(IPC_PEER_QLM, peerPacket(qlm::BT_TRUST_DEVICE, pairedPhones(false))));
        ASSERT_TRUE(zorv::test::waitFor([] { return listed(kFirstPhone); }, kStoreLimit)) << tarq->output();
    }

    void answerStart()
    {
        ASSERT_TRUE(bluetooth.send(IPC_PEER_QLM, peerPacket(qlm::BT_RESPONSE_GET_HEAD_ADDRESS, "\x66\x55\x44\x33\x22\x11", 6)));
        ASSERT_TRUE(bluetooth.send(IPC_PEER_QLM, peerPacket(qlm::BT_SWITCH_STATE, "\x02\x00\x00\x00\x02", 5)));
    }

    // The second phone paired while the store refuses: the daemon announces it all the same.
    void pairWhileRefused()
    {
        ASSERT_TRUE(bluetooth.send(IPC_PEER_QLM, peerPacket(qlm::BT_TRUST_DEVICE, pairedPhones(true))));
        ASSERT_TRUE(zorv::test::waitFor([] { return listed(kSecondPhone); }, kStoreLimit)) << tarq->output();
        ASSERT_TRUE(tarq->waitForLine("The known list is not stored!", kStoreLimit)) << tarq->output();
    }

    void kill()
    {
        tarq->sendSignal(SIGKILL);
        ASSERT_TRUE(tarq->waitForExit(kStoreLimit).has_value());
    }

    // Started again; the Bluetooth application answers the start, but its paired list does not
    // come again, so the lists show what the store holds.
    void restart()
    {
        tarq = std::make_unique<zorv::test::ChildProcess>(TARQ_PROGRAM, std::vector<std::string>{}, environment);
        ASSERT_TRUE(nextFromDaemon(bluetooth, qlm::eSERVICE_REQUEST_GET_HEAD_ADDRESS)) << tarq->output();
        answerStart();
        ASSERT_TRUE(zorv::test::waitFor([] { return listed(kFirstPhone); }, kStoreLimit)) << tarq->output();
    }
};

// Each case starts the daemon on this process's data directory and shared-memory names.
ZORV_ISOLATED_CASES("RefusedStoreRoadsTest.*");

TEST_F(RefusedStoreRoadsTest, APairingAnnouncedWhileTheStoreRefusedIsStoredOnceItTakesWritesAgain)
{
    {
        storetest::RefusingStore refusing(QlmConfig::mDB_PATH);
        ASSERT_TRUE(refusing.held());
        pairWhileRefused();
        ASSERT_FALSE(HasFatalFailure());
    }
    EXPECT_TRUE(tarq->waitForLine("The known list is stored again.", kStoreLimit)) << tarq->output();

    kill();
    restart();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(listed(kSecondPhone)) << tarq->output();
    EXPECT_EQ(tarq->output().find("The last run ended with changes"), std::string::npos) << tarq->output();
}

TEST_F(RefusedStoreRoadsTest, AStartAfterAKillWhileTheStoreRefusedSaysThatChangesAreLost)
{
    {
        storetest::RefusingStore refusing(QlmConfig::mDB_PATH);
        ASSERT_TRUE(refusing.held());
        pairWhileRefused();
        ASSERT_FALSE(HasFatalFailure());
        kill();
        ASSERT_FALSE(HasFatalFailure());
    }
    restart();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(tarq->waitForLine("The last run ended with changes of the known list that the store refused",
                                  kStoreLimit))
        << tarq->output();
    EXPECT_FALSE(listed(kSecondPhone));
}

} // namespace
