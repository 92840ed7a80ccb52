// dravo on the engine double beside peers that were there before it or that come back: a
// service that starts gets its screen by asking the projection service, and a daemon that comes
// back on the bus hears again that the service is ready and gets its session at once.

#include "common/VynPackets.h"
#include "libmesquite/include/BtWifiPackets.h"
#include "libmesquite/include/TechnologyPackets.h"
#include "platform/jorn/testing/JornPeer.h"
#include "dravo/tests/PeerPackets.h"
#include "dravo/tests/SuiteProcess.h"
#include "testsupport/BusNameOwner.h"
#include "testsupport/PacketBytes.h"
#include "testsupport/PrivateDbus.h"
#include "testsupport/WaitFor.h"

#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>

namespace {

using dravo::test::connectRequest;
using dravo::test::diagPacket;
using dravo::test::resolutionPacket;
using dravo::test::SuiteProcess;

// The peers are open before the service starts, as in a running head unit; the daemon's bus
// name is owned on a bus of the test's own.
class RestartedPeersProcessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mBt.isOpen() && mDaemon.isOpen() && mHmi.isOpen() && mDiag.isOpen());
        mDaemonName = std::make_unique<zorv::test::BusNameOwner>(kDaemonName);
        mProcess.start(DRAVO_PROGRAM, {"DRAVO_ENGINE_DOUBLE_SOCKET=" + engineSocket(), "TARQ_DBUS_NAME=" + kDaemonName,
                                       "PLUMEX_LOG_LEVEL=verbose"});
    }
    void TearDown() override { mProcess.stop(); }

    static std::string engineSocket() { return SuiteProcess::socketName("dravo-restarted-peers"); }
    static std::string engine(const std::string& line) { return SuiteProcess::control(engineSocket(), line); }
    static std::size_t callsOf(const std::string& prefix)
    {
        const std::string calls = engine("calls");
        std::size_t count = 0;
        for (std::size_t at = calls.find("\n" + prefix); at != std::string::npos;
             at = calls.find("\n" + prefix, at + 1)) {
            ++count;
        }
        return count;
    }
    // The coding and the head unit's address, which the engine's start waits for.
    void coded()
    {
        ASSERT_TRUE(mBt.send(1020, bytesOf(int32_t{qlm::BT_RESPONSE_GET_HEAD_ADDRESS}) + "\x11\x22\x33\x44\x55\x66"));
        ASSERT_TRUE(mDiag.send(1020, diagPacket(0x0600, std::string("\x14\x26\x3B\x08", 4))));
        ASSERT_TRUE(mDiag.send(1020, diagPacket(0x0582, "\x01")));
    }
    std::optional<int32_t> nextIdToDaemon()
    {
        const auto packet = mDaemon.next();
        if (!packet) {
            return std::nullopt;
        }
        return recordFrom<int32_t>(packet->bytes);
    }

    const std::string kDaemonName = "com.zorv.test.daemon" + std::to_string(::getpid());
    zorv::test::PrivateDbus mBus;
    std::unique_ptr<zorv::test::BusNameOwner> mDaemonName;
    jorn::test::Peer mBt{8};
    jorn::test::Peer mDaemon{12};
    jorn::test::Peer mHmi{40};
    jorn::test::Peer mDiag{59};
    SuiteProcess mProcess;
};

TEST_F(RestartedPeersProcessTest, AServiceThatStartsAsksForItsScreenAndStartsItsEngineOnTheAnswer)
{
    const auto asked = mHmi.next();
    ASSERT_TRUE(asked.has_value()) << mProcess.service().output();
    EXPECT_EQ(recordFrom<int32_t>(asked->bytes), qlm::E_SCREEN_REQUEST);
    // The projection service answers as it does when the HMI has given HiCar a screen: the
    // speech controller's notice, then the display record.
    coded();
    ASSERT_TRUE(mHmi.send(1020, bytesOf(int32_t{qlm::E_SPEECH_CONTROLLER_AVAILABLE})));
    ASSERT_TRUE(mHmi.send(1020, resolutionPacket(1280, 720)));
    EXPECT_EQ(nextIdToDaemon(), qlm::PONTILO_HMI_READY);
    EXPECT_TRUE(zorv::test::waitFor([] { return callsOf("hiCarEngineInit(") == 1; }));
}

TEST_F(RestartedPeersProcessTest, ADaemonThatComesBackHearsTheServiceReadyAndGetsTheRunningSessionAtOnce)
{
    coded();
    ASSERT_TRUE(mHmi.send(1020, bytesOf(int32_t{qlm::E_SPEECH_CONTROLLER_AVAILABLE})));
    ASSERT_TRUE(mHmi.send(1020, resolutionPacket(1280, 720)));
    ASSERT_EQ(nextIdToDaemon(), qlm::PONTILO_HMI_READY);
    engine("trusted SER-7 Phone-seven");
    ASSERT_TRUE(mDaemon.send(1020, bytesOf(connectRequest("D077", "SER-7"))));
    ASSERT_TRUE(zorv::test::waitFor([] { return callsOf("hiCarEngineStartConnection(SER-7)") == 1; }));
    engine("fire completion connect 3");
    engine("fire completion connect 4");
    engine("fire event ip 192.168.1.1 5555");
    engine("fire completion projection 0");
    ASSERT_EQ(nextIdToDaemon(), qlm::PONTILO_CONNECT);
    while (mDaemon.next(std::chrono::milliseconds(200))) {
    }

    // The daemon ends and starts again while the phone's session goes on.
    ASSERT_TRUE(mProcess.service().waitForLine("owned by")) << "the service watches the daemon's name";
    mDaemonName.reset();
    mDaemonName = std::make_unique<zorv::test::BusNameOwner>(kDaemonName);
    EXPECT_EQ(nextIdToDaemon(), qlm::PONTILO_HMI_READY) << mProcess.service().output();
    EXPECT_TRUE(mProcess.service().waitForLine("[QLM] the daemon started again: ready told again"));
    // Its connect of the phone is answered by the running session, which the engine keeps.
    ASSERT_TRUE(mDaemon.send(1020, bytesOf(connectRequest("D078", "SER-7"))));
    const auto connect = mDaemon.next();
    ASSERT_TRUE(connect.has_value()) << mProcess.service().output();
    const auto answer = recordFrom<qlm::PontiloConnectPacket>(connect->bytes);
    EXPECT_EQ(answer.id, qlm::PONTILO_CONNECT);
    EXPECT_STREQ(answer.deviceId, "D078");
    EXPECT_EQ(answer.result, 0);
    EXPECT_STREQ(answer.name, "Phone-seven");
    EXPECT_EQ(callsOf("hiCarEngineStartConnection("), 1u);
}

} // namespace
