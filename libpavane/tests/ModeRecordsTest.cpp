// Tests of the mode change and state records.

#include "libpavane/Sources/Core/CarPlayModes.h"
#include "libpavane/Sources/Core/LogUtils.h"
#include "libpavane/tests/FrameworkLogRoute.h"

#include "platform/plumex/LogCapture.h"
#include "testsupport/LogMatchers.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ResourceChanges, WholeRequestSetters)
{
    const struct {
        const char* name;
        void (*apply)(CarPlayResourceChanges&);
        int32_t type, priority, take, borrow;
        const char* borrowID;
    } kCases[] = {
        {"borrow", [](CarPlayResourceChanges& r) { r.setBorrowResourceChanges(kCarPlayTransferPriority_UserInitiated, kCarPlayConstraint_Anytime, "x"); },
         3, 500, 0, 100, "x"},
        {"untake keeps the ID", [](CarPlayResourceChanges& r) { r.setUntakeResourceChanges(); }, 2, 0, 0, 0, "x"},
        {"take keeps the ID", [](CarPlayResourceChanges& r) { r.setTakeResourceChanges(kCarPlayTransferPriority_NiceToHave, kCarPlayConstraint_Never, kCarPlayConstraint_UserInitiated); },
         1, 100, 1000, 500, "x"},
        {"unborrow", [](CarPlayResourceChanges& r) { r.setUnborrowResourceChanges("y"); }, 4, 0, 0, 0, "y"},
    };
    CarPlayResourceChanges changes;
    for (const auto& c : kCases) {
        c.apply(changes);
        EXPECT_EQ(changes.getType(), c.type) << c.name;
        EXPECT_EQ(changes.getPriority(), c.priority) << c.name;
        EXPECT_EQ(changes.getTakeConstraint(), c.take) << c.name;
        EXPECT_EQ(changes.getBorrowOrUnborrowConstraint(), c.borrow) << c.name;
        EXPECT_EQ(changes.getBorrowOrUnborrowBorrowID(), c.borrowID) << c.name;
    }
}

TEST(ModeChanges, ConvertToTheAirPlayRequest)
{
    pavanetest::FrameworkLogRoute route;
    plumex::LogCapture capture;

    CarPlayModeChanges changes;
    CarPlayResourceChanges screen;
    screen.setBorrowResourceChanges(kCarPlayTransferPriority_UserInitiated, kCarPlayConstraint_Anytime, "");
    screen.setTakeConstraint(kCarPlayConstraint_Never);
    changes.setScreen(screen);
    CarPlayResourceChanges audio(static_cast<CarPlayTransferType>(7));
    audio.setPriority(kCarPlayTransferPriority_NiceToHave);
    changes.setMainAudio(audio);
    changes.setPhoneCall(kCarPlayTriState_False);
    changes.setSpeech(kCarPlaySpeechMode_Speaking);

    AirPlayModeChanges request = changes.toAirPlay();
    EXPECT_EQ(request.screen.type, 3);
    EXPECT_EQ(request.screen.priority, 500);
    EXPECT_EQ(request.screen.takeConstraint, 0) << "a borrow carries no take constraint";
    EXPECT_EQ(request.screen.borrowOrUnborrowConstraint, 100);
    EXPECT_EQ(request.screen.borrowID, nullptr);
    EXPECT_THAT(capture, zorv::test::LoggedTimes("screen borrow ID is empty. (borrowID = nullptr)", 1u));
    EXPECT_EQ(capture.levelOf("screen borrow ID is empty"), 192);
    EXPECT_EQ(request.mainAudio.type, 0) << "an unknown type leaves the resource all zero";
    EXPECT_EQ(request.mainAudio.priority, 0);
    EXPECT_EQ(request.phoneCall, -1);
    EXPECT_EQ(request.speech, 1);
    EXPECT_EQ(request.turnByTurn, 0);

    CarPlayResourceChanges unborrow;
    unborrow.setUnborrowResourceChanges("nav");
    unborrow.setPriority(kCarPlayTransferPriority_UserInitiated);
    changes.setMainAudio(unborrow);
    request = changes.toAirPlay();
    EXPECT_EQ(request.mainAudio.type, 4);
    EXPECT_EQ(request.mainAudio.priority, 0) << "unborrow carries the type only";
    ASSERT_NE(request.mainAudio.borrowID, nullptr);
    EXPECT_STREQ(request.mainAudio.borrowID, "nav");
    EXPECT_EQ(request.mainAudio.borrowID, changes.getMainAudio().getBorrowOrUnborrowBorrowID().c_str());
}

TEST(ModeState, ConstructorOrderAndConversion)
{
    LogControl("CarPlayReceiver:level=20");
    pavanetest::FrameworkLogRoute route;
    plumex::LogCapture capture;
    CarPlayModeState state(kCarPlayEntity_Controller, kCarPlayEntity_Accessory, kCarPlayEntity_Controller,
                           kCarPlayEntity_Accessory, kCarPlayEntity_Controller, kCarPlayEntity_Accessory,
                           kCarPlaySpeechMode_None, kCarPlayEntity_Controller);
    EXPECT_EQ(state.getPhoneCall(), 1);
    EXPECT_EQ(state.getTurnByTurn(), 1);
    EXPECT_EQ(state.getSpeech(), 2);
    EXPECT_EQ(state.getSpeechMode(), -1);
    EXPECT_THAT(capture, zorv::test::Logged("Phone=1, Speech=2/4294967295, TBT=1")) << capture.texts().front();
    LogControl("CarPlayReceiver:level=30");

    const CarPlayModeState converted = CarPlayModeState::fromAirPlay({5, 1, 2, 3, 1, 0, 7, 2});
    EXPECT_EQ(converted.getScreen(), 0);
    EXPECT_EQ(converted.getPermScreen(), 1);
    EXPECT_EQ(converted.getMainAudio(), 2);
    EXPECT_EQ(converted.getPermMainAudio(), 0);
    EXPECT_EQ(converted.getSpeechMode(), 0);
    EXPECT_EQ(converted.getTurnByTurn(), 2);
}

TEST(ModeNames, DisplayNames)
{
    EXPECT_STREQ(entityName(2), "accessory");
    EXPECT_STREQ(entityName(5), "?");
    EXPECT_STREQ(speechModeName(-1), "none");
    EXPECT_STREQ(triStateName(-1), "false");
    EXPECT_STREQ(transferTypeName(4), "unborrow");
    EXPECT_STREQ(transferPriorityName(100), "niceToHave");
    EXPECT_STREQ(constraintName(1000), "never");
}

} // namespace
