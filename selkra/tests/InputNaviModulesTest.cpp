// Tests the input and navigation modules on the engine stand-in.

#include "selkra/src/core/CCinemoCarLifeInput.h"
#include "selkra/src/core/CCinemoCarLifeNavi.h"

#include "platform/mediasdk/StandIn.h"
#include "platform/plumex/LogCapture.h"
#include "selkra/tests/StandInCalls.h"
#include "testsupport/LogMatchers.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

std::vector<std::string> recorded()
{
    return callsStartingWith({"CarLifeInput.", "CarLifeNavigation."});
}

// The input and navigation modules on the engine stand-in's interfaces.
class CarLifeInputAndNavigation : public ::testing::Test {
protected:
    void SetUp() override
    {
        mediasdk::StandIn::instance().reset();
        ASSERT_EQ(CinemoCreateCarLife(mEngine.put()), CinemoNoError);
        ASSERT_EQ(mEngine.QueryInterface(mInput.mInput, CINEMO_IID_CARLIFE_INPUT), CinemoNoError);
        ASSERT_EQ(mEngine.QueryInterface(mNavi.mNavigation, CINEMO_IID_CARLIFE_NAVIGATION), CinemoNoError);
    }
    void TearDown() override { mediasdk::StandIn::instance().reset(); }

    CinemoAutoPtr<ICinemoCarLife> mEngine;
    CCinemoCarLifeInput mInput;
    CCinemoCarLifeNavi mNavi;
};

TEST_F(CarLifeInputAndNavigation, TouchesAndKeysReachThePhoneUnchanged)
{
    plumex::LogCapture log;
    EXPECT_TRUE(mInput.onTouchEvent(0, 4000, 0));
    EXPECT_TRUE(mInput.onMultiTouchEvent(2, 1, 2, 70000, 4));
    EXPECT_TRUE(mInput.onKeyEvent(31));
    EXPECT_EQ(recorded(), (std::vector<std::string>{
                              "CarLifeInput.SendTouch action=0 x=4000 y=0",
                              "CarLifeInput.SendMultiTouch action=2 x1=1 y1=2 x2=70000 y2=4",
                              "CarLifeInput.SendKey code=31",
                          }));
    EXPECT_THAT(log, zorv::test::Logged("[CARLIFE] Key code: 31"));
}

TEST_F(CarLifeInputAndNavigation, ShutdownReleasesTheInputAndClearsTheGeometry)
{
    mInput.mOffsetX = 10;
    mInput.mPictureWidth = 800;
    mInput.mVideoHeight = 480;
    mInput.initialTouchScreen(CARLIFE_DEVICE_ANDROID, 1, 2, 3, 4);
    EXPECT_EQ(mInput.mOffsetX, 10) << "the touch-screen set-up changes nothing";
    mInput.shutdown();
    EXPECT_FALSE(mInput.mInput);
    EXPECT_EQ(mInput.mOffsetX, 0);
    EXPECT_EQ(mInput.mPictureWidth, 0);
    EXPECT_EQ(mInput.mVideoHeight, 0);
    EXPECT_TRUE(mInput.onTouchEvent(0, 1, 1));
    EXPECT_THAT(recorded(), ::testing::IsEmpty());
}

TEST_F(CarLifeInputAndNavigation, NavigationDataOnlyAfterTheSubscription)
{
    plumex::LogCapture log;
    mNavi.SendNavStart();
    mNavi.SendNavStop();
    EXPECT_THAT(recorded(), ::testing::IsEmpty());
    EXPECT_THAT(log, zorv::test::LoggedTimes("[CARLIFE] TBT is not subscribed, m_isSubscribed = 0", 2U));

    mNavi.subscribeTBT();
    mNavi.subscribeTBT();
    mNavi.SendNavStart();
    mNavi.SendNavStop();
    const std::string entry = "length=8 module=0 supported=1";
    EXPECT_EQ(recorded(), (std::vector<std::string>{
                              "CarLifeNavigation.Subscribe " + entry,
                              "CarLifeNavigation.Subscribe " + entry,
                              "CarLifeNavigation.Start " + entry,
                              "CarLifeNavigation.Stop " + entry,
                          }));

    mNavi.shutdown();
    EXPECT_FALSE(mNavi.m_isSubscribed);
    mNavi.SendNavStart();
    EXPECT_EQ(recorded().size(), 4U);
    EXPECT_THAT(log, zorv::test::LoggedTimes("[CARLIFE] TBT is not subscribed", 3U));
}

} // namespace
