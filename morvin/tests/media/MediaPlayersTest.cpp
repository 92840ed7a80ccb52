// Tests of the media SDK chain on the media stand-in.

#include "morvin/impl/media/HiCarAudioPlayer.h"
#include "morvin/impl/media/HiCarCinemoPlayer.h"
#include "morvin/impl/media/HiCarDumpUtil.h"
#include "morvin/impl/media/HiCarMediaManager.h"
#include "morvin/tests/media/MediaRig.h"
#include "platform/airplay/testing/MediaFiles.h"
#include "platform/mediasdk/AudioRecord.h"
#include "platform/mediasdk/StandIn.h"
#include "platform/mediasdk/VideoRecord.h"
#include "platform/plumex/LogCapture.h"
#include "platform/plumex/TraceLevels.h"
#include "testsupport/TempDir.h"
#include "testsupport/WaitFor.h"
#include "testsupport/LogMatchers.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sys/stat.h>
#include <thread>

namespace morvin::test {
namespace {

using mediasdk::StandIn;

std::vector<std::string> argsOf(const std::string& name)
{
    std::vector<std::string> args;
    for (const mediasdk::Call& call : StandIn::instance().calls()) {
        if (call.name == name) {
            args.push_back(call.args);
        }
    }
    return args;
}

std::unique_ptr<std::uint8_t[]> frameBytes(const std::vector<std::uint8_t>& bytes)
{
    auto copy = std::make_unique<std::uint8_t[]>(bytes.size());
    std::copy(bytes.begin(), bytes.end(), copy.get());
    return copy;
}

// The media SDK chain of the engine on the media stand-in, torn down after each case.
class MediaPlayers : public ::testing::Test {
protected:
    void SetUp() override
    {
        MediaFolders::get();
        sharedClock();
        media().Release();
        StandIn::instance().reset();
        media().ConfigVideo(screenProperty{7, 0, 0, 1920, 720, 0, 0, 1920, 720});
    }
    void TearDown() override
    {
        media().PauseProjection();
        media().Release();
        StandIn::instance().reset();
    }
    static HiCarMediaManager& media() { return HiCarMediaManager::getInstance(); }
    static HiCarCinemoPlayer& wrapper() { return *media().cinemoPlayer(); }
    // The chain built with the cues held: its event thread has handled the open event and waits
    // for the next one.
    static void startWithTheEventThreadWaiting()
    {
        StandIn::instance().holdCue(true);
        ASSERT_EQ(media().EngineInit(), 0);
        ASSERT_TRUE(zorv::test::waitFor([] { return !argsOf("Projection.WriteVideoFormat").empty(); }));
        ASSERT_TRUE(
            zorv::test::eventuallyMatches([] { return StandIn::instance().waitingReads(); }, ::testing::Gt(0)));
    }
};

TEST_F(MediaPlayers, TheChainIsBuiltOnceAndTornDownOnce)
{
    ASSERT_EQ(media().EngineInit(), 0);
    EXPECT_EQ(wrapper().engineState(), HiCarCinemoPlayer::kRunning);
    ASSERT_TRUE(zorv::test::waitFor([] { return wrapper().projectionAlive(); }));
    plumex::LogCapture log;
    EXPECT_EQ(media().EngineInit(), 1);
    EXPECT_THAT(log, zorv::test::Logged("error engine state for init"));
    EXPECT_EQ(media().Release(), 0);
    EXPECT_EQ(wrapper().engineState(), HiCarCinemoPlayer::kStopped);
    StandIn::instance().reset();
    EXPECT_EQ(media().Release(), 13);
    EXPECT_TRUE(StandIn::instance().calls().empty());
    // Built again after the tear-down, with every step.
    ASSERT_EQ(media().EngineInit(), 0);
    ASSERT_TRUE(zorv::test::waitFor([] { return wrapper().projectionAlive(); }));
    const std::vector<std::string> names = StandIn::instance().callNames();
    for (const char* step : {"CinemoCreateConfig", "Config.GetVersion", "Config.SetPluginDirectory",
                             "CinemoCreateEventQueue", "CinemoCreatePlaylist", "Playlist.CreatePlayer",
                             "Player.SetEventCallback", "Player.QueryInterface", "Player.SetVideoOutput",
                             "CinemoCreateProjection", "Projection.SetAudioParams", "Playlist.AddItem",
                             "Player.Open", "Projection.WriteVideoFormat"}) {
        EXPECT_NE(std::find(names.begin(), names.end(), step), names.end()) << step;
    }
    EXPECT_EQ(argsOf("Option.Set").size(), 11u);
    EXPECT_EQ(argsOf("Option.Set").front(), "video.aspect=Preserve");
}

TEST_F(MediaPlayers, TheTearDownEndsTheEventThreadWithoutAnError)
{
    // The tear-down's cancel ends the event thread's waiting read.
    ASSERT_NO_FATAL_FAILURE(startWithTheEventThreadWaiting());
    plumex::LogCapture log;
    EXPECT_EQ(media().Release(), 0);
    EXPECT_EQ(wrapper().engineState(), HiCarCinemoPlayer::kStopped);
    EXPECT_THAT(log, zorv::test::Logged("EventThread end!"));
    EXPECT_EQ(log.levelOf("Read() ERR:CinemoErrorAborted"), plumex::kTraceDebug);
}

TEST_F(MediaPlayers, TheWindowIsPlacedByTheDeviceUrl)
{
    ASSERT_EQ(media().EngineInit(), 0);
    const std::vector<std::string> parameters = argsOf("URL.SetURLParameter");
    ASSERT_EQ(parameters.size(), 6u);  // for the device name, then for the video parameters
    EXPECT_EQ(std::vector<std::string>(parameters.begin(), parameters.begin() + 3),
              (std::vector<std::string>{"windowpos=0x0", "windowsize=1920x720", "ivi-app-id=7"}));
    const std::vector<std::string> outputs = argsOf("Player.SetVideoOutput");
    ASSERT_EQ(outputs.size(), 2u);
    EXPECT_EQ(outputs[1],
              "device=cinemo-video://output?windowpos=0x0&windowsize=1920x720&ivi-app-id=7 kind=0 format=0 "
              "window=0,0,1920,720 picture=0,0,1920,720");
}

TEST_F(MediaPlayers, ARefusedStreamStopsTheAudioSetUp)
{
    StandIn::instance().failCallWith("Projection.SetAudioParams", "stream=3 device=default?app_id=265 volume=1.000000",
                                     CinemoErrorInvalidArgument);
    EXPECT_EQ(media().EngineInit(), CinemoErrorInvalidArgument);
    EXPECT_EQ(argsOf("Projection.SetAudioParams").size(), 3u);
    EXPECT_EQ(wrapper().engineState(), HiCarCinemoPlayer::kStarting);
    EXPECT_EQ(media().Release(), 0);
}

TEST_F(MediaPlayers, FormatsAndTimeStampsReachTheProjection)
{
    ASSERT_EQ(media().EngineInit(), 0);
    audioFomat call;
    call.m_SampleRate = 24000;
    call.m_Channels = 1;
    call.m_BitsPerChannel = 16;
    call.streamId = 4;
    EXPECT_EQ(media().ConfigAudio(call), 0);
    audioFomat music = call;
    music.m_SampleRate = 48000;
    music.m_Channels = 2;
    music.streamId = 1;
    EXPECT_EQ(media().ConfigAudio(music), 0);
    const CinemoAudioFormat mono = mediasdk::audioStream(4).format;
    EXPECT_EQ(mono.blockAlign, 2u);
    EXPECT_EQ(mono.byteRate, 48000u);
    EXPECT_EQ(mono.channelConfig, 4u);
    const CinemoAudioFormat stereo = mediasdk::audioStream(1).format;
    EXPECT_EQ(stereo.blockAlign, 4u);
    EXPECT_EQ(stereo.byteRate, 192000u);
    EXPECT_EQ(stereo.channelConfig, 3u);
    EXPECT_EQ(HiCarAudioPlayer::toCinemoTime(1500000000LL), 105840000u);
    const unsigned char bytes[4] = {1, 2, 3, 4};
    EXPECT_EQ(wrapper().getAudioPlayer().PlayerWriteAudio(1, bytes, 4, 1500000000LL), 0);
    EXPECT_EQ(mediasdk::audioStream(1).lastTimestamp, 105840000u);
    // A player that is stopping takes no audio.
    mediasdk::setPlayerState(kCinemoPlayerStateStopping);
    wrapper().getAudioPlayer().PlayerWriteAudio(1, bytes, 4, 0);
    EXPECT_EQ(mediasdk::audioStream(1).writes, 1u);
    mediasdk::setPlayerState(0);
}

TEST_F(MediaPlayers, KeysAndStreamSelectionGoToThePlayer)
{
    HiCarAudioPlayer& player = wrapper().getAudioPlayer();
    EXPECT_EQ(player.PlayerAudioPlay(), CinemoErrorNullPointer);  // no player yet
    ASSERT_EQ(media().EngineInit(), 0);
    StandIn::instance().reset();
    EXPECT_EQ(media().PlayerAudioPlay(), 0);
    EXPECT_EQ(media().PlayerAudioStop(), 0);
    EXPECT_EQ(player.PlayerAudioSourceSelect(eAUDIO_STREAM_ID_PHONE), 0);
    EXPECT_EQ(argsOf("Player.PostKeyUserEvent"),
              (std::vector<std::string>{"key=4 action=1", "key=4 action=2", "key=3 action=1", "key=3 action=2"}));
    EXPECT_EQ(argsOf("Projection.FlushAudio"),
              (std::vector<std::string>{"stream=1", "stream=2", "stream=3", "stream=4", "stream=5"}));
    EXPECT_EQ(argsOf("Player.SelectAudioStream"), std::vector<std::string>{"stream=4"});
    EXPECT_EQ(media().Release(), 0);
    EXPECT_EQ(media().FlushAudioSourceSelect(1), 1);  // the projection has gone
}

TEST_F(MediaPlayers, FramesWaitForTheProjectionAndKeepTheirOrder)
{
    std::vector<std::uint8_t> unit(64, 0);
    EXPECT_EQ(wrapper().getVideoPlayer().addVideoBufferToQueue(frameBytes(unit), 64, 1), 1);  // before the start
    StandIn::instance().holdCue(true);
    ASSERT_EQ(media().EngineInit(), 0);
    media().StartProjection();
    ASSERT_TRUE(zorv::test::waitFor([] { return !argsOf("Projection.WriteVideoFormat").empty(); }));
    airplay::testing::ScreenStreamFile file;
    ASSERT_TRUE(airplay::testing::readScreenStreamFile(MORVIN_TEST_STREAM, file));
    const std::vector<std::vector<std::uint8_t>> units = airplay::testing::annexBUnits(file);
    for (std::size_t i = 0; i < 10; ++i) {
        EXPECT_EQ(media().writeVideobuffer(frameBytes(units[i]), static_cast<std::uint32_t>(units[i].size()),
                                           static_cast<std::int64_t>(i)),
                  0);
    }
    EXPECT_EQ(wrapper().getVideoPlayer().queuedFrames(), 10u);  // not alive yet
    EXPECT_EQ(mediasdk::videoCounts().units, 0u);
    StandIn::instance().postEvent(kCinemoEventCue);
    ASSERT_TRUE(zorv::test::eventuallyMatches([] { return mediasdk::videoCounts().units; }, ::testing::Eq(10)));
    EXPECT_EQ(mediasdk::videoCounts().refused, 0u);  // in order: every unit decodes
    EXPECT_EQ(mediasdk::videoCounts().lastTimestamp, 9u);
    media().PauseProjection();
    EXPECT_EQ(media().writeVideobuffer(frameBytes(unit), 64, 10), 0);
    EXPECT_EQ(wrapper().getVideoPlayer().queuedFrames(), 0u);
}

TEST_F(MediaPlayers, TheVideoQueueDropsItsOldestFrames)
{
    StandIn::instance().holdCue(true);
    ASSERT_EQ(media().EngineInit(), 0);
    media().StartProjection();
    plumex::LogCapture log;
    for (std::size_t i = 0; i < HiCarVideoPlayer::kMaxQueuedFrames + 3; ++i) {
        media().writeVideobuffer(frameBytes({0, 0, 0, 1, 9}), 5, static_cast<std::int64_t>(i));
    }
    EXPECT_EQ(wrapper().getVideoPlayer().queuedFrames(), HiCarVideoPlayer::kMaxQueuedFrames);
    EXPECT_THAT(log, zorv::test::LoggedTimes("video queue full", 3u));
    // The session's end takes its frames along: none reaches the next session.
    EXPECT_EQ(media().Release(), 0);
    EXPECT_EQ(wrapper().getVideoPlayer().queuedFrames(), 0u);
}

TEST_F(MediaPlayers, ACueDuringTheTearDownEndsTheEventThread)
{
    ASSERT_NO_FATAL_FAILURE(startWithTheEventThreadWaiting());
    plumex::LogCapture log;
    std::thread teardown;
    {
        // The tear-down waits for the audio mutex while the cue comes.
        std::lock_guard<std::mutex> audio(mCAudioMutex);
        teardown = std::thread([] { media().Release(); });
        ASSERT_TRUE(zorv::test::eventuallyMatches([] { return wrapper().engineState(); },
                                                  ::testing::Eq(HiCarCinemoPlayer::kStopping)));
        StandIn::instance().postEvent(kCinemoEventCue);
        ASSERT_THAT(log, zorv::test::EventuallyLogged("CINEMO_EC_CUE,engine is release,break"));
        EXPECT_FALSE(wrapper().projectionAlive());
    }
    teardown.join();
    EXPECT_EQ(wrapper().engineState(), HiCarCinemoPlayer::kStopped);
    EXPECT_THAT(log, zorv::test::Logged("EngineDeinit ERR projection-alive:0"));
}

// The committed H.264 stream through the media manager is decoded frame for frame.
TEST_F(MediaPlayers, TheCommittedStreamIsDecodedFrameForFrame)
{
    airplay::testing::ScreenStreamFile file;
    ASSERT_TRUE(airplay::testing::readScreenStreamFile(MORVIN_TEST_STREAM, file));
    const std::vector<std::vector<std::uint8_t>> units = airplay::testing::annexBUnits(file);
    ASSERT_EQ(media().EngineInit(), 0);
    media().StartProjection();
    ASSERT_TRUE(zorv::test::waitFor([] { return wrapper().projectionAlive(); }));
    for (std::size_t i = 0; i < units.size(); ++i) {
        media().writeVideobuffer(frameBytes(units[i]), static_cast<std::uint32_t>(units[i].size()),
                                 static_cast<std::int64_t>(i));
    }
    ASSERT_TRUE(
        zorv::test::eventuallyMatches([&] { return mediasdk::videoCounts().units; }, ::testing::Eq(units.size())))
        << mediasdk::videoCounts().units << " of " << units.size();
    media().Release();  // ends the stream: the decoder puts out what it holds
    const mediasdk::VideoCounts counts = mediasdk::videoCounts();
    EXPECT_EQ(counts.frames, units.size());
    EXPECT_EQ(counts.refused, 0u);
    EXPECT_EQ(counts.width, 1280u);
    EXPECT_EQ(counts.height, 720u);
}

TEST(HiCarDumps, AreWrittenWhileTheirTriggerExistsUpTo10MiB)
{
    zorv::test::TempDir folder;
    const std::string directory = folder.path() + "/dumps/";
    const std::string file = directory + "hicar.h264";
    HiCarDumpUtil dump;
    dump.startH264Dump("hicar.h264", directory);
    struct stat info{};
    EXPECT_EQ(::stat(directory.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    const std::uint8_t bytes[3] = {1, 2, 3};
    dump.writeH264Dump(bytes, 3);
    EXPECT_NE(::stat(file.c_str(), &info), 0);  // no trigger, no file
    std::ofstream(directory + "h264") << "";
    dump.writeH264Dump(bytes, 3);
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_size, 3);
    {
        std::ofstream grow(file, std::ios::binary | std::ios::app);
        grow << std::string(HiCarDumpUtil::kMaxDumpBytes - 3, '\0');
    }
    dump.writeH264Dump(bytes, 3);  // at the limit: nothing more
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(static_cast<std::uint64_t>(info.st_size), HiCarDumpUtil::kMaxDumpBytes);
    std::remove(file.c_str());
    dump.stopH264Dump();
    dump.writeH264Dump(bytes, 3);
    EXPECT_NE(::stat(file.c_str(), &info), 0);  // stopped
    dump.startH264Dump("hicar.h264", directory);
    dump.writeH264Dump(bytes, 3);
    EXPECT_EQ(::stat(file.c_str(), &info), 0);
}

} // namespace
} // namespace morvin::test
