// dravo on the engine double with its three head-unit services (audio management, day/night,
// display speed), or the registry that tells where they are, taking connections and never
// answering: the packets of every peer are handled while those requests wait for their time-out.
#include "common/VynPackets.h"
#include "libmesquite/include/ServiceTypes.h"
#include "libmesquite/include/TechnologyPackets.h"
#include "dravo/tests/PeerPackets.h"
#include "dravo/tests/SuiteProcess.h"
#include "platform/jorn/testing/JornPeer.h"
#include "testsupport/LogMatchers.h"
#include "testsupport/PacketBytes.h"
#include "testsupport/SilentService.h"
#include "testsupport/WaitFor.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

using dravo::test::diagPacket;
using dravo::test::resolutionPacket;
using zorv::test::SilentService;
using dravo::test::SuiteProcess;

constexpr const char* kWebSocketUpgrade = "GET / HTTP/1.1";
constexpr const char* kMediaConnectionPost = "POST /audiomanagement/connections/646fda12-f747-5a7c-afc1-d917b9710105";

// The peers of the process: the Bluetooth application, the daemon, the projection service and
// the diagnosis gateway, with the steps that bring the engine up.
struct HeadUnitPeers {
    // The head unit's address and the coding that enables HiCar.
    void tellAddressAndCoding()
    {
        ASSERT_TRUE(bt.send(1020, bytesOf(int32_t{qlm::BT_RESPONSE_GET_HEAD_ADDRESS}) + "\x11\x22\x33\x44\x55\x66"));
        ASSERT_TRUE(diag.send(1020, diagPacket(0x0600, std::string("\x14\x26\x3B\x08", 4))));
        ASSERT_TRUE(diag.send(1020, diagPacket(0x0582, "\x01")));
    }
    // The speech controller and a new screen size: the daemon hears that the HMI is ready.
    void expectReadyAfterTheSpeechController()
    {
        ASSERT_TRUE(hmi.send(1020, bytesOf(int32_t{qlm::E_SPEECH_CONTROLLER_AVAILABLE})));
        ASSERT_TRUE(hmi.send(1020, resolutionPacket(1280, 720)));
        const auto ready = daemon.next(zorv::test::kEventLimit);
        ASSERT_TRUE(ready.has_value());
        EXPECT_EQ(recordFrom<int32_t>(ready->bytes), qlm::PONTILO_HMI_READY);
    }

    jorn::test::Peer bt{8};
    jorn::test::Peer daemon{12};
    jorn::test::Peer hmi{40};
    jorn::test::Peer diag{59};
};

class SilentServiceProcessTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        sAudio = new SilentService();
        sDayNight = new SilentService();
        sDisplaySpeed = new SilentService();
        sProcess.start(DRAVO_PROGRAM, {"DRAVO_ENGINE_DOUBLE_SOCKET=" + engineSocket(),
                                       "BRAX_SERVICE_MAP=" + sAudio->serviceMapEntry("audiomanagement") + "," +
                                           sDayNight->serviceMapEntry("hmiintegration") + "," +
                                           sDisplaySpeed->serviceMapEntry("DisplaySpeed")});
    }
    static void TearDownTestSuite()
    {
        sProcess.stop();
        delete sAudio;
        delete sDayNight;
        delete sDisplaySpeed;
    }
    static std::string engineSocket() { return SuiteProcess::socketName("dravo-silent-engine"); }
    static std::string engine(const std::string& line) { return SuiteProcess::control(engineSocket(), line); }
    static ::testing::AssertionResult engineCalled(const std::string& call)
    {
        const std::string calls = engine("calls");
        return ::testing::AssertionResult(calls.find(call) != std::string::npos) << "the engine's calls: " << calls;
    }

    static SilentService* sAudio;
    static SilentService* sDayNight;
    static SilentService* sDisplaySpeed;
    static SuiteProcess sProcess;
};

SilentService* SilentServiceProcessTest::sAudio = nullptr;
SilentService* SilentServiceProcessTest::sDayNight = nullptr;
SilentService* SilentServiceProcessTest::sDisplaySpeed = nullptr;
SuiteProcess SilentServiceProcessTest::sProcess;

// A request the service never answers ends only at its time-out, when the client closes the
// connection: every answer below comes while the connection that carried the request is open,
// so none of them waited for that time-out.
TEST_F(SilentServiceProcessTest, PeersAreAnsweredWhileTheServicesHoldTheirRequests)
{
    HeadUnitPeers peers;
    jorn::test::Peer& hmi = peers.hmi;

    // The projection service's first packet makes the service clients; the day/night client
    // subscribes at once.
    ASSERT_TRUE(hmi.send(1020, resolutionPacket(2240, 1260)));
    ASSERT_NO_FATAL_FAILURE(peers.tellAddressAndCoding());
    ASSERT_TRUE(zorv::test::eventually([] { return engineCalled("hiCarEngineInit("); }));
    ASSERT_NO_FATAL_FAILURE(peers.expectReadyAfterTheSpeechController());
    ASSERT_TRUE(zorv::test::eventuallyMatches([] { return sDayNight->connectionsBeginning(kWebSocketUpgrade).came; },
                                              ::testing::Ge(1)));
    EXPECT_EQ(sDayNight->connectionsBeginning(kWebSocketUpgrade).closed, 0u);

    // The phone asks for the media focus and the projection service grants it: the media
    // connection's start goes to the audio management, which holds it.
    engine("fire event focus media-1 3 1");
    const auto request = hmi.next(zorv::test::kEventLimit);
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(request->bytes, bytesOf(int32_t{qlm::E_MEDIAAUDIOSTARTREQUEST}) + '\x01');
    ASSERT_TRUE(hmi.send(1020, bytesOf(int32_t{qlm::E_MEDIAAUDIOSTARTREQUEST}) + '\x02'));
    ASSERT_TRUE(zorv::test::eventuallyMatches([] { return sAudio->connectionsBeginning(kMediaConnectionPost).came; },
                                              ::testing::Eq(1)));

    // The daemon's and the projection service's next packets are handled meanwhile.
    engine("clear");
    qlm::PontiloConnectRequestPacket connect{};
    connect.id = qlm::eSERVICE_REQUEST_PONTILO_CONNECT;
    std::strcpy(connect.deviceId, "D077");
    connect.serviceType = qlm::ePONTILO_TECH_HICAR_WIRED;
    std::strcpy(connect.usbSerial, "SER-7");
    ASSERT_TRUE(peers.daemon.send(1020, bytesOf(connect)));
    ASSERT_TRUE(hmi.send(1020, resolutionPacket(1920, 1080)));
    ASSERT_TRUE(zorv::test::eventually([] { return engineCalled("hiCarEngineStartConnection(SER-7)"); }));
    ASSERT_TRUE(zorv::test::eventually([] { return engineCalled("video=1920x1080"); }));
    EXPECT_EQ(sAudio->connectionsBeginning(kMediaConnectionPost).closed, 0u);
}

// The registry takes the look-ups of the three services and never answers.
class SilentRegistryProcessTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        sRegistry = new SilentService();
        sProcess.start(DRAVO_PROGRAM, {"DRAVO_ENGINE_DOUBLE_SOCKET=" + engineSocket(), "BRAX_REGISTRY_HOST=127.0.0.1",
                                       "BRAX_REGISTRY_PORT=" + sRegistry->port()});
    }
    static void TearDownTestSuite()
    {
        sProcess.stop();
        delete sRegistry;
    }
    static std::string engineSocket() { return SuiteProcess::socketName("dravo-silent-registry-engine"); }
    static ::testing::AssertionResult engineCalled(const std::string& call)
    {
        const std::string calls = SuiteProcess::control(engineSocket(), "calls");
        return ::testing::AssertionResult(calls.find(call) != std::string::npos) << "the engine's calls: " << calls;
    }
    static std::size_t lookUpsHeld()
    {
        const SilentService::Seen seen = sRegistry->connectionsBeginning("GET /?name=");
        return seen.came - seen.closed;
    }

    static SilentService* sRegistry;
    static SuiteProcess sProcess;
};

SilentService* SilentRegistryProcessTest::sRegistry = nullptr;
SuiteProcess SilentRegistryProcessTest::sProcess;

// A look-up the registry never answers ends only at the client's time-out: every answer below
// comes while the look-up is still held, so none of them waited for it.
TEST_F(SilentRegistryProcessTest, PeersAreAnsweredWhileTheRegistryHoldsTheLookUps)
{
    HeadUnitPeers peers;

    // The projection service's first packet makes the service clients, which look their
    // services up.
    ASSERT_TRUE(peers.hmi.send(1020, resolutionPacket(2240, 1260)));
    ASSERT_TRUE(zorv::test::eventuallyMatches([] { return lookUpsHeld(); }, ::testing::Ge(1)));
    ASSERT_NO_FATAL_FAILURE(peers.tellAddressAndCoding());
    ASSERT_TRUE(zorv::test::eventually([] { return engineCalled("hiCarEngineInit("); }));
    ASSERT_NO_FATAL_FAILURE(peers.expectReadyAfterTheSpeechController());
    EXPECT_GE(lookUpsHeld(), 1u);
}

} // namespace
