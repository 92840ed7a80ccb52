/*
 * Builds the objects a media client uses and checks what they do with real data: a player fed
 * H.264 units through a projection source, an audio codec fed ADTS frames, a window, a
 * configuration and a log appender. The fixture links playlist, player and source; a track must be
 * opened on the player before the source takes data. Results come back through callbacks, through
 * the video record that counts units and pictures, and through the calls recorded by StandIn.
 * These records are shared by the whole process, so the order of resets and reads matters.
 */
#include "platform/airplay/testing/MediaFiles.h"
#include "platform/mediasdk/StandIn.h"
#include "platform/mediasdk/VideoRecord.h"
#include "platform/mediasdk/cinemo/CinemoAudio.h"
#include "platform/mediasdk/cinemo/CinemoLog.h"
#include "platform/mediasdk/cinemo/CinemoVideo.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

namespace {

using mediasdk::StandIn;

// Gives the arguments of the recorded calls with exactly this name, in the order they were made;
// the result is empty when there were none.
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

// The callback is a plain function, so the log travels as its context pointer and is cast back in
// add. There is no lock: the tests read the events after the call that raised them has returned.
struct EventLog {
    std::vector<CinemoEvent> events;
    static void add(void* context, const CinemoEvent& event) { static_cast<EventLog*>(context)->events.push_back(event); }
};

class PlaybackObjects : public ::testing::Test {
protected:
    void SetUp() override { StandIn::instance().reset(); }
    void TearDown() override { StandIn::instance().reset(); }

    // A player of a playlist holding a projection source, as a video caller builds it.
    void buildPlayer()
    {
        // The playlist creates the player, and the callback is set before a track is opened, so
        // that the events of opening reach the log.
        ASSERT_EQ(CinemoCreatePlaylist(mPlaylist.put()), CinemoNoError);
        ASSERT_EQ(mPlaylist->CreatePlayer(mPlayer.put()), CinemoNoError);
        ASSERT_EQ(mPlayer->SetEventCallback(&EventLog::add, &mEvents), CinemoNoError);
        ASSERT_EQ(CinemoCreateProjection(mProjection.put(), "?disable_scaling=1"), CinemoNoError);
        ASSERT_EQ(mPlaylist->AddItem(mProjection.get(), 0), CinemoNoError);
    }
    // The committed stream's units, with the player built and the source told the stream's
    // H.264 format; the player does not play it yet.
    void buildH264Player(std::vector<std::vector<uint8_t>>& units)
    {
        airplay::testing::ScreenStreamFile file;
        ASSERT_TRUE(airplay::testing::readScreenStreamFile(MEDIASDK_TEST_STREAM, file));
        units = airplay::testing::annexBUnits(file);
        buildPlayer();
        CinemoMediaType format{};
        format.major = kCinemoMajorVideo;
        format.subtype = kCinemoSubtypeH264;
        // For video, first and second carry the width and the height; the test reads them back
        // from the video counts as 1280 and 720.
        format.first = 1280;
        format.second = 720;
        ASSERT_EQ(mProjection->WriteVideoFormat(format), CinemoNoError);
    }
    // Gives the error of whichever step failed, so a missing item shows as the result of GetItem
    // and the player is not asked to open it.
    CinemoError playFirstTrack()
    {
        CinemoAutoPtr<ICinemoPlaylistItem> item;
        const CinemoError result = mPlaylist->GetItem(1, item.put());
        return result != CinemoNoError ? result : mPlayer->Open(item.get());
    }

    // Declared first and therefore destroyed last: the player holds a pointer to this log through
    // its callback.
    EventLog mEvents;
    CinemoAutoPtr<ICinemoPlaylist> mPlaylist;
    CinemoAutoPtr<ICinemoPlayer> mPlayer;
    CinemoAutoPtr<ICinemoProjection> mProjection;
};

TEST_F(PlaybackObjects, TheProjectionSourceDecodesEveryPictureOnceThePlayerPlaysIt)
{
    std::vector<std::vector<uint8_t>> units;
    // An assertion in a helper leaves only the helper. This wrapper ends the test as well, so
    // units[0] below is not read from an empty list.
    ASSERT_NO_FATAL_FAILURE(buildH264Player(units));
    EXPECT_EQ(mProjection->WriteVideo(units[0].data(), units[0].size(), 0, false), CinemoErrorInvalidState)
        << "no data before the player plays the source";
    ASSERT_EQ(playFirstTrack(), CinemoNoError);
    // Opening alone raises both events, open and then cue, before a single unit has been written.
    ASSERT_EQ(mEvents.events.size(), 2u);
    EXPECT_EQ(mEvents.events[0].code, kCinemoEventOpen);
    EXPECT_EQ(mEvents.events[1].code, kCinemoEventCue);
    for (size_t i = 0; i < units.size(); ++i) {
        // Time stamps start at 0 and grow by a fixed step, so with three units the last would be 2
        // * 2352000 = 4704000, the value lastTimestamp is compared with below.
        ASSERT_EQ(mProjection->WriteVideo(units[i].data(), units[i].size(), i * 2352000, true), CinemoNoError);
    }
    ASSERT_EQ(mProjection->StopVideo(), CinemoNoError);
    // Read after the stop, when the pictures must have caught up with the units: one frame for
    // each unit and none refused.
    const mediasdk::VideoCounts counts = mediasdk::videoCounts();
    EXPECT_EQ(counts.units, units.size());
    EXPECT_EQ(counts.frames, units.size());
    EXPECT_EQ(counts.refused, 0u);
    EXPECT_EQ(counts.width, 1280u);
    EXPECT_EQ(counts.height, 720u);
    EXPECT_EQ(counts.lastTimestamp, (units.size() - 1) * 2352000);

    zorv::test::TempDir dir;
    ASSERT_TRUE(mediasdk::writeLastPicturePng(dir.file("last.png")));
    // Binary mode matters, since the signature holds a carriage return and line feeds that a text
    // stream may translate on some platforms.
    std::ifstream png(dir.file("last.png"), std::ios::binary);
    const std::string signature((std::istreambuf_iterator<char>(png)), std::istreambuf_iterator<char>());
    // Only the eight bytes that open a PNG file are compared; the content of the picture is not
    // checked.
    EXPECT_EQ(signature.substr(0, 8), "\x89PNG\r\n\x1a\n");

    // A damaged unit is taken, its picture lost; other media types are refused.
    const uint8_t damaged[] = {0, 0, 0, 1, 0x65, 0xFF, 0xFF, 0xFF};
    // The video was stopped above, so the track is opened again before more data is written.
    EXPECT_EQ(playFirstTrack(), CinemoNoError);
    EXPECT_EQ(mProjection->WriteVideo(damaged, sizeof damaged, 0, false), CinemoNoError);
    CinemoMediaType other{};
    other.major = kCinemoMajorVideo;
    other.subtype = 1;
    other.first = 1280;
    other.second = 720;
    EXPECT_EQ(mProjection->WriteVideoFormat(other), CinemoErrorInvalidMediaType);
    // With the record reset there is no last picture left, which the writer reports as false.
    mediasdk::resetVideoRecord();
    EXPECT_FALSE(mediasdk::writeLastPicturePng(dir.file("none.png")));
}

TEST_F(PlaybackObjects, AWaiterForUnitsIsAnsweredOnceTheyAreTaken)
{
    std::vector<std::vector<uint8_t>> units;
    ASSERT_NO_FATAL_FAILURE(buildH264Player(units));
    ASSERT_EQ(playFirstTrack(), CinemoNoError);
    // A wait of zero only looks at the count, which is still below 1.
    EXPECT_FALSE(mediasdk::waitForVideoUnits(1, std::chrono::milliseconds(0)));
    // The unit comes from another thread while the waiter waits.
    std::thread writer(
        [&] { EXPECT_EQ(mProjection->WriteVideo(units[0].data(), units[0].size(), 0, true), CinemoNoError); });
    // The minute is an upper bound; the wait ends as soon as the unit is counted. This is an
    // expectation and not an assertion because returning here would destroy a thread not yet
    // joined, which terminates the process.
    EXPECT_TRUE(mediasdk::waitForVideoUnits(1, std::chrono::seconds(60)));
    writer.join();
    // The number is a total since the last reset and a wait does not use it up: after one unit,
    // asking for 1 succeeds again and asking for 2 fails.
    EXPECT_TRUE(mediasdk::waitForVideoUnits(1, std::chrono::milliseconds(0)));
    EXPECT_FALSE(mediasdk::waitForVideoUnits(2, std::chrono::milliseconds(0)));
    mediasdk::resetVideoRecord();
    EXPECT_FALSE(mediasdk::waitForVideoUnits(1, std::chrono::milliseconds(0))) << "a reset forgets the units";
}

TEST_F(PlaybackObjects, ErrorEventsReachThePlayersOwnerUntilThePlayerGoes)
{
    buildPlayer();
    // postEvent tells whether the event found a receiver: true while the player lives, false once
    // it is released below.
    ASSERT_TRUE(StandIn::instance().postEvent(kCinemoEventError, CinemoErrorVideoClosed));
    ASSERT_EQ(mEvents.events.size(), 1u);
    EXPECT_EQ(mEvents.events[0].code, kCinemoEventError);
    // The error travels in the event's parameter as a number; CinemoErrorVideoClosed arrives as
    // 101.
    EXPECT_EQ(mEvents.events[0].param, 101u);
    EXPECT_STREQ(CinemoErrorToString(CinemoErrorVideoResources), "CinemoErrorVideoResources");
    mPlayer.reset();
    EXPECT_FALSE(StandIn::instance().postEvent(kCinemoEventError, CinemoErrorVideoClosed));
    EXPECT_EQ(mEvents.events.size(), 1u);
}

TEST_F(PlaybackObjects, AWindowAnswersItsDeviceAndTheConfigurationItsOptions)
{
    CinemoAutoPtr<ICinemoConfig> config;
    ASSERT_EQ(CinemoCreateConfig(config.put()), CinemoNoError);
    uint32_t version[4] = {};
    EXPECT_EQ(config->GetVersion(version), CinemoNoError);
    EXPECT_EQ(version[0], 1u);
    CinemoAutoPtr<ICinemoURL> url;
    ASSERT_EQ(config->GetOption(CINEMO_OPTION_VIDEO_DEVICE_ID, url.put()), CinemoNoError);
    ASSERT_EQ(url->SetURLParameter("windowpos", "100x50"), CinemoNoError);
    CinemoAutoPtr<ICinemoWindow> window;
    ASSERT_EQ(CinemoCreateWindow(window.put(), url->Text()), CinemoNoError);
    char name[32];
    ASSERT_EQ(window->GetDeviceName(name, sizeof name), CinemoNoError);
    EXPECT_STREQ(name, "cinemo-video://output?windowpos") << "cut to the caller's buffer";
    EXPECT_EQ(config->SetOption(CINEMO_OPTION_FILE_DUMP_FOLDER, "/tmp/"), CinemoNoError);
    ASSERT_EQ(config->GetOption(CINEMO_OPTION_FILE_DUMP_FOLDER, url.put()), CinemoNoError);
    EXPECT_STREQ(url->Text(), "/tmp/");
    // A null value removes the option, so the query that follows finds nothing, not an empty text.
    EXPECT_EQ(config->SetOption(CINEMO_OPTION_FILE_DUMP_FOLDER, nullptr), CinemoNoError);
    EXPECT_EQ(config->GetOption(CINEMO_OPTION_FILE_DUMP_FOLDER, url.put()), CinemoErrorNotFound);
    // A failure for one argument only.
    StandIn::instance().failCallWith("Config.SetPluginDirectory", "/a", CinemoErrorNotFound);
    EXPECT_EQ(config->SetPluginDirectory("/a"), CinemoErrorNotFound);
    EXPECT_EQ(config->SetPluginDirectory("/b"), CinemoNoError);
}

TEST_F(PlaybackObjects, TheAudioCodecDecodesADTSFramesIntoBlocksOfPCM)
{
    std::vector<std::vector<uint8_t>> units;
    // The same file is read twice: as access units without their headers, which give the sizes,
    // and as raw bytes, which are what the codec is fed.
    ASSERT_TRUE(airplay::testing::readAdtsAccessUnits(MEDIASDK_TEST_AUDIO, units));
    std::ifstream in(MEDIASDK_TEST_AUDIO, std::ios::binary);
    const std::vector<uint8_t> adts((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    struct Blocks {
        std::vector<size_t> lengths;
        static CinemoError take(void* context, const void*, size_t length, const CinemoMediaType* type, int64_t, uint32_t)
        {
            // An error returned from here goes back to the codec, and the block is not counted, so
            // output of a wrong type shows up in the comparison of lengths.
            if (type->major != kCinemoMajorAudio || type->subtype != kCinemoSubtypePcm) {
                return CinemoErrorInvalidMediaType;
            }
            static_cast<Blocks*>(context)->lengths.push_back(length);
            return CinemoNoError;
        }
    } blocks;
    CinemoAutoPtr<ICinemoAudioCodec> codec;
    ASSERT_EQ(CinemoCreateAudioCodec(codec.put()), CinemoNoError);
    CinemoMediaType input{};
    input.major = kCinemoMajorElementary;
    input.subtype = kCinemoSubtypeAacAdts;
    CinemoMediaType output{};
    output.major = kCinemoMajorAudio;
    output.subtype = kCinemoSubtypePcm;
    output.layout = 2;
    output.first = 44100;
    output.second = 2;
    EXPECT_EQ(codec->Decode(adts.data(), 7, 0, 0), CinemoErrorInvalidState) << "not open";
    ASSERT_EQ(codec->Open(&blocks, &Blocks::take, input, output), CinemoNoError);
    // Frame by frame: the ADTS file's frames, each with its header.
    size_t at = 0;
    for (const std::vector<uint8_t>& unit : units) {
        // Seven bytes is the length of an ADTS header without a checksum. Units of 200 and 300
        // bytes would put the frames at 0 and 207, and the end at 514.
        const size_t frame = unit.size() + 7;
        ASSERT_EQ(codec->Decode(adts.data() + at, frame, 0, 0), CinemoNoError);
        at += frame;
    }
    EXPECT_EQ(codec->Drain(), CinemoNoError);
    // Each frame gives one block of 1024 samples * 2 channels * 2 bytes = 4096 bytes, and draining
    // must not leave an additional block.
    EXPECT_EQ(blocks.lengths, std::vector<size_t>(units.size(), 1024 * 2 * 2));
    EXPECT_EQ(codec->Reset(), CinemoNoError);
    // Only the layout differs from the output format accepted above, so the refusal is due to it.
    output.layout = 4;
    EXPECT_EQ(codec->Open(&blocks, &Blocks::take, input, output), CinemoErrorInvalidMediaType);
}

TEST_F(PlaybackObjects, LogAppendersWriteTheLinesTheirSubsetsAndLevelsTake)
{
    zorv::test::TempDir dir;
    CinemoAutoPtr<ICinemoLogAppender> appender;
    ASSERT_EQ(CinemoCreateLogAppender(appender.put(), kCinemoLogTargetFile), CinemoNoError);
    ASSERT_EQ(appender->Open((dir.file("sdk.log") + "?buffermode=none").c_str()), CinemoNoError);
    ASSERT_EQ(appender->SetLayout(1), CinemoNoError);
    // A null subset sets the level for all lines; it is recorded as "subset=<all>". The next call
    // sets a lower level for one branch.
    ASSERT_EQ(appender->SetLevel(nullptr, 3), CinemoNoError);
    ASSERT_EQ(appender->SetLevel("/Cinemo/video", 0), CinemoNoError);
    // A line is kept when its level reaches that of its subset: 0 is enough under /Cinemo/video,
    // elsewhere 3 is needed, so 2 is dropped and 4 kept. Subsets match by whole path parts, which
    // leaves /Cinemo/videoX under the general level.
    const struct {
        int32_t level;
        const char* subset;
        const char* text;
    } lines[] = {
        {0, "/Cinemo/video/avcodec", "below video: kept"},
        {2, "/Cinemo/audio", "info elsewhere: dropped"},
        {4, "/Cinemo/audio", "error elsewhere: kept"},
        {0, "/Cinemo/videoX", "not below video: dropped"},
    };
    for (const auto& line : lines) {
        mediasdk::sdkLog(line.level, line.subset, line.text);
    }
    ASSERT_EQ(appender->Close(), CinemoNoError);
    // With its only appender closed, the log has nowhere to write; the full comparison of the file
    // below would show this line if it got through.
    mediasdk::sdkLog(4, "/Cinemo", "after the close: dropped");
    EXPECT_FALSE(mediasdk::sdkLogOpen());
    std::ifstream in(dir.file("sdk.log"));
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "below video: kept\nerror elsewhere: kept\n");
    EXPECT_EQ(argsOf("LogAppender.SetLevel"), (std::vector<std::string>{"subset=<all> level=3", "subset=/Cinemo/video level=0"}));
}

} // namespace
