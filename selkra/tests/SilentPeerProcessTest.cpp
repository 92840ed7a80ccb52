// selkra with one of the head unit's services it calls (the phone service, the audio
// management, the registry that tells where the phone service is) taking connections and
// answering late or never: the packets of every other peer are handled while that service holds
// a request.
#include "libmesquite/include/TechnologyPackets.h"
#include "platform/jorn/testing/JornPeer.h"
#include "platform/mediasdk/control/ControlClient.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/PacketBytes.h"
#include "testsupport/SemaphoreSet.h"
#include "testsupport/SilentService.h"
#include "testsupport/LogMatchers.h"
#include "testsupport/WaitFor.h"

#include "selkra/tests/DaemonRecords.h"
#include "selkra/tests/HeadUnitServices.h"
#include "selkra/tests/ServiceStart.h"

#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

using zorv::test::SilentService;

enum class Held { Phone, Audio, Registry };
// Silent: the service never answers (the test ends the held request by closing the listener).
// AnswersLater: it answers once the other peers were checked, as a service that takes seconds.
enum class Answer { Silent, AnswersLater };

struct Case {
    Held held;
    Answer answer;
};

const char* heldName(Held held)
{
    switch (held) {
    case Held::Phone:
        return "Phone";
    case Held::Audio:
        return "AudioManagement";
    case Held::Registry:
        return "Registry";
    }
    return "";
}

std::string httpAnswer(const std::string& body)
{
    // The connection closes after it, so that a next request comes on a connection of its own.
    return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

class CarLifeSilentService : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override { selkra::test::awaitStartedService(mDaemon, mSocket, mService); }

    std::string control(const std::string& line) { return selkra::test::controlLine(mSocket, line); }
    std::future<std::string> controlMeanwhile(const std::string& line)
    {
        return std::async(std::launch::async, [this, line] { return control(line); });
    }
    // The other services are this program's doubles (the phone service's is not needed: it
    // is reached only for the tones, in the cases that hold it).
    std::vector<std::string> environment()
    {
        std::vector<std::string> settings{"PLUMEX_LOG_LEVEL=verbose", "MEDIASDK_CONTROL_SOCKET=" + mSocket,
                                          "SELKRA_WAIT_DIVISOR=100",
                                          "IAP_SEMAPHORE_KEY=" + std::to_string(mLock.key())};
        if (GetParam().held == Held::Phone) {
            selkra::test::audioService();
            settings.push_back("BRAX_SERVICE_MAP=" + mHolder->serviceMapEntry("phone"));
        } else if (GetParam().held == Held::Registry) {
            // The phone service is named in no setting: it is looked up at the registry.
            selkra::test::audioService();
            settings.push_back("BRAX_REGISTRY_HOST=127.0.0.1");
            settings.push_back("BRAX_REGISTRY_PORT=" + mHolder->port());
        } else {
            settings.push_back("SELKRA_AUDIO_HOST=127.0.0.1");
            settings.push_back("SELKRA_AUDIO_PORT=" + mHolder->port());
        }
        return settings;
    }

    std::string mSocket = "selkra-silent-" + std::to_string(::getpid()) + "-" +
                          ::testing::UnitTest::GetInstance()->current_test_info()->name();
    jorn::test::Peer mDaemon{12};
    jorn::test::Peer mBluetooth{8};
    std::unique_ptr<SilentService> mHolder = std::make_unique<SilentService>();
    // The iPhone set-up's lock, of this test alone: cleared before the service starts and removed
    // after it ends (the service keeps the set, as every iAP user does).
    zorv::test::SemaphoreSet mLock{0x5E6};
    zorv::test::ChildProcess mService{SELKRA_PROGRAM, {}, environment()};
};

// A request the service holds ends only at its time-out (10 s), when the client closes the
// connection: every answer below comes while that connection is open, so none of them waited
// for the time-out.
TEST_P(CarLifeSilentService, OtherPeersAreHandledWhileTheServiceHoldsARequest)
{
    const Case c = GetParam();
    ASSERT_TRUE(mDaemon.send(
        1013, bytesOf(qlm::PontiloClUsbDeviceInfoPacket{qlm::eSERVICE_INDICATE_PONTILO_CL_USB_DEVICE_INFO, 1, 5, 2})));
    ASSERT_TRUE(mDaemon.send(1013, bytesOf(daemonConnectRequest("D1", 9))));
    ASSERT_EQ(control("wait CarLife.Connect 1"), "ok");
    ASSERT_EQ(control("wait CarLife.QueryInterface 4"), "ok");

    // The session's begin starts the media connection at the audio management and looks the
    // phone service up; a tone the phone asks for looks the active call up at the phone service.
    std::future<std::string> held;
    std::string heldRequest;
    if (c.held == Held::Audio) {
        held = controlMeanwhile("callback onBeginSession");
        heldRequest = "POST /audiomanagement/connections/";
    } else if (c.held == Held::Registry) {
        held = controlMeanwhile("callback onBeginSession");
        heldRequest = "GET /?name=phone";
    } else {
        ASSERT_EQ(control("callback onBeginSession"), "ok 0");
        EXPECT_EQ(nextRecordFrom<qlm::PontiloConnectPacket>(mDaemon, qlm::PONTILO_CONNECT).result, 0);
        nextRecordFrom<qlm::PontiloBtAddressPacket>(mDaemon, qlm::PONTILO_BT_CONNECT);
        held = controlMeanwhile(R"(callback onBTHFPRequest {"command": 5, "dtmfCode": 49})");
        heldRequest = "GET /phone/calls/";
    }
    ASSERT_TRUE(zorv::test::eventuallyMatches([&] { return mHolder->connectionsBeginning(heldRequest).came; },
                                              ::testing::Eq(1)));

    // The daemon's and the Bluetooth application's packets are handled meanwhile.
    ASSERT_TRUE(mDaemon.send(
        1013, bytesOf(qlm::PontiloClUsbDeviceInfoPacket{qlm::eSERVICE_INDICATE_PONTILO_CL_USB_DEVICE_INFO, 3, 7, 4})));
    EXPECT_TRUE(mService.waitForLine("[CARLIFE] usb bus(3), device(7), port(4)"));
    ASSERT_TRUE(mBluetooth.send(1013, bytesOf(int32_t{2130}) + "Held Car" + std::string(60, '\0')));
    EXPECT_TRUE(mService.waitForLine("[CARLIFE] BT Friendly Name : Held Car"));
    EXPECT_EQ(mHolder->connectionsBeginning(heldRequest).closed, 0u);

    if (c.answer == Answer::AnswersLater) {
        // The late answer is taken.
        mHolder->answerAll(httpAnswer(R"({"data": [{"uri": "/phone/calls/1", "callState": "active"}]})"));
        EXPECT_EQ(held.get(), "ok 0");
        if (c.held == Held::Phone) {
            EXPECT_TRUE(mService.waitForLine("[CARLIFE] call: /phone/calls/1, tone: 1"));
            EXPECT_EQ(mHolder->connectionsBeginning("POST /phone/dtmfTones/").came, 1u);
        }
    } else {
        // The held request fails once the service is gone.
        mHolder.reset();
        EXPECT_EQ(held.get(), "ok 0");
    }
    if (c.held != Held::Phone) {
        EXPECT_EQ(nextRecordFrom<qlm::PontiloConnectPacket>(mDaemon, qlm::PONTILO_CONNECT).result, 0);
        nextRecordFrom<qlm::PontiloBtAddressPacket>(mDaemon, qlm::PONTILO_BT_CONNECT);
    }
    // The session still ends as the phone ends it.
    ASSERT_EQ(control("callback onEndSession"), "ok 0");
    EXPECT_EQ(nextRecordFrom<qlm::PontiloDisconnectPacket>(mDaemon, qlm::PONTILO_DISCONNECT).result, 8);
}

INSTANTIATE_TEST_SUITE_P(HeadUnitServices, CarLifeSilentService,
                         ::testing::Values(Case{Held::Phone, Answer::Silent}, Case{Held::Phone, Answer::AnswersLater},
                                           Case{Held::Audio, Answer::Silent}, Case{Held::Audio, Answer::AnswersLater},
                                           Case{Held::Registry, Answer::Silent}),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(heldName(info.param.held)) +
                                    (info.param.answer == Answer::Silent ? "Silent" : "AnswersLater");
                         });

} // namespace
