// Tests of the plug-in's controls as the framework loads and calls them.

#include "libbramble/Sources/Sorrel2022/ZEPHONScreenControl.h"
#include "libbramble/tests/ScreenFixture.h"
#include "testsupport/WaitFor.h"
#include "testsupport/LogMatchers.h"

#include <gtest/gtest.h>

namespace {

using brambletest::ScreenFixture;
using brambletest::sdkArgs;

// The plug-in's controls as the framework loads and calls them, driven by the phone's session.
class PlatformControls : public ScreenFixture {
protected:
    std::vector<std::string> mediaDeviceCalls()
    {
        std::vector<std::string> calls;
        for (const sound::testing::Call& call : sound::testing::calls()) {
            if (call.appId == 160 && (call.name == "sl_open_pcm" || call.name == "sl_close_pcm")) {
                calls.push_back(call.name);
            }
        }
        return calls;
    }

    void endSession()
    {
        ASSERT_EQ(airplay::testing::Phone::endSession(), kNoErr);
        mSession = nullptr;
        ZEPHONAudioControl::waitForMediaDevice();
    }
};

// First in this program: the echo canceller's debug interface starts once per process.
TEST_F(PlatformControls, TwoSessionsInARowOpenTheMediaDeviceEachTimeAndTheDebugInterfaceOnce)
{
    ASSERT_NE(dynamic_cast<ZEPHONScreenControl*>(mManager->getScreenControl().get()), nullptr)
        << "the framework loaded the plug-in's controls";
    ASSERT_NE(dynamic_cast<ZEPHONAudioControl*>(mManager->getAudioControl().get()), nullptr);
    startSession();
    ASSERT_THAT(mCapture, zorv::test::EventuallyLogged("ECNR Debug interface init time"));
    EXPECT_TRUE(mPlayer->isScreenSetup());
    EXPECT_THAT(mScreen, brambletest::Heard("surface 59"));
    endSession();
    EXPECT_FALSE(mPlayer->isInitialized()) << "the session end tears the player down";
    startSession();
    EXPECT_TRUE(mPlayer->isScreenSetup());
    endSession();
    EXPECT_EQ(mediaDeviceCalls(), (std::vector<std::string>{"sl_open_pcm", "sl_close_pcm", "sl_open_pcm", "sl_close_pcm"}))
        << "opens and closes in session order";
    EXPECT_THAT(mCapture, zorv::test::LoggedTimes("ECNR Debug interface init time", 1u));
}

TEST_F(PlatformControls, TheWindowIsTheMainDisplaysRectangle)
{
    const std::shared_ptr<CarPlayDisplayConfig> display = mProperty->getMainDisplayConfig();
    display->setPositionX(100);
    display->setPositionY(50);
    display->setWidthPixels(800);
    display->setHeightPixels(480);
    startSession();
    EXPECT_EQ(sdkArgs("CinemoCreateWindow"),
              (std::vector<std::string>{"cinemo-video://output?windowpos=100x50&windowsize=900x530&ivi-app-id=59"}));
    const std::vector<std::string> outputs = sdkArgs("Player.SetVideoOutput");
    ASSERT_EQ(outputs.size(), 1u);
    EXPECT_NE(outputs[0].find(" window=100,50,900,530 picture=100,50,900,530"), std::string::npos) << outputs[0];
    EXPECT_THAT(mCapture, zorv::test::Logged("setCoordinate: left=100, top=50, right=900, bottom=530"));
}

TEST_F(PlatformControls, WithoutAScreenListenerThePlayerIsSetUpAllTheSame)
{
    mManager->setScreenStreamListener(nullptr);
    startSession();
    EXPECT_TRUE(mPlayer->isScreenSetup());
    EXPECT_THAT(mCapture, ::testing::Not(zorv::test::Logged("calling onSurfaceCreated")));
    EXPECT_THAT(mCapture, zorv::test::Logged("screen-init thread ended"));
    EXPECT_THAT(mCapture, zorv::test::Logged("handleSessionStarted: screen-init thread terminated"));
}

TEST_F(PlatformControls, ASurfaceSetBeforeTheSessionIsTheOneItUses)
{
    EXPECT_EQ(mManager->getScreenControl()->setSurface(nullptr, 77), kNoErr);
    startSession();
    EXPECT_EQ(sdkArgs("URL.SetURLParameter"),
              (std::vector<std::string>{"windowpos=0x0", "windowsize=1280x720", "ivi-app-id=77"}));
    EXPECT_THAT(mScreen, brambletest::Heard("surface 77"));
}

TEST_F(PlatformControls, WithoutADisplayTheSessionGoesOnWithoutVideo)
{
    mManager->setHUProperty(nullptr);
    mManager->getScreenControl()->handleSessionStarted(nullptr);
    EXPECT_THAT(mCapture, zorv::test::Logged("getHUProperty() == null"));
    EXPECT_FALSE(mPlayer->isInitialized());
    EXPECT_TRUE(sdkArgs("CinemoCreateConfig").empty());
    mManager->setHUProperty(mProperty);
}

} // namespace
