#include "dravo/tests/PeerPackets.h"
#include "dravo/tests/SuiteProcess.h"
#include "dravo/tests/audio/AudioManagementDouble.h"
#include "libmesquite/include/BtWifiPackets.h"
#include "libmesquite/include/ServiceTypes.h"
#include "libmesquite/include/TechnologyPackets.h"
#include "platform/airplay/testing/MediaFiles.h"
#include "platform/jorn/testing/JornPeer.h"
#include "testsupport/FreePort.h"
#include "testsupport/TempDir.h"
#include "testsupport/LogMatchers.h"
#include "testsupport/WaitFor.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace {

using dravo::test::diagPacket;
using dravo::test::resolutionPacket;
using dravo::test::SuiteProcess;

template <typename Bytes>
std::string hexOf(const Bytes& bytes)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (const auto byte : bytes) {
        const auto value = static_cast<unsigned char>(byte);
        text.push_back(kDigits[value >> 4]);
        text.push_back(kDigits[value & 0xf]);
    }
    return text;
}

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
        for (const char* folder : {"sound", "sse", "dump", "res", "run"}) {
            ::mkdir(sData->file(folder).c_str(), 0700);
        }
        // The telephony dataset of the echo canceller.
        std::ofstream(sData->file("sse") + "/RTK52V_HF_CARPLAY_TEL-WB.scd") << "dataset";
        // Every line counts here (the waits read the state lines), so none is held back as a repeat.
        sProcess.start(DRAVO_PROGRAM, {"PLUMEX_LOG_REPEATS=0", "HICARSDK_PHONE_SOCKET=" + phoneSocket(),
                                       "HICAR_USB_SOCKET=" + usbSocket(),
                                       "HICAR_DATA_DIR=" + sData->path() + "/", "HICAR_SYS_ROOT=" + sData->path() + "/",
                                       "HICARSDK_DEVICE_PLUGIN=" HICAR_DEVICE_PLUGIN,
                                       "BRAX_SERVICE_MAP=" + sAudio->serviceMapEntry(),
                                       "DRAVO_COVERART_DIR=" + coverArtDir(),
                                       "MEDIASDK_CONTROL_SOCKET=" + mediaSocket(),
                                       "PLATFORM_SOUND_DIR=" + soundDir(),
                                       "HICAR_DUMP_DIR=" + sData->file("dump") + "/",
                                       "HICAR_RES_DIR=" + sData->file("res") + "/",
                                       "HICAR_VIDEO_RUNTIME_DIR=" + sData->file("run"),
                                       "SSE_DATASET_DIR=" + sData->file("sse"),
                                       "SSE_DATASET_DEFAULT_DIR=" + sData->file("none"),
                                       "SSE_EXT_AMP_MARKER=" + sData->file("noamp"),
                                       "SSE_DEBUG_PORT_BASE=" + std::to_string(zorv::test::freeLoopbackPort())});
        // The process is new (a repeated run starts one for each round): its head unit has not
        // started yet and no phone is plugged into its bus.
        sHeadUnitStarted = false;
        sPhoneAttached = false;
    }
    static void TearDownTestSuite()
    {
        sProcess.stop();
        delete sAudio;
        delete sData;
    }

    static std::string coverArtDir() { return sData->path() + "/tolvane/"; }

    // The head unit's start, once per dravo process: its address, HiCar coded on, the speech
    // controller and the screen; the engine runs and reports the head unit's address on the
    // phone's link.
    static void startHeadUnit(jorn::test::Peer& daemon, jorn::test::Peer& hmi)
    {
        if (sHeadUnitStarted) {
            return;
        }
        sHeadUnitStarted = true;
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

    // A phone on USB (plugged in once per dravo process), the daemon's request, the phone's side
    // of the session, up to the daemon's answers.
    static void connectPhone(jorn::test::Peer& daemon, jorn::test::Peer& hmi, const char* deviceId)
    {
        if (!sPhoneAttached) {
            sPhoneAttached = true;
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
        // The end of the session before may tell the projection service more than once that its
        // video is gone (the projection's stop and the disconnection each do); what comes after
        // that is this session's.
        const std::string videoGone = bytesOf(int32_t{qlm::E_VIDEO_AVAILABLE}) + '\x00';
        std::string stream;
        int32_t first = -1;
        do {
            stream.clear();
            first = nextId(hmi, &stream);
        } while (first >= 0 && stream == videoGone);
        EXPECT_EQ(first, qlm::E_RESOLUTION);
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

    static std::string soundDir() { return sData->file("sound") + "/"; }
    static std::string mediaSocket() { return SuiteProcess::socketName("dravo-media"); }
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
    // The session's end: the daemon hears which phone it was, then the projection service that
    // the phone's video is gone, the last packet the end sends it. Waited for here, so that it
    // never reaches the next case's projection service instead.
    static void expectSessionEnd(jorn::test::Peer& daemon, jorn::test::Peer& hmi, const char* deviceId)
    {
        std::string end;
        EXPECT_EQ(nextId(daemon, &end), qlm::PONTILO_DISCONNECT);
        EXPECT_STREQ(recordFrom<qlm::PontiloDisconnectPacket>(end).deviceId, deviceId);
        const std::string videoGone = bytesOf(int32_t{qlm::E_VIDEO_AVAILABLE}) + '\x00';
        for (;;) {
            const auto packet = hmi.next();
            ASSERT_TRUE(packet.has_value()) << "the projection service never heard that the video is gone";
            if (packet->bytes == videoGone) {
                return;
            }
        }
    }

    static zorv::test::TempDir* sData;
    static dravo::test::AudioManagementDouble* sAudio;
    static SuiteProcess sProcess;
    static bool sHeadUnitStarted;
    static bool sPhoneAttached;
};

zorv::test::TempDir* EndToEndTest::sData = nullptr;
dravo::test::AudioManagementDouble* EndToEndTest::sAudio = nullptr;
SuiteProcess EndToEndTest::sProcess;
bool EndToEndTest::sHeadUnitStarted = false;
bool EndToEndTest::sPhoneAttached = false;

TEST_F(EndToEndTest, PhoneConnectsThroughTheEngineAndTheDaemonHearsItInOrder)
{
    jorn::test::Peer daemon{12};
    jorn::test::Peer hmi{40};
    // A case whose start or connection failed ends there (here and in every case): each of its
    // later waits would wait its whole limit for a session that never came.
    ASSERT_NO_FATAL_FAILURE(startHeadUnit(daemon, hmi));
    ASSERT_NO_FATAL_FAILURE(connectPhone(daemon, hmi, "D100"));
    // The speech controller told again during the session: the block takes the version of the
    // SDK that the engine now knows.
    ASSERT_TRUE(hmi.send(1020, bytesOf(int32_t{qlm::E_SPEECH_CONTROLLER_AVAILABLE})));
    EXPECT_TRUE(
        zorv::test::eventuallyMatches([] { return SuiteProcess::versionBlock(); }, ::testing::Eq("HiCarSDK 1.0.0")))
        << SuiteProcess::versionBlock();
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
    expectSessionEnd(daemon, hmi, "D100");
}

// The phone is pulled and plugged back at once, twenty times: each time the daemon's request
// connects it, whenever the second after each pull ends.
TEST_F(EndToEndTest, APhonePluggedBackAtOnceIsConnectedEveryTime)
{
    jorn::test::Peer daemon{12};
    jorn::test::Peer hmi{40};
    ASSERT_NO_FATAL_FAILURE(startHeadUnit(daemon, hmi));
    ASSERT_NO_FATAL_FAILURE(connectPhone(daemon, hmi, "D200"));
    for (int cycle = 1; cycle <= 20; ++cycle) {
        SCOPED_TRACE("re-plug " + std::to_string(cycle));
        const std::string before = "D" + std::to_string(200 + cycle - 1);
        const std::string next = "D" + std::to_string(200 + cycle);
        command(usbSocket(), "usb detach SER-E2E");
        command(phoneSocket(), "device 106");
        expectSessionEnd(daemon, hmi, before.c_str());
        command(usbSocket(), "usb attach 12d1 107e SER-E2E");
        connectPhone(daemon, hmi, next.c_str());
        if (::testing::Test::HasFatalFailure()) {
            return;
        }
    }
    command(phoneSocket(), "device 106");
    expectSessionEnd(daemon, hmi, "D220");
}

TEST_F(EndToEndTest, CallsMediaAndPermissionsOfThePhoneReachTheirPeers)
{
    jorn::test::Peer daemon{12};
    jorn::test::Peer hmi{40};
    jorn::test::Peer power{63};
    ASSERT_NO_FATAL_FAILURE(startHeadUnit(daemon, hmi));
    ASSERT_NO_FATAL_FAILURE(connectPhone(daemon, hmi, "D101"));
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
    expectSessionEnd(daemon, hmi, "D101");
}

// The phone's media through the real engine, driven from outside: the committed H.264 stream
// frame for frame to the video player, music granted by the head unit to media stream 1, and the
// car's microphone array cleaned to mono for the phone's call.
TEST_F(EndToEndTest, ThePhonesVideoMusicAndMicrophoneTakeTheirPaths)
{
    jorn::test::Peer daemon{12};
    jorn::test::Peer hmi{40};
    ASSERT_NO_FATAL_FAILURE(startHeadUnit(daemon, hmi));
    ASSERT_NO_FATAL_FAILURE(connectPhone(daemon, hmi, "D102"));
    const auto untilId = [&](int32_t id) {
        for (;;) {
            std::string bytes;
            const int32_t next = nextId(hmi, &bytes);
            if (next == id || next < 0) {
                return bytes;
            }
        }
    };
    const auto phone = [](const std::string& line) { return SuiteProcess::control(phoneSocket(), line); };
    const auto media = [](const std::string& line) { return SuiteProcess::control(mediaSocket(), line); };

    // Video: the phone starts its projection, each unit goes as one frame.
    command(phoneSocket(), "service 207");
    EXPECT_EQ(untilId(qlm::E_VIDEO_AVAILABLE), bytesOf(int32_t{qlm::E_VIDEO_AVAILABLE}) + '\x01');
    airplay::testing::ScreenStreamFile file;
    ASSERT_TRUE(airplay::testing::readScreenStreamFile(DRAVO_TEST_STREAM, file));
    const std::vector<std::vector<std::uint8_t>> units = airplay::testing::annexBUnits(file);
    for (std::size_t i = 0; i < units.size(); ++i) {
        command(phoneSocket(), "video-hex " + std::to_string(i) + " " + hexOf(units[i]));
    }
    const std::string decoded = "ok units=" + std::to_string(units.size()) + " ";
    ASSERT_TRUE(zorv::test::eventuallyMatches([&] { return media("video").rfind(decoded, 0); }, ::testing::Eq(0)))
        << media("video");
    EXPECT_NE(media("video").find(" refused=0 size=1280x720"), std::string::npos) << media("video");

    // Music: the phone asks for the focus, the projection service grants it, the audio
    // management opens the media connection; the frames reach media stream 1 as they were.
    EXPECT_EQ(phone("audio-focus 1 1"), "ok 0\n");
    EXPECT_EQ(untilId(qlm::E_MEDIAAUDIOSTARTREQUEST), bytesOf(int32_t{qlm::E_MEDIAAUDIOSTARTREQUEST}) + '\x01');
    ASSERT_TRUE(hmi.send(1020, bytesOf(int32_t{qlm::E_MEDIAAUDIOSTARTREQUEST}) + '\x02'));
    ASSERT_TRUE(sAudio->log.waitFor({"POST /audiomanagement/connections/646fda12-f747-5a7c-afc1-d917b9710105",
                                     "\"status\":\"started\""}));
    sAudio->setConnectionStatus("646fda12-f747-5a7c-afc1-d917b9710105", "started");
    // The engine has the focus answer (the speaker of stream 261) and the car's audio source.
    ASSERT_TRUE(sProcess.service().waitForLine("[ADDEBUG] enableAudioSpeaker = 261"));
    ASSERT_TRUE(sProcess.service().waitForLine("last audiosource is HiCar"));
    std::string music;
    for (int i = 0; i < 8; ++i) {
        std::string frame;
        for (int sample : {i, -i, i * 3, -i * 3}) {
            frame.push_back(static_cast<char>(sample & 0xff));
            frame.push_back(static_cast<char>((sample >> 8) & 0xff));
        }
        music += frame;
        EXPECT_EQ(phone("audio-frame 1 8 1 " + std::to_string(i) + " " + hexOf(frame)), "ok 0\n");
    }
    const std::string musicHex = hexOf(std::vector<std::uint8_t>(music.begin(), music.end()));
    ASSERT_TRUE(zorv::test::eventuallyMatches(
        [&] { return media("audio 1 0 " + std::to_string(music.size())).find(" data=" + musicHex); },
        ::testing::Ne(std::string::npos)))
        << media("audio 1 0 " + std::to_string(music.size()));
    EXPECT_NE(media("audio 1").find("device=default?app_id=261 rate=48000 channels=2"), std::string::npos)
        << media("audio 1");

    // The microphone: the phone opens its call record, the head unit opens the phone's
    // microphone connection; the record carries the array's first microphone, cleaned to mono.
    constexpr std::int16_t kArray[8] = {1100, 1200, 1300, 1400, 1500, 1600, 1700, 1800};
    {
        std::ofstream capture(soundDir() + "capture-268.raw", std::ios::binary);
        for (int frame = 0; frame < 12000; ++frame) {
            for (std::int16_t value : kArray) {
                capture.put(static_cast<char>(value & 0xff)).put(static_cast<char>((value >> 8) & 0xff));
            }
        }
    }
    EXPECT_EQ(phone("mic-open 3 9 sampleRate=24000 channel=16 format=1 codec=0"), "ok 0\n");
    ASSERT_TRUE(sAudio->log.waitFor({"POST /audiomanagement/connections/646fda12-f747-5a7c-afc1-d917b971010c",
                                     "\"status\":\"started\""}));
    sAudio->setConnectionStatus("646fda12-f747-5a7c-afc1-d917b971010c", "started");
    std::string pulled;
    ASSERT_TRUE(zorv::test::waitFor([&] {
        const std::string answer = phone("mic-read 3 4096");
        const std::size_t data = answer.find(' ', 3);
        if (answer.rfind("ok 0", 0) == 0 && data != std::string::npos) {
            pulled += answer.substr(data + 1, answer.size() - data - 2);
        }
        return pulled.size() >= 2 * 12000;
    }));
    EXPECT_EQ(phone("mic-close 3"), "ok 0\n");
    // 1100 is 0x044c, little-endian "4c04"; silence before the canceller's delay line fills.
    std::size_t signal = 0;
    for (std::size_t at = 0; at + 4 <= pulled.size(); at += 4) {
        const std::string sample = pulled.substr(at, 4);
        ASSERT_TRUE(sample == "0000" || sample == "4c04") << sample << " at " << at / 4;
        signal += sample == "4c04" ? 1 : 0;
    }
    EXPECT_GT(signal, pulled.size() / 8);

    // The session ends: the decoder puts out what it holds, a picture for every unit.
    command(phoneSocket(), "device 106");
    expectSessionEnd(daemon, hmi, "D102");
    EXPECT_TRUE(zorv::test::eventuallyMatches(
        [&] { return media("video").find(" frames=" + std::to_string(units.size()) + " "); },
        ::testing::Ne(std::string::npos)))
        << media("video");
}

} // namespace
