// Tests the engine wrapper's set-up of the engine and the player on the engine stand-in.

#include "selkra/src/core/CCinemoCarLife.h"

#include "platform/mediasdk/StandIn.h"
#include "selkra/tests/StandInCalls.h"
#include "platform/plumex/LogCapture.h"
#include "selkra/src/headunit/CHeadUnit.h"
#include "selkra/src/utils/Clock.h"
#include "testsupport/LogMatchers.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

class FakeOwner : public CarLifeEngineOwner {
public:
    std::string getMntPath() const override { return mntPath; }
    int getMicState() const override { return micState; }
    const CinemoCarLifeCallbacks* engineCallbacks() const override { return &callbacks; }
    void* engineCallbackContext() override { return this; }

    std::string mntPath = "aoap://usb:///dev/bus/usb/001/005";
    int micState = 1;
    CinemoCarLifeCallbacks callbacks{};
};

::testing::AssertionResult called(const std::string& name)
{
    const auto names = mediasdk::StandIn::instance().callNames();
    return zorv::test::answerShowing(std::find(names.begin(), names.end(), name) != names.end(), names);
}

class CarLifeEngineWrapper : public ::testing::Test {
protected:
    void SetUp() override
    {
        mediasdk::StandIn::instance().reset();
        CHeadUnit::get_instance()->init();
        ASSERT_EQ(CinemoCreateCarLife(mWrapper.mEngine.put()), CinemoNoError);
    }
    void TearDown() override
    {
        mediasdk::StandIn::instance().reset();
        CHeadUnit::get_instance()->init();
    }
    bool initPlayer()
    {
        CinemoAutoPtr<ICinemoEventQueue> queue;
        EXPECT_EQ(CinemoCreateEventQueue(queue.put()), CinemoNoError);
        return mWrapper.initCinemoPlayer(1300, 1920, 720, queue.get());
    }

    FakeOwner mOwner;
    CCinemoCarLife mWrapper{&mOwner};
};

TEST_F(CarLifeEngineWrapper, SetUpDescribesTheVehicleAndConnectsToTheSessionAddress)
{
    CHeadUnit::get_instance()->setMORLANNumber("LSVAX4AB5");
    CHeadUnit::get_instance()->setFriendlyName("My Car");
    ASSERT_TRUE(mWrapper.initCinemoCarLife(false, 2));
    EXPECT_EQ(argsOf("Metapool.SetText"),
              (std::vector<std::string>{CINEMO_METANAME_CARLIFE_CUID "=LSVAX4AB5", CINEMO_METANAME_CARLIFE_VERSIONNAME "=1.0",
                                        CINEMO_METANAME_CARLIFE_CHANNEL "=51736094", CINEMO_METANAME_CARLIFE_OS "=LINUX",
                                        CINEMO_METANAME_CARLIFE_MANUFACTURER "=My Car", CINEMO_METANAME_CARLIFE_MODEL "=My Car",
                                        CINEMO_METANAME_CARLIFE_RELEASE "=0.9"}));
    EXPECT_EQ(argsOf("Metapool.SetInteger"),
              (std::vector<std::string>{
                  CINEMO_METANAME_CARLIFE_VERSIONCODE "=1", CINEMO_METANAME_CARLIFE_CONNECTION_SETUP_TIMEOUT_MS "=5000",
                  CINEMO_METANAME_CARLIFE_PROTOCOL_MATCH_TIMEOUT_MS "=2000",
                  CINEMO_METANAME_CARLIFE_PROTOCOL_VERSION_MAJOR "=3", CINEMO_METANAME_CARLIFE_PROTOCOL_VERSION_MINOR "=0",
                  CINEMO_METANAME_CARLIFE_VIDEO_WIDTH "=2240", CINEMO_METANAME_CARLIFE_VIDEO_HEIGHT "=976",
                  CINEMO_METANAME_CARLIFE_VIDEO_FRAMERATE "=60", CINEMO_METANAME_CARLIFE_FEATURE_VOICE_MIC "=1",
                  CINEMO_METANAME_CARLIFE_FEATURE_VOICE_WAKEUP "=0", CINEMO_METANAME_CARLIFE_FEATURE_BT_AUTOPAIR "=0",
                  CINEMO_METANAME_CARLIFE_FEATURE_BT_INTERNAL_UI "=0", CINEMO_METANAME_CARLIFE_FEATURE_FOCUS_UI "=0",
                  CINEMO_METANAME_CARLIFE_FEATURE_MEDIA_SAMPLERATE "=0",
                  CINEMO_METANAME_CARLIFE_FEATURE_AUDIO_TRANSMISSION "=0"}));
    EXPECT_EQ(argsOf("CarLife.SetAudioOutput"),
              (std::vector<std::string>{
                  "stream=0 name=default?app_id=180&samplerate=48000&buffer_ms=64&period_ms=16&channels=2&"
                  "period_size_pow2_roundup=0 number=1 gain=1.000000",
                  "stream=1 name=default?app_id=184&samplerate=48000&buffer_ms=50 number=3 gain=1.000000",
                  "stream=2 name=default?app_id=183&samplerate=48000&buffer_ms=50 number=2 gain=1.000000"}));
    EXPECT_EQ(argsOf("CarLife.SetAudioCapture"),
              (std::vector<std::string>{"name=default?device=NmeAudioCaptureSmSound&app_id=186 number=4 gain=1.000000"}));
    EXPECT_EQ(argsOf("CarLife.Connect"), (std::vector<std::string>{"aoap://usb:///dev/bus/usb/001/005"}));
    EXPECT_EQ(mediasdk::StandIn::instance().callbackContext(), &mOwner);
}

TEST_F(CarLifeEngineWrapper, WithoutIdentificationNumberAndFriendlyNameTheDefaultsDescribeTheVehicle)
{
    ASSERT_TRUE(mWrapper.initCinemoCarLife(false, 1));
    const auto texts = argsOf("Metapool.SetText");
    ASSERT_EQ(texts.size(), 7U);
    EXPECT_EQ(texts[0], CINEMO_METANAME_CARLIFE_CUID "=OKTA5.1 CHN");
    const std::string brand = CHeadUnit::get_instance()->getCalBrandString();
    EXPECT_EQ(texts[4], CINEMO_METANAME_CARLIFE_MANUFACTURER "=" + brand);
    EXPECT_EQ(texts[5], CINEMO_METANAME_CARLIFE_MODEL "=" + brand);
}

TEST_F(CarLifeEngineWrapper, SetUpFailuresEndTheSetUp)
{
    const char* const steps[] = {"CinemoCreateMetapool", "CarLife.SetMetapool", "CarLife.RegisterCallbacks",
                                 "CarLife.Connect"};
    for (const char* step : steps) {
        SCOPED_TRACE(step);
        mediasdk::StandIn::instance().failCall(step, 7);
        EXPECT_FALSE(mWrapper.initCinemoCarLife(false, 1));
        mediasdk::StandIn::instance().failCall(step, 0);
    }
    plumex::LogCapture log;
    mOwner.mntPath = "iap://usb:///dev/bus/usb/001/005";
    mediasdk::StandIn::instance().failCall("CinemoCreateIAP", 7);
    const std::size_t connects = argsOf("CarLife.Connect").size();
    EXPECT_FALSE(mWrapper.initCinemoCarLife(true, 1)) << "an iPhone needs the iAP set-up";
    EXPECT_THAT(log, zorv::test::Logged("[CARLIFE] cannot connect NEAP: CinemoErrorUnknown"));
    EXPECT_EQ(argsOf("CarLife.Connect").size(), connects);
}

TEST_F(CarLifeEngineWrapper, PlayerSetUpSetsOptionsWindowAndOpensItemOne)
{
    ASSERT_TRUE(initPlayer());
    EXPECT_EQ(argsOf("Option.Set"),
              (std::vector<std::string>{CINEMO_OPTION_VIDEO_FRAME_DROP_THRESHOLD "=50",
                                        CINEMO_OPTION_DISTRIBUTED_ENABLE_AUDIO "=FALSE",
                                        CINEMO_OPTION_DISTRIBUTED_ENABLE "=FALSE", CINEMO_OPTION_DISTRIBUTED_DELAY_MS "=0",
                                        CINEMO_OPTION_AUDIO_DEVICE_BUFFER_MS "=64",
                                        CINEMO_OPTION_AUDIO_DEVICE_PERIOD_MS "=16"}));
    EXPECT_EQ(argsOf("URL.SetURLParameter"),
              (std::vector<std::string>{"windowpos=0x0", "windowsize=1920x720", "ivi-app-id=1300"}));
    EXPECT_EQ(argsOf("Player.SetVideoOutput"),
              (std::vector<std::string>{
                  "device=cinemo-video://output?windowpos=0x0&windowsize=1920x720&ivi-app-id=1300 kind=3 format=16"}));
    EXPECT_EQ(argsOf("Playlist.GetItem"), (std::vector<std::string>{"index=1"}));
    EXPECT_TRUE(called("Player.Open"));
    EXPECT_TRUE(mediasdk::StandIn::instance().postEvent(4098)) << "the player reads the given queue";
}

TEST_F(CarLifeEngineWrapper, WindowParameterFailureFailsThePlayerSetUp)
{
    mediasdk::StandIn::instance().failCall("URL.SetURLParameter", 9);
    plumex::LogCapture log;
    EXPECT_FALSE(initPlayer());
    EXPECT_THAT(log, zorv::test::Logged("[CARLIFE] SetURLParameter()-windowpos ERR:CinemoErrorUnknown"));
    EXPECT_FALSE(called("Player.SetVideoOutput"));
    EXPECT_FALSE(called("Player.Open"));
}

TEST_F(CarLifeEngineWrapper, OpenFailsTheSetUpOnlyForTheAuthenticationError)
{
    mediasdk::StandIn::instance().failCall("Player.Open", 42);
    EXPECT_TRUE(initPlayer());
    mediasdk::StandIn::instance().failCall("Player.Open", CinemoErrorAuthentication);
    plumex::LogCapture log;
    EXPECT_FALSE(initPlayer());
    EXPECT_THAT(log, zorv::test::Logged("Baidu carlife authentification failed, returned CinemoErrorAuthentication"));
}

TEST_F(CarLifeEngineWrapper, CommandsReachTheEngine)
{
    EXPECT_EQ(mWrapper.sendLaunchCommand(CINEMO_CARLIFE_LAUNCH_MUSIC), CinemoNoError);
    EXPECT_EQ(mWrapper.sendLaunchCommand(static_cast<CINEMO_CARLIFE_LAUNCH_MODE>(4)), CinemoErrorInvalidArgument);
    EXPECT_EQ(argsOf("CarLife.LaunchView"), (std::vector<std::string>{"3"}));

    plumex::LogCapture log;
    mWrapper.sendModuleStatus(CINEMO_CARLIFE_MODULE_MUSIC, 1);
    mWrapper.sendModuleStatus(CINEMO_CARLIFE_MODULE_CONNECT, 2);
    EXPECT_THAT(log, zorv::test::Logged("[CARLIFE] carlife music status: 1"));
    EXPECT_THAT(log, zorv::test::Logged("[CARLIFE] not supported module: 4, status: 2"));
    EXPECT_EQ(argsOf("CarLife.ModuleStatus"), (std::vector<std::string>{"module=2 status=1", "module=4 status=2"}));

    mWrapper.SetVideoEncoderStatus(true);
    mWrapper.SetVideoEncoderStatus(false);
    EXPECT_EQ(argsOf("CarLife.VideoEncoderCommand"), (std::vector<std::string>{"0", "1"}));
    mWrapper.onSendGoToForeground();
    EXPECT_TRUE(called("CarLife.GoToForeground"));
}

TEST_F(CarLifeEngineWrapper, ShutdownReleasesInOrderAndKeepsThePlayer)
{
    ASSERT_TRUE(mWrapper.initCinemoCarLife(false, 1));
    ASSERT_TRUE(initPlayer());
    plumex::LogCapture log;
    mWrapper.shutdown();
    EXPECT_EQ(log.texts(), (std::vector<std::string>{"[CARLIFE] Meta Pool release : success",
                                                      "[CARLIFE] Cinemo CarLife release : success",
                                                      "[CARLIFE] Player is not released",
                                                      "[CARLIFE] Player List release : success"}));
    mWrapper.sendModuleStatus(CINEMO_CARLIFE_MODULE_NAVI, 1);
    EXPECT_TRUE(argsOf("CarLife.ModuleStatus").empty()) << "no engine any more";
}

} // namespace
