// Tests of the video player over the media SDK stand-in.

#include "libbramble/tests/ScreenFixture.h"
#include "testsupport/WaitFor.h"
#include "testsupport/LogMatchers.h"
#include "testsupport/ScopedSetting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <iterator>

namespace {

using brambletest::ScreenFixture;
using brambletest::sdkArgs;

// The names of the SDK calls made since `from` calls had been recorded.
std::vector<std::string> sdkCallNamesSince(size_t from)
{
    // The start is clamped to the record's size, so a mark taken before the record was reset gives
    // an empty list and not an iterator past the end.
    const std::vector<std::string> names = mediasdk::StandIn::instance().callNames();
    return std::vector<std::string>(names.begin() + static_cast<long>(std::min(from, names.size())), names.end());
}

size_t sdkCallCount()
{
    return mediasdk::StandIn::instance().callNames().size();
}

size_t countOf(const std::vector<std::string>& names, const std::string& name)
{
    return static_cast<size_t>(std::count(names.begin(), names.end(), name));
}

// A file that can't be opened reads as empty text, so a missing log shows up as a failed
// comparison.
std::string fileText(const std::string& path)
{
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The video player over the media SDK stand-in, without a session: the player is driven as the
// screen control and the screen stream drive it.
class VideoPlayer : public ScreenFixture {
protected:
    // Leaves the player set up but not playing. The coordinates are given here because play waits
    // for them and gives up when they never come.
    void setUpPlayer()
    {
        mPlayer->setCoordinate(0, 0, 1280, 720);
        ASSERT_EQ(mPlayer->init(), kNoErr);
        ASSERT_EQ(mPlayer->screenSetup(), kNoErr);
    }
};

TEST_F(VideoPlayer, StatesFollowTheSessionStreamAndTheSdksErrors)
{
    // The two SetLevel calls are the default configuration's: one for all subsets and one for the
    // decoder's. A change to those defaults changes this list too.
    const std::vector<std::string> initCalls = {
        "CinemoCreateLogAppender", "LogAppender.SetCallback", "LogAppender.Open",   "LogAppender.SetLayout",
        "LogAppender.SetLevel",    "LogAppender.SetLevel",    "CinemoCreateConfig", "Config.GetVersion",
        "Config.SetPluginDirectory", "Config.GetOption",      "Config.SetOption"};
    // The order counts, as the lists are compared whole. Playlist.AddItem comes last and just
    // once, which lets the tests take it as the sign that a set-up has got to its end.
    const std::vector<std::string> setupCalls = {
        "CinemoCreatePlaylist", "Playlist.CreatePlayer", "Player.SetEventCallback", "Player.QueryInterface",
        "Option.Set",           "Option.Set",            "Option.Set",              "Option.Set",
        "Option.Set",           "Option.Set",            "Option.Set",              "Config.GetOption",
        "URL.SetURLParameter",  "URL.SetURLParameter",   "URL.SetURLParameter",     "CinemoCreateWindow",
        "Window.GetDeviceName", "Player.SetVideoOutput", "CinemoCreateProjection",  "Playlist.AddItem"};
    // The window's device name is asked for and the video output set again at each play, though
    // the set-up did both already.
    const std::vector<std::string> playCalls = {"Window.GetDeviceName", "Player.SetVideoOutput", "Playlist.GetItem",
                                                "Player.Open"};
    const std::vector<std::string> stopCalls = {"Projection.StopVideo", "Player.Close"};
    // Recovery is a stop, an emptied playlist and then the complete set-up again, so this list is
    // built from setupCalls and follows its changes.
    std::vector<std::string> recoveryCalls = {"Projection.StopVideo", "Player.Close", "Playlist.RemoveAll"};
    recoveryCalls.insert(recoveryCalls.end(), setupCalls.begin(), setupCalls.end());
    const std::vector<std::string> exitCalls = {"Config.SetPluginDirectory", "LogAppender.Close"};

    struct Step {
        const char* action;
        OSStatus status;
        // `ready` is not tied to `playing`: the first play sets it, and of the later steps just
        // stop clears it. It stays true through an error and even through exit.
        bool initialized, setUp, playing, ready;
        std::vector<std::string> calls; // the SDK calls the step made, in order
        const char* hostHears;          // the screen listener's report, if any
    };
    // The rows run in order on one player, and each starts from the state the row before left.
    // Adding, removing or moving one can change what later rows must expect.
    const Step steps[] = {
        {"init", kNoErr, true, false, false, false, initCalls, nullptr},
        {"init", kNoErr, true, false, false, false, {}, nullptr}, // initialised already: the SDK is not touched
        {"screenSetup", kNoErr, true, true, false, false, setupCalls, nullptr},
        {"play", kNoErr, true, true, true, true, playCalls, nullptr}, // the cue event makes it ready
        {"stop", kNoErr, true, true, false, false, stopCalls, nullptr},
        {"play", kNoErr, true, true, true, true, playCalls, nullptr},
        // The SDK lost the decoder: the host is told and the set-up rebuilt, not playing.
        {"error 100", kNoErr, true, true, false, true, recoveryCalls, "error 34053 -36866"},
        {"play", kNoErr, true, true, true, true, playCalls, nullptr},
        {"error 101", kNoErr, true, true, false, true, recoveryCalls, "error 34053 -36869"},
        {"exit", kNoErr, false, false, false, true, exitCalls, nullptr},
    };
    mPlayer->setCoordinate(0, 0, 1280, 720);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.action);
        // Marked before the action, so that the comparison below covers this step's calls alone.
        const size_t mark = sdkCallCount();
        mScreen->clear();
        const std::string action = step.action;
        OSStatus status = kNoErr;
        if (action == "init") {
            status = mPlayer->init();
        } else if (action == "screenSetup") {
            status = mPlayer->screenSetup();
        } else if (action == "play") {
            status = mPlayer->play();
        } else if (action == "stop") {
            mPlayer->stop();
        } else if (action == "exit") {
            mPlayer->exit();
            // Coordinates are given anew after an exit, as they are wherever a player is to play
            // again. Setting them makes no SDK call, as the exit row's list, compared afterwards,
            // shows.
            mPlayer->setCoordinate(0, 0, 1280, 720);
        } else {
            // Any action not named above ends up here, and any but "error 100" posts the closed
            // error, so a new action needs a branch of its own.
            const uint32_t code = action == "error 100" ? CinemoErrorVideoResources : CinemoErrorVideoClosed;
            ASSERT_TRUE(mediasdk::StandIn::instance().postEvent(kCinemoEventError, code));
            // The rebuild may still be going on when postEvent returns. The test therefore waits
            // for both the last set-up call and the player's own state before it compares
            // anything.
            ASSERT_TRUE(zorv::test::waitFor(
                [&] { return countOf(sdkCallNamesSince(mark), "Playlist.AddItem") == 1 && mPlayer->isScreenSetup(); }));
        }
        EXPECT_EQ(status, step.status);
        EXPECT_EQ(mPlayer->isInitialized(), step.initialized);
        EXPECT_EQ(mPlayer->isScreenSetup(), step.setUp);
        EXPECT_EQ(mPlayer->isPlaying(), step.playing);
        EXPECT_EQ(mPlayer->isReady(), step.ready);
        // Equality of the whole list also catches an extra, missing or reordered call; an empty
        // list means that the step must not touch the SDK.
        EXPECT_EQ(sdkCallNamesSince(mark), step.calls);
        if (step.hostHears != nullptr) {
            EXPECT_THAT(mScreen, brambletest::Heard(step.hostHears));
        }
    }
}

TEST_F(VideoPlayer, PlayBeforeTheCoordinatesGivesUpAfterItsTimeout)
{
    // Initialising and setting up succeed without coordinates; it is play that needs them.
    ASSERT_EQ(mPlayer->init(), kNoErr);
    ASSERT_EQ(mPlayer->screenSetup(), kNoErr);
    // Play blocks until its timeout on the test clock, so it runs on another thread while this one
    // steps the clock by 10 ms a turn.
    auto play = std::async(std::launch::async, [this] { return mPlayer->play(); });
    while (play.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) {
        mClock->advanceMilliseconds(10);
    }
    EXPECT_EQ(play.get(), kNotPreparedErr);
    EXPECT_THAT(mCapture, zorv::test::Logged("Invalid states"));
    EXPECT_FALSE(mPlayer->isPlaying());
    // Giving up must come before the player is opened, or a failed play would leave an open player
    // behind.
    EXPECT_TRUE(sdkArgs("Player.Open").empty());
}

TEST_F(VideoPlayer, AnErrorEventWithoutAListenerStillRebuildsTheSetUp)
{
    setUpPlayer();
    mManager->setScreenStreamListener(nullptr);
    ASSERT_TRUE(mediasdk::StandIn::instance().postEvent(kCinemoEventError, CinemoErrorVideoResources));
    // Two AddItem calls are expected: one from setUpPlayer and one from the rebuild.
    ASSERT_TRUE(zorv::test::waitFor([&] { return sdkArgs("Playlist.AddItem").size() == 2 && mPlayer->isScreenSetup(); }));
    EXPECT_THAT(mCapture, ::testing::Not(zorv::test::Logged("calling onReportDeviceError")));
    // Other codes of an error event change nothing.
    const size_t mark = sdkCallCount();
    // The mark is taken after the rebuild has finished, so none of its calls count against this
    // event.
    ASSERT_TRUE(mediasdk::StandIn::instance().postEvent(kCinemoEventError, 7));
    EXPECT_TRUE(sdkCallNamesSince(mark).empty());
}

TEST_F(VideoPlayer, DisplayTimesBecomeTheSdksTimeStamps)
{
    const uint64_t cases[] = {0, 1, 6250, 999999999, 1000000000, 1500000000, 3600ULL * 1000000000ULL, UINT64_MAX};
    for (const uint64_t ticks : cases) {
        // 6250 ticks make 441 time stamp units, and fractions are cut off: 1 tick gives 0 and
        // 1000000000 give 70560000. The product needs 128 bits, since UINT64_MAX times 441
        // overflows 64, while the quotient fits again.
        const auto expected = static_cast<uint64_t>(static_cast<unsigned __int128>(ticks) * 441 / 6250);
        EXPECT_EQ(CinemoMediaEngineUtils::toCinemoTimestamp(ticks), expected) << ticks;
    }
    // Worked by hand as a check on the formula above: 1500000000 / 6250 is 240000, and 240000 *
    // 441 is 105840000.
    EXPECT_EQ(CinemoMediaEngineUtils::toCinemoTimestamp(1500000000), 105840000u);

    setUpPlayer();
    ASSERT_EQ(mPlayer->play(), kNoErr);
    ASSERT_EQ(mPlayer->writeVideoFormat(1280, 720), kNoErr);
    EXPECT_EQ(sdkArgs("Projection.WriteVideoFormat"), (std::vector<std::string>{"major=1 subtype=8194 size=1280x720"}));
    const uint8_t unit[] = {0, 0, 0, 1, 0x09, 0xF0};
    ASSERT_EQ(mPlayer->writeVideo(unit, sizeof unit, 1500000000), kNoErr);
    // The unit was written with a display time of 1500000000, so the conversion happens inside
    // writeVideo and callers pass unconverted times.
    EXPECT_EQ(mediasdk::videoCounts().lastTimestamp, 105840000u);
    mPlayer->stop();
    EXPECT_EQ(mPlayer->writeVideo(unit, sizeof unit, 0), -6709) << "not ready after stop";
    // The player is still stopped here, yet the status is kParamErr and not -6709: bad arguments
    // are refused before readiness is looked at.
    EXPECT_EQ(mPlayer->writeVideo(nullptr, 0, 0), kParamErr);
}

TEST_F(VideoPlayer, TheLogAppenderFollowsTheDebugConfiguration)
{
    struct Case {
        const char* name;
        std::string config;
        std::vector<std::string> appender; // CinemoCreateLogAppender
        std::vector<std::string> open;
        std::vector<std::string> levels;
    };
    const std::string folder = mDir.path();
    // With target 0, or with level 7, no appender is created at all. A subset list adds to the
    // general level: " a ; ; b" sets the level for all, then for a and b, and the blank entry
    // between them is skipped. The file case must stay last, because the code after the loop goes
    // on with its player and configuration.
    const Case cases[] = {
        {"defaults: the callback, debug level, the decoder's subset",
         "",
         {"target=6"},
         {"target=6 path=<null>"},
         {"subset=<all> level=1", "subset=/Cinemo/nvdechw level=1"}},
        {"target none", "debug = 1\ncinemoLogTarget = 0\n", {}, {}, {}},
        {"level unset", "debug = 1\ncinemoLogTarget = 6\ncinemoLogLevel = 7\n", {}, {}, {}},
        {"a file in the dump folder, subsets split and trimmed",
         "debug = 1\ncinemoLogTarget = 1\ncinemoLogLevel = 2\ncinemoLogLayout = 1\ncinemoLogSubset =  a ; ; b\n"
         "dumpFileLocation = " + folder + "\n",
         {"target=1"},
         {"target=1 path=" + folder + "/Cinemo_CarPlayEngine_Debug.log?buffermode=none"},
         {"subset=<all> level=2", "subset=a level=2", "subset=b level=2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Exit comes before the reset so that closing the old appender isn't recorded as part of
        // the new case. The configuration has to be in place before init, which creates the
        // appender.
        mPlayer->exit();
        mediasdk::StandIn::instance().reset();
        writeDebugConfig(c.config);
        ASSERT_EQ(mPlayer->init(), kNoErr);
        EXPECT_EQ(sdkArgs("CinemoCreateLogAppender"), c.appender);
        EXPECT_EQ(sdkArgs("LogAppender.Open"), c.open);
        EXPECT_EQ(sdkArgs("LogAppender.SetLevel"), c.levels);
    }
    // The file appender writes the SDK's lines there, in the minimal layout.
    mPlayer->setCoordinate(0, 0, 1280, 720);
    ASSERT_EQ(mPlayer->screenSetup(), kNoErr);
    ASSERT_EQ(mPlayer->play(), kNoErr);
    ASSERT_EQ(mPlayer->writeVideoFormat(1280, 720), kNoErr);
    // The whole file is compared, so neither a prefix nor a second line may appear in this layout.
    EXPECT_EQ(fileText(mDir.file("Cinemo_CarPlayEngine_Debug.log")), "H.264 stream of 1280x720\n");

    // The callback appender writes them to the trace service.
    mPlayer->exit();
    // An empty configuration brings back the defaults, whose target is the callback. It takes
    // effect through the exit and the new init around it.
    writeDebugConfig("");
    ASSERT_EQ(mPlayer->init(), kNoErr);
    mPlayer->setCoordinate(0, 0, 1280, 720);
    ASSERT_EQ(mPlayer->screenSetup(), kNoErr);
    ASSERT_EQ(mPlayer->play(), kNoErr);
    // Cleared just before the write, so the line looked for can only come from what follows.
    mCapture.clear();
    ASSERT_EQ(mPlayer->writeVideoFormat(1280, 720), kNoErr);
    EXPECT_THAT(mCapture, zorv::test::Logged("[CinemoLogs] [info] /Cinemo/video: H.264 stream of 1280x720"));
}

TEST_F(VideoPlayer, ARefusedPluginFolderFallsBackToTheSecond)
{
    const zorv::test::ScopedSetting pluginDir("BRAMBLE_CINEMO_PLUGIN_DIR", mDir.file("plugins").c_str());
    const zorv::test::ScopedSetting fallbackDir("BRAMBLE_CINEMO_FALLBACK_PLUGIN_DIR", mDir.file("fallback").c_str());
    // The refusal is bound to this one argument, so the same call with the second folder still
    // succeeds and init as a whole returns kNoErr.
    mediasdk::StandIn::instance().failCallWith("Config.SetPluginDirectory", mDir.file("plugins"), CinemoErrorNotFound);
    EXPECT_EQ(mPlayer->init(), kNoErr);
    EXPECT_TRUE(mPlayer->isInitialized());
    // Compared before the exit below, since exit calls SetPluginDirectory as well and would add an
    // entry.
    EXPECT_EQ(sdkArgs("Config.SetPluginDirectory"), (std::vector<std::string>{mDir.file("plugins"), mDir.file("fallback")}));
    EXPECT_THAT(mCapture, zorv::test::Logged(mDir.file("plugins") + " path is not plugin directory."));
    EXPECT_THAT(mCapture, zorv::test::Logged(mDir.file("fallback") + " will be used."));

    mPlayer->exit();
    mediasdk::StandIn::instance().failCallWith("Config.SetPluginDirectory", mDir.file("fallback"), CinemoErrorNotFound);
    EXPECT_EQ(mPlayer->init(), kNotPreparedErr);
    EXPECT_FALSE(mPlayer->isInitialized());
    EXPECT_THAT(mCapture, zorv::test::Logged("SetPluginDirectory failed"));
}

} // namespace
