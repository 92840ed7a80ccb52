// The media parts' operations for diagnosis and tear-down that the session paths do not call:
// the video player's release, the media SDK's log level, log file check, option loading, dump
// folder and log formatting, the echo canceller's debug link and the run state's voice state.
#include "morvin/impl/SystemRunState.h"
#include "morvin/impl/media/HiCarAudioImpl.h"
#include "morvin/impl/media/HiCarCinemoPlayer.h"
#include "morvin/impl/media/HiCarVideoPlayer.h"
#include "morvin/impl/media/ecnr/HiCarNuanceECNR.h"
#include "morvin/tests/media/MediaRig.h"
#include "platform/mediasdk/StandIn.h"
#include "platform/plumex/LogCapture.h"
#include "platform/plumex/TraceLevels.h"
#include "testsupport/FreePort.h"
#include "testsupport/IsolatedCases.h"
#include "testsupport/TempDir.h"
#include "testsupport/WaitFor.h"
#include "testsupport/LogMatchers.h"
#include "testsupport/ScopedSetting.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace morvin::test {
namespace {

using mediasdk::StandIn;

std::vector<std::string> callsOf(const std::string& name)
{
    std::vector<std::string> args;
    for (const mediasdk::Call& call : StandIn::instance().calls()) {
        if (call.name == name) {
            args.push_back(call.args);
        }
    }
    return args;
}

class MediaOperations : public ::testing::Test {
protected:
    void SetUp() override
    {
        MediaFolders::get();
        StandIn::instance().reset();
    }
    void TearDown() override { StandIn::instance().reset(); }
    zorv::test::TempDir mDir;
};

TEST_F(MediaOperations, ReleasingTheVideoPlayerDropsItsQueueAndTheFormat)
{
    HiCarVideoPlayer player;
    projection handle;
    handle.isSetVideoFormat = true;
    ASSERT_EQ(player.ConfigFinished(&handle), 0);
    ASSERT_EQ(player.EngineVideoStart(), 0);
    for (int i = 0; i < 3; ++i) {
        auto frame = std::make_unique<std::uint8_t[]>(5);
        EXPECT_EQ(player.addVideoBufferToQueue(std::move(frame), 5, i), 0);
    }
    EXPECT_EQ(player.queuedFrames(), 3u);  // no live projection: the frames wait
    EXPECT_EQ(player.ReleaseVideo(), 0);
    EXPECT_EQ(player.queuedFrames(), 0u);
    EXPECT_FALSE(handle.isSetVideoFormat);
    EXPECT_EQ(player.ReleaseVideo(), 0);  // a second release finds nothing to do
}

TEST_F(MediaOperations, TheSdksLogGoesWhereItsLevelIsSent)
{
    HiCarCinemoPlayer player;
    plumex::LogCapture log;
    EXPECT_EQ(player.SetlogLevel(6, 3, "hicar"), CinemoErrorNullPointer);  // no configuration yet
    EXPECT_THAT(log, zorv::test::Logged("SetLog() ERR:"));
    ASSERT_EQ(player.CreateConfig(), 0);
    EXPECT_EQ(player.SetlogLevel(6, 3, "hicar"), 0);
    EXPECT_EQ(player.SetlogLevel(1, 7, "unchanged"), 0);
    EXPECT_EQ(callsOf("Config.SetLog"), std::vector<std::string>{"level=3 target=6 file=hicar"});
    StandIn::instance().failCall("Config.SetLog", CinemoErrorInvalidArgument);
    EXPECT_EQ(player.SetlogLevel(6, 2, "hicar"), CinemoErrorInvalidArgument);
}

TEST_F(MediaOperations, TheVerboseLogIsAskedForByItsFile)
{
    const std::string file = mDir.file("cinemo_log_level.conf");
    const zorv::test::ScopedSetting levelFile("HICAR_CINEMO_LOG_LEVEL_FILE", file.c_str());
    HiCarCinemoPlayer player;
    EXPECT_FALSE(player.checkDebugLevel());  // no file
    const std::pair<const char*, bool> rows[] = {
        {"VERBOSE", true}, {"VERBOSE\n", true}, {"VERBOSELY", true}, {"VERBOS", false}, {"DEBUG", false}, {"", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.first);
        std::ofstream(file, std::ios::binary | std::ios::trunc) << row.first;
        EXPECT_EQ(player.checkDebugLevel(), row.second);
    }
}

TEST_F(MediaOperations, OptionsComeFromTheSdksDefaultOptionFolder)
{
    const zorv::test::ScopedSetting pluginDir("HICAR_CINEMO_PLUGIN_DIR", "/opt/cinemo");
    const zorv::test::ScopedSetting dumpFolder("HICAR_CINEMO_DUMP_FOLDER", "/var/dumps");
    HiCarCinemoPlayer player;
    EXPECT_EQ(player.SetCinemoDumpLogPath(), 0);  // no configuration: nothing to point
    ASSERT_EQ(player.CreateConfig(), 0);
    EXPECT_EQ(player.loadOption(), 0);
    EXPECT_EQ(callsOf("Config.GetDefaultFolders"), std::vector<std::string>{"/opt/cinemo"});
    EXPECT_EQ(callsOf("Config.LoadOptions"), std::vector<std::string>{"/opt/cinemo/options"});
    EXPECT_EQ(player.SetCinemoDumpLogPath(), 0);
    EXPECT_EQ(callsOf("Config.SetOption"), std::vector<std::string>{"file.dump_folder=/var/dumps"});

    plumex::LogCapture log;
    StandIn::instance().failCall("Config.LoadOptions", CinemoErrorNotFound);
    EXPECT_EQ(player.loadOption(), CinemoErrorNotFound);
    EXPECT_THAT(log, zorv::test::Logged("LoadOptions() ERR:"));
    StandIn::instance().failCall("Config.GetDefaultFolders", CinemoErrorInvalidArgument);
    EXPECT_EQ(player.loadOption(), CinemoErrorInvalidArgument);
    EXPECT_THAT(log, zorv::test::Logged("GetDefaultFolders() ERR:"));
    EXPECT_EQ(callsOf("Config.LoadOptions").size(), 2u);  // none after the failed folders
    StandIn::instance().failCall("Config.SetOption", CinemoErrorInvalidArgument);
    EXPECT_EQ(player.SetCinemoDumpLogPath(), CinemoErrorInvalidArgument);
    EXPECT_THAT(log, zorv::test::Logged("SetOption() ERR:"));
}

TEST_F(MediaOperations, TheSdksLogItemsBecomeOneLineEach)
{
    struct Row {
        CinemoLogItem item;
        const char* line;
        int level;
    };
    const Row rows[] = {
        {{2, 0, 0, 0, 7, "player", "video", "a.c", 1, "opened"}, "[CinemoLog] L2 T0007 player opened", plumex::kTraceDebug},
        {{-3, 0, 0, 0, 12345, nullptr, "video", nullptr, 0, "frame"}, "[CinemoLog] V3 T12345 video frame",
         plumex::kTraceDebug},
        {{4, 0, 0, 0, 1, nullptr, nullptr, nullptr, 0, nullptr}, "[CinemoLog] L4 T0001  ", plumex::kTraceError},
        {{5, 0, 0, 0, 2, "x", nullptr, nullptr, 0, "fatal"}, "[CinemoLog] L5 T0002 x fatal", plumex::kTraceError},
        // The SDK may hand any level, the lowest too: its magnitude has no 32-bit negation.
        {{INT32_MIN, 0, 0, 0, 9, "p", nullptr, nullptr, 0, "low"}, "[CinemoLog] V2147483648 T0009 p low",
         plumex::kTraceDebug},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        char buffer[HiCarCinemoPlayer::kLogLineSize];
        HiCarCinemoPlayer::CinemoLogFormat(buffer, sizeof buffer, row.item);
        EXPECT_STREQ(buffer, row.line);
        plumex::LogCapture log;
        HiCarCinemoPlayer::SetLogCallback(nullptr, row.item);
        EXPECT_EQ(log.levelOf(row.line), row.level);
    }
    // A text longer than the line is cut at its end.
    const std::string longText(2000, 'x');
    const CinemoLogItem item{1, 0, 0, 0, 3, "p", nullptr, nullptr, 0, longText.c_str()};
    char buffer[HiCarCinemoPlayer::kLogLineSize];
    HiCarCinemoPlayer::CinemoLogFormat(buffer, sizeof buffer, item);
    EXPECT_EQ(std::string(buffer).size(), HiCarCinemoPlayer::kLogLineSize - 1);
}

TEST_F(MediaOperations, TheVoiceStateIsTheRunStates)
{
    HicarSystemRunState& state = HicarSystemRunState::getInstance();
    for (int voice : {1, 0}) {
        state.voiceState.set(voice);
        EXPECT_EQ(HiCarAudioImpl::getVoiceState(), voice);
    }
}

// The debug link is set up once per process and never torn down.
ZORV_ISOLATED_CASES("EchoCancellerDebugLink.*");

TEST(EchoCancellerDebugLink, ListensForTheTuningToolOfTheTelephonyUseCase)
{
    MediaFolders::get();
    const std::uint16_t base = zorv::test::freeLoopbackPort();
    const zorv::test::ScopedSetting debugPort("SSE_DEBUG_PORT_BASE", std::to_string(base).c_str());
    plumex::LogCapture log;
    HiCarNuanceECNR ecnr;
    EXPECT_EQ(ecnr.initSseDebug(), 0);
    EXPECT_EQ(log.levelOf("(err = 0)"), plumex::kTraceError);
    ASSERT_THAT(log, zorv::test::EventuallyLogged("Waiting for connection on port"));
    const int tool = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(base + 1));  // the telephony use case's port
    EXPECT_EQ(::connect(tool, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(tool);
}

} // namespace
} // namespace morvin::test
