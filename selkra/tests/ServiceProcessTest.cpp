// Process tests of the service's start-up and its dispatch of the peers' packets.

#include "libmesquite/include/TechnologyPackets.h"
#include "platform/jorn/testing/JornPeer.h"
#include "platform/shm/SsmInterface.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/PacketMutator.h"
#include "testsupport/LogMatchers.h"
#include "testsupport/WaitFor.h"

#include "testsupport/PacketBytes.h"

#include <array>
#include <cstring>
#include <map>
#include <memory>
#include "selkra/tests/HeadUnitServices.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// selkra as a process in this test process's IPC namespace, the daemon played by a peer on 12.
class CarLifeServiceProcess : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mDaemon.isOpen());
        // The endpoint is open once a packet to it is taken.
        ASSERT_TRUE(zorv::test::waitFor([&] { return mDaemon.send(1013, bytesOf(int32_t{2125})); }));
        ASSERT_TRUE(mService.waitForLine("[CARLIFE] eSERVICE_INDICATE_PONTILO_CONNECTED"));
    }
    jorn::test::Peer mDaemon{12};
    // The audio management and phone service the started service reaches: this program's doubles.
    bool mServices = (selkra::test::audioService(), selkra::test::phoneService(), true);
    zorv::test::ChildProcess mService{SELKRA_PROGRAM, {}, {"PLUMEX_LOG_LEVEL=verbose"}};
};

TEST_F(CarLifeServiceProcess, SecondInstanceExitsWithFailure)
{
    zorv::test::ChildProcess second(SELKRA_PROGRAM);
    const auto status = second.waitForExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(status->exited);
    EXPECT_NE(status->code, 0);
    EXPECT_EQ(second.countLines("[CARLIFE] ERROR: cannot get interface"), 1U);
    EXPECT_TRUE(mService.running());
}

TEST_F(CarLifeServiceProcess, DaemonPacketsAreCheckedAndDispatched)
{
    qlm::PontiloClUsbDeviceInfoPacket usb{qlm::eSERVICE_INDICATE_PONTILO_CL_USB_DEVICE_INFO, 1, 5, 2};
    ASSERT_TRUE(mDaemon.send(1013, bytesOf(usb, sizeof(usb) - 1)));
    EXPECT_TRUE(mService.waitForLine("[CARLIFE] message 3111 of 6 bytes is shorter than its 7 bytes; dropped"));
    ASSERT_TRUE(mDaemon.send(1013, bytesOf(usb)));
    EXPECT_TRUE(mService.waitForLine("[CARLIFE] usb bus(1), device(5), port(2)"));

    qlm::PontiloConnectRequestPacket request{};
    request.id = qlm::eSERVICE_REQUEST_PONTILO_CONNECT;
    strcpy(request.deviceId, "D1");
    request.serviceType = 9;
    strcpy(request.interfaceName, "usb0");
    ASSERT_TRUE(mDaemon.send(1013, bytesOf(request)));
    EXPECT_TRUE(mService.waitForLine(
        "[CARLIFE] eSERVICE_REQUEST_PONTILO_CONNECT> ID(D1), service type(9), interface name(usb0), ip address()"));
    EXPECT_TRUE(mService.waitForLine("[CARLIFE] connecting AOAP"));
}

TEST_F(CarLifeServiceProcess, PacketsGoToTheAdapterOfTheirSender)
{
    jorn::test::Peer stranger{2};
    ASSERT_TRUE(stranger.send(1013, bytesOf(int32_t{1})));
    EXPECT_TRUE(mService.waitForLine("[CARLIFE] Recevied data from PID(2). Not handle !"));
    jorn::test::Peer bluetooth{8};
    ASSERT_TRUE(bluetooth.send(1013, bytesOf(int32_t{1})));
    EXPECT_TRUE(mService.waitForLine("[CARLIFE] received message from BT"));
    EXPECT_TRUE(mService.waitForLine("[CARLIFE] Undefined interfaceid : 1"));
    ASSERT_TRUE(bluetooth.send(1013, bytesOf(int32_t{2130}) + "Zorv Car" + std::string(60, '\0')));
    EXPECT_TRUE(mService.waitForLine("[CARLIFE] BT Friendly Name : Zorv Car"));

    jorn::test::Peer can{57};
    ASSERT_TRUE(can.send(1013, std::string(5, '\0') + std::string("\x00\x05\xF0\x03\x01", 5)));
    EXPECT_TRUE(mService.waitForLine("[CARLIFE] received message from CAN MCU"));
    EXPECT_TRUE(mService.waitForLine("[CARLIFE] DayNight mode: 1"));
    jorn::test::Peer diagnostics{59};
    ASSERT_TRUE(diagnostics.send(1013, std::string("\0\0\0\x06\x00\x2B\x4C\x80", 8)));
    EXPECT_TRUE(mService.waitForLine("[CARLIFE] received message from DIAG MCU"));
    EXPECT_TRUE(mService.waitForLine("[CARLIFE] Manufacturer Brand 2 ModelIdentifier BB114128"));
}

// A flag byte other than 0 or 1 in the projection service's records (speech state 10, speech
// grant 35, client availability 27) reads as set; the service goes on answering its peers.
TEST_F(CarLifeServiceProcess, FlagBytesOtherThanZeroOrOneReadAsSet)
{
    jorn::test::Peer projection{40};
    ASSERT_TRUE(projection.send(1013, bytesOfHex("0a0000004e0000000000000000000000")));
    EXPECT_TRUE(mService.waitForLine("[CARLIFE] E_SPEECH_ACTIVE_STS: active(1), permission(0), type(0)"));
    ASSERT_TRUE(projection.send(1013, bytesOfHex("23000000020000000200000002000000")));
    EXPECT_TRUE(mService.waitForLine("[CARLIFE] E_ASR_GRANT_EVENT: active(1), permission(2), type(2)"));
    ASSERT_TRUE(projection.send(1013, bytesOfHex("1b0000004e00ff02")));
    EXPECT_TRUE(mService.waitForLine(
        "[CARLIFE] E_CLIENT_AVAILABLE_INFO: battery level(1), phone operation(0), signal strength(1), time(1)"));

    qlm::PontiloClUsbDeviceInfoPacket usb{qlm::eSERVICE_INDICATE_PONTILO_CL_USB_DEVICE_INFO, 1, 5, 2};
    ASSERT_TRUE(mDaemon.send(1013, bytesOf(usb)));
    EXPECT_TRUE(mService.waitForLine("[CARLIFE] usb bus(1), device(5), port(2)"));
    EXPECT_TRUE(mService.running());
}

TEST_F(CarLifeServiceProcess, StartUpWritesTheProtocolVersionBlock)
{
    EXPECT_TRUE(mService.waitForLine("[CARLIFE] carlife protocol version: 2.0"));
    ssmInterface ssm;
    char area[65] = {};
    ASSERT_EQ(ssm.read_ssm(ssmID::e_SSM_CARLIFE_VERSION, area), 64);
    EXPECT_STREQ(area, "2.0");
}

// selkra takes 20,000 faulty packets from each of its peers (records of its fuzz corpus with
// random bytes written over them, bits flipped, cut or grown up to 64 KiB) and still answers.
TEST(CarLifeServicePeerSurvival, TakesFaultyPacketsFromEveryPeerAndStillAnswers)
{
    std::map<unsigned short, std::unique_ptr<jorn::test::Peer>> peers;
    for (unsigned short id : {8, 12, 40, 51, 57, 59}) {
        peers[id] = std::make_unique<jorn::test::Peer>(id);
        ASSERT_TRUE(peers[id]->isOpen()) << id;
    }
    jorn::test::Peer probe{2};
    selkra::test::audioService();
    selkra::test::phoneService();
    // Every probe line counts: none may be held back as a repeat.
    zorv::test::ChildProcess service{SELKRA_PROGRAM, {}, {"PLUMEX_LOG_LEVEL=info", "PLUMEX_LOG_REPEATS=0"}};
    ASSERT_TRUE(zorv::test::waitFor([&] { return peers[12]->send(1013, bytesOf(int32_t{2125})); }));
    ASSERT_TRUE(service.waitForLine("[CARLIFE] eSERVICE_INDICATE_PONTILO_CONNECTED")) << service.output();

    // The endpoint has taken everything sent before the probe once the probe's line is there.
    const std::string probeLine = "[CARLIFE] Recevied data from PID(2). Not handle !";
    const auto catchUp = [&] {
        const std::size_t before = service.countLines(probeLine);
        return probe.send(1013, bytesOf(int32_t{1})) &&
               zorv::test::waitFor([&] { return service.countLines(probeLine) > before; });
    };
    zorv::test::PacketMutator mutator(1013);
    for (auto& [id, peer] : peers) {
        SCOPED_TRACE(id);
        jorn::test::Peer& from = *peer;
        ASSERT_TRUE(zorv::test::sendFaultyPackets(
            mutator, zorv::test::corpusPackets(SELKRA_FUZZ_CORPUS, id), zorv::test::survivalPacketCount(),
            [&](const std::string& bytes) { from.send(1013, bytes); }, catchUp))
            << service.output();
        ASSERT_TRUE(service.running());
    }

    qlm::PontiloClUsbDeviceInfoPacket usb{qlm::eSERVICE_INDICATE_PONTILO_CL_USB_DEVICE_INFO, 1, 5, 2};
    const std::string usbLine = "[CARLIFE] usb bus(1), device(5), port(2)";
    const std::size_t before = service.countLines(usbLine);
    ASSERT_TRUE(peers[12]->send(1013, bytesOf(usb)));
    EXPECT_TRUE(zorv::test::eventuallyMatches([&] { return service.countLines(usbLine); }, ::testing::Gt(before)))
        << service.output();
    EXPECT_TRUE(service.running());
}

} // namespace
