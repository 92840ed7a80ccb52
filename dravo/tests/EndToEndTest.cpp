#include "dravo/tests/PeerPackets.h"
#include "dravo/tests/SuiteProcess.h"
#include "dravo/tests/audio/AudioManagementDouble.h"
#include "libmesquite/include/BtWifiPackets.h"
#include "libmesquite/include/ServiceTypes.h"
#include "libmesquite/include/TechnologyPackets.h"
#include "platform/jorn/testing/JornPeer.h"
#include "testsupport/TempDir.h"
#include "testsupport/WaitFor.h"

#include <dirent.h>

#include <cstring>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace {

using dravo::test::diagPacket;
using dravo::test::resolutionPacket;
using dravo::test::SuiteProcess;

// dravo on the real engine and the HiCar SDK stand-in, the engine's USB link on a scripted bus:
// the phone is played through the stand-in's control socket, its USB side through the bus's,
// the audio management by its double here, and dravo's peers here. One process serves the whole
// road.
class EndToEndTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        sData = new zorv::test::TempDir();
        sAudio = new dravo::test::AudioManagementDouble();
        sProcess.start(DRAVO_PROGRAM, {"HICARSDK_PHONE_SOCKET=" + phoneSocket(), "HICAR_USB_SOCKET=" + usbSocket(),
                                       "HICAR_DATA_DIR=" + sData->path() + "/", "HICAR_SYS_ROOT=" + sData->path() + "/",
                                       "HICARSDK_DEVICE_PLUGIN=" HICAR_DEVICE_PLUGIN,
                                       "BRAX_SERVICE_MAP=" + sAudio->serviceMapEntry(),
                                       "DRAVO_COVERART_DIR=" + coverArtDir()});
    }
    static void TearDownTestSuite()
    {
        sProcess.stop();
        delete sAudio;
        delete sData;
    }

    static std::string coverArtDir() { return sData->path() + "/tolvane/"; }

    // The head unit's start, once per process: its address, HiCar coded on, the speech
    // controller and the screen; the engine runs and reports the head unit's address on the
    // phone's link.
    static void startHeadUnit(jorn::test::Peer& daemon, jorn::test::Peer& hmi)
    {
        static bool started = false;
        if (started) {
            return;
        }
        started = true;
        jorn::test::Peer bt{8};
        jorn::test::Peer network{26};
        jorn::test::Peer diag{59};
        ASSERT_TRUE(bt.send(1020, bytesOf(int32_t{qlm::BT_RESPONSE_GET_HEAD_ADDRESS}) + "\x11\x22\x33\x44\x55\x66"));
        ASSERT_TRUE(diag.send(1020, diagPacket(0x0582, "\x01")));
        ASSERT_TRUE(hmi.send(1020, bytesOf(int32_t{qlm::E_SPEECH_CONTROLLER_AVAILABLE})));
        ASSERT_TRUE(hmi.send(1020, resolutionPacket(1280, 720)));
        EXPECT_EQ(nextId(daemon), qlm::PONTILO_HMI_READY);
        const auto firewall = network.next();
        ASSERT_TRUE(firewall.has_value());
        EXPECT_EQ(firewall->bytes, std::string("\xF3\x01\x00\x05wwan0\x00\x00\x00\x00\x00\xC0\xA8\x01\x01", 18));
        EXPECT_EQ(SuiteProcess::versionBlock(), "1.0.0.302");  // no SDK version outside a connection
    }

    // A phone on USB (plugged in once per process), the daemon's request, the phone's side of
    // the session, up to the daemon's answers.
    static void connectPhone(jorn::test::Peer& daemon, jorn::test::Peer& hmi, const char* deviceId)
    {
        static bool attached = false;
        if (!attached) {
            attached = true;
            command(usbSocket(), "usb attach 12d1 107e SER-E2E");
        }
        // The phone waits on USB (after an earlier session, once that has ended).
        ASSERT_TRUE(zorv::test::waitFor([] {
            const std::string output = sProcess.service().output();
            const std::size_t last = output.rfind(" ( 0:unk, 1,2:disconnected");
            return last != std::string::npos && last > 0 && output[last - 1] == '2';
        }));
        command(phoneSocket(), "trusted P1 Mate AA:BB:CC:DD:EE:FF 1");
        qlm::PontiloConnectRequestPacket request{};
        request.id = qlm::eSERVICE_REQUEST_PONTILO_CONNECT;
        std::strcpy(request.deviceId, deviceId);
        request.serviceType = qlm::ePONTILO_TECH_HICAR_WIRED;
        std::strcpy(request.interfaceName, "usb0");
        std::strcpy(request.usbSerial, "SER-E2E");
        const std::size_t connecting = sProcess.service().countLines("[HC] state:3 ( 0:unk");
        const std::size_t connected = sProcess.service().countLines("[HC] state:4 ( 0:unk");
        ASSERT_TRUE(daemon.send(1020, bytesOf(request)));
        ASSERT_TRUE(sProcess.service().waitForLine("[QLM] usb serial:SER-E2E"));
        ASSERT_TRUE(zorv::test::waitFor(
            [&] { return sProcess.service().countLines("[HC] state:3 ( 0:unk") > connecting; }));
        command(phoneSocket(), "device 101");
        ASSERT_TRUE(zorv::test::waitFor(
            [&] { return sProcess.service().countLines("[HC] state:4 ( 0:unk") > connected; }));
        std::string stream;
        EXPECT_EQ(nextId(hmi, &stream), qlm::E_RESOLUTION);
        EXPECT_EQ(recordFrom<vyn::stResolution>(stream.substr(4)).codecWidthInPx, 1280);

        command(phoneSocket(), "service 203");
        std::string connect;
        EXPECT_EQ(nextId(daemon, &connect), qlm::PONTILO_CONNECT);
        const auto answer = recordFrom<qlm::PontiloConnectPacket>(connect);
        EXPECT_STREQ(answer.deviceId, deviceId);
        EXPECT_STREQ(answer.name, "Mate");
        EXPECT_EQ(answer.result, 0);
        for (int32_t id : {qlm::PONTILO_BT_CONNECT, qlm::PONTILO_BT_DISABLE}) {
            std::string bytes;
            EXPECT_EQ(nextId(daemon, &bytes), id);
            const auto bt = recordFrom<qlm::PontiloBtAddressPacket>(bytes);
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(bt.address), 6), "\xAA\xBB\xCC\xDD\xEE\xFF");
        }
    }

    static std::string phoneSocket() { return SuiteProcess::socketName("dravo-phone"); }
    static std::string usbSocket() { return SuiteProcess::socketName("dravo-usb"); }
    static void command(const std::string& socket, const std::string& line)
    {
        EXPECT_EQ(SuiteProcess::control(socket, line), "ok\n");
    }
    static int32_t nextId(jorn::test::Peer& peer, std::string* bytes = nullptr)
    {
        const auto packet = peer.next();
        EXPECT_TRUE(packet.has_value());
        if (bytes != nullptr && packet) {
            *bytes = packet->bytes;
        }
        return packet ? recordFrom<int32_t>(packet->bytes) : -1;
    }

    static zorv::test::TempDir* sData;
    static dravo::test::AudioManagementDouble* sAudio;
    static SuiteProcess sProcess;
};

zorv::test::TempDir* EndToEndTest::sData = nullptr;
dravo::test::AudioManagementDouble* EndToEndTest::sAudio = nullptr;
SuiteProcess EndToEndTest::sProcess;

TEST_F(EndToEndTest, PhoneConnectsThroughTheEngineAndTheDaemonHearsItInOrder)
{
    jorn::test::Peer daemon{12};
    jorn::test::Peer hmi{40};
    startHeadUnit(daemon, hmi);
    connectPhone(daemon, hmi, "D100");
    // The next projection start gives the screen to the phone.
    command(phoneSocket(), "service 203");
    std::string owner;
    EXPECT_EQ(nextId(hmi, &owner), qlm::E_SCREEN_OWNER);
    EXPECT_EQ(owner, bytesOf(int32_t{qlm::E_SCREEN_OWNER}) + '\x02');
    std::string video;
    EXPECT_EQ(nextId(hmi, &video), qlm::E_VIDEO_AVAILABLE);
    EXPECT_EQ(video, bytesOf(int32_t{qlm::E_VIDEO_AVAILABLE}) + '\x01');

    // The phone ends the session; the daemon hears who ended it.
    command(phoneSocket(), "device 106");
    std::string end;
    EXPECT_EQ(nextId(daemon, &end), qlm::PONTILO_DISCONNECT);
    EXPECT_STREQ(recordFrom<qlm::PontiloDisconnectPacket>(end).deviceId, "D100");
}

TEST_F(EndToEndTest, CallsMediaAndPermissionsOfThePhoneReachTheirPeers)
{
    jorn::test::Peer daemon{12};
    jorn::test::Peer hmi{40};
    jorn::test::Peer power{63};
    startHeadUnit(daemon, hmi);
    connectPhone(daemon, hmi, "D101");
    // What the projection service hears, up to a packet of the id.
    const auto untilId = [&](int32_t id) {
        for (;;) {
            std::string bytes;
            const int32_t next = nextId(hmi, &bytes);
            if (next == id || next < 0) {
                return bytes;
            }
        }
    };

    // The phone rings: the projection service hears the call, the power manager that it runs.
    command(phoneSocket(), "data 504 {\"callState\":1}");
    const std::string call = untilId(qlm::E_CALLS);
    ASSERT_EQ(call.size(), 324U);
    EXPECT_EQ(recordFrom<vyn::stCalls>(call.substr(4)).callState, 2);
    const auto notice = power.next();
    ASSERT_TRUE(notice.has_value());
    EXPECT_EQ(notice->bytes, std::string("\x01\x91\x9C\xAB\x01", 5));
    command(phoneSocket(), "data 504 {\"callState\":0}");
    EXPECT_EQ(recordFrom<vyn::stCalls>(untilId(qlm::E_CALLS).substr(4)).callState, 0);

    // A song with its album art: one file, named in the now-playing record.
    std::string icon;
    for (int i = 0; i < 40; ++i) {
        icon += (i == 0 ? "" : ",") + std::to_string(i * 5);
    }
    command(phoneSocket(),
            "data 515 {\"MediaData\":{\"Name\":\"Song\",\"Artist\":\"Band\",\"Status\":3,\"TotalTime\":180,"
            "\"AlbumArtIcon\":[" + icon + "]}}");
    const auto meta = recordFrom<vyn::stPlaybackMetaInfo>(untilId(qlm::E_PLAYBACK_META_INFO).substr(4));
    EXPECT_STREQ(meta.title, "Song");
    std::vector<std::string> files;
    if (DIR* folder = ::opendir(coverArtDir().c_str())) {
        while (const dirent* entry = ::readdir(folder)) {
            if (entry->d_name[0] != '.') {
                files.push_back(entry->d_name);
            }
        }
        ::closedir(folder);
    }
    ASSERT_EQ(files.size(), 1U);
    EXPECT_EQ(std::string(meta.cover), "http://[::1]:49252/cdn/images/" + files[0]);

    // The user withdraws HiCar's microphone during the session: the connection ends.
    std::string permission("\x01\x01\x00\x00", 4);
    permission += bytesOf(int32_t{2}) + std::string("\x03\x00\x01\x03\x01\x00", 6);
    ASSERT_TRUE(hmi.send(1020, bytesOf(int32_t{qlm::E_PERMISSIONMANAGER_UPDATE}) + permission));
    std::string end;
    EXPECT_EQ(nextId(daemon, &end), qlm::PONTILO_DISCONNECT);
    EXPECT_STREQ(recordFrom<qlm::PontiloDisconnectPacket>(end).deviceId, "D101");
}

} // namespace
