// Tests of the host's requests to the phone.

#include "libpavane/Sources/Core/CarPlayClientInfo.h"
#include "libpavane/Sources/Core/CarPlayCommandImp.h"
#include "libpavane/Sources/Core/LogUtils.h"
#include "libpavane/Sources/Core/PlatformScreenControl.h"
#include "libpavane/tests/SessionFixture.h"

#include "testsupport/WaitFor.h"
#include "testsupport/LogMatchers.h"

#include <string>
#include <thread>

namespace {

using airplay::testing::Phone;
using pavanetest::SessionFixture;

// A screen control that keeps the trigger events it is sent.
class TriggerRecorder : public PlatformScreenControl {
public:
    explicit TriggerRecorder(pavanetest::CallRecord& record) : mRecord(record) {}
    void sendTriggerEvent(ScreenTriggerEventType event) override
    {
        mRecord.add("sendTriggerEvent " + std::to_string(event));
    }

private:
    pavanetest::CallRecord& mRecord;
};

class Commands : public SessionFixture {
protected:
    void SetUp() override
    {
        SessionFixture::SetUp();
        mManager->setScreenControl(std::make_shared<TriggerRecorder>(mRecord));
    }
    void TearDown() override
    {
        mManager->setScreenControl(nullptr);
        SessionFixture::TearDown();
    }

    // A session whose command gate is open (the phone sent its first two mode updates).
    void readySession(int32_t transport = kAirPlayTransportType_USB)
    {
        ASSERT_EQ(Phone::startSession(transport), kNoErr);
        ASSERT_EQ(Phone::changeModes({2, 2, 2, 2, 0, 0, 0, 0}), kNoErr);
        ASSERT_EQ(Phone::changeModes({2, 2, 2, 2, 0, 0, 0, 0}), kNoErr);
        Phone::clearCalls();
        mRecord.clear();
    }

    // A session of a phone that tells all its facts: Anna's iPhone at a0:b1:c2:d3:e4:f5.
    void factsSession()
    {
        ASSERT_EQ(Phone::startSession(kAirPlayTransportType_USB, "a0:b1:c2:d3:e4:f5"), kNoErr);
        Phone::setSessionProperty("connectionName", "Anna's iPhone");
        Phone::setSessionProperty("clientOSBuildVersion", "21A329");
        Phone::setSessionProperty("sessionID", 0x1234);
        Phone::setSessionProperty("deviceID", 0xa0b1c2d3e4f5);
        Phone::setSessionProperty("sourceVersion", "700.5");
    }

    CarPlayCommandImp mCommand;
};

TEST_F(Commands, QueuedCommandsCarrySequenceNumbers)
{
    mProperty->setNightMode(false);
    mProperty->setLimitedUI(false);
    EXPECT_EQ(mCommand.setNightMode("x", true), 0);
    EXPECT_EQ(mCommand.setLimitedUI("x", true), 0);
    EXPECT_EQ(mCommand.requestUI("x", "maps:"), -1) << "no session";
    EXPECT_EQ(mCommand.changeModes(CarPlayModeChanges()), 0);
    for (const char* line : {"setNightMode called (seq=1)", "setLimitedUI called (seq=2)", "requestUI called (seq=3)",
                             "changeModes called (seq=4)", "changeModes_Internal return (seq=4)"}) {
        EXPECT_THAT(mCapture, zorv::test::Logged(line)) << line;
    }
}

TEST_F(Commands, NightModeAndLimitedUI)
{
    EXPECT_EQ(mCommand.setNightMode("x", true), -1);
    EXPECT_THAT(mCapture, zorv::test::Logged("Night Mode is not supported"));
    EXPECT_EQ(mProperty->getNightMode(), 0) << "nothing changed";
    EXPECT_EQ(mCommand.setLimitedUI("x", true), -1);
    EXPECT_THAT(mCapture, zorv::test::Logged("LimitedUI is not supported"));

    mProperty->setNightMode(false);
    mProperty->setLimitedUI(false);
    EXPECT_EQ(mCommand.setNightMode("x", true), 0) << "kept for the next session";
    EXPECT_EQ(mProperty->getNightMode(), 1);
    EXPECT_THAT(mCapture, zorv::test::Logged("### setNightMode_Internal: no airplay session"));

    readySession();
    EXPECT_EQ(mCommand.setNightMode("x", false), 0);
    EXPECT_EQ(mCommand.setLimitedUI("x", true), 0);
    EXPECT_EQ(mProperty->getNightMode(), -1);
    EXPECT_EQ(mProperty->getLimitedUI(), 1);
    Phone::setStatus("AirPlayReceiverSessionSetNightMode", kUnknownErr);
    EXPECT_EQ(mCommand.setNightMode("x", true), -1);
    EXPECT_EQ(Phone::calls(), (std::vector<std::string>{"AirPlayReceiverSessionSetNightMode(0)",
                                                         "AirPlayReceiverSessionSetLimitedUI(1)",
                                                         "AirPlayReceiverSessionSetNightMode(1)"}));
}

TEST_F(Commands, RequestUIUrls)
{
    readySession();
    struct Case {
        std::string url;
        std::string sent;
        const char* log;
    };
    const Case cases[] = {
        {"tel: +1 (555) 123-4567", "tel:+1(555)123-4567", "The url comply with RFC 3699 rule (url=tel:+1(555)123-4567)"},
        {"tel:+1555;ext=12", "tel:+1555;ext=12", "The url comply with RFC 3699 rule"},
        {"tel:call me", "tel:callme", "The url does not comply with RFC 3699 rule (url=tel:callme)"},
        {"maps: here there", "maps: here there", nullptr},
        {"", "null", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        Phone::clearCalls();
        mRecord.clear();
        mCapture.clear();
        EXPECT_EQ(mCommand.requestUI("x", c.url), 0);
        EXPECT_EQ(Phone::calls(), (std::vector<std::string>{"AirPlayReceiverSessionRequestUI(" + c.sent + ")"}));
        EXPECT_EQ(mRecord.calls(), (std::vector<std::string>{"sendTriggerEvent 2"}));
        if (c.log != nullptr) {
            EXPECT_THAT(mCapture, zorv::test::Logged(c.log));
        } else {
            EXPECT_THAT(mCapture, ::testing::Not(zorv::test::Logged("RFC 3699")));
        }
    }
}

TEST_F(Commands, HidReportsAndTouchTriggers)
{
    const uint32_t touch = mProperty->getHIDConfig()->getTouchScreen()->getDeviceUID();
    const uint32_t knob = mProperty->getHIDConfig()->getKnob()->getDeviceUID();
    const uint8_t pressed[] = {1, 0x10, 0x20};
    const uint8_t released[] = {0, 0x10, 0x20};
    EXPECT_EQ(mCommand.sendHidReport(touch, pressed[0], 3), -1) << "no session";
    readySession();
    EXPECT_EQ(mCommand.sendHidReport(touch, pressed[0], 0), -1);
    EXPECT_EQ(mCommand.sendHidReport(touch, pressed[0], 3), 0);
    EXPECT_EQ(mCommand.sendHidReport(touch, released[0], 3), 0);
    EXPECT_EQ(mCommand.sendHidReport(knob, pressed[0], 1), 0);
    EXPECT_EQ(mRecord.calls(), (std::vector<std::string>{"sendTriggerEvent 1", "sendTriggerEvent 0"}));
    EXPECT_EQ(Phone::calls(), (std::vector<std::string>{
                                  "AirPlayReceiverSessionSendHIDReport(" + std::to_string(touch) + ", 011020)",
                                  "AirPlayReceiverSessionSendHIDReport(" + std::to_string(touch) + ", 001020)",
                                  "AirPlayReceiverSessionSendHIDReport(" + std::to_string(knob) + ", 01)"}));
}

TEST_F(Commands, SiriKeyFrameAndRightHandDrive)
{
    EXPECT_EQ(mCommand.requestSiri(kCarPlaySiriAction_ButtonDown), -1) << "no session";
    EXPECT_EQ(mCommand.forceKeyFrame("x"), -1);
    EXPECT_EQ(mCommand.setRightHandDrive(true), 0);
    EXPECT_TRUE(mProperty->isRightHandDrive());
    readySession();
    EXPECT_EQ(mCommand.requestSiri(static_cast<CarPlaySiriAction>(0x8301)), -1);
    EXPECT_EQ(mCommand.requestSiri(static_cast<CarPlaySiriAction>(0x8305)), -1);
    EXPECT_EQ(mCommand.requestSiri(kCarPlaySiriAction_Prewarm), 0);
    EXPECT_EQ(mCommand.requestSiri(kCarPlaySiriAction_ButtonUp), 0);
    EXPECT_EQ(mCommand.forceKeyFrame("x"), 0);
    EXPECT_EQ(Phone::calls(), (std::vector<std::string>{"AirPlayReceiverSessionRequestSiriAction(1)",
                                                         "AirPlayReceiverSessionRequestSiriAction(3)",
                                                         "AirPlayReceiverSessionForceKeyFrame()"}));
}

TEST_F(Commands, VehicleInformationWithoutASessionIsKeptForTheNext)
{
    CarPlayVehicleInformation information;
    information.setElectricTollCollect(CarPlayElectronicTollCollection(true));
    EXPECT_EQ(mCommand.updateVehicleInformation(information), 0);
    EXPECT_THAT(mCapture, zorv::test::Logged("no session is established. Keep vehicle information."));
    ASSERT_NE(mProperty->getVehicleInformation(), nullptr);
    CFDictionaryRef reported = CarPlayServerCallbacks::copyVehicleInformation();
    ASSERT_NE(reported, nullptr) << "the next session reports it";
    CFRelease(reported);

    readySession();
    information.setNavigationAidDriving(CarPlayNavigationAidDriving(true));
    EXPECT_EQ(mCommand.updateVehicleInformation(information), 0);
    EXPECT_EQ(Phone::calls(), (std::vector<std::string>{"AirPlayReceiverSessionUpdateVehicleInformation(2 entries)"}));
}

TEST_F(Commands, ChangeModesWithAndWithoutASession)
{
    CarPlayModeChanges changes;
    CarPlayResourceChanges screen;
    screen.setTakeResourceChanges(kCarPlayTransferPriority_UserInitiated, kCarPlayConstraint_Anytime,
                                  kCarPlayConstraint_Anytime);
    changes.setScreen(screen);
    changes.setPhoneCall(kCarPlayTriState_True);
    EXPECT_EQ(mCommand.changeModes(changes), 0);
    EXPECT_EQ(mManager->getInitialModesRaw().phoneCall, kCarPlayTriState_True) << "taken into the initial modes";
    EXPECT_TRUE(Phone::calls().empty());

    readySession();
    changes.setReasonStr("user");
    EXPECT_EQ(mCommand.changeModes(changes), 0);
    EXPECT_EQ(Phone::calls(), (std::vector<std::string>{"AirPlayReceiverSessionChangeModes(screen=1/-, "
                                                         "mainAudio=0/-, speech=0, phoneCall=1, turnByTurn=0)"}));
    EXPECT_TRUE(zorv::test::waitFor([this] { return !mRecord.calls().empty(); })) << "the completion reached the host";
}

TEST_F(Commands, GateHoldsQueuedCommandsAtTheSessionStart)
{
    mProperty->setLimitedUI(false);
    ASSERT_EQ(Phone::startSession(kAirPlayTransportType_USB), kNoErr);
    Phone::clearCalls();
    int first = -2;
    int second = -2;
    std::thread modes([&] { first = mCommand.changeModes(CarPlayModeChanges()); });
    ASSERT_TRUE(zorv::test::eventuallyMatches([this] { return mClock->waiters(); }, ::testing::Eq(1)))
        << "held in the gate";
    std::thread limited([&] { second = mCommand.setLimitedUI("x", true); });
    ASSERT_THAT(mCapture, zorv::test::EventuallyLogged("setLimitedUI called (seq=2)"));
    EXPECT_TRUE(Phone::calls().empty());
    ASSERT_EQ(Phone::changeModes({2, 2, 2, 2, 0, 0, 0, 0}), kNoErr);
    ASSERT_EQ(Phone::changeModes({2, 2, 2, 2, 0, 0, 0, 0}), kNoErr);
    modes.join();
    limited.join();
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 0);
    const std::vector<std::string> calls = Phone::calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].rfind("AirPlayReceiverSessionChangeModes(", 0), 0u);
    EXPECT_EQ(calls[1], "AirPlayReceiverSessionSetLimitedUI(1)");
}

TEST_F(Commands, ClientInformationWithAndWithoutASession)
{
    CarPlayClientInfo info;
    int status = 0;
    EXPECT_EQ(info.getName(&status), "");
    EXPECT_EQ(status, kStateErr);
    EXPECT_EQ(info.getSessionID(&status), 0u);
    EXPECT_EQ(status, kStateErr);
    EXPECT_EQ(info.getAirPlaySourceVersion(&status), "");
    EXPECT_EQ(status, kStateErr) << "no server";

    mManager->setAirPlayServer(mServer);
    EXPECT_EQ(info.getAirPlaySourceVersion(&status), "320.17.7");
    EXPECT_EQ(status, kNoErr) << "the server answers without a session";

    ASSERT_NO_FATAL_FAILURE(factsSession());
    EXPECT_EQ(info.getName(&status), "Anna's iPhone");
    EXPECT_EQ(info.getOSBuildVersion(&status), "21A329");
    EXPECT_EQ(info.getSessionID(&status), 0x1234u);
    EXPECT_EQ(info.getDeviceID(&status), 0xa0b1c2d3e4f5u);
    EXPECT_EQ(info.getInterfaceMACAddress(&status), "a0:b1:c2:d3:e4:f5");
    EXPECT_EQ(info.getSourceVersion(&status), "700.5");
    EXPECT_THAT(mCapture, ::testing::Not(zorv::test::Logged("a0:b1:c2:d3:e4:f5"))) << "the address is logged in secured form";
    EXPECT_THAT(mCapture, zorv::test::Logged("Client Name is " + LogFactory::getSecuredString("Anna's iPhone")));
    EXPECT_THAT(mCapture,
                zorv::test::Logged("Client Interface MAC Address is " + LogFactory::getSecuredString("a0:b1:c2:d3:e4:f5")));
    // Above the level of those lines the facts are read alike and nothing is logged of them.
    LogControl("CarPlayReceiver:level=50");
    mCapture.clear();
    EXPECT_EQ(info.getName(&status), "Anna's iPhone");
    EXPECT_EQ(info.getInterfaceMACAddress(&status), "a0:b1:c2:d3:e4:f5");
    EXPECT_EQ(status, kNoErr);
    EXPECT_THAT(mCapture, ::testing::Not(zorv::test::Logged("Client Name is")));
    EXPECT_THAT(mCapture, ::testing::Not(zorv::test::Logged("Client Interface MAC Address is")));
    LogControl(("CarPlayReceiver:level=" + std::to_string(kLogLevelVerbose)).c_str());
    EXPECT_EQ(info.getModel(&status), "");
    EXPECT_EQ(status, kParamErr);
    mManager->setClientModel("iPhone15,2");
    EXPECT_EQ(CarPlayClientInfoImp().getModel(), "iPhone15,2");
    EXPECT_EQ(CarPlayClientInfoImp().getSessionID(), 0x1234u);
}

// A session's start logs the phone's facts as the readers do, each line once; above the level of
// those lines only what is missing is logged (as an error), and without a session every fact
// says so.
TEST_F(Commands, TheFactsOfAStartAreLoggedAsTheReadersLogThem)
{
    mManager->setAirPlayServer(mServer);
    ASSERT_NO_FATAL_FAILURE(factsSession());
    mManager->setClientModel("iPhone15,2");
    mCapture.clear();
    CarPlayClientInfo().logFacts();
    const std::string lines[] = {
        "AirPlay source version is 320.17.7.",
        "Client Name is " + LogFactory::getSecuredString("Anna's iPhone"),
        "Client OS Build Version is 21A329.",
        "Client Session ID is 0x0000000000001234.",
        "Client Device ID is 0xa0b1c2d3e4f5.",
        "Client Interface MAC Address is " + LogFactory::getSecuredString("a0:b1:c2:d3:e4:f5") + ".",
        "Client Source version is 700.5.",
        "Client Model is iPhone15,2.",
    };
    for (const std::string& line : lines) {
        EXPECT_EQ(mCapture.count(line), 1u) << line;
    }

    LogControl("CarPlayReceiver:level=50");
    mManager->setClientModel(std::string());
    mCapture.clear();
    CarPlayClientInfo().logFacts();
    EXPECT_THAT(mCapture, ::testing::Not(zorv::test::Logged("Client ")));
    EXPECT_THAT(mCapture, zorv::test::Logged("\"getModel\", \"clientModel is empty\""));

    mManager->setAirPlaySession(nullptr);
    mCapture.clear();
    CarPlayClientInfo().logFacts();
    for (const char* reader : {"getName", "getOSBuildVersion", "getSessionID", "getDeviceID", "getInterfaceMACAddress",
                               "getSourceVersion", "getModel"}) {
        EXPECT_THAT(mCapture, zorv::test::Logged("\"" + std::string(reader) + "\", \"airPlaySession is null\""))
            << reader;
    }
    LogControl(("CarPlayReceiver:level=" + std::to_string(kLogLevelVerbose)).c_str());
}

} // namespace
