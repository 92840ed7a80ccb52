// The day/night and display-speed clients against doubles of the two head-unit services on
// loopback, with the engine double behind the sensor service and the manual clock.
#include "dravo/src/BRAXservice/HC_brax_displaySpeed.h"
#include "dravo/src/BRAXservice/HC_brax_hmiIntegration.h"
#include "dravo/src/JORNservice/HC_sensor.h"
#include "dravo/tests/ManualClock.h"
#include "dravo/tests/engine/EngineDouble.h"
#include "dravo/tests/headunit/VehicleServiceDoubles.h"
#include "platform/plumex/LogCapture.h"
#include "testsupport/LogMatchers.h"
#include "testsupport/WaitFor.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using dravo::test::EngineDouble;
using namespace std::chrono_literals;
using Strings = std::vector<std::string>;

// Calls of one operation of the engine double.
Strings callsOf(const std::string& operation)
{
    Strings calls;
    for (const auto& call : EngineDouble::instance().calls()) {
        if (call.rfind(operation + "(", 0) == 0) {
            calls.push_back(call);
        }
    }
    return calls;
}

// Each case has doubles of its own: the library shares a subscription client among the clients
// of one address, and a client made for a case must not meet the subscriptions of the last.
class HeadUnitClientsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        sClock = std::make_shared<dravo::test::ManualClock>();
        dravo::setClock(sClock);
    }
    static void TearDownTestSuite() { dravo::setClock(nullptr); }

    void SetUp() override
    {
        CHCSensorService::GetInstance()->setGear(AUTOGEAR_D);
        EngineDouble::instance().clearCalls();
        mModerate = mDisplaySpeed.addBlocking("driverDistractionPreventionModerate", "driverDistraction", 10, false);
        mStrict = mDisplaySpeed.addBlocking("driverDistractionPreventionStrict", "driverDistraction", "20", 0);
        mCased = mDisplaySpeed.addBlocking("DriverDistractionPreventionModerate", "driverDistraction", 30, 0);
    }

    // A display-speed client whose connection thread has subscribed the list and its three
    // elements, whose handlers have had their first data.
    std::unique_ptr<HCBraxClientDisplaySpeed> subscribedDisplaySpeed(const plumex::LogCapture& log)
    {
        const std::string entry = mDisplaySpeed.serviceMapEntry();
        auto client = std::make_unique<HCBraxClientDisplaySpeed>(host(entry), port(entry));
        nextAttempt();
        EXPECT_TRUE(zorv::test::waitFor([&] { return client->isReady(); }));
        EXPECT_TRUE(zorv::test::eventually([&] {
            return zorv::test::answerShowing(log.count(kModerateData) + log.count(kStrictData) == 3, log.texts());
        }));
        return client;
    }

    static constexpr const char* kModerateData = "[DisplaySpeed][onData_moderateMode] rawData:";
    static constexpr const char* kStrictData = "[DisplaySpeed][onData_strictMode] rawData:";

    // Lets the connection thread make its next attempt once it pauses before it.
    void nextAttempt()
    {
        waitForPause();
        mSeen = sClock->begun();
        sClock->advance(1000ms);
    }
    // The connection thread pauses: a pause begun since the last step, not the last one ending.
    void waitForPause()
    {
        ASSERT_TRUE(zorv::test::waitFor([&] { return sClock->begun() > mSeen && sClock->waiters() == 1; }));
    }

    static unsigned short port(const std::string& entry)
    {
        return static_cast<unsigned short>(std::atoi(entry.substr(entry.rfind(':') + 1).c_str()));
    }
    static std::string host(const std::string& entry)
    {
        const std::string address = entry.substr(entry.find('=') + 1, entry.rfind(':') - entry.find('=') - 1);
        return address.front() == '[' ? address.substr(1, address.size() - 2) : address;
    }

    static std::shared_ptr<dravo::test::ManualClock> sClock;
    std::size_t mSeen = sClock->begun();
    dravo::test::HmiIntegrationDouble mDayNight;
    dravo::test::DisplaySpeedDouble mDisplaySpeed;
    std::string mModerate, mStrict, mCased;
};
std::shared_ptr<dravo::test::ManualClock> HeadUnitClientsTest::sClock;

TEST_F(HeadUnitClientsTest, DayNightModesReachTheEngineInTheirOrder)
{
    const std::string entry = mDayNight.serviceMapEntry();
    HCBraxClientHmiIntegration client(host(entry), port(entry));
    ASSERT_TRUE(mDayNight.log.waitFor({"SUBSCRIBE /hmiintegration/dayNight/"}));
    struct Row {
        const char* what;
        Strings names;
        bool asObject;
        Strings calls;
    };
    const Row rows[] = {
        {"night", {"nightmode"}, false, {"hiCarEngineChangeDayNightState(1)"}},
        {"day", {"daymode"}, false, {"hiCarEngineChangeDayNightState(0)"}},
        {"night then day", {"nightmode", "daymode"}, false,
         {"hiCarEngineChangeDayNightState(1)", "hiCarEngineChangeDayNightState(0)"}},
        {"empty", {}, false, {}},
        {"unknown name", {"dusk"}, false, {}},
        {"an object instead of a list", {"nightmode"}, true, {}},
    };
    plumex::LogCapture log;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EngineDouble::instance().clearCalls();
        const std::size_t names = log.count("[HC][daynight]name:");
        row.asObject ? mDayNight.pushModeAsObject(row.names.front()) : mDayNight.pushModes(row.names);
        // A day push after it marks the end of what the push did: messages are handled in order.
        mDayNight.pushModes({"daymode"});
        const std::size_t read = row.asObject ? 0 : row.names.size();
        ASSERT_TRUE(zorv::test::eventually([&] {
            return zorv::test::answerShowing(log.count("[HC][daynight]name:") == names + read + 1, log.texts());
        }));
        Strings expected = row.calls;
        expected.push_back("hiCarEngineChangeDayNightState(0)");
        ASSERT_TRUE(zorv::test::eventuallyMatches([&] { return callsOf("hiCarEngineChangeDayNightState").size(); },
                                                  ::testing::Ge(expected.size())));
        EXPECT_EQ(callsOf("hiCarEngineChangeDayNightState"), expected);
    }
}

TEST_F(HeadUnitClientsTest, TheModerateBlockingsActivationIsTheDrivingMode)
{
    plumex::LogCapture log;
    auto client = subscribedDisplaySpeed(log);
    struct Row {
        const char* what;
        std::string element;
        Poco::Dynamic::Var activated;
        std::string mode;  // the driving mode the engine last heard
    };
    const Row rows[] = {
        {"moderate true", mModerate, true, "hiCarEngineChangeDrivingMode(1)"},
        {"moderate false", mModerate, false, "hiCarEngineChangeDrivingMode(0)"},
        {"moderate 1", mModerate, 1, "hiCarEngineChangeDrivingMode(1)"},
        {"strict 1 leaves it", mStrict, 1, "hiCarEngineChangeDrivingMode(1)"},
        {"moderate 0", mModerate, 0, "hiCarEngineChangeDrivingMode(0)"},
        {"another letter case is strict", mCased, 1, "hiCarEngineChangeDrivingMode(0)"},
        {"moderate 2", mModerate, 2, "hiCarEngineChangeDrivingMode(1)"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // The moderate element's handler tells the engine; the others only log.
        const bool moderate = row.element == mModerate;
        const char* handler = moderate ? kModerateData : kStrictData;
        const std::size_t handled = log.count(handler);
        const std::size_t told = callsOf("hiCarEngineChangeDrivingMode").size();
        mDisplaySpeed.setActivated(row.element, row.activated);
        ASSERT_TRUE(zorv::test::eventually([&] {
            return zorv::test::answerShowing(
                log.count(handler) == handled + 1 && callsOf("hiCarEngineChangeDrivingMode").size() == told + moderate,
                log.texts());
        }));
        const Strings modes = callsOf("hiCarEngineChangeDrivingMode");
        ASSERT_FALSE(modes.empty());
        EXPECT_EQ(modes.back(), row.mode);
    }
    // Every element is subscribed once, however often the list comes again.
    EXPECT_EQ(mDisplaySpeed.log.count({"SUBSCRIBE /DisplaySpeed/speedBlockings/" + mModerate}), 1U);
}

TEST_F(HeadUnitClientsTest, AListGivenAsOneObjectSubscribesNothing)
{
    mDisplaySpeed.setActivated(mStrict, 1);
    plumex::LogCapture log;
    auto client = subscribedDisplaySpeed(log);
    const std::size_t subscriptions = mDisplaySpeed.log.count({"SUBSCRIBE"});
    log.clear();
    mDisplaySpeed.pushListAsObject("driverDistractionPreventionStrict");
    ASSERT_THAT(log, zorv::test::EventuallyLogged("[DisplaySpeed] name:driverDistractionPreventionStrict "
                                                  "type:driverDistraction, isActivated:1, unit:20, thredhold:20"));
    EXPECT_FALSE(log.contains("is array type"));
    EXPECT_EQ(mDisplaySpeed.log.count({"SUBSCRIBE"}), subscriptions);
}

TEST_F(HeadUnitClientsTest, TenRefusedAttemptsPauseTheConnectionThreadUntilAReset)
{
    mDisplaySpeed.setPathStatus(404);
    const std::string entry = mDisplaySpeed.serviceMapEntry();
    auto client = std::make_unique<HCBraxClientDisplaySpeed>(host(entry), port(entry));
    const auto attempts = [&] { return mDisplaySpeed.log.count({"GET /DisplaySpeed/speedBlockings/"}); };
    for (std::size_t attempt = 1; attempt <= 10; ++attempt) {
        nextAttempt();
        ASSERT_TRUE(zorv::test::eventuallyMatches([&] { return attempts(); }, ::testing::Eq(attempt)));
    }
    // Paused: the thread only looks once a second whether it was reset.
    for (int second = 0; second < 3; ++second) {
        nextAttempt();
    }
    waitForPause();  // after the third look: none of them made a request
    EXPECT_EQ(attempts(), 10U);
    client->findServiceCountReset();
    mDisplaySpeed.setPathStatus(200);
    nextAttempt();
    ASSERT_TRUE(zorv::test::waitFor([&] { return client->isReady(); }));
    EXPECT_EQ(attempts(), 11U);
    // A reset once the list is subscribed changes nothing.
    client->findServiceCountReset();
    EXPECT_TRUE(client->isReady());
    ASSERT_TRUE(zorv::test::eventuallyMatches([] { return sClock->waiters(); }, ::testing::Eq(0)));
}

} // namespace
